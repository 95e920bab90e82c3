#pragma once

#include <string>
#include <string_view>

// ASCII-only string helpers: bytes outside A-Z and a-z, including every byte
// of a multi-byte UTF-8 sequence, are never changed.

inline char ToLowerChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline char ToUpperChar(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToLower(std::string_view text);
// Orders texts without regard to letter case, as keys of a map that can be
// looked up by any string view without making a string of it.
struct CaseInsensitiveLess
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
std::string ToUpper(std::string_view text);
void ToUpperInPlace(std::string& text);
// Byte-wise compare after folding A-Z to a-z; the difference of the first
// differing (folded, signed) bytes, 0 when equal.
int StrICmp(std::string_view a, std::string_view b);
bool BeginsWith(std::string_view text, std::string_view prefix);
// At least one digit, only digits otherwise, and at most one '.' or ','.
bool IsNumberString(std::string_view text);
// The decimal integer at the start: blanks skipped, optional sign, digits up
// to the first other character; 0 when there are none. Saturates instead of
// overflowing.
int StringToInt(std::string_view text);
std::string IntToString(long value);
std::string StringAppendChar(std::string_view text, char c);
