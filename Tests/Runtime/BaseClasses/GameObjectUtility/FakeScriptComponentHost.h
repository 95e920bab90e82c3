#pragma once

#include "Runtime/BaseClasses/ScriptComponentHost.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// A managed class as the fake host describes it.
struct FakeManagedClass
{
    std::string nameSpace;
    std::string name;
    const FakeManagedClass* base = nullptr;
    bool isAbstract = false;
    // As the class declares them; null entries stand for unresolvable types.
    std::vector<const FakeManagedClass*> requiredComponents;
};

// Script assets and managed classes held in plain records; the engine sees
// them only as opaque MonoScript and MonoClass pointers. Installed for the
// life of the object.
class FakeScriptComponentHost : public ScriptComponentHost
{
public:
    FakeScriptComponentHost();
    ~FakeScriptComponentHost() override;

    FakeManagedClass& AddClass(std::string nameSpace, std::string name, const FakeManagedClass* base = nullptr);
    // Script of a usable behaviour class.
    MonoScript* AddScript(const FakeManagedClass& managedClass);
    MonoScript* AddScript(ScriptDescription description);
    void MapEngineClass(ClassID classID, const FakeManagedClass& managedClass)
    {
        m_EngineClasses[classID] = &managedClass;
    }

    static MonoClass* ToMono(const FakeManagedClass* managedClass);
    static const FakeManagedClass* FromMono(MonoClass* managedClass);

    bool compileErrors = false;
    int32_t contentVersion = kAbstractScriptRefusalVersion;

    ScriptDescription DescribeScript(const MonoScript& script) override;
    bool HasCompileErrors() override { return compileErrors; }
    int32_t GetContentVersion() override { return contentVersion; }
    bool IsAbstractClass(MonoClass* managedClass) override { return FromMono(managedClass)->isAbstract; }
    bool IsClassOrSubclassOf(MonoClass* managedClass, MonoClass* base) override;
    std::string GetClassNamespace(MonoClass* managedClass) override { return FromMono(managedClass)->nameSpace; }
    std::string GetClassName(MonoClass* managedClass) override { return FromMono(managedClass)->name; }
    std::vector<MonoClass*> GetRequiredComponents(MonoClass* scriptClass) override;
    MonoClass* GetClassForClassID(ClassID classID) override;
    MonoScript* FindScriptByClass(MonoClass* managedClass) override;
    MonoScript* FindScriptByClassName(std::string_view className) override;
    MonoScript* GetScript(Component& scriptComponent) override;
    MonoClass* GetInstanceClass(Component& scriptComponent) override;
    void SetScript(Component& scriptComponent, MonoScript* script) override;
    void CallAwake(Component& scriptComponent) override;

private:
    std::deque<FakeManagedClass> m_Classes;
    std::deque<ScriptDescription> m_Scripts;
    std::map<ClassID, const FakeManagedClass*> m_EngineClasses;
};
