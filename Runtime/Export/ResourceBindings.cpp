#include "Runtime/Export/BaseClassBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/UnusedAssets.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectOperations.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>
#include <vector>

// Loading objects by path from the game's resources and from asset bundles,
// unloading them again, and what the player offers of the asset utility.

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\Generated\\BaseClass";

// The class of a type argument; a null type raises before anything else is
// looked at.
MonoClass* GetRequestedClass(MonoObject* systemType)
{
    if (systemType == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    return GetClassFromSystemType(systemType);
}

bool IsWrapperOfClass(MonoObject* wrapper, MonoClass* klass)
{
    if (wrapper == nullptr || klass == nullptr)
        return false;
    MonoClass* wrapperClass = MonoAPI::mono_object_get_class(wrapper);
    return wrapperClass == klass || MonoAPI::mono_class_is_subclass_of(wrapperClass, klass, 0);
}

// The object itself when its wrapper is of the class, else a game object's
// component of the type; null when neither fits.
MonoObject* MatchRequestedType(Object* object, MonoObject* systemType, MonoClass* klass)
{
    MonoObject* wrapper = GetOrCreateManagedWrapper(object);
    if (IsWrapperOfClass(wrapper, klass))
        return wrapper;
    if (GameObject* gameObject = ObjectCast<GameObject>(object))
        return GetComponentByType(*gameObject, systemType);
    return nullptr;
}

// The first entry of a container range whose object matches the type, in
// container order.
template <class Range, class ObjectOfEntry>
MonoObject* LoadFirstOfType(const Range& range, MonoObject* systemType, MonoClass* klass, ObjectOfEntry objectOf)
{
    for (auto it = range.first; it != range.second; ++it)
    {
        Object* object = objectOf(*it).Dereference();
        if (object == nullptr)
            continue;
        if (MonoObject* match = MatchRequestedType(object, systemType, klass))
            return match;
    }
    return nullptr;
}

// Wrappers of the ids' objects in an array of the class's managed type; ids
// of nothing give null elements.
MonoArray* InstanceIDVectorToScriptArray(const std::vector<InstanceID>& ids, ClassID classID)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    MonoArray* array = NewManagedObjectArray(manager->GetClassForClassID(classID), ids.size());
    for (size_t i = 0; i < ids.size() && array != nullptr; ++i)
        SetManagedArrayElement(array, i, GetOrCreateManagedWrapperByID(ids[i]));
    return array;
}

// Every object of the entries that matches the type, and besides a game
// object's component of the type, as an Object array.
template <class Range, class ObjectOfEntry, class Accept>
MonoArray* LoadAllOfType(const Range& range, MonoObject* systemType, MonoClass* klass, ObjectOfEntry objectOf,
                         Accept accept)
{
    // Instance ids, not wrappers: wrapping runs managed code, which may
    // collect, and an id list is what the array is built from.
    std::vector<InstanceID> found;
    for (auto it = range.first; it != range.second; ++it)
    {
        if (!accept(*it))
            continue;
        Object* object = objectOf(*it).Dereference();
        if (object == nullptr)
            continue;
        if (IsWrapperOfClass(GetOrCreateManagedWrapper(object), klass))
            found.push_back(object->GetInstanceID());
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
        {
            if (MonoObject* component = GetComponentByType(*gameObject, systemType))
                found.push_back(GetInstanceIDFromManagedWrapper(component));
        }
    }
    return InstanceIDVectorToScriptArray(found, Object::kClassID);
}

const PPtr<Object>& ResourceObject(const ResourceManager::Container::value_type& entry)
{
    return entry.second;
}

const PPtr<Object>& BundleObject(const AssetBundle::Container::value_type& entry)
{
    return entry.second.asset;
}

// A script names only files the serialized-file manager already knows or
// files inside the data folder: its path never opens a file elsewhere.
SerializedFileManager* GetManagerForScriptPath(const std::string& path)
{
    SerializedFileManager* manager = GetSerializedFileManager();
    if (manager == nullptr)
        return nullptr;
    if (manager->PathToIndex(path, false) >= 0 || IsReferencePathInsideDataFolder(path))
        return manager;
    return nullptr;
}
} // namespace

namespace ScriptBindings
{
// ---- Resources

MonoObject* Resources_Load(MonoString* path, MonoObject* systemTypeInstance)
{
    MonoClass* klass = GetRequestedClass(systemTypeInstance);
    const ResourceManager* resources = GetResourceManager();
    if (klass == nullptr || resources == nullptr)
        return nullptr;
    return LoadFirstOfType(resources->GetPathRange(ManagedStringToString(path)), systemTypeInstance, klass,
                           ResourceObject);
}

MonoArray* Resources_LoadAll(MonoString* path, MonoObject* systemTypeInstance)
{
    MonoClass* klass = GetRequestedClass(systemTypeInstance);
    const ResourceManager* resources = GetResourceManager();
    if (klass == nullptr)
        return nullptr;
    if (resources == nullptr)
        return InstanceIDVectorToScriptArray({}, Object::kClassID);
    const std::string folder = ManagedStringToString(path);
    return LoadAllOfType(resources->ContainerBegin(), systemTypeInstance, klass, ResourceObject,
                         [&](const ResourceManager::Container::value_type& entry)
                         { return IsResourcePathUnder(entry.first, folder); });
}

// Assets unload the way unused assets do: the object goes, its wrapper is
// detached, and an asset stored in a file loads again under its id when next
// used. Game objects, components and managers live in scenes and slots that
// would keep pointing at them, so they are refused.
void Resources_UnloadAsset(MonoObject* assetToUnload)
{
    Object* object = GetWrappedObjectOrNull<Object>(assetToUnload);
    if (object == nullptr)
        return;
    if (object->IsDerivedFromClass(ClassIDs::kGameObject) || object->IsDerivedFromClass(ClassIDs::kComponent) ||
        object->IsDerivedFromClass(ClassIDs::kGameManager))
    {
        LogMessage("Resources.UnloadAsset unloads assets only: destroy game objects and components instead", 0,
                   kSourceFile, 0, kLogError, object);
        return;
    }
    UnloadObjectsNotKept({object->GetInstanceID()}, {});
}

// ---- AssetBundle

MonoObject* AssetBundle_get_mainAsset(MonoObject* self)
{
    const AssetBundle* bundle = GetWrappedObjectChecked<AssetBundle>(self);
    return bundle != nullptr ? GetOrCreateManagedWrapper(bundle->GetMainAsset()) : nullptr;
}

MonoObject* AssetBundle_Load(MonoObject* self, MonoString* name, MonoObject* type)
{
    MonoClass* klass = GetRequestedClass(type);
    const AssetBundle* bundle = klass != nullptr ? GetWrappedObjectChecked<AssetBundle>(self) : nullptr;
    if (bundle == nullptr)
        return nullptr;
    return LoadFirstOfType(bundle->GetPathRange(ManagedStringToString(name)), type, klass, BundleObject);
}

MonoArray* AssetBundle_LoadAll(MonoObject* self, MonoObject* type)
{
    MonoClass* klass = GetRequestedClass(type);
    const AssetBundle* bundle = klass != nullptr ? GetWrappedObjectChecked<AssetBundle>(self) : nullptr;
    if (bundle == nullptr)
        return nullptr;
    return LoadAllOfType(bundle->ContainerBegin(), type, klass, BundleObject,
                         [](const AssetBundle::Container::value_type&) { return true; });
}

// A bundle already unloaded is reported by the unload itself; a wrapper of
// nothing, or of a live object that is no bundle, raises.
void AssetBundle_Unload(MonoObject* self, ScriptingBool unloadAllLoadedObjects)
{
    if (self == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    const InstanceID id = GetInstanceIDFromManagedWrapper(self);
    const Object* object = FindObjectByInstanceID(id);
    if (object != nullptr && ObjectCast<AssetBundle>(object) == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    UnloadAssetBundle(id, unloadAllLoadedObjects != 0);
}

// ---- AssetUtility

void AssetUtility_CreateAsset(MonoObject* /*asset*/, MonoString* /*path*/)
{
    LogMessage("SaveAsset is not supported in the player!", 0, kSourceFile, 0, kLogError, nullptr);
}

void AssetUtility_SaveAsset(MonoObject* /*asset*/)
{
    LogMessage("SaveAsset is not supported in the player!", 0, kSourceFile, 0, kLogError, nullptr);
}

void AssetUtility_AddAssetToSameFile(MonoObject* /*asset*/, MonoObject* /*assetObject*/)
{
    LogMessage("AddAssetToSameFile is not supported in the player!", 0, kSourceFile, 0, kLogError, nullptr);
}

MonoObject* AssetUtility_CreateEngineObject(MonoString* className)
{
    const ClassID classID = GetClassRegistry().ClassIDFromName(ManagedStringToString(className));
    if (classID == kNoClassID)
        return nullptr;
    Object* object = CreateObjectOfClass(classID);
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    return GetOrCreateManagedWrapper(object);
}

int AssetUtility_GetObjectCountAtPath(MonoString* path)
{
    const std::string file = ManagedStringToString(path);
    SerializedFileManager* manager = GetManagerForScriptPath(file);
    return manager != nullptr ? static_cast<int>(manager->CountObjectsOfFile(file)) : 0;
}

// The index counts the file's objects in ascending id order; taken as
// unsigned, so a negative index is past the end.
MonoObject* AssetUtility_LoadWithPathAndFileID(MonoString* path, int index)
{
    const std::string file = ManagedStringToString(path);
    SerializedFileManager* manager = GetManagerForScriptPath(file);
    if (manager == nullptr)
        return nullptr;
    const std::vector<InstanceID> ids = manager->CollectInstanceIDsOfFile(file);
    const size_t position = static_cast<uint32_t>(index);
    return position < ids.size() ? GetOrCreateManagedWrapperByID(ids[position]) : nullptr;
}
} // namespace ScriptBindings
