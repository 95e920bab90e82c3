/*
 * Implements the manager base classes and the table of slots through which managers are found.
 * Init fills in the class each slot expects, GetManager reads a slot, and a manager's destructor
 * takes it out of the table again. The slots hold plain pointers and own nothing.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(GameManager);
KORVA_IMPLEMENT_ABSTRACT_CLASS(GlobalGameManager);
KORVA_IMPLEMENT_ABSTRACT_CLASS(LevelGameManager);

// The manager bases add no fields; their type-tree roots name the kind.
template <class TransferFunction> void GameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(GameManager);

template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(GlobalGameManager);

namespace
{
// Indexed by ManagerSlot, so the order must match the enum: entry 17, "Scene", belongs to
// kSceneSlot. A new slot needs its name at the same position.
constexpr const char* kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings",      "InputManager",          "TagManager",
    "AudioManager",        "ScriptMapper",          "MonoManager",
    "RenderManager",       "TimeManager",           "AnimationManager",
    "DelayedCallManager",  "PhysicsManager",        "BuildSettings",
    "NotificationManager", "QualitySettings",       "ResourceManager",
    "NetworkManager",      "MasterServerInterface", "Scene",
    "BehaviourManager",    "FixedBehaviourManager", "LateBehaviourManager",
    "UpdateManager",       "PipelineManager",       "RenderSettings",
    "HaloManager",         "LightmapSettings",
};
} // namespace

// Without this step, GetManager would go on returning a pointer to the destroyed object.
GameManager::~GameManager()
{
    GetManagerTable().ClearSlotsHolding(this);
}

void ManagerTable::Init()
{
    const ClassRegistry& registry = GetClassRegistry();
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        expectedClassIDs[slot] = registry.ClassIDFromName(kSlotClassNames[slot]);
}

void ManagerTable::ClearSlotsHolding(const GameManager* manager)
{
    // Goes through the whole table without stopping at a match, so a manager held in several slots
    // leaves all of them.
    for (GameManager*& slot : managers)
    {
        if (slot == manager)
            slot = nullptr;
    }
}

ManagerTable& GetManagerTable()
{
    static ManagerTable table;
    return table;
}

GameManager* GetManager(int slot)
{
    if (slot < 0 || slot >= kManagerSlotCount)
        return nullptr;
    return GetManagerTable().managers[slot];
}

const char* GetManagerSlotClassName(int slot)
{
    return slot >= 0 && slot < kManagerSlotCount ? kSlotClassNames[slot] : "";
}
