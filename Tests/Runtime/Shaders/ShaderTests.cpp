/*
 * Takes shaders from text to a parsed form to a pass set up on the device, and checks what remains
 * when one of those steps cannot succeed. Tests build a Shader from inline text, change a global
 * it depends on, such as the graphics caps, the asset hooks or the LOD limit, and read the outcome
 * back from the shader or from the recorded device calls. The load test writes the shader registry
 * and two shaders into a memory file instead, so that one shader has to reach the other through
 * the loaded registry. The caps, the hooks, the pending callback and m_Mapper are shared state, so
 * the order in which a test sets and clears them matters.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/UsePass.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>

namespace
{
using ShaderAssetParseTest = ShaderAssetTest;

bool HasCall(const std::vector<std::string>& calls, const std::string& call)
{
    // Compares whole strings, so a call with other or further arguments does not match.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// In the third row the text is well formed, but its blend needs hasBlendSquare, which that row
// turns off. No sub-shader is left to run, and the outcome is the same as for a syntax error or an
// empty text.
TEST_F(ShaderAssetParseTest, ATextThatYieldsNothingUsableLeavesTheSharedErrorShader)
{
    const struct
    {
        const char* what;
        const char* text;
        bool blendSquare;
        bool supported;
        const char* name;
    } cases[] = {
        {"usable", "Shader \"Good\" { SubShader { Pass { } } }", true, true, "Good"},
        {"syntax error", "Shader \"Bad\" { SubShader { Pass { Cull Sideways } } }", true, false, "Default"},
        {"no sub-shader runs here", "Shader \"Sq\" { SubShader { Pass { Blend SrcColor One } } }", false, false,
         "Default"},
        {"empty", "", true, false, "Default"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Has to come before SetScriptText, because parsing decides which sub-shaders the device
        // can run.
        GetGraphicsCaps().hasBlendSquare = c.blendSquare;
        Shader& shader = AddShader("");
        // A name that differs from both "Good" and "Default" shows that the names read below come
        // from the parsed shader and not from the asset.
        shader.SetName("asset name");
        LogCapture capture;
        EXPECT_EQ(shader.SetScriptText(c.text), c.supported);
        EXPECT_EQ(shader.IsSupported(), c.supported);
        EXPECT_EQ(shader.GetParsedShader() == GetErrorShader(), !c.supported);
        EXPECT_EQ(shader.GetName(), c.name);
        EXPECT_EQ(shader.GetCustomName(), c.name);
        // The text is kept as given even when it did not parse.
        EXPECT_EQ(shader.GetScript(), c.text);
        // Parsing again frees the previous parse, never the shared one.
        shader.SetScriptText(c.text);
        EXPECT_EQ(shader.IsSupported(), c.supported);
    }
    // The failing rows dropped their reference to the error shader twice each, so a parse that
    // freed it would show up here at the latest.
    ASSERT_NE(GetErrorShader(), nullptr);
    EXPECT_EQ(GetErrorShader()->GetName(), "Default");
}

TEST_F(ShaderAssetParseTest, OlderDataNamesShadersByTheirAssetNames)
{
    Shader& shader = AddShader("Shader \"Text Name\" { SubShader { Pass { } } }");
    shader.SetName("Asset Name");
    // Static storage lets the lambda below read the version without a capture, while the loop
    // changes it.
    static int32_t s_Version = 0;
    ShaderAssetHooks hooks;
    hooks.getDataVersion = [] { return s_Version; };
    SetShaderAssetHooks(hooks);
    const struct
    {
        int32_t version;
        const char* name;
    } cases[] = {
        {kShaderNamesFromTextVersion - 1, "Asset Name"},
        {0, "Asset Name"},
        {kShaderNamesFromTextVersion, "Text Name"},
        {-1, "Text Name"},
    };
    // The text is not parsed again between rows, so the choice between the two names is made when
    // GetName is called. Versions from 0 up to just below the constant give the asset name; the
    // constant itself and the negative version give the text name.
    for (const auto& c : cases)
    {
        s_Version = c.version;
        EXPECT_EQ(shader.GetName(), c.name) << c.version;
    }
    // Without a version hook the name comes from the text again. Clearing the hooks also keeps
    // s_Version from steering later tests.
    SetShaderAssetHooks({});
    EXPECT_EQ(shader.GetName(), "Text Name");
}

TEST_F(ShaderAssetParseTest, ClearAllParsesEveryShaderAgainForTheCurrentDevice)
{
    // Turned off before the shaders are added, so that "Sq" first parses to the error shader and
    // has something to gain from ClearAll.
    GetGraphicsCaps().hasBlendSquare = false;
    Shader& square = AddShader("Shader \"Sq\" { SubShader { Pass { Blend SrcColor One } } }");
    Shader& plain = AddShader("Shader \"Plain\" { SubShader { Pass { } } }");
    Shader* placeholder = Shader::GetDefault();
    ASSERT_FALSE(square.IsSupported());

    GetGraphicsCaps().hasBlendSquare = true;
    Shader::ClearAll();
    EXPECT_TRUE(square.IsSupported());
    EXPECT_TRUE(plain.IsSupported());
    EXPECT_NE(plain.GetParsedShader(), nullptr);
    // The default shader is the same object as before and still shows the error shader, so
    // ClearAll must not replace it or give it a parse of its own.
    EXPECT_EQ(placeholder->GetParsedShader(), GetErrorShader());
    EXPECT_EQ(Shader::GetDefault(), placeholder);
    EXPECT_EQ(placeholder->GetHideFlags(), 13u);
}

TEST_F(ShaderAssetParseTest, PropertyDefaultsAndStaticsAreExtractedWithoutOverwritingStoredValues)
{
    const char* text = "Shader \"P\" { Properties { _Color (\"C\", Color) = (1,0,0,1) _Shine (\"S\", Range(0,1)) = "
                       "0.25 _MainTex (\"T\", 2D) = \"white\" { } _Fog (\"F\", static Color) = (0,1,0,1) _Glow "
                       "(\"G\", static 2D) = \"\" { } } SubShader { Pass { } } }";
    Shader& shader = AddShader("");
    // Both references are taken before the parse and read after it, so the parse has to fill these
    // same sheets.
    KorvaPropertySheet& defaults = shader.GetDefaultProperties();
    KorvaPropertySheet& statics = shader.GetStaticProperties();
    const FastPropertyName shine("_Shine"), color("_Color"), mainTex("_MainTex"), fog("_Fog"), glow("_Glow");
    const FastPropertyName gone("_Gone"), goneFloat("_GoneFloat");
    // The text declares 0.25 for _Shine. Finding 0.75 afterwards proves that the stored value won,
    // while _Color, which has no stored value, takes its default from the text.
    defaults.m_Floats[shine] = 0.75f;
    statics.m_TexEnvs[gone] = KorvaTexEnv{};
    statics.m_Floats[goneFloat] = 3.0f;
    ASSERT_TRUE(shader.SetScriptText(text));

    EXPECT_EQ(defaults.m_Floats.at(shine), 0.75f);
    EXPECT_EQ(defaults.m_Colors.at(color), (ColorRGBA{1, 0, 0, 1}));
    ASSERT_EQ(defaults.m_TexEnvs.count(mainTex), 1u);
    EXPECT_EQ(defaults.m_TexEnvs.at(mainTex).m_Scale, (Vector2f{1, 1}));
    EXPECT_EQ(defaults.m_TexEnvs.at(mainTex).m_Offset, (Vector2f{0, 0}));
    // A property marked static goes to the static sheet alone and must not show up among the
    // defaults as well.
    EXPECT_EQ(defaults.m_Colors.count(fog), 0u);
    EXPECT_EQ(statics.m_Colors.at(fog), (ColorRGBA{0, 1, 0, 1}));
    EXPECT_EQ(statics.m_TexEnvs.count(glow), 1u);
    // Stored static textures the shader does not declare go; other values stay.
    EXPECT_EQ(statics.m_TexEnvs.count(gone), 0u);
    EXPECT_EQ(statics.m_Floats.at(goneFloat), 3.0f);
}

TEST_F(ShaderAssetParseTest, ShadowPassesAreFoundInEverySubShaderAndTagsBySubShader)
{
    // The active sub-shader, LOD 300, has no shadow passes. Both sit in the second one, so a
    // search limited to the active sub-shader would find neither. The lower-case "shadowcaster"
    // also shows that the LightMode value matches in any case.
    Shader& shader = AddShader("Shader \"S\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Tags { "
                               "\"RenderType\" = \"Opaque\" } Pass { Tags { \"LightMode\" = \"shadowcaster\" } } Pass "
                               "{ Tags { \"LightMode\" = \"ShadowCollector\" } } } }");
    ASSERT_TRUE(shader.IsSupported());
    EXPECT_EQ(shader.GetParsedShader()->GetActiveSubShaderIndex(), 0);
    const auto& second = *shader.GetParsedShader()->GetSubShaders()[1];
    EXPECT_EQ(shader.GetShadowCasterPass(), second.GetPasses()[0]);
    EXPECT_EQ(shader.GetShadowCollectorPass(), second.GetPasses()[1]);

    // The tag's name matches in any case, but its value has to match exactly. A miss gives -1,
    // since 0 is a valid sub-shader index.
    EXPECT_EQ(shader.FindSubShaderWithTag("rendertype", "Opaque"), 1);
    EXPECT_EQ(shader.FindSubShaderWithTag("RenderType", "opaque"), -1);
    EXPECT_EQ(shader.FindSubShaderWithTag("Queue", "Opaque"), -1);

    // With a limit of 200 the LOD 300 sub-shader is ruled out and the LOD 100 one becomes active,
    // without parsing the text again.
    SetShaderGlobalMaximumLOD(200);
    EXPECT_EQ(shader.GetParsedShader()->GetActiveSubShaderIndex(), 1);
    EXPECT_EQ(GetShaderGlobalMaximumLOD(), 200);
}

TEST_F(ShaderAssetParseTest, SettingUpAPassRunsThePendingCallbackAndABrokenShaderUsesItsOwnSheet)
{
    Shader& good = AddShader("Shader \"G\" { SubShader { Pass { Cull Off } Pass { Cull Front } } }");
    Shader& broken = AddShader("Shader \"B\" { SubShader { Pass { Cull Sideways } } }");
    int runs = 0;
    SetPendingPassCallback([&runs] { ++runs; });

    // Drops what earlier steps recorded, so the cull call found below comes from SetPass.
    m_Device->ClearCalls();
    EXPECT_TRUE(good.SetPass(0, 0));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(HasPendingPassCallback());
    EXPECT_TRUE(HasCall(m_Device->GetCalls(), "SetCullMode 0"));
    EXPECT_EQ(GetCurrentShader(), good.GetParsedShader());
    EXPECT_EQ(GetLastSetShader(), &good);

    PropertySheet materialSheet;
    // Plants a foreign sheet in the error shader, which broken shaders share. SetPass on the
    // broken shader has to replace it, or the error shader would draw with another material's
    // values.
    broken.GetParsedShader()->SetCurrentSheet(&materialSheet);
    // The broken text has no pass 1, yet the call succeeds, because the error shader is set up in
    // its place.
    EXPECT_TRUE(broken.SetPass(0, 1));
    // The first SetPass used up the callback, so it does not run a second time.
    EXPECT_EQ(runs, 1);
    EXPECT_NE(GetCurrentPropertySheet(), &materialSheet);
    EXPECT_EQ(GetCurrentPropertySheet(), GetErrorShader()->GetCurrentSheet());

    LogCapture capture;
    // The shader has passes 0 and 1 in sub-shader 0 only, so each of these calls is one step past
    // the end, first in the pass index and then in the sub-shader index.
    EXPECT_FALSE(good.SetPass(0, 2));
    EXPECT_FALSE(good.SetPass(1, 0));
    EXPECT_TRUE(capture.Contains("Shader 'G' has no pass 2 in sub-shader 0"));

    // Destroying the shader set up last leaves no current shader behind.
    Destroy(good);
    EXPECT_EQ(GetLastSetShader(), nullptr);
}

TEST_F(ShaderAssetParseTest, ARunTimeShaderLeavesTheRegistryWhenDestroyed)
{
    Shader& shader = AddShader("Shader \"R\" { SubShader { Pass { } } }", "R");
    ASSERT_EQ(m_Mapper->FindShaderByName("R"), &shader);
    Destroy(shader);
    // The entry goes with a shader made at run time; shaders loaded from a file keep theirs, as
    // the load test below checks.
    EXPECT_TRUE(m_Mapper->GetShaders().GetObjectToName().empty());
}
} // namespace

namespace
{
// "mainData" with the registry (local id 1) and two shaders: "User" (2)
// takes the pass "BASE" of "Base" (3) and falls back on it.
class ShaderLoadTest : public ShaderAssetTest
{
protected:
    // Leaves m_Mapper null, so the caller has to put a registry back before the test ends.
    std::vector<uint8_t> WriteMainData()
    {
        Shader& user = AddShader("", "User");
        Shader& base = AddShader("", "Base");
        user.SetScript("Shader \"User\" { SubShader { UsePass \"Base/BASE\" } Fallback \"Base\" }");
        base.SetScript("Shader \"Base\" { SubShader { Pass { Name \"Base\" Cull Front } } }");
        SerializedFileWriter writer(6, false);
        // The ids are mapped before any object is added, because the registry is written first and
        // refers to the two shaders that follow it.
        writer.MapInstanceID(m_Mapper->GetInstanceID(), {0, 1});
        writer.MapInstanceID(user.GetInstanceID(), {0, 2});
        writer.MapInstanceID(base.GetInstanceID(), {0, 3});
        writer.AddEngineObject(1, *m_Mapper);
        writer.AddEngineObject(2, user);
        writer.AddEngineObject(3, base);
        // Comes after the objects are written: destroying a run-time shader removes it from the
        // registry, so doing it earlier would store a registry without the two names.
        Destroy(user);
        Destroy(base);
        DestroyObject(m_Mapper);
        m_Mapper = nullptr;
        return writer.Build();
    }
};

TEST_F(ShaderLoadTest, LoadedShadersParseAndFindEachOtherThroughTheLoadedRegistry)
{
    const std::vector<uint8_t> bytes = WriteMainData();
    auto files = std::make_unique<InstalledFileManager>();
    ASSERT_TRUE(files->AddMemoryFile("mainData", bytes.data(), static_cast<int>(bytes.size())));
    m_Mapper = PPtr<ScriptMapper>(files->PathAndLocalIDToInstanceID("mainData", 1)).Dereference();
    ASSERT_NE(m_Mapper, nullptr);
    // The loaded registry has to be in the manager table before "User" loads, as parsing it looks
    // up "Base" by name.
    GetManagerTable().managers[kScriptMapperSlot] = m_Mapper;
    const InstanceID baseID = files->PathAndLocalIDToInstanceID("mainData", 3);
    // Proves that "Base" is not loaded yet, so finding it later shows that loading "User" brought
    // it in.
    EXPECT_EQ(FindObjectByInstanceID(baseID), nullptr);

    // Loading "User" parses it, which loads and parses "Base" for its pass.
    Shader* user = m_Mapper->FindShaderByName("User");
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->IsPersistent());
    ASSERT_TRUE(user->IsSupported());
    Shader* base = static_cast<Shader*>(FindObjectByInstanceID(baseID));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(base->IsSupported());
    const IntShader& parsed = *user->GetParsedShader();
    // One sub-shader is the shader's own, the other comes from the fallback "Base".
    ASSERT_EQ(parsed.GetSubShaders().size(), 2u);
    auto* reference = dynamic_cast<PassReference*>(parsed.GetSubShaders()[0]->GetPasses()[0]);
    ASSERT_NE(reference, nullptr);
    // The reference points at the pass inside "Base" itself, not at a copy. The names "BASE" and
    // "Base" match although their case differs.
    EXPECT_EQ(&reference->GetReferencedPass(), base->GetParsedShader()->GetSubShaders()[0]->GetPasses()[0]);
    // "Base" is listed twice, once for UsePass and once for Fallback; duplicates are kept.
    EXPECT_EQ(parsed.GetFallbackDependencies(), (std::vector<InstanceID>{baseID, baseID}));

    m_Device->ClearCalls();
    EXPECT_TRUE(user->SetPass(0, 0));
    EXPECT_TRUE(HasCall(m_Device->GetCalls(), "SetCullMode 1"));

    // Loaded shaders stay registered when they go.
    DestroyObject(user);
    DestroyObject(base);
    EXPECT_EQ(m_Mapper->GetShaders().GetObjectToName().size(), 2u);
    DestroyObject(m_Mapper);
    // Gives the fixture a live registry again in place of the loaded one just destroyed.
    m_Mapper = CreateObject<ScriptMapper>();
    files.reset();
}
} // namespace
