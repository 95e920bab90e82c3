#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Utilities/SortedVectorSet.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct MonoAssembly;
struct MonoClass;
struct MonoImage;
struct MonoMethod;
struct MonoObject;
struct MonoVTable;
class MonoScript;

// Bit i selects assembly index i.
using AssemblyMask = std::vector<bool>;

// The result of MonoManager::ReloadAssemblies.
enum AssemblyLoadResult : int
{
    kAssembliesLoaded = 0,
    kAssemblyLoadFailed = 1,
    kScriptDomainUnavailable = 2,
};

// The scripting host's global manager: the game's script assemblies and
// script assets, the runtime image of every loaded assembly, the managed
// class and vtable of each engine class, and the managed classes and methods
// the engine itself uses. Stored in "mainData"; its after-load step loads
// the assemblies into a fresh script domain. Main thread only.
class MonoManager : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(MonoManager, GlobalGameManager)
public:
    // Stored with the manager; read and written only.
    struct DateTime
    {
        uint16_t highSeconds = 0;
        uint16_t fraction = 0;
        uint32_t lowSeconds = 0;

        static const char* GetTypeString() { return "DateTime"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(highSeconds, "highSeconds");
            transfer.Transfer(fraction, "fraction");
            transfer.Transfer(lowSeconds, "lowSeconds");
        }
    };

    explicit MonoManager(ObjectCreationMode mode);
    ~MonoManager() override;

    // Names the engine assembly as entry 0 and loads every assembly.
    void AfterLoad(AfterLoadMode mode) override;

    // Grows both assembly lists to index + 1 entries when needed.
    void SetAssemblyEntry(size_t index, std::string_view path, std::string_view identifier);
    // Empty for an index beyond the list.
    std::string GetAssemblyPath(size_t index) const;
    void ResizeAssemblyLists(size_t count);
    size_t GetAssemblyCount() const { return m_AssemblyNames.size(); }
    // -1 when the image is not one of the loaded assemblies.
    int GetAssemblyIndexFromImage(const MonoImage* image) const;
    MonoImage* GetAssemblyImage(size_t index) const;
    void AddCustomDll(std::string_view path) { m_CustomDlls.insert(std::string(path)); }

    // Reads the file (relative paths against the base folder) or takes the
    // given bytes, and loads it into the current domain; null on failure.
    static MonoAssembly* LoadAssembly(std::string_view path, const char* data = nullptr, size_t size = 0);
    void LoadAssemblies(AssemblyMask mask);
    // Replaces the script domain and loads the selected assemblies into it.
    AssemblyLoadResult ReloadAssemblies(AssemblyMask mask);
    // Engine assembly always, index 1 never, every later index whose file
    // exists.
    AssemblyLoadResult ReloadAllAssemblies();

    // Sizes both class tables to the registered classes and, with the engine
    // image, fills them.
    void BuildClassIDTables(MonoImage* engineImage);
    void CacheCommonClasses();
    const CommonScriptingClasses& GetCommonClasses() const { return m_CommonClasses; }

    // classID must be below GetClassIDTableSize().
    MonoClass* GetClassForClassID(ClassID classID) const { return m_ClassIDToClass[classID]; }
    MonoVTable* GetVTableForClassID(ClassID classID) const { return m_ClassIDToVTable[classID]; }
    size_t GetClassIDTableSize() const { return m_ClassIDToClass.size(); }

    // The first loaded assembly that has the class.
    MonoClass* FindClass(const char* name, const char* nameSpace) const;
    // A new object of that class, no constructor run; null when not found.
    MonoObject* NewObject(const char* name, const char* nameSpace) const;
    // In the engine assembly's namespace "KorvaEngine"; a missing class is
    // logged.
    MonoClass* GetEngineClass(const char* name) const;
    // Any parameter count; a missing class or method is logged.
    MonoMethod* GetEngineMethod(const char* className, const char* methodName) const;
    // In the assembly the identifier names (its first occurrence).
    MonoClass* FindClassForScript(const char* name, const char* nameSpace, std::string_view assemblyIdentifier) const;

    bool HasCompileErrors() const { return m_HasCompileErrors; }
    // Raised while a script component runs the constructor of a new script
    // instance.
    void BeginScriptConstruction() { ++m_ScriptConstructionsInProgress; }
    void EndScriptConstruction() { --m_ScriptConstructionsInProgress; }
    bool IsConstructingScript() const { return m_ScriptConstructionsInProgress > 0; }
    const SortedVectorSet<InstanceID>& GetScripts() const { return m_Scripts; }
    // Makes a script asset findable by class (FindScriptByClass...).
    void AddScript(InstanceID scriptID) { m_Scripts.Insert(scriptID); }
    // The first script asset, in instance id order, whose class has exactly
    // that name, respectively whose bound class is klass; null when none.
    // Scripts not in memory are loaded on the way; an entry that names no
    // script any more is dropped and the manager marked changed.
    MonoScript* FindScriptByClassName(std::string_view className);
    MonoScript* FindScriptByClass(MonoClass* klass);

private:
    template <class Matches> MonoScript* FindScript(Matches matches);
    void ClearCommonClasses() { m_CommonClasses = CommonScriptingClasses(); }
    // Binds every script asset to the new classes, then gives the script
    // components released for the reload their new instances.
    void RebuildScriptsAndInstances(const std::vector<Object*>& behaviours);
    // Empties the images, class tables, common classes and wrapper layout.
    void ForgetManagedClasses();

    std::vector<MonoImage*> m_AssemblyImages;
    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_AssemblyIdentifiers;
    std::set<std::string> m_CustomDlls;
    DateTime m_EngineDllModDate;
    SortedVectorSet<InstanceID> m_Scripts;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonScriptingClasses m_CommonClasses;
    bool m_HasCompileErrors = false;
    int m_ScriptConstructionsInProgress = 0;
};

// The manager of slot 5; null before "mainData" was read.
MonoManager* GetMonoManager();

// A new object of the class built by its one-parameter constructor with the
// native pointer; answers an unpinned handle of it (also when the
// constructor threw, which is logged).
uint32_t NewObjectWithNativePointer(void* nativePointer, MonoClass* klass);
