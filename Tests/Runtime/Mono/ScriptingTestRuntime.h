#pragma once

#include <string>

class MonoManager;
struct MonoClass;
struct MonoMethod;
struct MonoObject;

// A started scripting runtime as after "mainData" was read: the manager sits
// in its slot and has loaded the engine assembly and the test scripts
// ("TestScripts.dll", a game assembly at index 2). The base folder is the
// scripts' source folder, so stack traces name their files relative to it.
// The runtime starts once per process: use it inside RunInChildProcess.
class ScriptingTestRuntime
{
public:
    ScriptingTestRuntime();
    ~ScriptingTestRuntime();
    ScriptingTestRuntime(const ScriptingTestRuntime&) = delete;
    ScriptingTestRuntime& operator=(const ScriptingTestRuntime&) = delete;

    MonoManager& GetManager() { return *m_Manager; }
    // A class of the test scripts (global namespace); a missing one fails
    // the test.
    MonoClass* GetScriptClass(const char* name);
    MonoMethod* GetMethod(const char* className, const char* methodName, int parameterCount);
    // A new instance with its constructor run.
    MonoObject* NewScriptObject(const char* className);
    // Calls a static method of the test scripts; an exception fails the test.
    MonoObject* CallStatic(const char* className, const char* methodName, void** arguments = nullptr,
                           int parameterCount = -1);
    std::string CallStaticForString(const char* className, const char* methodName, void** arguments = nullptr,
                                    int parameterCount = -1);
    std::string ReadStringField(MonoObject* object, const char* fieldName);

private:
    MonoManager* m_Manager = nullptr;
};

// The line of a test script source that holds the marker text (1-based), so
// tests name lines without repeating numbers; 0 when absent.
int FindScriptSourceLine(const char* fileName, const char* marker);
