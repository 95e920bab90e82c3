/*
 * Tests the layer between script calls and native bindings, with one child process per test. The
 * first test gives a managed suite small native functions that raise exceptions, convert text and
 * pass object wrappers back and forth. The other two compare the bindings registered at runtime
 * start with the manifest the build generated, once natively and once through a managed suite that
 * receives both lists as string arrays. In each test the runtime starts first, since registration
 * and the suites depend on it.
 */
#include "Runtime/Export/ScriptBindingFrame.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct ManifestRow
{
    std::string table;
    std::string name;
    std::string body;
};

// The manifest the build generated from the binding table.
std::vector<ManifestRow> ReadManifest()
{
    std::vector<ManifestRow> rows;
    // A file that cannot be opened yields no rows rather than an error; the manifest test asserts
    // that the list is not empty for this reason.
    std::ifstream file(KORVA_BINDING_MANIFEST);
    std::string line;
    while (std::getline(file, line))
    {
        std::istringstream columns(line);
        ManifestRow row;
        // A column missing from the line leaves its field empty, and text after a third tab is
        // ignored. A line with two columns therefore gets an empty body, which BindingsWithoutBody
        // does not count as "none".
        std::getline(columns, row.table, '\t');
        std::getline(columns, row.name, '\t');
        std::getline(columns, row.body, '\t');
        rows.push_back(row);
    }
    return rows;
}

MonoArray* NewStringArray(const std::vector<std::string>& texts)
{
    MonoArray* array = NewManagedObjectArray(MonoAPI::mono_get_string_class(), texts.size());
    // A MonoString is itself a MonoObject, so the cast changes only the static type.
    for (size_t i = 0; i < texts.size(); ++i)
        SetManagedArrayElement(array, i, reinterpret_cast<MonoObject*>(NewManagedStringFromString(texts[i])));
    return array;
}

MonoArray* RegisteredBindingNames()
{
    const std::vector<std::string_view>& names = GetRegisteredScriptBindingNames();
    return NewStringArray(std::vector<std::string>(names.begin(), names.end()));
}

MonoArray* BindingsWithoutBody()
{
    std::vector<std::string> names;
    for (const ManifestRow& row : ReadManifest())
    {
        if (row.body == "none")
            names.push_back(row.name);
    }
    return NewStringArray(names);
}

// The native halves of the suite KorvaEngine.Tests.BindingFrame.
int s_GuardsDestroyed = 0;

// Counts its own destructions. The total is never reset, so a suite has to compare the values
// before and after a call.
struct CountingGuard
{
    ~CountingGuard() { ++s_GuardsDestroyed; }
};

// Raises the exception chosen by kind while a guard is alive, so that GuardsDestroyed can show
// whether leaving this way still ran native destructors. Kinds other than 0, 1 and 2 raise nothing
// and return 42, the ordinary path to compare with.
int RaiseWithGuard(int kind, MonoString* message)
{
    const CountingGuard guard;
    const std::string text = ManagedStringToString(message);
    switch (kind)
    {
    case 0:
        RaiseNullReferenceExceptionWithMessage(text);
        break;
    case 1:
        RaiseIndexOutOfRangeException(text);
        break;
    case 2:
        RaiseKorvaException(text);
        break;
    default:
        break;
    }
    return 42;
}

int GuardsDestroyed()
{
    return s_GuardsDestroyed;
}

MonoObject* NewEngineObject(MonoString* name)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(ManagedStringToString(name));
    return GetOrCreateManagedWrapper(gameObject);
}

// Goes from wrapper to native object and back, which exercises the checked lookup on whatever the
// suite passes and shows which wrapper the object answers with.
MonoObject* WrapperOfRequired(MonoObject* value)
{
    return GetOrCreateManagedWrapper(GetWrappedObjectChecked<Object>(value));
}

// The same round trip with a narrower type, so the suite can pass a wrapper of something that is
// not a Transform.
MonoObject* WrapperOfRequiredTransform(MonoObject* value)
{
    return GetOrCreateManagedWrapper(GetWrappedObjectChecked<Transform>(value));
}

// Uses the lookup that may give null, and hands that null on to GetOrCreateManagedWrapper.
MonoObject* WrapperOfOptional(MonoObject* value)
{
    return GetOrCreateManagedWrapper(GetWrappedObjectOrNull<Object>(value));
}

// The script still holds its wrapper afterwards, so the suite can try one whose native object is
// gone.
void DestroyEngineObject(MonoObject* value)
{
    DestroyObject(GetWrappedObjectChecked<Object>(value));
}

MonoString* EchoText(MonoString* text)
{
    return ToScriptingString(ManagedStringToString(text));
}

// Counts bytes, not characters: "é" is one character in a script but two bytes in UTF-8.
int Utf8ByteCount(MonoString* text)
{
    return static_cast<int>(ManagedStringToString(text).size());
}

MonoString* StringFromInvalidUtf8()
{
    // Two kinds of bad input: 0xff and 0xfe never occur in UTF-8, and the closing 0xc3 starts a
    // two-byte sequence that has no second byte.
    return ToScriptingString("\xff\xfe not UTF-8 \xc3");
}

const ScriptTestFunction kBindingFrameFunctions[] = {
    {"KorvaEngine.Tests.BindingFrame::RaiseWithGuard", ToBindingFunction(&RaiseWithGuard)},
    {"KorvaEngine.Tests.BindingFrame::GuardsDestroyed", ToBindingFunction(&GuardsDestroyed)},
    {"KorvaEngine.Tests.BindingFrame::NewEngineObject", ToBindingFunction(&NewEngineObject)},
    {"KorvaEngine.Tests.BindingFrame::WrapperOfRequired", ToBindingFunction(&WrapperOfRequired)},
    {"KorvaEngine.Tests.BindingFrame::WrapperOfRequiredTransform", ToBindingFunction(&WrapperOfRequiredTransform)},
    {"KorvaEngine.Tests.BindingFrame::WrapperOfOptional", ToBindingFunction(&WrapperOfOptional)},
    {"KorvaEngine.Tests.BindingFrame::DestroyEngineObject", ToBindingFunction(&DestroyEngineObject)},
    {"KorvaEngine.Tests.BindingFrame::EchoText", ToBindingFunction(&EchoText)},
    {"KorvaEngine.Tests.BindingFrame::Utf8ByteCount", ToBindingFunction(&Utf8ByteCount)},
    {"KorvaEngine.Tests.BindingFrame::StringFromInvalidUtf8", ToBindingFunction(&StringFromInvalidUtf8)},
};

TEST(ScriptBindingFrame, ExceptionsWrappersAndTextBehaveAsBindingsNeed)
{
    RunInChildProcess(
        []
        {
            // ASSERT_TRUE returns from the lambda alone, so after a failed start the child skips
            // the suite.
            ASSERT_TRUE(StartScriptTestRuntime({"ExportTestScripts.dll"}));
            AddScriptTestFunctions(kBindingFrameFunctions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.BindingFrame");
            StopScriptTestRuntime();
        });
}

TEST(ScriptBindingTables, RuntimeStartRegistersEveryRowOfTheManifestInTableOrder)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({}));
            std::vector<std::string> manifestNames;
            for (const ManifestRow& row : ReadManifest())
                manifestNames.push_back(row.name);
            ASSERT_FALSE(manifestNames.empty());
            const std::vector<std::string_view>& registered = GetRegisteredScriptBindingNames();
            // Comparing vectors checks the order as well as missing and extra names.
            EXPECT_EQ(std::vector<std::string>(registered.begin(), registered.end()), manifestNames);
            // Duplicates present in both lists would pass the comparison above. A set keeps one of
            // each, so the names a, b, a would give 2 against 3.
            EXPECT_EQ(std::set<std::string>(manifestNames.begin(), manifestNames.end()).size(), manifestNames.size());
            StopScriptTestRuntime();
        });
}

TEST(ScriptBindingTables, EveryDeclaredInternalCallIsRegisteredAndThoseWithoutBodyRaise)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"ExportTestScripts.dll"}));
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.BindingDeclarations::RegisteredBindingNames",
                 ToBindingFunction(&RegisteredBindingNames)},
                {"KorvaEngine.Tests.BindingDeclarations::BindingsWithoutBody", ToBindingFunction(&BindingsWithoutBody)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.BindingDeclarations");
            StopScriptTestRuntime();
        });
}
} // namespace
