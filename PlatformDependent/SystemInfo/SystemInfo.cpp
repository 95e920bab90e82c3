/*
 * Asks the kernel, through sysconf, sched_getaffinity, sysinfo, uname and /proc/cpuinfo, about
 * processors, memory and system names. The text work is kept apart from the queries:
 * GetOperatingSystemName and GetProcessorType only fetch the raw text, and
 * FormatOperatingSystemName and ParseProcessorType turn it into the answer, so they give the same
 * result for the same text on any machine.
 */
#include "PlatformDependent/SystemInfo/SystemInfo.h"

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
const char kUnknownProcessor[] = "Unknown";
const char kUnknownOperatingSystem[] = "unknown operating system";

bool IsWhiteSpace(char c)
{
    // The six characters that isspace accepts in the C locale, tested without regard to the
    // current locale or the sign of char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimWhiteSpace(std::string_view text)
{
    while (!text.empty() && IsWhiteSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsWhiteSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The decimal number at the start of text, advancing past it and one '.'
// after it; 0 when text does not start with a digit.
unsigned TakeVersionNumber(std::string_view& text)
{
    unsigned value = 0;
    size_t used = 0;
    // The bound on value keeps it at 999999999 or less after the last digit, so it cannot
    // overflow.
    while (used < text.size() && text[used] >= '0' && text[used] <= '9' && value < 100000000u)
        value = value * 10 + static_cast<unsigned>(text[used++] - '0');
    text.remove_prefix(used);
    // Without a '.' right after the number the rest is dropped, so later calls give 0: "6.1-rc2"
    // reads as 6, 1, 0.
    if (used != 0 && !text.empty() && text.front() == '.')
        text.remove_prefix(1);
    else
        text = std::string_view();
    return value;
}
} // namespace

int GetProcessorCount()
{
    // sysconf gives -1 when it cannot tell; that counts as one processor.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count >= 1 ? static_cast<int>(count) : 1;
}

int GetUsableProcessorCount()
{
    const int online = GetProcessorCount();
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return online;
    // clamp needs its lower bound not above its upper one, which holds because GetProcessorCount
    // never gives less than 1.
    return std::clamp(CPU_COUNT(&allowed), 1, online);
}

int MemoryBytesToMegabytes(uint64_t bytes)
{
    // Rounds up from the remainder, since adding to bytes first could overflow: 1048577 bytes give
    // 1 + 1 = 2.
    const uint64_t megabytes = bytes / 0x100000 + (bytes % 0x100000 != 0 ? 1 : 0);
    return megabytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(megabytes);
}

int GetSystemMemorySizeMB()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes; it is widened before the product so that a 32-bit
    // long cannot overflow.
    return MemoryBytesToMegabytes(static_cast<uint64_t>(info.totalram) * info.mem_unit);
}

std::string FormatOperatingSystemName(std::string_view systemName, std::string_view release)
{
    std::string_view numbers = release;
    // Each call moves numbers past what it read, so the order of the three matters:
    // "6.1.0-13-amd64" gives 6, 1 and 0.
    const unsigned major = TakeVersionNumber(numbers);
    const unsigned minor = TakeVersionNumber(numbers);
    const unsigned patch = TakeVersionNumber(numbers);
    std::string name(systemName);
    name += ' ';
    name += release;
    // Scripts read the version from the parentheses, whatever the release
    // text around it looks like.
    name += " (" + std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch) + ')';
    return name;
}

std::string GetOperatingSystemName()
{
    utsname names;
    if (uname(&names) != 0)
        return kUnknownOperatingSystem;
    return FormatOperatingSystemName(names.sysname, names.release);
}

std::string FoldProcessorNameWhiteSpace(std::string_view name)
{
    std::string folded;
    folded.reserve(name.size());
    size_t index = 0;
    while (index < name.size() && IsWhiteSpace(name[index]))
        ++index;
    // In "A \tB" the space is skipped because a tab follows, and the tab is kept, giving "A\tB".
    for (; index < name.size(); ++index)
    {
        // Inside a run only its last character is kept.
        if (IsWhiteSpace(name[index]) && index + 1 < name.size() && IsWhiteSpace(name[index + 1]))
            continue;
        folded += name[index];
    }
    return folded;
}

std::string ParseProcessorType(std::string_view cpuInfo)
{
    while (!cpuInfo.empty())
    {
        const size_t lineEnd = cpuInfo.find('\n');
        const std::string_view line = cpuInfo.substr(0, lineEnd);
        cpuInfo.remove_prefix(lineEnd == std::string_view::npos ? cpuInfo.size() : lineEnd + 1);
        const size_t colon = line.find(':');
        // The key is padded before its colon, so it is trimmed and then compared whole; a line
        // with the key "model" does not match.
        if (colon == std::string_view::npos || TrimWhiteSpace(line.substr(0, colon)) != "model name")
            continue;
        // Only the first colon splits the line, so a name may contain others.
        const std::string folded = FoldProcessorNameWhiteSpace(line.substr(colon + 1));
        // The first matching line decides, even when its value is empty; later processors are not
        // looked at.
        return folded.empty() ? kUnknownProcessor : folded;
    }
    return kUnknownProcessor;
}

std::string GetProcessorType()
{
    // /proc files report no size: read until the end.
    FILE* file = fopen("/proc/cpuinfo", "re");
    if (file == nullptr)
        return kUnknownProcessor;
    std::string text;
    char buffer[4096];
    size_t got;
    // The first processor's block comes first; a few pages always hold it.
    while (text.size() < 65536 && (got = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return ParseProcessorType(text);
}
