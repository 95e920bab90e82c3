/*
 * Stores values through the static PlayerPrefs calls and reads them back by name, for one game at
 * a time. The current game is shared state: SetPlayerPrefsLocation selects it,
 * ClearPlayerPrefsLocation removes it, and later calls act on whichever game is current. Getters
 * take a default, so the tests pick defaults that differ from the stored value and a failed lookup
 * shows up. Where a test inspects the stored entries themselves, it calls WritePendingPlayerPrefs
 * first and then opens a PlayerPrefKey for reading.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "Tests/PlatformDependent/PlayerPrefs/PlayerPrefsFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace
{
TEST_F(PlayerPrefsTest, IntsFloatsAndStringsRoundTrip)
{
    for (const int value : {0, 1, -1, INT_MIN, INT_MAX})
    {
        // Each turn overwrites the same name. The default 7 is not among the values, so a read
        // that missed the name could not pass for a match.
        ASSERT_TRUE(PlayerPrefs::SetInt("int", value));
        EXPECT_EQ(PlayerPrefs::GetInt("int", 7), value);
    }
    for (const float value :
         {1.5f, -0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min()})
    {
        ASSERT_TRUE(PlayerPrefs::SetFloat("float", value));
        // Bits are compared because -0.0f == 0.0f holds for floats, and a lost sign would go
        // unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefs::GetFloat("float", 7.0f)), std::bit_cast<uint32_t>(value));
    }
    for (const std::string& value :
         {std::string("text"), std::string(""), std::string("gr\xC3\xBC\xC3\x9F"), std::string(100000, 'x')})
    {
        ASSERT_TRUE(PlayerPrefs::SetString("string", value));
        EXPECT_EQ(PlayerPrefs::GetString("string", "default"), value);
    }
}

TEST_F(PlayerPrefsTest, MissingNamesGiveTheDefault)
{
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
    EXPECT_EQ(PlayerPrefs::GetString("missing", "fallback"), "fallback");
    // The default comes back bit for bit, NaN payload included.
    const float quietNaN = std::bit_cast<float>(uint32_t(0x7FC01234));
    // A NaN is unequal even to itself, so only its bits can be compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(PlayerPrefs::GetFloat("missing", quietNaN)), 0x7FC01234u);
    EXPECT_FALSE(PlayerPrefs::HasKey("missing"));

    // With another name stored, the lookup has to miss in a store that is not empty.
    ASSERT_TRUE(PlayerPrefs::SetInt("other", 1));
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
}

TEST_F(PlayerPrefsTest, IntsAndFloatsShareTheirBitsButNotStrings)
{
    ASSERT_TRUE(PlayerPrefs::SetFloat("volume", 1.5f));
    // 1.5f has the bits 0x3FC00000, which read as an int are 1069547520. A string getter does not
    // convert them and gives its default.
    EXPECT_EQ(PlayerPrefs::GetInt("volume", 0), 1069547520);
    EXPECT_EQ(PlayerPrefs::GetString("volume", "default"), "default");

    ASSERT_TRUE(PlayerPrefs::SetInt("bits", 1069547520));
    EXPECT_EQ(PlayerPrefs::GetFloat("bits", 0.0f), 1.5f);

    ASSERT_TRUE(PlayerPrefs::SetString("name", "12"));
    // The text "12" is not parsed as a number. Both numeric getters give their defaults, although
    // HasKey still finds the name.
    EXPECT_EQ(PlayerPrefs::GetInt("name", -5), -5);
    EXPECT_EQ(PlayerPrefs::GetFloat("name", 2.5f), 2.5f);
    EXPECT_TRUE(PlayerPrefs::HasKey("name"));
}

TEST_F(PlayerPrefsTest, StringsEndAtTheirFirstZeroByte)
{
    // The explicit length 12 carries the zero byte and "after" into the call; a plain literal
    // would already end at "before".
    ASSERT_TRUE(PlayerPrefs::SetString("s", std::string("before\0after", 12)));
    EXPECT_EQ(PlayerPrefs::GetString("s", "default"), "before");
    ASSERT_TRUE(PlayerPrefs::SetString("s", std::string("\0hidden", 7)));
    EXPECT_EQ(PlayerPrefs::GetString("s", "default"), "");
}

TEST_F(PlayerPrefsTest, NamesMatchWithoutCase)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("HighScore", 10));
    EXPECT_EQ(PlayerPrefs::GetInt("highscore", 0), 10);
    EXPECT_TRUE(PlayerPrefs::HasKey("HIGHSCORE"));

    ASSERT_TRUE(PlayerPrefs::SetInt("HIGHSCORE", 20));
    EXPECT_EQ(PlayerPrefs::GetInt("HighScore", 0), 20);
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const PlayerPrefKey key(PlayerPrefKey::kReadAccess);
    ASSERT_TRUE(key.IsOpen());
    ASSERT_EQ(key.GetValues().GetValues().size(), 1u);
    // The second SetInt replaced the value but kept the spelling from the first, so there is one
    // entry, not two.
    EXPECT_EQ(key.GetValues().GetValues()[0].name, "HighScore");

    PlayerPrefs::DeleteKey("highSCORE");
    EXPECT_FALSE(PlayerPrefs::HasKey("HighScore"));
}

TEST_F(PlayerPrefsTest, DeleteKeyRemovesOneValueAndCreatesTheFile)
{
    PlayerPrefs::DeleteKey("never set");
    // Deleting a name that was never set still counts as something to write: afterwards the key
    // opens and holds no values.
    ASSERT_TRUE(WritePendingPlayerPrefs());
    const PlayerPrefKey empty(PlayerPrefKey::kReadAccess);
    ASSERT_TRUE(empty.IsOpen());
    EXPECT_TRUE(empty.GetValues().GetValues().empty());

    ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
    ASSERT_TRUE(PlayerPrefs::SetString("b", "2"));
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetString("b", ""), "2");
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesOnlyThisGame)
{
    ASSERT_TRUE(PlayerPrefs::SetInt("Screenmanager Resolution Width", 1024));
    ASSERT_TRUE(PlayerPrefs::SetString("__Input Key PosHorizontal", "d"));
    // Both games share one store folder and use the same value name, so only the game name keeps
    // 1024 and 800 apart.
    SetPlayerPrefsLocation("Acme", "Sequel", GetStoreFolder());
    ASSERT_TRUE(PlayerPrefs::SetInt("Screenmanager Resolution Width", 800));

    SetPlayerPrefsLocation("Acme", "Game", GetStoreFolder());
    PlayerPrefs::DeleteAll();
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 640), 640);
    EXPECT_FALSE(PlayerPrefs::HasKey("__Input Key PosHorizontal"));
    // Deleting again, with nothing left, is harmless.
    PlayerPrefs::DeleteAll();

    SetPlayerPrefsLocation("Acme", "Sequel", GetStoreFolder());
    EXPECT_EQ(PlayerPrefs::GetInt("Screenmanager Resolution Width", 640), 800);
}

TEST_F(PlayerPrefsTest, WithoutAGameEveryReadGivesItsDefaultAndEveryWriteFails)
{
    ClearPlayerPrefsLocation();
    EXPECT_FALSE(PlayerPrefs::SetInt("a", 1));
    EXPECT_FALSE(PlayerPrefs::SetFloat("a", 1.0f));
    EXPECT_FALSE(PlayerPrefs::SetString("a", "x"));
    EXPECT_EQ(PlayerPrefs::GetInt("a", 3), 3);
    EXPECT_EQ(PlayerPrefs::GetString("a", "d"), "d");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    PlayerPrefs::DeleteKey("a");
    PlayerPrefs::DeleteAll();
    // Not even the two deletes may create the folder when no game is set.
    EXPECT_FALSE(std::filesystem::exists(GetStoreFolder()));
}
} // namespace
