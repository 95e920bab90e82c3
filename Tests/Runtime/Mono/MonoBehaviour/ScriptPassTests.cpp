#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeScriptPassHost.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <string>

// Shader script passes running the scripts of Scripts/PassScripts.cs: each
// pass goes through a support test, a set-up with the draw's clean-up after
// it and a visibility call, as the render loop and the materials drive them.
namespace
{
struct PassCase
{
    const char* script;
    bool supported;
    bool draws;
    // "$M" stands for the material's instance id.
    std::string expectedTrace;
    const char* expectedLog = "";
};

std::string WithMaterial(std::string trace, InstanceID material)
{
    const size_t at = trace.find("$M");
    return at == std::string::npos ? trace : trace.replace(at, 2, std::to_string(material));
}

void RunPassCases()
{
    // Materials set passes up on a device.
    ScopedRecordingDevice device;
    ScriptLevel level;
    for (const char* script : {"TracingPass", "DeclinesSupport", "BarePass", "NotAPassScript"})
        level.Script(script);
    // The material of the last set pass is what the script sees.
    Material* material = CreateObject<Material>();
    material->SetPass(0);

    const PassCase cases[] = {
        {"TracingPass", true, true,
         "TracingPass.Awake TracingPass.OnIsSupported TracingPass.OnApply material=$M renderer=none "
         "TracingPass.OnCleanup TracingPass.OnBecameVisible TracingPass.OnBecameInvisible"},
        {"DeclinesSupport", false, false, "DeclinesSupport.OnIsSupported"},
        {"BarePass", true, false, ""},
        {"NotAPassScript", false, false, "", "Script pass class NotAPassScript does not derive from PassScript"},
        {"NoSuchPass", false, false, "",
         "Instance of NoSuchPass couldn't be created because there is no script with that name."},
    };
    for (const PassCase& c : cases)
    {
        SCOPED_TRACE(c.script);
        ScriptPass* pass = new ScriptPass();
        pass->m_ScriptName = c.script;
        EXPECT_EQ(c.supported, pass->IsPassSupported());
        EXPECT_EQ(c.draws, pass->ApplyPass());
        // What the render loop does after the object's draw.
        RunPendingPassCallback();
        pass->OnBecameVisible();
        pass->OnBecameInvisible();
        EXPECT_EQ(WithMaterial(c.expectedTrace, material->GetInstanceID()), level.TakeTrace());
        EXPECT_TRUE(level.Log().Contains(c.expectedLog)) << level.Log().GetText();

        const InstanceID scriptObject = pass->GetScriptObject();
        if (c.expectedLog[0] == '\0')
        {
            ASSERT_NE(nullptr, FindObjectByInstanceID(scriptObject));
            EXPECT_EQ(13u, FindObjectByInstanceID(scriptObject)->GetHideFlags());
        }
        else
        {
            EXPECT_EQ(0, scriptObject) << "a refused class is never instantiated";
        }
        pass->Release();
        EXPECT_EQ(nullptr, FindObjectByInstanceID(scriptObject)) << "the pass takes its script object along";
    }
    DestroyObject(material);
    CleanupShaderSystem();
}

void RunFieldChecks()
{
    const MonoManager& manager = *GetMonoManager();
    MonoClass* materialClass = manager.GetClassForClassID(ClassIDs::kMaterial);
    MonoClass* rendererClass = manager.GetClassForClassID(ClassIDs::kRenderer);
    ASSERT_NE(nullptr, materialClass);
    ASSERT_NE(nullptr, rendererClass);
    struct FieldCase
    {
        const char* base;
        const char* nameSpace;
        bool accepted;
    };
    const FieldCase cases[] = {
        {"PassScript", "KorvaEngine", true},
        {"NumberFieldsBase", "", false},
        {"SwappedFieldsBase", "", false},
        // A static field is no field of the instance: one field is too few.
        {"OneFieldBase", "", false},
    };
    for (const FieldCase& c : cases)
    {
        MonoClass* base = manager.FindClass(c.base, c.nameSpace);
        ASSERT_NE(nullptr, base) << c.base;
        std::string error;
        const std::optional<PassScriptFields> fields = FindPassScriptFields(base, materialClass, rendererClass, error);
        EXPECT_EQ(c.accepted, fields.has_value()) << c.base;
        if (!c.accepted)
        {
            EXPECT_EQ(std::string("Script pass base class ") + c.base +
                          " must declare a Material and then a Renderer field first",
                      error);
        }
    }
}

// The runtime starts once per process, so one child runs every case.
TEST(ScriptPass, RunsItsScriptsMethodsAndRefusesScriptsItCannotFill)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            RunPassCases();
            RunFieldChecks();
            StopScriptTestRuntime();
        });
}
} // namespace
