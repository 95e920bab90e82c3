/*
 * Changes, compares and parses text byte by byte, without regard to locale. Case folding goes
 * through the header's two character functions, so CaseInsensitiveLess and StrICmp agree on which
 * texts are equal. They order bytes above 127 differently, however, so a sequence sorted by one
 * must not be searched with the other.
 */
#include "Runtime/Utilities/AsciiStrings.h"

#include <algorithm>
#include <climits>
#include <cstdio>

std::string ToLower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = ToLowerChar(c);
    return result;
}

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const
{
    // Compared as unsigned, bytes above 127 sort after all ASCII; StrICmp puts them before.
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y)
        { return static_cast<unsigned char>(ToLowerChar(x)) < static_cast<unsigned char>(ToLowerChar(y)); });
}

std::string ToUpper(std::string_view text)
{
    std::string result(text);
    ToUpperInPlace(result);
    return result;
}

void ToUpperInPlace(std::string& text)
{
    for (char& c : text)
        c = ToUpperChar(c);
}

int StrICmp(std::string_view a, std::string_view b)
{
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i)
    {
        const signed char ca = static_cast<signed char>(ToLowerChar(a[i]));
        const signed char cb = static_cast<signed char>(ToLowerChar(b[i]));
        if (ca != cb)
            return ca - cb;
    }
    // A text that ends first compares as its terminating zero would.
    if (a.size() == b.size())
        return 0;
    // "ab" against "abc" gives -99, the negated 'c'.
    return a.size() < b.size() ? -static_cast<signed char>(ToLowerChar(b[common]))
                               : static_cast<signed char>(ToLowerChar(a[common]));
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the count to what text has, so a text shorter than the prefix simply
    // compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool IsNumberString(std::string_view text)
{
    bool hasDigit = false;
    bool hasSeparator = false;
    for (char c : text)
    {
        if (c >= '0' && c <= '9')
            hasDigit = true;
        else if ((c == '.' || c == ',') && !hasSeparator)
            hasSeparator = true;
        else
            return false;
    }
    // Rejects an empty text and a lone separator.
    return hasDigit;
}

int StringToInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that "-2147483648" keeps its value; without the sign,
        // the same digits end as 2147483647 below. Capping at each digit also keeps the next
        // multiplication within long long.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

std::string IntToString(long value)
{
    // A 64-bit long needs at most 21 characters, sign and terminating zero included.
    char buffer[32];
    snprintf(buffer, sizeof(buffer), "%li", value);
    return buffer;
}

std::string StringAppendChar(std::string_view text, char c)
{
    std::string result(text);
    result += c;
    return result;
}
