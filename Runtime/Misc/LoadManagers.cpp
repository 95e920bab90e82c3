#include "Runtime/Misc/LoadManagers.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr int kGlobalManagerSlotCount = kFirstLevelManagerSlot;

// The managers start-up needs before graphics exist, in load order.
constexpr int kPreloadedSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kRenderManagerSlot,
                                   kQualitySettingsSlot};

struct ManagerEntry
{
    InstanceID id;
    ClassID classID;
};

// The file's leading manager entries and how many entries they span: the
// walk stops at the first entry of a registered class that is not a game
// manager; entries of classes this player does not know are passed over.
struct LeadingManagers
{
    std::vector<ManagerEntry> managers;
    size_t entryCount = 0;
};

LeadingManagers WalkLeadingManagers(SerializedFileManager& fileManager, std::string_view path)
{
    LeadingManagers leading;
    const SerializedFile* file = fileManager.GetFileByPath(path);
    if (file == nullptr)
        return leading;
    // Only the first entries are walked: a level lists its managers first.
    const ClassRegistry& registry = GetClassRegistry();
    file->VisitListedObjects(
        [&](int32_t localID, ClassID classID)
        {
            // The first other object gets its id here too, as it always did:
            // ids are handed out in order of first sight.
            const InstanceID id = fileManager.PathAndLocalIDToInstanceID(path, localID);
            if (!registry.IsKnownAndDerivesFrom(classID, GameManager::kClassID))
                return false;
            leading.managers.push_back({id, classID});
            ++leading.entryCount;
            return true;
        });
    return leading;
}

// A new manager of the class with its default values, or null when the class
// cannot be made.
GameManager* CreateDefaultManager(ClassID classID)
{
    Object* object = CreateObjectOfClass(classID);
    GameManager* manager = ObjectCast<GameManager>(object);
    if (manager == nullptr)
    {
        DestroyObject(object);
        return nullptr;
    }
    manager->ResetToDefaults();
    manager->SetName(manager->GetClassName());
    return manager;
}

bool IsOfClass(const Object* object, ClassID classID)
{
    return object != nullptr && GetClassRegistry().IsKnownAndDerivesFrom(object->QueryClassID(), classID);
}
} // namespace

std::string PreloadGlobalManagers(std::string_view path)
{
    SerializedFileManager* fileManager = GetSerializedFileManager();
    ManagerTable& table = GetManagerTable();
    for (int slot : kPreloadedSlots)
    {
        const ClassID expected = table.expectedClassIDs[slot];
        // A manager this player does not have yet cannot be demanded.
        if (expected == kNoClassID)
            continue;
        const InstanceID id = fileManager != nullptr ? fileManager->PathAndLocalIDToInstanceID(path, slot + 1) : 0;
        Object* object = LoadObjectByInstanceID(id);
        if (!IsOfClass(object, expected))
            return FormatString("Could not preload global game manager #%i", slot);
        table.managers[slot] = static_cast<GameManager*>(object);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(std::string_view path)
{
    SerializedFileManager* fileManager = GetSerializedFileManager();
    ManagerTable& table = GetManagerTable();
    for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
    {
        const ClassID expected = table.expectedClassIDs[slot];
        if (expected == kNoClassID)
        {
            table.managers[slot] = nullptr;
            continue;
        }
        const InstanceID id = fileManager != nullptr ? fileManager->PathAndLocalIDToInstanceID(path, slot + 1) : 0;
        const ClassID stored = fileManager != nullptr ? fileManager->GetStoredClassID(id) : kNoClassID;
        if (GetClassRegistry().IsKnownAndDerivesFrom(stored, GlobalGameManager::kClassID))
        {
            Object* object = LoadObjectByInstanceID(id);
            if (!IsOfClass(object, expected))
                return FormatString("Could not load global game manager #%i\n", slot);
            table.managers[slot] = static_cast<GameManager*>(object);
        }
        else
        {
            table.managers[slot] = CreateDefaultManager(expected);
        }
    }
    const std::string problems = ValidateGlobalManagers();
    if (!problems.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", problems.c_str());
    return std::string();
}

std::string ValidateGlobalManagers()
{
    ManagerTable& table = GetManagerTable();
    std::string problems;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        table.managers[slot] = nullptr;
        const ClassID expected = table.expectedClassIDs[slot];
        if (expected == kNoClassID)
            continue;
        std::vector<Object*> found;
        Object::FindAllDerivedObjectPointers(expected, &found);
        if (found.size() == 1)
            table.managers[slot] = ObjectCast<GameManager>(found[0]);
        else if (slot < kGlobalManagerSlotCount)
            problems +=
                (found.empty() ? " Missing " : " Too many instances of ") + GetClassRegistry().ClassIDToName(expected);
    }
    return problems;
}

int LoadLevelGameManagers(std::string_view path)
{
    SetImageFilterCopyFlag(false);
    ManagerTable& table = GetManagerTable();
    table.managers.fill(nullptr);
    SerializedFileManager* fileManager = GetSerializedFileManager();

    // Candidates per exact class, in ascending id order: the file's own level
    // managers, then every live manager (the global ones among them).
    std::map<ClassID, std::set<InstanceID>> candidates;
    if (fileManager != nullptr)
    {
        for (const ManagerEntry& entry : WalkLeadingManagers(*fileManager, path).managers)
            candidates[entry.classID].insert(entry.id);
    }
    std::vector<Object*> live;
    Object::FindAllDerivedObjectPointers(GameManager::kClassID, &live);
    for (const Object* manager : live)
        candidates[manager->QueryClassID()].insert(manager->GetInstanceID());

    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        const ClassID expected = table.expectedClassIDs[slot];
        if (expected == kNoClassID)
            continue;
        GameManager* manager = nullptr;
        auto found = candidates.find(expected);
        if (found != candidates.end() && !found->second.empty())
        {
            manager = ObjectCast<GameManager>(LoadObjectByInstanceID(*found->second.begin()));
            if (manager == nullptr)
                ErrorString(FormatString("The %s of %.*s could not be loaded; a default one takes its place",
                                         GetManagerSlotClassName(slot), static_cast<int>(path.size()), path.data()));
        }
        if (manager == nullptr)
            manager = CreateDefaultManager(expected);
        table.managers[slot] = manager;
    }
    if (fileManager == nullptr)
        return 1;
    return fileManager->LoadObjectsOfFile(path, nullptr);
}

size_t CountLeadingManagerEntries(std::string_view path)
{
    SerializedFileManager* fileManager = GetSerializedFileManager();
    return fileManager != nullptr ? WalkLeadingManagers(*fileManager, path).entryCount : 0;
}
