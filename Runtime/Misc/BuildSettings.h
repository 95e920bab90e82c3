#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/EngineVersion.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The game's levels and the engine version that built its data (manager
// slot 11, stored in "mainData"). Levels are listed by the path they had when
// the game was built; their files in the data folder are named by position:
// "mainData" for level 0, then "level0", "level1", ... Main thread only.
class BuildSettings : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(BuildSettings, GlobalGameManager)
public:
    explicit BuildSettings(ObjectCreationMode mode);

    // Derives the level file names and the version number; a game without
    // levels gets one unnamed level stored in "mainData".
    void AfterLoad(AfterLoadMode mode) override;

    int32_t GetLevelCount() const { return static_cast<int32_t>(m_Levels.size()); }
    // Empty for an index outside the list.
    std::string GetLevelFileName(int32_t index) const;
    // The level path's last component without its extension; empty outside
    // the list.
    std::string GetLevelName(int32_t index) const;
    // The first level whose name matches without ASCII case; -1 when none.
    int32_t GetLevelIndexByName(std::string_view name) const;

    const std::vector<std::string>& GetLevels() const { return m_Levels; }
    void SetLevels(std::vector<std::string> levels) { m_Levels = std::move(levels); }
    const std::string& GetVersion() const { return m_Version; }
    void SetVersion(std::string_view version) { m_Version = version; }
    // The packed form of the version text (see VersionStringToNumber).
    int32_t GetVersionNumber() const { return m_VersionNumber; }
    bool IsDebugBuild() const { return m_IsDebugBuild; }

private:
    std::vector<std::string> m_Levels;
    std::vector<std::string> m_LevelFileNames;
    // Stored with the settings and never used by the player.
    bool m_ReservedFlags[4] = {};
    bool m_IsDebugBuild = true;
    int32_t m_VersionNumber = 0;
    std::string m_Version;
};

// The loaded build settings; null before "mainData" provides them.
BuildSettings* GetBuildSettings();
// Levels of the loaded build settings; 0 without them.
int32_t GetLevelCount();
