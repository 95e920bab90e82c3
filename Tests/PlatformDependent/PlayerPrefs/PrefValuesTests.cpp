/*
 * Checks the in-memory list of preference values and its byte format. Set, Find and Remove work on
 * names regardless of case, while Serialize and Deserialize turn the list into bytes and back. The
 * helpers below build files by hand, so that a single field can be made wrong at a time. A refused
 * file must leave the list as it was and explain itself in the error string.
 */
#include "PlatformDependent/PlayerPrefs/PrefValues.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Lowest byte first, whatever the host's byte order: 2 becomes 02 00 00 00.
std::string UInt32Bytes(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The header takes 18 bytes: a 10-byte signature, the version and the number of values.
std::string Header(uint32_t version, uint32_t count)
{
    return "KorvaPrefs" + UInt32Bytes(version) + UInt32Bytes(count);
}

TEST(PrefValues, RoundTripKeepsKindsSpellingAndOrder)
{
    PrefValues values;
    // Lengths are given explicitly because the data holds zero bytes, at which a plain literal
    // would be cut. These four bytes are 42, lowest byte first.
    values.Set("Score", kPrefValueDWORD, std::string("\x2A\0\0\0", 4));
    values.Set("Name", kPrefValueString, std::string("ab\0", 3));
    values.Set(std::string("odd\0name", 8), 7, "from other software");
    values.Set("", kPrefValueBinary, "");

    PrefValues read;
    std::string error;
    ASSERT_TRUE(read.Deserialize(values.Serialize(), error)) << error;
    ASSERT_EQ(read.GetValues().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(read.GetValues()[i].name, values.GetValues()[i].name);
        EXPECT_EQ(read.GetValues()[i].type, values.GetValues()[i].type);
        EXPECT_EQ(read.GetValues()[i].data, values.GetValues()[i].data);
    }
}

TEST(PrefValues, NamesMatchWithoutCase)
{
    PrefValues values;
    values.Set("HighScore", kPrefValueDWORD, "1111");
    values.Set("HIGHSCORE", kPrefValueString, "x");
    ASSERT_EQ(values.GetValues().size(), 1u);
    EXPECT_EQ(values.GetValues()[0].name, "HighScore");
    // Setting an existing name replaces its type and data in place, so the entry is now a string
    // under its first spelling.
    EXPECT_EQ(values.Find("highscore")->type, uint32_t(kPrefValueString));
    EXPECT_TRUE(values.Remove("hIGHsCORE"));
    EXPECT_FALSE(values.Remove("HighScore"));
    EXPECT_EQ(values.Find("HighScore"), nullptr);
}

TEST(PrefValues, EmptyFileHoldsNoValues)
{
    PrefValues values;
    values.Set("a", kPrefValueDWORD, "1234");
    std::string error;
    // Zero bytes count as a valid file without values, so the read succeeds and drops "a".
    ASSERT_TRUE(values.Deserialize("", error));
    EXPECT_TRUE(values.GetValues().empty());
}

TEST(PrefValues, CorruptFilesAreRefusedAndChangeNothing)
{
    // One whole record of 17 bytes: type, name length 1, data length 4, then the name "a" and the
    // data "1234" with no terminators.
    const std::string value = UInt32Bytes(kPrefValueDWORD) + UInt32Bytes(1) + UInt32Bytes(4) + "a1234";
    const struct
    {
        const char* label;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"other signature", "KorvaPrefz" + UInt32Bytes(1) + UInt32Bytes(0), "not a preferences file"},
        {"header cut off", Header(1, 0).substr(0, 17), "not a preferences file"},
        {"newer version", Header(2, 0), "unsupported version 2"},
        {"count past the end", Header(1, 0xFFFFFFFF) + value, "4294967295 values cannot fit in the file"},
        {"name past the end", Header(1, 1) + UInt32Bytes(4) + UInt32Bytes(0x7FFFFFFF) + UInt32Bytes(0),
         "value 0 runs past the end of the file"},
        {"data past the end", Header(1, 2) + value + UInt32Bytes(4) + UInt32Bytes(1) + UInt32Bytes(0xFFFFFFFF) + "b",
         "value 1 runs past the end of the file"},
        {"bytes after the last value", Header(1, 1) + value + "x", "unexpected bytes after the last value"},
    };
    for (const auto& c : cases)
    {
        PrefValues values;
        // This entry has to survive each refusal. In the "data past the end" case the first record
        // is good, so a reader that stored records as it went would be caught here.
        values.Set("kept", kPrefValueDWORD, "9999");
        std::string error;
        EXPECT_FALSE(values.Deserialize(c.bytes, error)) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
        ASSERT_EQ(values.GetValues().size(), 1u) << c.label;
        EXPECT_EQ(values.GetValues()[0].name, "kept") << c.label;
    }
}
} // namespace
