#pragma once

#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/ScriptMethodCache.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class MonoManager;
struct MonoClass;
struct MonoMethod;
struct MonoObject;
struct MonoType;

// The asset that stands for one managed script class: the class named by
// class name and assembly, and, once bound to the loaded class, what every
// component of the script shares (the class, its kind, its instance methods
// by name and the method cache). Binding checks the signatures of the
// methods the engine calls and reports script errors in the log, so the
// engine never calls a method with a signature it does not expect. Main
// thread only.
class MonoScript : public TextAsset
{
    KORVA_SERIALIZED_CLASS(MonoScript, TextAsset)
public:
    using MethodMap = std::map<std::string, MonoMethod*, std::less<>>;
    // A direct entry into a script method that takes nothing and returns
    // nothing: the instance, then where an exception the method lets out is
    // stored (null when none).
    using ParameterlessThunk = void (*)(MonoObject* instance, MonoObject** exception);

    // Script components of this script lose their instances first.
    ~MonoScript() override;

    // Binds the class the loaded assemblies hold for it.
    void AfterLoad(AfterLoadMode mode) override;
    std::string GetCustomName() const override { return m_ClassName; }

    // Sets text, class name, assembly identifier and editor flag; marks the
    // object changed. Binding happens in Rebuild.
    void Init(std::string_view scriptText, std::string_view className, std::string_view assemblyIdentifier,
              bool isEditorScript);
    // Binds the script to the class (null: the class was not found) and
    // refills the method map and cache, with the common classes of the given
    // manager: while the manager loads its assemblies it is not yet the one
    // GetMonoManager answers. False when the script is unusable (always
    // without a manager).
    bool Rebuild(MonoClass* klass, const MonoManager* manager);
    // The class the manager's loaded assemblies hold for the stored names;
    // null without a manager.
    MonoClass* FindStoredClass(const MonoManager* manager) const;

    const std::string& GetScriptClassName() const { return m_ClassName; }
    // The engine's own namespaces for its special scripts, else empty.
    std::string GetNamespace() const;
    const std::string& GetAssemblyIdentifier() const { return m_AssemblyIdentifier; }
    bool IsEditorScript() const { return m_IsEditorScript; }

    MonoClass* GetClass() const { return m_Class; }
    ScriptKind GetScriptKind() const { return m_Kind; }
    // Null for an empty entry and for an index outside the cache.
    MonoMethod* GetMethod(int index) const;
    const ScriptMethodCache& GetMethodCache() const { return m_MethodCache; }
    // The direct entry of a fixed entry point whose method takes nothing and
    // returns nothing; null otherwise (call the method through the runtime).
    // Inline: the update walk asks once per call.
    ParameterlessThunk GetThunk(int index) const
    {
        return index >= 0 && index < kFirstMessageMethod ? m_Thunks[static_cast<size_t>(index)] : nullptr;
    }
    // Every instance method of the script class and its script bases; the
    // most derived declaration of a name wins.
    const MethodMap& GetMethodMap() const { return m_MethodMap; }
    // Null when the class has no instance method of that name.
    MonoMethod* FindMethod(std::string_view name) const;

private:
    void FillFixedEntries(const MonoManager& manager);
    void FillMessageEntries(const MonoManager& manager);
    void FillThunks();
    void LogScriptError(const MonoManager& manager, const std::string& message) const;
    bool CheckOneParameterMethod(const MonoManager& manager, MonoMethod* method, MonoClass* expected) const;
    bool CheckTwoParameterMethod(const MonoManager& manager, MonoMethod* method, MonoClass* first,
                                 MonoClass* second) const;
    bool CheckMessageMethod(const MonoManager& manager, MonoMethod* method, int messageID) const;

    MonoClass* m_Class = nullptr;
    ScriptMethodCache m_MethodCache;
    std::array<ParameterlessThunk, kFirstMessageMethod> m_Thunks{};
    MethodMap m_MethodMap;
    std::string m_ClassName;
    std::string m_AssemblyIdentifier;
    ScriptKind m_Kind = kScriptNotCompiled;
    bool m_IsEditorScript = false;
};

// True when the method's declared result is System.Collections.IEnumerator
// (by the common classes of the given manager, by default the current one).
bool MethodReturnsIEnumerator(MonoMethod* method);
bool MethodReturnsIEnumerator(MonoMethod* method, const MonoManager* manager);

// The types of the method's parameters, in order.
std::vector<MonoType*> GetMethodParameterTypes(MonoMethod* method);

// True when the method's custom attributes include one of that class.
bool MethodHasAttribute(MonoMethod* method, MonoClass* attributeClass);

// The network layer's hook for script methods that other peers may call:
// Rebuild hands it the name and method of every method marked with the
// engine's "RPC" attribute. Without a hook (null, the default) nothing is
// called.
using ScriptRPCHook = void (*)(const char* name, MonoMethod* method);
void SetScriptRPCHook(ScriptRPCHook hook);
