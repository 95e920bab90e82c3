#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"

#include <array>

// The fixed slots through which every subsystem reaches its manager. Global
// managers (0-16) come from "mainData" and live for the run; level managers
// (17-25) belong to the loaded level.
enum ManagerSlot : int
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kMonoManagerSlot = 5,
    kRenderManagerSlot = 6,
    kTimeManagerSlot = 7,
    kAnimationManagerSlot = 8,
    kDelayedCallManagerSlot = 9,
    kPhysicsManagerSlot = 10,
    kBuildSettingsSlot = 11,
    kNotificationManagerSlot = 12,
    kQualitySettingsSlot = 13,
    kResourceManagerSlot = 14,
    kNetworkManagerSlot = 15,
    kMasterServerInterfaceSlot = 16,
    kSceneSlot = 17,
    kBehaviourManagerSlot = 18,
    kFixedBehaviourManagerSlot = 19,
    kLateBehaviourManagerSlot = 20,
    kUpdateManagerSlot = 21,
    kPipelineManagerSlot = 22,
    kRenderSettingsSlot = 23,
    kHaloManagerSlot = 24,
    kLightmapSettingsSlot = 25,
    kManagerSlotCount = 26,
    kFirstLevelManagerSlot = kSceneSlot,
};

// The base of every manager; names itself after its class and leaves its
// slot when destroyed.
class GameManager : public EditorExtension
{
    KORVA_SERIALIZED_CLASS(GameManager, EditorExtension)
public:
    ~GameManager() override;

    const std::string& GetName() const override { return GetClassName(); }
};

// Managers stored once in "mainData".
class GlobalGameManager : public GameManager
{
    KORVA_SERIALIZED_CLASS(GlobalGameManager, GameManager)
};

// Managers that belong to a level. A level manager without fields of its own
// stores a root typed "GameManager", so this class declares no transfer.
class LevelGameManager : public GameManager
{
    KORVA_CLASS(LevelGameManager, GameManager)
};

struct ManagerTable
{
    std::array<GameManager*, kManagerSlotCount> managers{};
    // -1 where the slot's class is not registered.
    std::array<ClassID, kManagerSlotCount> expectedClassIDs{};

    // Sets the expected classes from the registry; after class registration.
    void Init();
    void ClearSlotsHolding(const GameManager* manager);
};

ManagerTable& GetManagerTable();
// The manager in the slot, null when none is loaded or the slot is out of range.
GameManager* GetManager(int slot);
// The class name expected in a slot ("" out of range).
const char* GetManagerSlotClassName(int slot);
