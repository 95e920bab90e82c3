/*
 * Pins down the string helpers' results on edge inputs: non-ASCII bytes, prefixes, malformed
 * numbers and integers out of range.
 */
#include "Runtime/Utilities/AsciiStrings.h"

#include <gtest/gtest.h>

namespace
{
TEST(AsciiStrings, CaseHelpersTouchOnlyAsciiLetters)
{
    // C3 89 is UTF-8 for É; lowering it would give C3 A9, so the unchanged bytes prove that only
    // ASCII is folded.
    EXPECT_EQ(ToLower("AbC-\xC3\x89"), "abc-\xC3\x89");
    EXPECT_EQ(ToUpper("abc-\xC3\xA9z"), "ABC-\xC3\xA9Z");
    std::string text = "mixed Case 1";
    ToUpperInPlace(text);
    EXPECT_EQ(text, "MIXED CASE 1");
}

TEST(AsciiStrings, StrICmpComparesFoldedBytes)
{
    // Raw bytes would give the opposite sign, as 'a' (97) is above 'A' (65); folded, c against d
    // decides.
    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    EXPECT_GT(StrICmp("abcd", "ABC"), 0);
    EXPECT_LT(StrICmp("ab", "abc"), 0);
    EXPECT_TRUE(BeginsWith("KorvaEngine.Transform", "KorvaEngine."));
    EXPECT_FALSE(BeginsWith("korvaEngine", "Korva"));
    EXPECT_TRUE(BeginsWith("x", ""));
}

TEST(AsciiStrings, IsNumberString)
{
    for (const char* number : {"12", "1.5", "1,5", "0", ".5"})
        EXPECT_TRUE(IsNumberString(number)) << number;
    // One separator at most, point or comma, so "1,2.3" fails; a lone "." has no digit.
    for (const char* notNumber : {".", "", "1.2.3", "-1", "1e5", " 1", "1,2.3"})
        EXPECT_FALSE(IsNumberString(notNumber)) << notNumber;
}

TEST(AsciiStrings, StringToIntReadsTheLeadingInteger)
{
    // Values beyond int clamp to its limits.
    struct Case
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToInt(c.text), c.expected) << c.text;
    EXPECT_EQ(IntToString(-123), "-123");
    EXPECT_EQ(StringAppendChar("ab", 'c'), "abc");
}
} // namespace
