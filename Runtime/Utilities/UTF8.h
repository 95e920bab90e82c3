#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

enum class UTFConversionResult
{
    kOk = 0,
    kSourceExhausted = 1, // the last sequence is cut off
    kTargetExhausted = 2,
    kSourceIllegal = 3,
};

// Well-formedness of one UTF-8 sequence of 1 to 4 bytes.
bool IsLegalUTF8(const uint8_t* sequence, int length);
// Well-formedness of a whole text: no stray, overlong, cut-off or surrogate
// sequences and nothing past U+10FFFF.
bool IsValidUTF8(std::string_view text);

// Converts while source bytes remain, advancing both cursors past what was
// converted. Lenient conversion writes U+FFFD for surrogates and code points
// past U+10FFFF instead of failing. The target needs room for one unit per
// source byte; only surrogate pairs check the target end.
UTFConversionResult ConvertUTF8ToUTF16Range(const uint8_t*& source, const uint8_t* sourceEnd, uint16_t*& target,
                                            uint16_t* targetEnd, bool lenient);

// Lenient conversion of a whole text. False (and an empty result) for an
// illegal sequence; a sequence cut off at the end is dropped silently.
bool ConvertUTF8ToUTF16(std::string_view text, std::vector<uint16_t>& out);
