/*
 * Checks what the engine reports about the machine: memory, processors, operating system and the
 * video memory setting. The formatting and parsing functions get fixed inputs with exact answers,
 * while the live queries are held only to what should be true of any Linux machine. Two tests
 * change state that outlives them, the thread's affinity and the video memory size, and put it
 * back at the end.
 */
#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "PlatformDependent/SystemInfo/VideoMemory.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sched.h>

namespace
{
TEST(SystemInfo, MemoryMegabytesRoundUp)
{
    // One byte over a whole megabyte counts as another: 512 MB plus 1 byte gives 513. The largest
    // 64-bit count would be 2^44 MB, too many for an int, so the result stops at 0x7FFFFFFF.
    const struct
    {
        uint64_t bytes;
        int megabytes;
    } cases[] = {
        {0, 0},
        {1, 1},
        {512ull << 20, 512},
        {(512ull << 20) + 1, 513},
        {3ull << 30, 3072},
        {64ull << 40, 64 << 20},
        {~0ull, 0x7FFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryBytesToMegabytes(c.bytes), c.megabytes) << c.bytes;
}

TEST(SystemInfo, LiveQueriesAnswerPlausibly)
{
    EXPECT_GE(GetProcessorCount(), 1);
    EXPECT_GT(GetSystemMemorySizeMB(), 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(GetOperatingSystemName().rfind("Linux ", 0), 0u) << GetOperatingSystemName();
    EXPECT_FALSE(GetProcessorType().empty());
}

TEST(SystemInfo, UsableProcessorsFollowTheThreadsAffinity)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    EXPECT_EQ(GetUsableProcessorCount(), std::min(CPU_COUNT(&original), GetProcessorCount()));
    int first = 0;
    // Picks a processor the thread is already allowed to use, since asking for one outside its
    // permitted set could fail. The bound keeps the index below CPU_SETSIZE.
    while (first + 1 < CPU_SETSIZE && !CPU_ISSET(first, &original))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    EXPECT_EQ(GetUsableProcessorCount(), 1);
    // The affinity belongs to the thread, so later tests would stay on one processor without this.
    // The check above is an EXPECT so that a failure there still gets here.
    ASSERT_EQ(sched_setaffinity(0, sizeof(original), &original), 0);
}

TEST(SystemInfo, OperatingSystemNameCarriesTheReleaseNumbers)
{
    // The brackets hold the first three numbers of the release. Missing ones count as 0, so 4.19
    // becomes 4.19.0, and letters end a number, so 6.8.0rc1 becomes 6.8.0.
    const struct
    {
        const char* release;
        const char* name;
    } cases[] = {
        {"6.1.0-13-amd64", "Linux 6.1.0-13-amd64 (6.1.0)"},
        {"5.15.90.1-microsoft-standard-WSL2", "Linux 5.15.90.1-microsoft-standard-WSL2 (5.15.90)"},
        {"4.19", "Linux 4.19 (4.19.0)"},
        {"6.8.0rc1", "Linux 6.8.0rc1 (6.8.0)"},
        {"custom", "Linux custom (0.0.0)"},
        {"", "Linux  (0.0.0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatOperatingSystemName("Linux", c.release), c.name) << c.release;
}

TEST(SystemInfo, ProcessorNameWhiteSpaceFolding)
{
    // White space at the start goes, and each later run shrinks to its last character: a space
    // then a tab leaves the tab, and a carriage return then a newline leaves the newline. A run at
    // the end is kept as one character too.
    const struct
    {
        const char* raw;
        const char* folded;
    } cases[] = {
        {"   Intel(R)  Core(TM)   i7", "Intel(R) Core(TM) i7"},
        {"AMD Ryzen 7  ", "AMD Ryzen 7 "},
        {"a \tb", "a\tb"},
        {"a\t b\r\n", "a b\n"},
        {"\t\n ", ""},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FoldProcessorNameWhiteSpace(c.raw), c.folded) << '"' << c.raw << '"';
}

TEST(SystemInfo, ProcessorTypeComesFromTheFirstModelName)
{
    // The line named just "model" comes first and must not be taken for the model name, and the
    // second processor's name must not replace the first.
    const char cpuInfo[] = "processor\t: 0\n"
                           "vendor_id\t: GenuineIntel\n"
                           "model\t\t: 85\n"
                           "model name\t:   Intel(R) Xeon(R)  Gold 6148 CPU @ 2.40GHz\n"
                           "\n"
                           "processor\t: 1\n"
                           "model name\t: Second\n";
    EXPECT_EQ(ParseProcessorType(cpuInfo), "Intel(R) Xeon(R) Gold 6148 CPU @ 2.40GHz");
    // Neither a tab before the colon nor a newline at the end is required.
    EXPECT_EQ(ParseProcessorType("model name:Last line without end"), "Last line without end");
    // Machines whose kernel names no model, and an empty name, fall back.
    EXPECT_EQ(ParseProcessorType("processor\t: 0\nCPU implementer\t: 0x41\n"), "Unknown");
    EXPECT_EQ(ParseProcessorType("model name\t:  \n"), "Unknown");
    EXPECT_EQ(ParseProcessorType(""), "Unknown");
}

TEST(VideoMemory, IsASettingThatRefusesNonPositiveSizes)
{
    // Holds only while nothing earlier in the process has changed the setting, which is why the
    // test restores the default when it ends.
    EXPECT_EQ(GetVideoMemorySizeMB(), kDefaultVideoMemorySizeMB);
    SetVideoMemorySizeMB(512);
    EXPECT_EQ(GetVideoMemorySizeMB(), 512);
    for (int refused : {0, -1})
    {
        // A new capture for each size, so the message has to come from this refusal and not the
        // one before.
        LogCapture log;
        SetVideoMemorySizeMB(refused);
        EXPECT_TRUE(log.Contains("Video memory size must be at least 1 MB")) << log.GetText();
        EXPECT_EQ(GetVideoMemorySizeMB(), 512);
    }
    SetVideoMemorySizeMB(kDefaultVideoMemorySizeMB);
}
} // namespace
