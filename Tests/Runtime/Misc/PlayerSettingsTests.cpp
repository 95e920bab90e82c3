/*
 * Checks how the player settings are stored, loaded and put to use. StoredSettings builds the
 * bytes of a settings object by hand, ReadObject feeds them in, and AfterLoad then fills in
 * missing names and selects the preferences file that belongs to the company and product. The
 * fixture points the base folder at "Marble Run", whose name serves as the default product name,
 * and keeps the preferences in a sandbox. The last test needs a registered object in the manager
 * table; the others use unregistered ones on the stack.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Misc/MiscTestSupport.h"
#include "Tests/Runtime/Misc/PreferenceSandbox.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Settings of a game whose data folder is ".../Marble Run", with its
// preferences in a sandbox.
class PlayerSettingsTest : public testing::Test
{
protected:
    // The old base folder is saved in the initializer list, before the body changes it. The base
    // folder is global, so the destructor must put it back for later tests.
    PlayerSettingsTest()
        : m_OldBaseFolder(GetBaseFolder())
    {
        SetBaseFolder(m_Preferences.GetFolder().MakeFolder("Marble Run"));
    }
    ~PlayerSettingsTest() override { SetBaseFolder(m_OldBaseFolder); }

    // Stored settings with every field set apart from its default.
    static Bytes StoredSettings(const std::string& company, const std::string& product, bool bigEndian = false)
    {
        // The calls must follow the field order that the type tree test lists, since the bytes
        // carry no names. Five single bytes come after the seventh number, the last of them the
        // reserved one, and Align pads them so that the next int starts on its boundary.
        return StoredBytes(bigEndian)
            .String(company)
            .String(product)
            .Int(1280)
            .Int(720)
            .Int(640)
            .Int(480)
            .Int(2)
            .Byte(1)
            .Byte(1)
            .Byte(1)
            .Byte(1)
            .Byte(9)
            .Align()
            .Int(3)
            .Int(4)
            .Int(22)
            .Int(5)
            .Get();
    }

    // Declared first and so destroyed last: the destructor body has already moved the base folder
    // away when the sandbox goes.
    PreferenceSandbox m_Preferences;
    std::string m_OldBaseFolder;
};

TEST_F(PlayerSettingsTest, DefaultsAndTheirStoredLayout)
{
    PlayerSettings settings(kCreateObjectUnregistered);
    // Both names are in place without AfterLoad: the company is a fixed text, the product the last
    // part of the base folder path.
    EXPECT_EQ(settings.GetCompanyName(), "YourCompanyName");
    EXPECT_EQ(settings.GetProductName(), "Marble Run");
    EXPECT_EQ(settings.GetDisplayResolutionDialog(), PlayerSettings::kResolutionDialogAlways);

    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "PlayerSettings");
    EXPECT_EQ(tree.m_Version, 2);
    // Pins names, types, order, sizes and flags, because existing data files depend on them. A
    // string has no fixed size and therefore shows -1.
    EXPECT_EQ(DescribeFields(tree), (std::vector<std::string>{
                                        "companyName:string:-1:8800",
                                        "productName:string:-1:8800",
                                        "defaultScreenWidth:int:4:800",
                                        "defaultScreenHeight:int:4:800",
                                        "defaultWebScreenWidth:int:4:800",
                                        "defaultWebScreenHeight:int:4:800",
                                        "displayResolutionDialog:int:4:0",
                                        "defaultIsFullScreen:bool:1:0",
                                        "useAlphaInDashboard:bool:1:0",
                                        "runInBackground:bool:1:0",
                                        "captureSingleScreen:bool:1:0",
                                        "m_ReservedByte:UInt8:1:4000",
                                        "firstStreamedLevelWithResources:int:4:0",
                                        "korvaRebuildLibraryVersion:int:4:1",
                                        "korvaForwardCompatibleVersion:int:4:1",
                                        "korvaStandardAssetsVersion:int:4:1",
                                    }));

    const Bytes defaults = StoredBytes()
                               .String("YourCompanyName")
                               .String("Marble Run")
                               .Int(1024)
                               .Int(768)
                               .Int(600)
                               .Int(450)
                               .Int(1)
                               .Byte(0)
                               .Byte(0)
                               .Byte(0)
                               .Byte(0)
                               .Byte(0)
                               .Align()
                               .Int(0)
                               .Int(0)
                               .Int(21)
                               .Int(0)
                               .Get();
    // Writes the untouched object, so a changed default fails here even when the layout above
    // stays the same.
    EXPECT_EQ(WriteObject(settings), defaults);
}

TEST_F(PlayerSettingsTest, RoundTripKeepsEveryStoredValue)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        PlayerSettings settings(kCreateObjectUnregistered);
        const Bytes stored = StoredSettings("Acme", "Rocket", bigEndian);
        // The returned count must equal the size of the input; a field read too much or too little
        // would show here before any value is compared.
        EXPECT_EQ(ReadObject(settings, stored, bigEndian), static_cast<int>(stored.size()));
        // Names that are already set must come through AfterLoad unchanged, as the checks below
        // show.
        settings.AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(settings.GetCompanyName(), "Acme");
        EXPECT_EQ(settings.GetProductName(), "Rocket");
        EXPECT_EQ(settings.GetDefaultScreenWidth(), 1280);
        EXPECT_EQ(settings.GetDefaultScreenHeight(), 720);
        EXPECT_EQ(settings.GetDisplayResolutionDialog(), PlayerSettings::kResolutionDialogWithModifierKey);
        EXPECT_TRUE(settings.GetDefaultIsFullScreen());
        EXPECT_TRUE(settings.GetRunInBackground());
        // Values the player does not use are written back as they came.
        EXPECT_EQ(WriteObject(settings), StoredSettings("Acme", "Rocket"));
    }
}

// An empty product name, or exactly "KorvaPlayer", gives way to the folder name "Marble Run". The
// comparison minds case and spaces, so "korvaplayer" and "KorvaPlayer " are kept. An empty company
// becomes "YourCompanyName", whatever the product is.
TEST_F(PlayerSettingsTest, NameRulesAfterLoad)
{
    const struct
    {
        const char* company;
        const char* product;
        const char* expectedCompany;
        const char* expectedProduct;
    } rows[] = {
        {"Acme", "KorvaPlayer", "Acme", "Marble Run"},  {"Acme", "", "Acme", "Marble Run"},
        {"Acme", "korvaplayer", "Acme", "korvaplayer"}, {"Acme", "KorvaPlayer ", "Acme", "KorvaPlayer "},
        {"", "Rocket", "YourCompanyName", "Rocket"},    {"", "", "YourCompanyName", "Marble Run"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "'" << row.company << "' '" << row.product << "'");
        PlayerSettings settings(kCreateObjectUnregistered);
        settings.SetCompanyName(row.company);
        settings.SetProductName(row.product);
        settings.AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(settings.GetCompanyName(), row.expectedCompany);
        EXPECT_EQ(settings.GetProductName(), row.expectedProduct);
    }
}

TEST_F(PlayerSettingsTest, LoadPointsThePreferencesAtThisGame)
{
    // No game has been loaded yet, so there is no preferences file to write to and the call
    // reports failure.
    EXPECT_FALSE(PlayerPrefs::SetInt("score", 1));

    PlayerSettings settings(kCreateObjectUnregistered);
    // The stored company is empty on purpose: the path below contains "YourCompanyName", so
    // AfterLoad must fill in the names before it chooses the file.
    ReadObject(settings, StoredSettings("", "Rocket"), false);
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(GetPlayerPrefsFilePath(), m_Preferences.GetFolder().GetPath() + "/korva/PlayerPrefs/" +
                                            EncodePlayerPrefsFileName("YourCompanyName", "Rocket"));
    EXPECT_TRUE(PlayerPrefs::SetInt("score", 7));
    EXPECT_EQ(PlayerPrefs::GetInt("score"), 7);

    // Another game keeps its own preferences.
    settings.SetCompanyName("Acme");
    // Running AfterLoad again moves the preferences to the file for "Acme" and "Rocket", where the
    // score of 7 was never written.
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_FALSE(PlayerPrefs::HasKey("score"));
}

TEST_F(PlayerSettingsTest, PausedInBackgroundUnlessTheGameRunsThere)
{
    // With no settings object in the table the answer is paused, the same as for an object whose
    // run-in-background value is still the default false.
    EXPECT_TRUE(IsPausedInBackground());
    PlayerSettings* settings = CreateObject<PlayerSettings>();
    GetManagerTable().managers[kPlayerSettingsSlot] = settings;
    EXPECT_EQ(GetPlayerSettings(), settings);
    EXPECT_TRUE(IsPausedInBackground());
    settings->SetRunInBackground(true);
    EXPECT_FALSE(IsPausedInBackground());
    DestroyObject(settings);
    // Destroying the object also empties its slot, so nothing after this test finds a stale
    // pointer there.
    EXPECT_EQ(GetPlayerSettings(), nullptr);
}
} // namespace
