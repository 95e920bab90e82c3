/*
 * Checks how the manager stores its assembly and script lists, finds script assets, and loads or
 * reloads assemblies into a scripting domain. The tests of lists, stored layout and script lookup
 * work on plain objects in the test process, with a small object source standing in for a stored
 * file. Tests that involve loading assemblies run in a child process, because the runtime starts
 * once per process. There the usual path is to start Mono, put a manager into its slot, set the
 * assembly entries, reload, compare results, images and log text, and shut down last.
 */
#include "Runtime/Mono/MonoManager.h"

#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Player/PlayerStartup.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <type_traits>

namespace
{
using namespace MonoAPI;

// A started runtime with the manager read into its slot, as after "mainData".
MonoManager& StartRuntimeWithManager()
{
    // An EXPECT, since gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns a reference.
    EXPECT_TRUE(LoadMonoFromTestDataFolder());
    MonoManager* manager = CreateObject<MonoManager>();
    GetManagerTable().managers[kMonoManagerSlot] = manager;
    return *manager;
}

// The runtime stops first, then the Mono library is unloaded, and the manager object goes last, so
// it is still there while the runtime stops. Call it as the last step of a test: images, classes
// and managed objects obtained from Mono are unusable afterwards.
void ShutDown(MonoManager& manager)
{
    StopScriptingRuntime();
    UnloadMono();
    DestroyObject(&manager);
}

std::string WriteFileInDataFolder(const char* name, const char* text)
{
    const std::string path = AppendPathName(GetTestDataFolder(), name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // text is on disk before the path is returned. A file already there under that name is
    // overwritten.
    std::ofstream(path) << text;
    return path;
}

// Only builds the path and creates nothing, so the name must not match a file that the test data
// folder really holds.
std::string MissingPath(const char* name)
{
    return AppendPathName(GetTestDataFolder(), name);
}

// Every entry of the cache is a class or method pointer.
template <class Function> void ForEachCacheEntry(const CommonScriptingClasses& cache, Function function)
{
    // Standard layout guarantees that the struct's address is that of its first member, and the
    // size check that it divides into whole pointers. Neither proves that a member is a pointer: a
    // new member of another type would be read as one by the loop below.
    static_assert(std::is_standard_layout_v<CommonScriptingClasses>);
    static_assert(sizeof(CommonScriptingClasses) % sizeof(void*) == 0);
    const void* const* entries = reinterpret_cast<const void* const*>(&cache);
    // The index is the entry's position in the struct and leads back to the member when a check
    // fails: with 8-byte pointers, entry 3 is the member at byte offset 24.
    for (size_t i = 0; i < sizeof(CommonScriptingClasses) / sizeof(void*); ++i)
        function(i, entries[i]);
}

TEST(MonoManager, NewManagerHasTwoEmptyAssemblyEntriesAndEmptyTables)
{
    MonoManager* manager = CreateObject<MonoManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetAssemblyCount(), 2u);
    EXPECT_EQ(manager->GetAssemblyPath(0), "");
    // Index 5 is past the two entries; the path getter answers with an empty string there instead
    // of failing.
    EXPECT_EQ(manager->GetAssemblyPath(5), "");
    std::vector<ClassID> classIDs;
    GetClassRegistry().FindAllDerivedClasses(Object::kClassID, classIDs, false);
    // The table is indexed directly by class id, so it needs one slot more than the highest id:
    // with 1000 as the highest it would have 1001. Taking back() relies on the registry returning
    // the ids in ascending order.
    EXPECT_EQ(manager->GetClassIDTableSize(), static_cast<size_t>(classIDs.back()) + 1);
    // The slots exist from the start, but they hold no managed class until an engine assembly is
    // loaded.
    EXPECT_EQ(manager->GetClassForClassID(MonoManager::kClassID), nullptr);
    // Setting an entry past the end grows the list: from two entries, index 4 makes it five, with
    // 2 and 3 filled in between.
    manager->SetAssemblyEntry(4, "Game.dll", "Game");
    EXPECT_EQ(manager->GetAssemblyCount(), 5u);
    EXPECT_EQ(manager->GetAssemblyPath(4), "Game.dll");
    DestroyObject(manager);
}

// What a game's file stores of the manager: its script assets, the assembly
// lists and the further libraries, in that order after the manager's base.
TEST(MonoManager, StoredLayoutKeepsScriptsAssembliesAndLibrariesInItsOrder)
{
    ObjectPtr<MonoManager> written(CreateObject<MonoManager>(0, kCreateObjectUnregistered));
    // Added in descending order on purpose: the ids come back as 7, 42, which shows that the set
    // is kept in ascending order whatever the order of adding.
    written->AddScript(42);
    written->AddScript(7);
    written->SetAssemblyEntry(2, "lib/Game.dll", "Game.dll");
    written->AddCustomDll("lib/Extra.dll");
    ObjectPtr<MonoManager> read(CreateObject<MonoManager>(0, kCreateObjectUnregistered));
    const std::vector<uint8_t> bytes = WriteObject(*written);
    // The result is the number of bytes consumed. Equality with the size written means that
    // reading neither stops short nor runs past the end.
    EXPECT_EQ(ReadObject(*read, bytes), static_cast<int>(bytes.size()));
    EXPECT_EQ(read->GetScripts().GetValues(), (std::vector<InstanceID>{7, 42}));
    ASSERT_EQ(read->GetAssemblyCount(), 3u);
    EXPECT_EQ(read->GetAssemblyPath(2), "lib/Game.dll");

    // A round trip would still pass if writing and reading changed together, so the type tree pins
    // the names and order of the fields themselves. The custom libraries come before the two
    // assembly lists.
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Scripts", "m_HasCompileErrors", "m_EngineDllModDate", "m_CustomDlls",
                                                "m_AssemblyNames", "m_AssemblyIdentifiers"}));
    // Collecting unused assets keeps every script of the game.
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag & kFieldFlagNotCollected, uint32_t(kFieldFlagNotCollected));
}

// Stands in for the file of one stored script asset: the script is built
// when something first asks for its id.
class StoredScriptSource final : public PersistentObjectSource
{
public:
    // Installs itself as the process-wide object source and remembers the one before it.
    // m_Previous is initialised before the body replaces the source, so it never points to this
    // object. Nested instances must go in reverse order of creation for the right source to come
    // back.
    StoredScriptSource(InstanceID id, std::string className)
        : m_ID(id)
        , m_ClassName(std::move(className))
        , m_Previous(GetPersistentObjectSource())
    {
        SetPersistentObjectSource(this);
    }
    // The body runs before the members are destroyed, so the earlier source is already back in
    // place when m_Loaded destroys its script.
    ~StoredScriptSource() override { SetPersistentObjectSource(m_Previous); }

    // The id counts as loadable only until its script has been built, which keeps a second request
    // from making another object with the same id.
    bool IsInstanceIDLoadable(InstanceID id) override { return id == m_ID && m_Loaded == nullptr; }
    Object* LoadObject(InstanceID id) override
    {
        if (!IsInstanceIDLoadable(id))
            return nullptr;
        // The script is created under the requested id, so that later searches by that id find it.
        // This source keeps ownership and the caller gets a borrowed pointer, valid as long as the
        // source lives.
        m_Loaded.reset(CreateObject<MonoScript>(id));
        m_Loaded->Init("", m_ClassName, "Game", false);
        return m_Loaded.get();
    }
    // Nothing to do: m_Loaded stays set, so the id does not become loadable again.
    void ForgetObject(InstanceID /*id*/, int /*mode*/) override {}

private:
    InstanceID m_ID;
    std::string m_ClassName;
    PersistentObjectSource* m_Previous;
    ObjectPtr<MonoScript> m_Loaded;
};

// The script only gets its stored names and is not bound to a managed class by Rebuild, which is
// enough for lookups by class name and needs no running runtime.
ObjectPtr<MonoScript> NewScript(const char* className)
{
    ObjectPtr<MonoScript> script = CreateOwnedObject<MonoScript>();
    script->Init("", className, "Game", false);
    return script;
}

// Reads the lowest flag bit, the one that ClearDirtyAfterRead resets.
bool IsMarkedChanged(const Object& object)
{
    return (object.GetFlags() & 1u) != 0;
}

// The lookups walk every script the game stores, loading the ones not in
// memory yet; entries that name a destroyed object or an object that is no
// script are dropped and the manager is marked changed, so the set written
// next no longer names them.
TEST(MonoManager, ScriptLookupsLoadStoredScriptsAndDropEntriesThatAreGone)
{
    ObjectPtr<MonoManager> manager = CreateOwnedObject<MonoManager>();
    ObjectPtr<MonoScript> alpha = NewScript("Alpha");
    // A live object of another type: its id resolves, but not to a script.
    ObjectPtr<MonoManager> notAScript = CreateOwnedObject<MonoManager>();
    InstanceID destroyedID = 0;
    {
        // The owning pointer destroys the script at the end of this block, so the id kept outside
        // names an object that no longer exists.
        ObjectPtr<MonoScript> destroyed = NewScript("Destroyed");
        destroyedID = destroyed->GetInstanceID();
    }
    // A high id, 536870912, to stay clear of ids given to objects made here; the assertion below
    // confirms that it is free. If it were taken, the lookup would find that object and not ask
    // the source.
    constexpr InstanceID kStoredID = 1 << 29;
    ASSERT_EQ(FindObjectByInstanceID(kStoredID), nullptr);
    StoredScriptSource source(kStoredID, "Stored");
    for (InstanceID id : {alpha->GetInstanceID(), notAScript->GetInstanceID(), destroyedID, kStoredID})
        manager->AddScript(id);
    // Sorted because the manager hands its ids out in ascending order, and which of the two ids is
    // smaller should not matter to the test.
    std::vector<InstanceID> kept = {alpha->GetInstanceID(), kStoredID};
    std::sort(kept.begin(), kept.end());

    LogCapture log;
    // Resets the changed mark after the ids were added, so that the mark checked further down can
    // only come from the lookups.
    manager->ClearDirtyAfterRead();
    // The script is not in memory yet, so finding it by name means loading it through the source
    // first.
    MonoScript* stored = manager->FindScriptByClassName("Stored");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetInstanceID(), kStoredID);

    // Turns a null result into "none", so that hits and misses can be compared as text in one
    // table.
    auto className = [](const MonoScript* script) { return script != nullptr ? script->GetScriptClassName() : "none"; };
    struct Case
    {
        std::function<MonoScript*()> find;
        std::string expected;
    };
    // Names match case-sensitively, so "alpha" misses "Alpha". Asking for a null class must find
    // nothing, although neither remaining script was ever bound to a class.
    const Case cases[] = {
        {[&] { return manager->FindScriptByClassName("Alpha"); }, "Alpha"},
        {[&] { return manager->FindScriptByClassName("alpha"); }, "none"},
        {[&] { return manager->FindScriptByClassName("Destroyed"); }, "none"},
        {[&] { return manager->FindScriptByClassName("Stored"); }, "Stored"},
        {[&] { return manager->FindScriptByClass(nullptr); }, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(className(c.find()), c.expected);
    // The same pointer again: later lookups use the loaded object, and the source would refuse to
    // build a second one.
    EXPECT_EQ(manager->FindScriptByClassName("Stored"), stored);
    EXPECT_EQ(manager->GetScripts().GetValues(), kept);
    EXPECT_TRUE(IsMarkedChanged(*manager));
    EXPECT_TRUE(log.Contains("refers to instance")) << log.GetText();

    // Nothing left to drop: a lookup that finds nothing changes nothing.
    manager->ClearDirtyAfterRead();
    // A name without a match makes the lookup go through the whole set, so each remaining entry is
    // examined and still none is dropped.
    EXPECT_EQ(manager->FindScriptByClassName("Missing"), nullptr);
    EXPECT_EQ(manager->GetScripts().GetValues(), kept);
    EXPECT_FALSE(IsMarkedChanged(*manager));
}

// At namespace scope because the function registered with Mono is a plain function pointer and
// cannot capture a test's locals.
bool s_ScriptDomainUnloaded = false;

// Called from managed code as DomainProbe::NotifyUnloaded. It takes and returns nothing, and the
// managed declaration has to agree with that.
void NotifyUnloaded()
{
    s_ScriptDomainUnloaded = true;
}

// The whole life of the scripting host in the player: start, load, a second
// (logged) reload into a fresh domain, shutdown.
TEST(MonoManager, LoadsTheEngineAssemblyFillsTheCachesReloadsAndShutsDown)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            MonoManager& manager = runtime.GetManager();
            EXPECT_EQ(manager.GetAssemblyPath(0), GetEngineAssemblyPath());
            MonoImage* engineImage = manager.GetAssemblyImage(0);
            ASSERT_NE(engineImage, nullptr);
            // The script component's class comes from the class table, so it is
            // there only when the engine class is linked into the program.
            const bool hasMonoBehaviourClass = GetClassRegistry().GetClassInfo(ClassIDs::kMonoBehaviour) != nullptr;
            // Fetches the cache anew at each call, because it is used once after the first load
            // and again after the reload has refilled it.
            auto expectCacheFilled = [&]
            {
                ForEachCacheEntry(manager.GetCommonClasses(),
                                  [&](size_t index, const void* entry)
                                  {
                                      if (entry == manager.GetCommonClasses().monoBehaviour && !hasMonoBehaviourClass)
                                          return;
                                      EXPECT_NE(entry, nullptr) << "entry " << index;
                                  });
            };
            expectCacheFilled();

            // The expected classes are asked of Mono directly, so the manager's own table is
            // compared with an independent answer.
            MonoClass* managedObject = mono_class_from_name(engineImage, "KorvaEngine", "Object");
            MonoClass* managedTexture = mono_class_from_name(engineImage, "KorvaEngine", "Texture");
            MonoClass* managedTexture2D = mono_class_from_name(engineImage, "KorvaEngine", "Texture2D");
            struct Case
            {
                ClassID classID;
                MonoClass* expected;
            };
            const Case cases[] = {
                {Object::kClassID, managedObject},
                {MonoManager::kClassID, managedObject}, // no managed class of its own, nor have its bases
                {Texture::kClassID, managedTexture},
                {Texture2D::kClassID, managedTexture2D},
                {Texture3D::kClassID, managedTexture2D}, // its nearest base's class
            };
            for (const Case& c : cases)
            {
                EXPECT_EQ(manager.GetClassForClassID(c.classID), c.expected) << c.classID;
                EXPECT_NE(manager.GetVTableForClassID(c.classID), nullptr) << c.classID;
            }

            // Statics live per domain: the marker tells the domains apart, and
            // the old domain reports its own unloading.
            mono_add_internal_call("DomainProbe::NotifyUnloaded", reinterpret_cast<const void*>(&NotifyUnloaded));
            runtime.CallStatic("DomainProbe", "Mark");
            // The call returns a boxed integer; unboxing yields a pointer into that managed
            // object, so the value is copied out at once.
            auto readMarker = [&]
            { return *static_cast<int32_t*>(mono_object_unbox(runtime.CallStatic("DomainProbe", "ReadMarker"))); };
            EXPECT_EQ(readMarker(), 7);
            // Still false here, which ties the later true to the reload alone.
            EXPECT_FALSE(s_ScriptDomainUnloaded);

            LogCapture log;
            EXPECT_EQ(manager.ReloadAllAssemblies(), kAssembliesLoaded);
            EXPECT_TRUE(log.Contains("Reload Assembly may not be called multiple times in the player"));
            EXPECT_TRUE(s_ScriptDomainUnloaded);
            // Scripts must run in a child domain, since Mono's root domain cannot be unloaded
            // while the runtime runs.
            EXPECT_NE(mono_domain_get(), mono_get_root_domain());
            // The marker was 7 in the old domain; a fresh domain has its own statics, which start
            // at 0.
            EXPECT_EQ(readMarker(), 0);
            ASSERT_NE(manager.GetAssemblyImage(0), nullptr);
            // The class is looked up again through the present image. The pointers taken before
            // the reload, such as managedTexture2D, came from the domain that is now gone and must
            // not be used for the comparison.
            EXPECT_EQ(manager.GetClassForClassID(Texture3D::kClassID),
                      mono_class_from_name(manager.GetAssemblyImage(0), "KorvaEngine", "Texture2D"));
            expectCacheFilled();
        });
}

// One failed assembly makes the whole reload report failure, yet the assemblies that did load stay
// usable.
TEST(MonoManager, AssemblyThatIsMissingOrNotAnAssemblyFailsTheReload)
{
    RunInChildProcess(
        []
        {
            MonoManager& manager = StartRuntimeWithManager();
            const std::string missing = MissingPath("Missing.dll");
            const std::string notAnAssembly = WriteFileInDataFolder("NotAnAssembly.dll", "plain text");
            manager.SetAssemblyEntry(0, GetEngineAssemblyPath(), "Korva Engine Special");
            manager.SetAssemblyEntry(2, missing, "Missing");
            manager.SetAssemblyEntry(3, notAnAssembly, "Broken");

            LogCapture log;
            // One flag for each assembly index: 0, 2 and 3 are selected, and 1, which was never
            // given a path, is left out.
            EXPECT_EQ(manager.ReloadAssemblies({true, false, true, true}), kAssemblyLoadFailed);
            EXPECT_TRUE(log.Contains("Loading script assembly \"" + missing + "\" failed!"));
            EXPECT_TRUE(log.Contains("Loading script assembly \"" + notAnAssembly + "\" failed!"));
            // A file that cannot be read fails silently; one that is not an image says so.
            EXPECT_FALSE(log.Contains("Failed loading assembly " + missing));
            EXPECT_TRUE(log.Contains("Failed loading assembly " + notAnAssembly));
            EXPECT_EQ(manager.GetAssemblyImage(2), nullptr);
            EXPECT_EQ(manager.GetAssemblyImage(3), nullptr);
            EXPECT_NE(manager.GetAssemblyImage(0), nullptr);
            // The third argument picks the assembly by the identifier set with its entry. The same
            // class name finds nothing in "Broken", which has no image, and is found through the
            // engine's identifier.
            EXPECT_EQ(manager.FindClassForScript("Object", "KorvaEngine", "Broken"), nullptr);
            EXPECT_NE(manager.FindClassForScript("Object", "KorvaEngine", "Korva Engine Special"), nullptr);

            ShutDown(manager);
        });
}

// A manager read from a file before the runtime's functions are bound (a
// level that carries one, a fuzzed file) has no domain to load into.
TEST(MonoManager, ReloadBeforeTheRuntimeIsLoadedLogsAndLoadsNothing)
{
    RunInChildProcess(
        []
        {
            // The Mono functions are pointers that stay null until the library is loaded. The
            // child process makes sure that no other test has bound them before.
            ASSERT_EQ(mono_domain_get, nullptr);
            // Made directly, because StartRuntimeWithManager would load Mono and remove the very
            // condition under test.
            MonoManager* manager = CreateObject<MonoManager>();
            manager->SetAssemblyEntry(0, GetEngineAssemblyPath(), "Korva Engine Special");

            LogCapture log;
            EXPECT_EQ(manager->ReloadAssemblies({true, false, false, false}), kScriptDomainUnavailable);
            EXPECT_TRUE(log.Contains("The scripting runtime is not loaded: no script assembly can be loaded"));
            EXPECT_EQ(manager->GetAssemblyImage(0), nullptr);
            EXPECT_EQ(manager->FindClassForScript("Object", "KorvaEngine", "Korva Engine Special"), nullptr);

            // Only the manager is destroyed; there is no runtime to stop and no library to unload,
            // so ShutDown does not apply.
            DestroyObject(manager);
        });
}

// Index 1 is never selected, missing later files are not selected, and the
// custom libraries load once index 1 has been passed.
TEST(MonoManager, ReloadAllSelectsTheEngineAndExistingAssembliesOnly)
{
    RunInChildProcess(
        []
        {
            MonoManager& manager = StartRuntimeWithManager();
            // This file and the custom library hold plain text, so an attempt to load either one
            // leaves its path in the log. That is how the checks below tell a skipped file from
            // one that was tried.
            const std::string indexOne = WriteFileInDataFolder("IndexOne.dll", "never loaded");
            const std::string custom = WriteFileInDataFolder("Custom.dll", "loaded after index 1");
            const std::string missing = MissingPath("Absent.dll");
            manager.SetAssemblyEntry(0, GetEngineAssemblyPath(), "Korva Engine Special");
            manager.SetAssemblyEntry(1, indexOne, "Editor");
            manager.SetAssemblyEntry(2, missing, "Absent");
            manager.AddCustomDll(custom);

            LogCapture log;
            // The custom library cannot be loaded, but its failure does not change the result,
            // unlike that of a selected assembly.
            EXPECT_EQ(manager.ReloadAllAssemblies(), kAssembliesLoaded);
            // The file exists, so its absence from the log means that index 1 was passed over and
            // not that the file was missing.
            EXPECT_FALSE(log.Contains(indexOne)) << log.GetText();
            EXPECT_FALSE(log.Contains(missing)) << log.GetText();
            EXPECT_TRUE(log.Contains("Failed loading assembly " + custom));

            ShutDown(manager);
        });
}

// A game assembly that uses a library the game ships: the library is one of
// the manager's further libraries, loaded before the game assembly needs it.
// Without it the game assembly's references cannot be loaded and it is
// dropped.
TEST(MonoManager, FurtherLibrariesLoadBeforeTheGameAssembliesThatUseThem)
{
    // Each variant gets a child process of its own, as the runtime cannot be started a second time
    // in one process.
    for (const bool withLibrary : {true, false})
    {
        RunInChildProcess(
            [withLibrary]
            {
                MonoManager& manager = StartRuntimeWithManager();
                manager.SetAssemblyEntry(0, GetEngineAssemblyPath(), "Korva Engine Special");
                manager.SetAssemblyEntry(2, AppendPathName(GetTestDataFolder(), "lib/GameUsingLibrary.dll"), "Game");
                if (withLibrary)
                    manager.AddCustomDll(KORVA_EXTRA_LIBRARY);

                LogCapture log;
                // The result is not compared, because the two variants differ in outcome; the
                // image of entry 2 and the log show what happened.
                manager.ReloadAllAssemblies();
                if (withLibrary)
                {
                    ASSERT_NE(manager.GetAssemblyImage(2), nullptr) << log.GetText();
                    MonoClass* game = manager.FindClass("GameUsingLibrary", "");
                    ASSERT_NE(game, nullptr);
                    MonoObject* exception = nullptr;
                    // Greet is static and takes no arguments, hence the null instance and argument
                    // list. A managed exception comes back through the last parameter, so it is
                    // checked before the result is read as a string.
                    MonoObject* greeting = mono_runtime_invoke(mono_class_get_method_from_name(game, "Greet", 0),
                                                               nullptr, nullptr, &exception);
                    ASSERT_EQ(exception, nullptr);
                    EXPECT_EQ(ManagedStringToString(reinterpret_cast<MonoString*>(greeting)),
                              "hello from the extra library");
                }
                else
                {
                    EXPECT_EQ(manager.GetAssemblyImage(2), nullptr);
                    EXPECT_TRUE(log.Contains("Failed loading references")) << log.GetText();
                }
                ShutDown(manager);
            });
    }
}

// Without the engine assembly there is nothing to build on, so the result is the one for an
// unavailable domain and not the one for a failed assembly. Lookups then answer null, and the
// class cache holds only null entries.
TEST(MonoManager, MissingEngineAssemblyClearsTablesAndCache)
{
    RunInChildProcess(
        []
        {
            MonoManager& manager = StartRuntimeWithManager();
            manager.SetAssemblyEntry(0, MissingPath("NoEngine.dll"), "Korva Engine Special");
            EXPECT_EQ(manager.ReloadAssemblies({true}), kScriptDomainUnavailable);
            EXPECT_EQ(manager.GetAssemblyImage(0), nullptr);
            EXPECT_EQ(manager.GetClassForClassID(Object::kClassID), nullptr);
            ForEachCacheEntry(manager.GetCommonClasses(),
                              [](size_t index, const void* entry) { EXPECT_EQ(entry, nullptr) << "entry " << index; });
            ShutDown(manager);
        });
}

TEST(MonoManager, MissingEngineClassOrMethodIsLogged)
{
    RunInChildProcess(
        []
        {
            MonoManager& manager = StartRuntimeWithManager();
            // No assembly entry is set in this test: the after-load step itself brings in the
            // engine assembly, as the successful creation of a Vector3 at the end shows.
            manager.AfterLoad(kAfterLoadFromFile);
            LogCapture log;
            EXPECT_EQ(manager.GetEngineClass("NoSuchClass"), nullptr);
            EXPECT_TRUE(
                log.Contains("Mono Class NoSuchClass couldn't be found! This might lead to random crashes later on!"));
            // Here the class exists and only the method is missing; in the next call the class is
            // missing too. Both return null and log the message that names class and method.
            EXPECT_EQ(manager.GetEngineMethod("StackTraceUtility", "NoSuchMethod"), nullptr);
            EXPECT_EQ(manager.GetEngineMethod("NoSuchClass", "Run"), nullptr);
            EXPECT_TRUE(
                log.Contains("Mono Class StackTraceUtility and method NoSuchMethod couldn't be found! This might "
                             "lead to random crashes later on!"));
            EXPECT_TRUE(log.Contains("Mono Class NoSuchClass and method Run couldn't be found!"));
            // An unknown class gives null instead of an object; the Vector3 below shows that the
            // same call works for a class that exists.
            EXPECT_EQ(manager.NewObject("NoSuchClass", "KorvaEngine"), nullptr);
            EXPECT_NE(manager.NewObject("Vector3", "KorvaEngine"), nullptr);
            ShutDown(manager);
        });
}
} // namespace
