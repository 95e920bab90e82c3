/*
 * Checks the text helpers behind the crash report: the report time, the fixed-size text buffer,
 * the UTF-8 to UTF-16 conversion and the list of excluded modules. The helpers write into storage
 * the caller provides, so much of the testing is about what happens when that storage is exactly
 * full or too small.
 */
#include "PlatformDependent/CrashReporter/CrashReporter.h"
#include "PlatformDependent/CrashReporter/CrashText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace
{
std::string ReportTimeOf(int64_t localSeconds)
{
    // A report time has 17 characters, so 32 bytes leave room for it and its terminator.
    char storage[32];
    CrashTextBuffer text(storage, sizeof(storage));
    AppendReportTime(text, CrashReportTimeFromSeconds(localSeconds));
    return text.GetText();
}

// Report times name folders: the date is the proleptic calendar's, and the
// second is rounded down to even.
TEST(CrashReportTime, IsTheCalendarTimeWithTheSecondRoundedDownToEven)
{
    struct Case
    {
        int64_t seconds;
        const char* expected;
    };
    // The last case needs division that rounds down: second -1 is 23:59:59 of the day before the
    // epoch, which becomes 58. Rounding toward zero would place it on 1970-01-01.
    const Case cases[] = {
        {0, "1970-01-01_000000"},          {1233320707, "2009-01-30_130506"}, // 13:05:07
        {1233320706, "2009-01-30_130506"}, {951868799, "2000-02-29_235958"},  // leap day of a century year
        {4107542401, "2100-03-01_000000"},                                    // 2100 has none
        {-1, "1969-12-31_235958"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportTimeOf(c.seconds), c.expected) << c.seconds;
}

TEST(CrashTextBuffer, FormatsNumbersWithoutLosingTheExtremes)
{
    char storage[64];
    CrashTextBuffer text(storage, sizeof(storage));
    // INT64_MIN has no positive counterpart, so its digits cannot come from simply negating it.
    // The second argument is a minimum width: 7 is padded to "007", while 0x1234 keeps its four
    // digits at width 2. The whole text is 63 characters and fills the storage exactly with its
    // terminator.
    text.Decimal(INT64_MIN).Character(' ').Decimal(7, 3).Character(' ').Hex(0, 16).Character(' ');
    text.Hex(0x1234, 2).Character(' ').Hex(UINT64_MAX, 8);
    EXPECT_STREQ(text.GetText(), "-9223372036854775808 007 0000000000000000 1234 ffffffffffffffff");
}

TEST(CrashTextBuffer, DropsWhatDoesNotFitAndStaysTerminated)
{
    // Six bytes hold the five characters of "Crash" and the terminator.
    char storage[6];
    CrashTextBuffer text(storage, sizeof(storage));
    text.Text("Crash_2009");
    EXPECT_STREQ(text.GetText(), "Crash");
    EXPECT_TRUE(text.HasOverflowed());
}

TEST(ConvertUTF8ToUTF16LE, EncodesEveryPlaneAndReplacesMalformedBytes)
{
    struct Case
    {
        const char* what;
        std::string utf8;
        std::string utf16;
    };
    // For the surrogate pair, U+1F600 less 0x10000 is 0xF600; its upper ten bits give D83D and its
    // lower ten DE00, stored low byte first. The overlong pair yields one replacement character,
    // the cut sequence one for each of its two bytes.
    const Case cases[] = {
        {"ascii", "A=", std::string("A\0=\0", 4)},
        {"two bytes", "\xC3\xA9", std::string("\xE9\0", 2)},
        {"three bytes", "\xE2\x82\xAC", std::string("\xAC\x20", 2)},
        {"surrogate pair", "\xF0\x9F\x98\x80", std::string("\x3D\xD8\x00\xDE", 4)},
        {"lone continuation", "\x80", std::string("\xFD\xFF", 2)},
        {"overlong", "\xC0\xAF", std::string("\xFD\xFF", 2)},
        {"cut sequence", "\xE2\x82", std::string("\xFD\xFF\xFD\xFF", 4)},
    };
    for (const Case& c : cases)
    {
        unsigned char output[16];
        const size_t size = ConvertUTF8ToUTF16LE(c.utf8, output, sizeof(output));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(output), size), c.utf16) << c.what;
    }
}

TEST(ConvertUTF8ToUTF16LE, CutsAtAWholeCharacter)
{
    // "a" takes two bytes and leaves three, one short of a surrogate pair, so the output stops
    // there instead of ending in half a pair.
    unsigned char output[5];
    // "a" then a character that needs four bytes: only "a" fits.
    EXPECT_EQ(ConvertUTF8ToUTF16LE("a\xF0\x9F\x98\x80", output, sizeof(output)), 2u);
}

TEST(IsExcludedCrashModule, MatchesTheListedNamesInAnyCase)
{
    struct Case
    {
        const char* name;
        bool excluded;
    };
    // The whole name has to match: "ntdll.dll.so" begins with a listed name and is still kept.
    const Case cases[] = {
        {"ntdll.dll", true},     {"NTDLL.DLL", true},  {"Shockwave 3d Asset.x32", true}, {"flash9g.ocx", true},
        {"ntdll.dll.so", false}, {"libc.so.6", false}, {"korva-player", false},          {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsExcludedCrashModule(c.name), c.excluded) << c.name;
}
} // namespace
