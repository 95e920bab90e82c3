/*
 * Loads the engine's and the game's managed assemblies into a new script domain and keeps what the
 * engine needs from them: images, class tables by class id and the common classes and methods.
 * Paths, identifiers and images are lists matched by index, with the engine assembly first. After
 * loading, the mask of assemblies to load is built and handed to the reload, which releases script
 * instances, replaces the domain, loads, refills the caches and only then rebuilds scripts and
 * instances. Managed pointers cached here belong to one domain, so they are dropped whenever it
 * goes and looked up again in the next.
 */
#include "Runtime/Mono/MonoManager.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "PlatformDependent/RuntimeLibraries/NativePlugins.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptAnimationEventFields.h"
#include "Runtime/Mono/ScriptPhysicsRecords.h"
#include "Runtime/Mono/ScriptTerrainRecords.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

using namespace MonoAPI;

KORVA_IMPLEMENT_CLASS(MonoManager);

// The scripts are stored as a set of script pointers; the engine keeps their
// ids. Collecting unused assets does not follow them (every script of the
// game stays), and remapping pointers only visits them.
template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Filled from the current ids in both directions, but only writing depends on it; after a read
    // the set is turned back into ids below.
    std::set<PPtr<MonoScript>> scripts;
    for (InstanceID id : m_Scripts.GetValues())
        scripts.insert(PPtr<MonoScript>(id));
    transfer.Transfer(scripts, "m_Scripts", kFieldFlagNotCollected);
    if constexpr (TransferFunction::IsReading())
    {
        // Starts from an empty set, so ids held before the read do not survive beside the stored
        // ones.
        m_Scripts = SortedVectorSet<InstanceID>();
        for (const PPtr<MonoScript>& script : scripts)
            m_Scripts.Insert(script.GetInstanceID());
    }
    transfer.Transfer(m_HasCompileErrors, "m_HasCompileErrors");
    // The padding is part of the stored layout: reading and writing both pass through it, so the
    // fields after it must keep their place and order.
    transfer.AlignTo4();
    transfer.Transfer(m_EngineDllModDate, "m_EngineDllModDate");
    transfer.Transfer(m_CustomDlls, "m_CustomDlls");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_AssemblyIdentifiers, "m_AssemblyIdentifiers");
}
KORVA_IMPLEMENT_TRANSFER(MonoManager);

namespace
{
constexpr const char* kEngineNamespace = "KorvaEngine";
constexpr const char* kEngineAssemblyIdentifier = "Korva Engine Special";
constexpr size_t kEngineAssemblyIndex = 0;
// Index 1 is never loaded in the player; the custom libraries follow it.
constexpr size_t kCustomDllsAfterIndex = 1;

// The managed class of an engine class: its own name in the engine
// namespace when that is KorvaEngine.Object or derives from it, else the
// nearest base's.
MonoClass* FindEngineClassForClassID(MonoImage* engineImage, MonoClass* managedObjectClass, ClassID classID)
{
    const ClassRegistry& registry = GetClassRegistry();
    // Climbs from the class towards Object until a name fits. A managed class that merely shares
    // an engine class's name but does not derive from the managed Object is passed over, and the
    // climb goes on. With no managed Object class nothing can fit, and the result is null.
    for (ClassID current = classID;;)
    {
        const std::string& name = registry.ClassIDToName(current);
        MonoClass* klass = mono_class_from_name(engineImage, kEngineNamespace, name.c_str());
        if (klass != nullptr && managedObjectClass != nullptr &&
            (klass == managedObjectClass || mono_class_is_subclass_of(klass, managedObjectClass, 0)))
            return klass;
        if (current == Object::kClassID)
            return nullptr;
        // A negative id means there is no base to go on with, so the climb ends here even if it
        // never met Object.
        current = registry.GetBaseClassID(current);
        if (current < 0)
            return nullptr;
    }
}

// Script stack traces name files and lines only for assemblies whose symbol
// file ("<assembly>.mdb") lies beside them; an image read from memory does
// not find it by itself. The runtime copies the symbols.
void LoadDebugSymbols(MonoImage* image, const std::string& assemblyPath)
{
    std::string symbols;
    // A missing, empty or oversized symbol file is no error: the assembly still loads, and its
    // traces just lack files and lines. The size limit keeps the cast to int below from
    // overflowing.
    if (!ReadWholeFile(symbols, MakeAbsolutePath(assemblyPath + ".mdb")) || symbols.empty() ||
        symbols.size() > static_cast<size_t>(INT32_MAX))
        return;
    mono_debug_open_image_from_memory(image, reinterpret_cast<const uint8_t*>(symbols.data()),
                                      static_cast<int>(symbols.size()));
}

bool IsClassRegistered(ClassID classID)
{
    return GetClassRegistry().GetClassInfo(classID) != nullptr;
}

// Null, without a log line, when the class or method is absent, for methods the engine can do
// without. The -1 accepts any number of parameters, so a caller that depends on the signature has
// to check it, as the binding of the GUI entries does.
MonoMethod* FindMethodSilently(const MonoManager& manager, const char* className, const char* methodName)
{
    MonoClass* klass = manager.FindClass(className, kEngineNamespace);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}
} // namespace

MonoManager::MonoManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    // The runtime's functions are pointers that stay null until they are bound, and a manager can
    // be constructed before that.
    if (mono_set_find_plugin_callback != nullptr)
    {
        mono_set_find_plugin_callback(&FindPluginPath);
        MapNativePlugins();
    }
    // Makes room for the engine assembly at 0 and the reserved index 1, so game assemblies start
    // at 2. The tables and common classes then start out as null entries, so a lookup before any
    // assembly is loaded finds null.
    ResizeAssemblyLists(2);
    BuildClassIDTables(nullptr);
    ClearCommonClasses();
}

MonoManager::~MonoManager()
{
    m_ClassIDToClass.clear();
    m_ClassIDToVTable.clear();
    // GUI passes bound to this manager's classes must not outlive them.
    ForgetGUIPassEntries();
}

// Returns the first script, in the set's order, that the predicate accepts, or null. Dereferencing
// an id may load its script, so a search can be slow, and it also changes the set: ids that no
// longer lead to a script are removed on the way.
template <class Matches> MonoScript* MonoManager::FindScript(Matches matches)
{
    // By position: loading a script on the way must not leave an iterator
    // into the set behind.
    for (size_t i = 0; i < m_Scripts.Size();)
    {
        MonoScript* script = PPtr<MonoScript>(m_Scripts.GetValues()[i]).Dereference();
        if (script == nullptr)
        {
            // The index stays put because the next id moves into the freed place. With ids 3, 5, 9
            // and 5 gone, erasing position 1 leaves 3, 9, and the next turn looks at 9; advancing
            // would skip it.
            m_Scripts.EraseAt(i);
            SetDirty();
            continue;
        }
        if (matches(*script))
            return script;
        ++i;
    }
    return nullptr;
}

MonoScript* MonoManager::FindScriptByClassName(std::string_view className)
{
    return FindScript([className](const MonoScript& script) { return script.GetScriptClassName() == className; });
}

MonoScript* MonoManager::FindScriptByClass(MonoClass* klass)
{
    // Without this test a null class would match the first script that has no class itself.
    if (klass == nullptr)
        return nullptr;
    return FindScript([klass](const MonoScript& script) { return script.GetClass() == klass; });
}

void MonoManager::AfterLoad(AfterLoadMode /*mode*/)
{
    // Replaces whatever the stored data had at index 0 with the engine's own path and identifier.
    // It has to come before the reload, which takes its paths from these lists.
    SetAssemblyEntry(kEngineAssemblyIndex, GetEngineAssemblyPath(), kEngineAssemblyIdentifier);
    ReloadAllAssemblies();
}

void MonoManager::SetAssemblyEntry(size_t index, std::string_view path, std::string_view identifier)
{
    // Grows the lists when needed and never shrinks them; entries skipped over stay empty strings.
    if (index >= m_AssemblyNames.size())
        ResizeAssemblyLists(index + 1);
    m_AssemblyNames[index] = std::string(path);
    m_AssemblyIdentifiers[index] = std::string(identifier);
}

std::string MonoManager::GetAssemblyPath(size_t index) const
{
    return index < m_AssemblyNames.size() ? m_AssemblyNames[index] : std::string();
}

void MonoManager::ResizeAssemblyLists(size_t count)
{
    // Both lists are resized together, because one index must name the same assembly in each.
    m_AssemblyNames.resize(count);
    m_AssemblyIdentifiers.resize(count);
}

int MonoManager::GetAssemblyIndexFromImage(const MonoImage* image) const
{
    auto found = std::find(m_AssemblyImages.begin(), m_AssemblyImages.end(), image);
    return found != m_AssemblyImages.end() ? static_cast<int>(found - m_AssemblyImages.begin()) : -1;
}

MonoImage* MonoManager::GetAssemblyImage(size_t index) const
{
    // Null means either that the index is past the end or that the assembly is not loaded. The
    // image list can be shorter than the list of names, so callers looping over names go through
    // here.
    return index < m_AssemblyImages.size() ? m_AssemblyImages[index] : nullptr;
}

// Loads from the given bytes, or from the file at the path when data is null, in which case the
// size passed in is ignored. The path is also the assembly's name for the runtime and the place
// where its symbols are looked for. Returns null on failure.
MonoAssembly* MonoManager::LoadAssembly(std::string_view path, const char* data, size_t size)
{
    std::string fileData;
    if (data == nullptr)
    {
        if (!ReadWholeFile(fileData, MakeAbsolutePath(path)))
            return nullptr;
        data = fileData.data();
        size = fileData.size();
    }
    const std::string pathText(path);
    // The runtime takes a 32-bit size: 4294967296 bytes would become 0 in the cast below.
    if (size > UINT32_MAX)
    {
        PrintToConsole("Failed loading assembly %s\n", pathText.c_str());
        return nullptr;
    }

    int imageStatus = 0;
    // The runtime copies the bytes (need copy = true) before it returns.
    MonoImage* image =
        mono_image_open_from_data_full(const_cast<char*>(data), static_cast<uint32_t>(size), 1, &imageStatus, 0);
    MonoAssembly* assembly = nullptr;
    int assemblyStatus = 0;
    if (image != nullptr && imageStatus == 0)
    {
        // The runtime wants the symbols of an image opened from memory after the image is opened
        // and before the assembly is loaded from it.
        LoadDebugSymbols(image, pathText);
        assembly = mono_assembly_load_from_full(image, pathText.c_str(), &assemblyStatus, 0);
    }
    // All three tests are needed: when the image does not open, the assembly load is never tried
    // and its status stays 0, so only the image status or the null assembly shows the failure.
    if (imageStatus != 0 || assemblyStatus != 0 || assembly == nullptr)
    {
        PrintToConsole("Failed loading assembly %s\n", pathText.c_str());
        return nullptr;
    }
    return assembly;
}

// Fills the image slots of the masked assemblies and empties the others; an index past the mask's
// end counts as not masked. A failed load leaves null in its slot, which is how the reload finds
// it afterwards.
void MonoManager::LoadAssemblies(AssemblyMask mask)
{
    LoadScriptLanguageAssemblies();

    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (i < mask.size() && mask[i])
        {
            // The list grows only as far as the last masked index: with five names and a mask of
            // 1, 0, 1, 0, 0 it ends up with three slots.
            if (m_AssemblyImages.size() < i + 1)
                m_AssemblyImages.resize(i + 1, nullptr);
            m_AssemblyImages[i] = nullptr;
            if (MonoAssembly* assembly = LoadAssembly(GetAssemblyPath(i)))
                m_AssemblyImages[i] = mono_assembly_get_image(assembly);
        }
        else if (i < m_AssemblyImages.size())
        {
            m_AssemblyImages[i] = nullptr;
        }

        // Runs whether or not index 1 is masked, so the custom libraries are in the domain before
        // the game assemblies from index 2 on that may refer to them. Their images are not kept,
        // so the class searches in this manager do not look into them.
        if (i == kCustomDllsAfterIndex)
        {
            for (const std::string& customDll : m_CustomDlls)
                LoadAssembly(customDll);
        }
    }

    // A separate pass once everything is loaded, so that an assembly may refer to one with a
    // higher index. The loop variable is a reference: setting it to null empties the slot, and the
    // assembly then counts as failed.
    for (MonoImage*& image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (!mono_assembly_preload_references(mono_image_get_assembly(image)))
        {
            PrintToConsole("Failed loading references\n");
            image = nullptr;
        }
    }
}

// Replaces the script domain and everything cached from it. The result is kScriptDomainUnavailable
// without a usable domain or engine assembly, kAssemblyLoadFailed when only other masked
// assemblies are missing, and kAssembliesLoaded otherwise. After a return in between, script
// components stay without the instances released here, since only the last step rebuilds them.
AssemblyLoadResult MonoManager::ReloadAssemblies(AssemblyMask mask)
{
    // A scripting manager read from a file before the runtime's functions are
    // bound (or where they never will be) has nothing to load its assemblies
    // into.
    if (mono_domain_get == nullptr)
    {
        LogMessage("The scripting runtime is not loaded: no script assembly can be loaded", 0, __FILE__, __LINE__,
                   kLogError, nullptr);
        return kScriptDomainUnavailable;
    }
    // The slots are set to null between loads but the list is not shortened, so a list that is not
    // empty tells that a load has run before. The message is only a notice; the reload goes on.
    if (!m_AssemblyImages.empty())
        LogMessage("Reload Assembly may not be called multiple times in the player", 0, __FILE__, __LINE__, kLogError,
                   nullptr);

    // Script components release their instances here and rebuild them once
    // the new classes are bound; the awake and start flags survive.
    std::vector<Object*> behaviours;
    // These raw pointers are used again at the very end, so nothing in between may destroy a
    // script component.
    if (IsClassRegistered(MonoBehaviour::kClassID))
        Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, &behaviours);
    for (Object* behaviour : behaviours)
        static_cast<MonoBehaviour*>(behaviour)->ReleaseInstanceIfAny();

    // Has to happen while the old domain still exists, as must the release of the instances above.
    UnbindAllManagedWrappers();

    UnloadScriptDomain(mono_domain_get());
    // Everything cached so far belongs to the domain just unloaded.
    ForgetManagedClasses();
    MonoDomain* domain = CreateScriptDomain();
    if (domain == nullptr)
    {
        PrintToConsole("Failed to create domain\n");
        return kScriptDomainUnavailable;
    }
    mono_thread_push_appdomain_ref(domain);
    // Without the force flag the runtime refuses to switch to a domain that has already been
    // unloaded.
    if (!mono_domain_set(domain, 0))
    {
        PrintToConsole("Exception setting domain\n");
        return kScriptDomainUnavailable;
    }
    if (mono_domain_get() == nullptr)
        return kScriptDomainUnavailable;

    LoadAssemblies(mask);

    bool anyFailed = false;
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        // Only assemblies that were asked for can fail. With a mask of 1, 0, 1, 1 and slots 1 and
        // 3 empty, index 3 alone is reported.
        if (i >= mask.size() || !mask[i] || GetAssemblyImage(i) != nullptr)
            continue;
        LogStringMessage("Loading script assembly \"" + GetAssemblyPath(i) + "\" failed!", 0, __FILE__, __LINE__,
                         kLogNotice | 0x40, nullptr, GetInstanceID());
        anyFailed = true;
    }

    mono_gc_collect(mono_gc_max_generation());

    // Nothing works without the engine assembly, so the images of game assemblies that did load
    // are dropped too. The list itself is empty when no index was masked.
    if (m_AssemblyImages.empty() || m_AssemblyImages[kEngineAssemblyIndex] == nullptr)
    {
        ForgetManagedClasses();
        return kScriptDomainUnavailable;
    }

    // The order matters: the common classes take MonoBehaviour from the id table, the checks and
    // bindings after them read the common classes, and the rebuild comes last because new
    // instances need all of it.
    BuildClassIDTables(m_AssemblyImages[kEngineAssemblyIndex]);
    CacheCommonClasses();
    BindManagedWrapperLayout(m_CommonClasses.object, m_CommonClasses.refCounted);
    CheckEngineValueLayouts(m_CommonClasses);
    CheckPhysicsRecordLayouts(*this);
    CheckScriptTerrainRecords(m_CommonClasses);
    ScriptAnimationEventFields::Check(m_CommonClasses.animationEvent);
    BindGUIPassEntries(m_CommonClasses);
    RebuildScriptsAndInstances(behaviours);
    return anyFailed ? kAssemblyLoadFailed : kAssembliesLoaded;
}

void MonoManager::RebuildScriptsAndInstances(const std::vector<Object*>& behaviours)
{
    std::vector<Object*> scripts;
    if (IsClassRegistered(MonoScript::kClassID))
        Object::FindAllDerivedObjectPointers(MonoScript::kClassID, &scripts);
    // Scripts come first: a component's instance is made from its script's class, which has to be
    // the one from the new domain by then.
    for (Object* object : scripts)
    {
        auto* script = static_cast<MonoScript*>(object);
        script->Rebuild(script->FindStoredClass(this), this);
    }
    for (Object* object : behaviours)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        // A component with no script assigned has no class to make an instance of.
        if (behaviour->GetScriptID() != 0)
            behaviour->RebuildInstanceInManagers();
    }
}

// Drops every managed pointer held here, after the domain is unloaded and again when the engine
// assembly is missing. None of the class id table's entries are looked up for a null image, so
// this also works with no usable domain.
void MonoManager::ForgetManagedClasses()
{
    std::fill(m_AssemblyImages.begin(), m_AssemblyImages.end(), nullptr);
    BuildClassIDTables(nullptr);
    ClearCommonClasses();
    BindManagedWrapperLayout(nullptr, nullptr);
    ForgetGUIPassEntries();
}

AssemblyLoadResult MonoManager::ReloadAllAssemblies()
{
    // The engine assembly is always asked for, so its absence shows up as a failure, while a game
    // assembly whose file does not exist is left out quietly. Five names with the file of index 3
    // missing give 1, 0, 1, 0, 1.
    AssemblyMask mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < mask.size(); ++i)
    {
        if (i == kEngineAssemblyIndex)
            mask[i] = true;
        else if (i > kCustomDllsAfterIndex)
            mask[i] = IsFileCreated(GetAssemblyPath(i));
    }
    return ReloadAssemblies(mask);
}

// Builds two tables indexed directly by class id, one of classes and one of their vtables. Null
// entries mark ids without a managed class. Several ids can share one class, since an engine class
// without its own takes its nearest base's.
void MonoManager::BuildClassIDTables(MonoImage* engineImage)
{
    std::vector<ClassID> classIDs;
    GetClassRegistry().FindAllDerivedClasses(Object::kClassID, classIDs, false);
    const ClassID largest = classIDs.empty() ? 0 : *std::max_element(classIDs.begin(), classIDs.end());
    // Room for the largest id itself: a largest id of 114 needs 115 entries. With no classes
    // registered the tables still have one null entry.
    const size_t tableSize = static_cast<size_t>(largest) + 1;

    m_ClassIDToClass.assign(tableSize, nullptr);
    m_ClassIDToVTable.assign(tableSize, nullptr);
    if (engineImage == nullptr)
        return;

    MonoClass* managedObjectClass = mono_class_from_name(engineImage, kEngineNamespace, "Object");
    MonoDomain* domain = mono_domain_get();
    for (ClassID classID : classIDs)
    {
        MonoClass* klass = FindEngineClassForClassID(engineImage, managedObjectClass, classID);
        if (klass == nullptr)
            continue;
        m_ClassIDToClass[classID] = klass;
        // A vtable belongs to one domain, so the new domain must already be the current one here.
        m_ClassIDToVTable[classID] = mono_class_vtable(domain, klass);
    }
}

// Looks up once, for each load, the classes and methods the engine uses later by pointer. Entries
// that are not found stay null, so users have to test them. The id tables must be built first.
void MonoManager::CacheCommonClasses()
{
    CommonScriptingClasses& c = m_CommonClasses;
    // The table only reaches the largest registered id, so it can be too short for this one.
    c.monoBehaviour = static_cast<size_t>(ClassIDs::kMonoBehaviour) < m_ClassIDToClass.size()
                          ? m_ClassIDToClass[ClassIDs::kMonoBehaviour]
                          : nullptr;

    c.component = GetEngineClass("Component");
    c.scriptableObject = GetEngineClass("ScriptableObject");
    c.vector2 = GetEngineClass("Vector2");
    c.vector3 = GetEngineClass("Vector3");
    c.vector4 = GetEngineClass("Vector4");
    c.rect = GetEngineClass("Rect");
    c.quaternion = GetEngineClass("Quaternion");
    c.matrix4x4 = GetEngineClass("Matrix4x4");
    c.resolution = GetEngineClass("Resolution");
    c.particle = GetEngineClass("Particle");
    c.color = GetEngineClass("Color");
    c.raycastHit = GetEngineClass("RaycastHit");
    c.animationState = GetEngineClass("AnimationState");
    c.refCounted = GetEngineClass("RefCounted");
    c.collider = GetEngineClass("Collider");
    c.camera = GetEngineClass("Camera");
    c.renderTexture = GetEngineClass("RenderTexture");
    c.layerMask = GetEngineClass("LayerMask");

    c.enumClass = mono_get_enum_class();

    // These come from the runtime's core library, not the engine assembly, and a miss is not
    // logged. Int32 also serves as the expected parameter class when the GUI entries are checked.
    MonoImage* corlib = mono_get_corlib();
    c.iEnumerator = mono_class_from_name(corlib, "System.Collections", "IEnumerator");
    c.uInt16 = mono_class_from_name(corlib, "System", "UInt16");
    c.uInt32 = mono_class_from_name(corlib, "System", "UInt32");
    c.int16 = mono_class_from_name(corlib, "System", "Int16");
    c.int32 = mono_class_from_name(corlib, "System", "Int32");
    c.byteClass = mono_class_from_name(corlib, "System", "Byte");
    c.string = mono_class_from_name(corlib, "System", "String");
    c.single = mono_class_from_name(corlib, "System", "Single");
    c.doubleClass = mono_class_from_name(corlib, "System", "Double");

    c.waitForSeconds = GetEngineClass("WaitForSeconds");
    c.waitForFixedUpdate = GetEngineClass("WaitForFixedUpdate");
    c.waitForEndOfFrame = GetEngineClass("WaitForEndOfFrame");
    c.www = GetEngineClass("WWW");
    c.mesh = GetEngineClass("Mesh");
    c.coroutine = GetEngineClass("Coroutine");
    c.collision = GetEngineClass("Collision");
    c.contactPoint = GetEngineClass("ContactPoint");
    c.controllerColliderHit = GetEngineClass("ControllerColliderHit");
    c.controllerControllerHit = GetEngineClass("ControllerControllerHit");
    c.event = GetEngineClass("Event");
    c.object = GetEngineClass("Object");
    c.hideInInspector = GetEngineClass("HideInInspector");
    c.serializePrivateVariables = GetEngineClass("SerializePrivateVariables");
    c.rpc = GetEngineClass("RPC");
    c.hostData = GetEngineClass("HostData");
    c.bitStream = GetEngineClass("BitStream");
    c.guiStyle = GetEngineClass("GUIStyle");
    c.networkPlayer = GetEngineClass("NetworkPlayer");
    c.networkViewID = GetEngineClass("NetworkViewID");
    c.networkMessageInfo = GetEngineClass("NetworkMessageInfo");
    c.animationCurve = GetEngineClass("AnimationCurve");
    c.boneWeight = GetEngineClass("BoneWeight");

    // A miss among these is logged, unlike the group after them.
    c.invokeMember = GetEngineMethod("SetupCoroutine", "InvokeMember");
    c.invokeStatic = GetEngineMethod("SetupCoroutine", "InvokeStatic");
    c.getRequiredComponents = GetEngineMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.checkIsEditorScript = GetEngineMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = GetEngineMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromException = GetEngineMethod("StackTraceUtility", "ExtractStringFromException");

    // Absence here only switches a feature off: without BeginGUI or EndGUI a component's GUI pass
    // returns before calling the script, and without EndGUIFromException the script's exception is
    // simply logged.
    c.beginGUI = FindMethodSilently(*this, "GUIUtility", "BeginGUI");
    c.endGUI = FindMethodSilently(*this, "GUIUtility", "EndGUI");
    c.endGUIFromException = FindMethodSilently(*this, "GUIUtility", "EndGUIFromException");
    c.beginWindows = FindMethodSilently(*this, "GUI", "BeginWindows");
    c.endWindows = FindMethodSilently(*this, "GUI", "EndWindows");
    c.forgetScriptLayout = FindMethodSilently(*this, "GUILayout", "ForgetScript");
    c.cullAllTerrains = FindMethodSilently(*this, "Terrain", "CullAllTerrains");
    c.cullAllTerrainsShadowCaster = FindMethodSilently(*this, "Terrain", "CullAllTerrainsShadowCaster");
    c.doSendMouseEvents = FindMethodSilently(*this, "SendMouseEvents", "DoSendMouseEvents");

    c.detailPrototype = GetEngineClass("DetailPrototype");
    c.treePrototype = GetEngineClass("TreePrototype");
    c.treeInstance = GetEngineClass("TreeInstance");
    c.splatPrototype = GetEngineClass("SplatPrototype");
    c.renderBeforeQueues = GetEngineClass("RenderBeforeQueues");
    c.animationEvent = GetEngineClass("AnimationEvent");
    c.keyframe = GetEngineClass("Keyframe");
    c.idList = GetEngineClass("IDList");

    if (MonoMethod* setProjectFolder = GetEngineMethod("StackTraceUtility", "SetProjectFolder"))
    {
        // A string is a reference type, so the object itself is the argument, not its address. An
        // exception from the call is logged and does not stop the load.
        void* parameters[] = {NewManagedStringFromString(GetBaseFolder())};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, parameters, &exception);
        if (exception != nullptr)
            LogManagedException(exception, nullptr);
    }
}

// Searches the loaded assemblies in index order and returns the first match, so an engine class
// wins over a game class with the same name and namespace.
MonoClass* MonoManager::FindClass(const char* name, const char* nameSpace) const
{
    for (MonoImage* image : m_AssemblyImages)
    {
        if (image == nullptr)
            continue;
        if (MonoClass* klass = mono_class_from_name(image, nameSpace, name))
            return klass;
    }
    return nullptr;
}

MonoObject* MonoManager::NewObject(const char* name, const char* nameSpace) const
{
    MonoClass* klass = FindClass(name, nameSpace);
    // This allocates a zeroed object and runs no constructor; a caller that needs one has to
    // invoke it.
    return klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
}

// Looks only in the engine assembly, so a game class in the same namespace cannot stand in for a
// missing engine class. A miss is logged and returned as null.
MonoClass* MonoManager::GetEngineClass(const char* name) const
{
    MonoImage* engineImage = GetAssemblyImage(kEngineAssemblyIndex);
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, kEngineNamespace, name) : nullptr;
    if (klass == nullptr)
    {
        ErrorString(FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    }
    return klass;
}

MonoMethod* MonoManager::GetEngineMethod(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClass(className, kEngineNamespace);
    // The -1 takes a method with any number of parameters, so an overloaded name gives whichever
    // the runtime finds first. A missing class and a missing method end in the same message.
    MonoMethod* method = klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (method == nullptr)
    {
        ErrorString(
            FormatString("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                         className, methodName));
    }
    return method;
}

MonoClass* MonoManager::FindClassForScript(const char* name, const char* nameSpace,
                                           std::string_view assemblyIdentifier) const
{
    // The identifier's position is also the image's slot. Only that one assembly is searched,
    // which keeps equally named classes in different assemblies apart; an unknown identifier or an
    // unloaded assembly gives null.
    auto found = std::find(m_AssemblyIdentifiers.begin(), m_AssemblyIdentifiers.end(), assemblyIdentifier);
    if (found == m_AssemblyIdentifiers.end())
        return nullptr;
    MonoImage* image = GetAssemblyImage(static_cast<size_t>(found - m_AssemblyIdentifiers.begin()));
    return image != nullptr ? mono_class_from_name(image, nameSpace, name) : nullptr;
}

MonoManager* GetMonoManager()
{
    return static_cast<MonoManager*>(GetManager(kMonoManagerSlot));
}

// Creates a managed object that is told its native counterpart through a constructor with one
// parameter; if the class has none, the object stays zeroed. The class must not be null. The
// caller owns the returned handle and gets the object back from it, as the GUI id list does.
uint32_t NewObjectWithNativePointer(void* nativePointer, MonoClass* klass)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 1))
    {
        // The constructor's parameter is a pointer-sized value, and the runtime takes values by
        // address, hence the address of the pointer and not the pointer.
        void* parameters[] = {&nativePointer};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, object, parameters, &exception);
        if (exception != nullptr)
            LogManagedException(exception, nullptr);
    }
    // A strong handle, not pinned: it keeps the object alive until freed, but the address should
    // be fetched through the handle each time. It is returned even when the constructor threw.
    return mono_gchandle_new(object, 0);
}
