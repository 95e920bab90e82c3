/*
 * Stores the player settings and turns the company and product names into the place where the
 * player preferences live. Transfer reads the fields, then AfterLoad fills in unusable names and
 * hands both to the preferences store. Other code reaches the object through its manager slot.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/PathNameUtility.h"

KORVA_IMPLEMENT_CLASS(PlayerSettings);

namespace
{
constexpr const char* kDefaultCompanyName = "YourCompanyName";
// The product name a game gets when none was set when it was built.
constexpr const char* kPlaceholderProductName = "KorvaPlayer";
constexpr FieldMetaFlags kKeptVersionFlags = kFieldFlagHidden;

// A base folder ending in "Games/Rocket" gives the product name "Rocket".
std::string ProductNameFromBaseFolder()
{
    return GetLastPathComponent(GetBaseFolder());
}
} // namespace

// The field names are the stored names; the integers are stored under the
// type name "int". The byte after the four bools has no meaning in the
// player; it is stored as "m_ReservedByte".
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the stored layout, so moving, adding or removing one changes
    // what existing data is read as.
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_CompanyName, "companyName", kFieldFlagSetting);
    transfer.Transfer(m_ProductName, "productName", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DefaultScreenWidth, "defaultScreenWidth", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DefaultScreenHeight, "defaultScreenHeight", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DefaultWebScreenWidth, "defaultWebScreenWidth", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DefaultWebScreenHeight, "defaultWebScreenHeight", "int", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_DisplayResolutionDialog, "displayResolutionDialog", "int");
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_UseAlphaInDashboard, "useAlphaInDashboard");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_ReservedByte, "m_ReservedByte");
    // Four bools and the reserved byte take five bytes, so three bytes of padding bring the next
    // integer back to a multiple of four.
    transfer.AlignTo4();
    transfer.TransferWithTypeName(m_FirstStreamedLevelWithResources, "firstStreamedLevelWithResources", "int");
    transfer.TransferWithTypeName(m_RebuildLibraryVersion, "korvaRebuildLibraryVersion", "int", kKeptVersionFlags);
    transfer.TransferWithTypeName(m_ForwardCompatibleVersion, "korvaForwardCompatibleVersion", "int",
                                  kKeptVersionFlags);
    transfer.TransferWithTypeName(m_StandardAssetsVersion, "korvaStandardAssetsVersion", "int", kKeptVersionFlags);
}
KORVA_IMPLEMENT_TRANSFER(PlayerSettings);

// Gives usable names even to an object that is never loaded. The preferences location is left
// alone until AfterLoad.
PlayerSettings::PlayerSettings(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_CompanyName(kDefaultCompanyName)
    , m_ProductName(ProductNameFromBaseFolder())
{
}

void PlayerSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_CompanyName.empty())
        m_CompanyName = kDefaultCompanyName;
    // Only the exact placeholder is replaced; other spellings are real names.
    if (m_ProductName.empty() || m_ProductName == kPlaceholderProductName)
        m_ProductName = ProductNameFromBaseFolder();
    // Must follow both name rules, because the names decide where preferences are found. The name
    // setters only assign, so a later rename does not move the location.
    SetPlayerPrefsLocation(m_CompanyName, m_ProductName);
}

PlayerSettings* GetPlayerSettings()
{
    return ObjectCast<PlayerSettings>(GetManager(kPlayerSettingsSlot));
}

bool IsPausedInBackground()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings == nullptr || !settings->GetRunInBackground();
}
