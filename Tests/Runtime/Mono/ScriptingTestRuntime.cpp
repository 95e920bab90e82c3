/*
 * Brings up a scripting runtime for tests and wraps the Mono calls they need. The constructor
 * loads Mono, puts a manager in its slot and loads the assemblies; the destructor undoes this. The
 * helpers build on each other: a class lookup feeds the method lookup, which feeds the static
 * call, whose result can be turned into a std::string. A failed lookup is recorded as a test
 * failure and gives null, so a test continues after it.
 */
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerStartup.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace MonoAPI;

ScriptingTestRuntime::ScriptingTestRuntime()
{
    // The checks here are EXPECT rather than ASSERT because a fatal assertion returns from the
    // function, which GoogleTest does not allow in a constructor.
    EXPECT_TRUE(LoadMonoFromTestDataFolder());
    SetBaseFolder(KORVA_TEST_SCRIPTS_SOURCE_FOLDER);
    m_Manager = CreateObject<MonoManager>();
    GetManagerTable().managers[kMonoManagerSlot] = m_Manager;
    // The entry has to be set before AfterLoad, after which the image at index 2 is expected to
    // exist.
    m_Manager->SetAssemblyEntry(2, AppendPathName(GetTestDataFolder(), "lib/TestScripts.dll"), "TestScripts");
    m_Manager->AfterLoad(kAfterLoadFromFile);
    EXPECT_NE(m_Manager->GetAssemblyImage(2), nullptr);
}

ScriptingTestRuntime::~ScriptingTestRuntime()
{
    // The runtime stops and unloads while the manager still exists. The slot is cleared before the
    // manager is destroyed, so it never holds a dangling pointer.
    StopScriptingRuntime();
    UnloadMono();
    GetManagerTable().managers[kMonoManagerSlot] = nullptr;
    DestroyObject(m_Manager);
    SetBaseFolder("");
}

MonoClass* ScriptingTestRuntime::GetScriptClass(const char* name)
{
    MonoClass* klass = m_Manager->FindClass(name, "");
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// A parameterCount of -1 matches a method by name with any number of parameters, so overloaded
// methods need the exact count.
MonoMethod* ScriptingTestRuntime::GetMethod(const char* className, const char* methodName, int parameterCount)
{
    MonoClass* klass = GetScriptClass(className);
    MonoMethod* method =
        klass != nullptr ? mono_class_get_method_from_name(klass, methodName, parameterCount) : nullptr;
    EXPECT_NE(method, nullptr) << className << "." << methodName;
    return method;
}

MonoObject* ScriptingTestRuntime::NewScriptObject(const char* className)
{
    MonoClass* klass = GetScriptClass(className);
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    // mono_object_new only allocates the object; this call runs its parameterless constructor.
    mono_runtime_object_init(object);
    return object;
}

MonoObject* ScriptingTestRuntime::CallStatic(const char* className, const char* methodName, void** arguments,
                                             int parameterCount)
{
    MonoMethod* method = GetMethod(className, methodName, parameterCount);
    if (method == nullptr)
        return nullptr;
    // With a place to store it, Mono hands a thrown exception back here, where it can be reported
    // with the method's name.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << className << "." << methodName << " threw";
    return result;
}

std::string ScriptingTestRuntime::CallStaticForString(const char* className, const char* methodName, void** arguments,
                                                      int parameterCount)
{
    // The cast is unchecked, so the named method must return a string.
    return ManagedStringToString(
        reinterpret_cast<MonoString*>(CallStatic(className, methodName, arguments, parameterCount)));
}

std::string ScriptingTestRuntime::ReadStringField(MonoObject* object, const char* fieldName)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), fieldName);
    EXPECT_NE(field, nullptr) << fieldName;
    if (field == nullptr)
        return std::string();
    // For a reference field Mono writes the reference itself, so it needs the address of a
    // pointer. The field must be a string held by the instance.
    MonoString* value = nullptr;
    mono_field_get_value(object, field, &value);
    return ManagedStringToString(value);
}

int FindScriptSourceLine(const char* fileName, const char* marker)
{
    std::ifstream file(AppendPathName(KORVA_TEST_SCRIPTS_SOURCE_FOLDER, fileName));
    std::string line;
    // The first match wins, so a marker should occur once in the file. A file that cannot be
    // opened yields no lines and ends in 0, just like a missing marker.
    for (int number = 1; std::getline(file, line); ++number)
    {
        if (line.find(marker) != std::string::npos)
            return number;
    }
    return 0;
}
