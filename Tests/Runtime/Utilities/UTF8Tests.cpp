/*
 * Pins down how UTF-8 becomes UTF-16 and which byte sequences count as legal. Whole strings go
 * through both the converter and the validator, because the two differ on text cut off at its end.
 * The range form is checked for where its cursors stop, and the single-sequence check for the
 * limits of its lead and second bytes.
 */
#include "Runtime/Utilities/UTF8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ConversionCase
{
    const char* name;
    std::string bytes;
    bool succeeds;
    bool valid; // strictly well-formed, nothing cut off
    std::vector<uint16_t> units;
};

TEST(UTF8, ConvertsWellFormedTextAndRefusesIllFormedText)
{
    // Strings holding a zero byte are given a length, since construction from a bare literal would
    // stop at the zero.
    const ConversionCase cases[] = {
        {"two-byte", "\x41\xC3\xA9", true, true, {0x0041, 0x00E9}},
        {"four-byte pair", "\xF0\x9F\x98\x80", true, true, {0xD83D, 0xDE00}},
        {"overlong", std::string("\xC0\x80", 2), false, false, {}},
        {"encoded surrogate", "\xED\xA0\x80", false, false, {}},
        {"truncated tail dropped", "ab\xE2", true, false, {'a', 'b'}},
        {"truncated mid sequence", "a\xE2\x82", true, false, {'a'}},
        {"lone continuation byte", "a\x80", false, false, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, false, {}},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false, false, {}},
        {"embedded zero", std::string("a\0b", 3), true, true, {'a', 0, 'b'}},
        {"empty", "", true, true, {}},
    };
    for (const ConversionCase& c : cases)
    {
        // The old unit must be gone afterwards, even when the text is refused and the expected
        // output is empty.
        std::vector<uint16_t> out = {0xBEEF};
        EXPECT_EQ(ConvertUTF8ToUTF16(c.bytes, out), c.succeeds) << c.name;
        EXPECT_EQ(out, c.units) << c.name;
        EXPECT_EQ(IsValidUTF8(c.bytes), c.valid) << c.name;
    }
}

// After "a" one of the two units is free, but U+1F600 needs a surrogate pair. Neither half is
// written, and source stays on the 0xF0 byte, one past the start.
TEST(UTF8, RangeConversionStopsAtTheLeadByteOfWhatItCannotWrite)
{
    const std::string text = "a\xF0\x9F\x98\x80";
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = source + text.size();
    uint16_t target[2] = {};
    uint16_t* cursor = target;
    EXPECT_EQ(ConvertUTF8ToUTF16Range(source, end, cursor, target + 2, false), UTFConversionResult::kTargetExhausted);
    EXPECT_EQ(cursor - target, 1);
    EXPECT_EQ(source, reinterpret_cast<const uint8_t*>(text.data()) + 1);
}

// The rows sit at the limits: E0 9F 80 would spell U+07C0, which fits in two bytes, ED 9F BF is
// U+D7FF, just below the surrogates, and F4 90 80 80 would be 0x110000, just past the last code
// point.
TEST(UTF8, IsLegalUTF8FollowsTheWellFormedTable)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        bool legal;
    } cases[] = {
        {{0x41}, true},
        {{0xC2, 0x80}, true},
        {{0xC1, 0xBF}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xE0, 0x9F, 0x80}, false},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLegalUTF8(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal);
    const uint8_t five[5] = {0xF8, 0x88, 0x80, 0x80, 0x80};
    EXPECT_FALSE(IsLegalUTF8(five, 5));
}
} // namespace
