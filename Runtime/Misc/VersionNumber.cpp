/*
 * Reads the text once from left to right, one position moving past major, minor, patch, type
 * letter and release number, and then packs the parts into decimal digits of four bits each. As
 * the major version sits highest and the release number lowest, a plain integer comparison orders
 * versions part by part.
 */
#include "Runtime/Misc/VersionNumber.h"

namespace
{
uint32_t ReleaseTypeBits(char letter)
{
    switch (letter)
    {
    case 'a':
    case 'A':
        return 0x4;
    case 'b':
    case 'B':
        return 0x6;
    case 'd':
    case 'D':
        return 0x2;
    case 'f':
    case 'F':
    case 'r':
    case 'R':
        return 0x8;
    default:
        return 0;
    }
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// One packed digit; values outside 0-9 (from characters that are not
// digits) are folded into it rather than spilling into the next field.
uint32_t Digit(int value)
{
    // A '.' read as a digit is -2, which wraps to 4294967294 as unsigned and folds to 4.
    return static_cast<uint32_t>(value) % 10u;
}
} // namespace

int32_t VersionStringToNumber(std::string_view text)
{
    if (text.empty())
        return 0;

    size_t at = 0;
    int major = text[at++] - '0';
    // The major number takes two digits at most: "10.2" gives 10.
    if (at < text.size() && IsDigit(text[at]))
        major = major * 10 + (text[at++] - '0');

    int minor = 0;
    int patch = 0;
    char releaseType = 'r';
    int release = 0;
    if (at + 1 < text.size() && text[at] == '.')
    {
        minor = text[at + 1] - '0';
        at += 2;
    }
    if (at + 1 < text.size() && text[at] == '.')
    {
        patch = text[at + 1] - '0';
        at += 2;
    }
    if (at < text.size())
        releaseType = text[at++];
    for (int digits = 0; digits < 3 && at < text.size(); ++digits)
        release = release * 10 + (text[at++] - '0');

    // "7.3.4a12" gives 7, 3, 4, type bits 4 and release 12, packed as 0x07344012.
    const uint32_t packed = Digit(major / 10) << 28 | Digit(major) << 24 | Digit(minor) << 20 | Digit(patch) << 16 |
                            ReleaseTypeBits(releaseType) << 12 | Digit(release / 100) << 8 | Digit(release / 10) << 4 |
                            Digit(release);
    return static_cast<int32_t>(packed);
}
