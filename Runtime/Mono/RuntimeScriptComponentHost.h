#pragma once

#include "Runtime/BaseClasses/ScriptComponentHost.h"

// What adding, finding and removing script components asks of the
// scripting host, answered from the loaded script classes and the script
// assets the MonoManager knows. Main thread only.
class RuntimeScriptComponentHost final : public ScriptComponentHost
{
public:
    ScriptDescription DescribeScript(const MonoScript& script) override;
    bool HasCompileErrors() override;
    int32_t GetContentVersion() override;
    bool IsAbstractClass(MonoClass* managedClass) override;
    bool IsClassOrSubclassOf(MonoClass* managedClass, MonoClass* base) override;
    std::string GetClassNamespace(MonoClass* managedClass) override;
    std::string GetClassName(MonoClass* managedClass) override;
    std::vector<MonoClass*> GetRequiredComponents(MonoClass* scriptClass) override;
    MonoClass* GetClassForClassID(ClassID classID) override;
    MonoScript* FindScriptByClass(MonoClass* managedClass) override;
    MonoScript* FindScriptByClassName(std::string_view className) override;
    MonoScript* GetScript(Component& scriptComponent) override;
    MonoClass* GetInstanceClass(Component& scriptComponent) override;
    void SetScript(Component& scriptComponent, MonoScript* script) override;
    void CallAwake(Component& scriptComponent) override;
};
