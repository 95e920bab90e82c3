/*
 * Keeps the game's level list and data version, and derives the level file names and a packed
 * version number from them. AfterLoad does the deriving once the stored fields are in, and passes
 * the version number on to the script and terrain code. File name lookups read the derived list,
 * so they find nothing before that call, while level names are cut from the stored paths on each
 * request.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Misc/VersionNumber.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

KORVA_IMPLEMENT_CLASS(BuildSettings);

// The four reserved bytes have no meaning in the player; they are stored as
// "m_ReservedFlag0" to "m_ReservedFlag3" so the layout keeps its size.
template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_Levels, "levels");
    transfer.Transfer(m_ReservedFlags[0], "m_ReservedFlag0");
    transfer.Transfer(m_ReservedFlags[1], "m_ReservedFlag1");
    transfer.Transfer(m_ReservedFlags[2], "m_ReservedFlag2");
    transfer.Transfer(m_ReservedFlags[3], "m_ReservedFlag3");
    // Only the text is stored; AfterLoad works out the number from it.
    transfer.Transfer(m_Version, "m_Version");
}
KORVA_IMPLEMENT_TRANSFER(BuildSettings);

// Until data is loaded, the settings carry the running engine's own version. Both members start
// from the constant, so their initialization order does not matter.
BuildSettings::BuildSettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_VersionNumber(VersionStringToNumber(kEngineVersion))
    , m_Version(kEngineVersion)
{
}

void BuildSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Emptied first so that a repeated AfterLoad does not append the names twice.
    m_LevelFileNames.clear();
    if (m_Levels.empty())
    {
        // The empty path keeps both lists at one entry, so index 0 is valid in each.
        m_Levels.emplace_back();
        m_LevelFileNames.emplace_back("mainData");
    }
    else
    {
        m_LevelFileNames.reserve(m_Levels.size());
        m_LevelFileNames.emplace_back("mainData");
        // File numbers trail the index by one: three levels give "mainData", "level0" and
        // "level1".
        for (size_t i = 1; i < m_Levels.size(); ++i)
            m_LevelFileNames.push_back(FormatString("level%d", static_cast<int>(i - 1)));
    }
    m_VersionNumber = VersionStringToNumber(m_Version);
    // Script components decide by it whether an abstract script class may
    // still get an instance.
    SetScriptContentVersion(m_VersionNumber);
    // Terrain colliders of older content stand at the world origin.
    SetTerrainContentVersion(m_VersionNumber);
}

std::string BuildSettings::GetLevelFileName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_LevelFileNames.size())
        return std::string();
    return m_LevelFileNames[static_cast<size_t>(index)];
}

std::string BuildSettings::GetLevelName(int32_t index) const
{
    if (index < 0 || index >= GetLevelCount())
        return std::string();
    // "Levels/Boss.scene" gives "Boss".
    return DeletePathExtension(GetLastPathComponent(m_Levels[static_cast<size_t>(index)]));
}

int32_t BuildSettings::GetLevelIndexByName(std::string_view name) const
{
    for (int32_t index = 0; index < GetLevelCount(); ++index)
    {
        // Levels in different folders can share a name; the lowest index wins.
        if (StrICmp(GetLevelName(index), name) == 0)
            return index;
    }
    return -1;
}

BuildSettings* GetBuildSettings()
{
    return ObjectCast<BuildSettings>(GetManager(kBuildSettingsSlot));
}

int32_t GetLevelCount()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelCount() : 0;
}
