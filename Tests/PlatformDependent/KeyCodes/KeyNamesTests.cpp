/*
 * Checks the key name table in both directions and the lookups scripts use. A golden list settles
 * every name and code, and the other tests add near misses and the edges of the range. Plain
 * lookups answer an unknown name with 0 and an unnamed code with an empty string, while script
 * lookups return an error text.
 */
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "Tests/PlatformDependent/KeyCodes/GoldenKeyNames.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
TEST(KeyNames, EveryNameAndCodeMatchTheGoldenListBothWays)
{
    BuildKeyNameTable();
    // Collects the golden codes so that the second loop can demand an empty name for every other
    // code in the table.
    std::set<KeyCode> named;
    for (const GoldenKeyName& entry : kGoldenKeyNames)
    {
        EXPECT_EQ(KeyCodeToName(entry.code), entry.name) << entry.code;
        EXPECT_EQ(KeyNameToCode(entry.name), entry.code) << entry.name;
        named.insert(entry.code);
    }
    for (KeyCode code = 0; code < kKeyCodeCount; ++code)
    {
        if (named.count(code) == 0)
        {
            EXPECT_EQ(KeyCodeToName(code), "") << code;
        }
    }
}

TEST(KeyNames, NamesMatchExactlyAndOnlyInsideTheTable)
{
    // Case and spaces count, and 0 means no such key. Joystick numbers run from 1 to 9 and buttons
    // from 0 to 19, so 529 is the last code.
    const struct
    {
        const char* name;
        KeyCode code;
    } cases[] = {
        {"a", 97},
        {"A", 0},
        {"Space", 0},
        {"space ", 0},
        {"", 0},
        {"%", 0},
        {"{", 0},
        {"joystick 9 button 19", 529},
        {"joystick 10 button 0", 0},
        {"joystick 0 button 0", 0},
        {"joystick button 19", 349},
        {"joystick button 20", 0},
        {"mouse 6", 329},
        {"mouse 7", 0},
        {"f15", 296},
        {"f16", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyNameToCode(c.name), c.code) << '"' << c.name << '"';

    EXPECT_EQ(KeyCodeToName(274), "down");
    for (KeyCode unnamed : {0u, 37u, 65u, 90u, 123u, 126u, 297u, 299u, 530u, 0xFFFFFFFFu})
        EXPECT_EQ(KeyCodeToName(unnamed), "") << unnamed;
}

TEST(KeyNames, ScriptLookupsRefuseUnknownKeysWithTheirMessages)
{
    ScriptKeyLookup known = LookupScriptKeyName("left shift");
    EXPECT_TRUE(known.IsValid());
    EXPECT_EQ(known.code, 304u);

    for (const char* unknown : {"", "Left Shift", "joystick 10 button 1"})
    {
        ScriptKeyLookup lookup = LookupScriptKeyName(unknown);
        EXPECT_FALSE(lookup.IsValid());
        EXPECT_EQ(lookup.error, std::string("Input Key named: ") + unknown + " is unknown");
    }

    // 37 has no name but is valid here: scripts are held to the range 1 to 529, not to the named
    // keys.
    for (int64_t valid : {1, 37, 329, 529})
    {
        ScriptKeyLookup lookup = LookupScriptKeyCode(valid);
        EXPECT_TRUE(lookup.IsValid()) << valid;
        EXPECT_EQ(lookup.code, static_cast<KeyCode>(valid));
    }
    for (int64_t invalid : {int64_t(0), int64_t(-1), int64_t(530), int64_t(1) << 32})
    {
        ScriptKeyLookup lookup = LookupScriptKeyCode(invalid);
        EXPECT_FALSE(lookup.IsValid()) << invalid;
        EXPECT_EQ(lookup.error, "Invalid KeyCode enum.");
    }
}
} // namespace
