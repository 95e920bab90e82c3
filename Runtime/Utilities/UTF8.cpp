/*
 * Checks UTF-8 and converts it to UTF-16, one sequence at a time. The lead byte gives a sequence's
 * length; that length is compared with the bytes left before anything past the lead is read, and
 * IsLegalUTF8 then judges the bytes. Of the whole-text functions, one only walks the text, while
 * the other sizes the output, runs the range conversion and trims what was not written.
 */
#include "Runtime/Utilities/UTF8.h"

namespace
{
// A stray trailing byte (0x80 to 0xBF) counts as a sequence of its own, and leads from 0xF8 up
// give lengths of 5 and 6; IsLegalUTF8 refuses both.
int TrailingBytesForLeadByte(uint8_t lead)
{
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        return 1;
    if (lead < 0xF0)
        return 2;
    if (lead < 0xF8)
        return 3;
    if (lead < 0xFC)
        return 4;
    return 5;
}

// What the marker bits add up to when a sequence's bytes are summed unmasked, by number of
// trailing bytes. C3 A9: (0xC3 << 6) + 0xA9 = 0x3169, less 0x3080 gives 0xE9.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u, 0x03C82080u, 0xFA082080u, 0x82082080u};

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxBmp = 0xFFFF;
constexpr uint32_t kMaxUTF16 = 0x10FFFF;
constexpr uint32_t kSurrogateHighStart = 0xD800;
constexpr uint32_t kSurrogateLowStart = 0xDC00;
constexpr uint32_t kSurrogateLowEnd = 0xDFFF;
} // namespace

// length must be the one the lead byte calls for; it is not compared with the lead here.
bool IsLegalUTF8(const uint8_t* sequence, int length)
{
    if (length < 1 || length > 4)
        return false;
    const uint8_t lead = sequence[0];
    if (length >= 3 && (sequence[length - 1] < 0x80 || sequence[length - 1] > 0xBF))
        return false;
    if (length == 4 && (sequence[2] < 0x80 || sequence[2] > 0xBF))
        return false;
    if (length >= 2)
    {
        const uint8_t second = sequence[1];
        if (second > 0xBF)
            return false;
        switch (lead)
        {
        // A smaller second byte means an overlong form: E0 9F BF would spell U+07FF, which fits in
        // two bytes.
        case 0xE0:
            if (second < 0xA0)
                return false;
            break;
        case 0xED:
            if (second > 0x9F)
                return false;
            break;
        case 0xF0:
            if (second < 0x90)
                return false;
            break;
        case 0xF4:
            if (second > 0x8F)
                return false;
            break;
        default:
            if (second < 0x80)
                return false;
            break;
        }
    }
    if (lead >= 0x80 && lead < 0xC2)
        return false;
    return lead <= 0xF4;
}

bool IsValidUTF8(std::string_view text)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t position = 0;
    while (position < text.size())
    {
        const int length = TrailingBytesForLeadByte(bytes[position]) + 1;
        if (static_cast<size_t>(length) > text.size() - position || !IsLegalUTF8(bytes + position, length))
            return false;
        position += static_cast<size_t>(length);
    }
    return true;
}

UTFConversionResult ConvertUTF8ToUTF16Range(const uint8_t*& source, const uint8_t* sourceEnd, uint16_t*& target,
                                            uint16_t* targetEnd, bool lenient)
{
    while (source < sourceEnd)
    {
        const int extra = TrailingBytesForLeadByte(*source);
        // source still points at the lead byte, so the caller can go on from there once it has
        // more bytes.
        if (extra >= sourceEnd - source)
            return UTFConversionResult::kSourceExhausted;
        if (!IsLegalUTF8(source, extra + 1))
            return UTFConversionResult::kSourceIllegal;

        const uint8_t* sequenceStart = source;
        uint32_t codePoint = 0;
        for (int i = 0; i <= extra; ++i)
        {
            codePoint += *source++;
            if (i < extra)
                codePoint <<= 6;
        }
        codePoint -= kOffsetsFromUTF8[extra];

        const bool isSurrogate = codePoint >= kSurrogateHighStart && codePoint <= kSurrogateLowEnd;
        if (codePoint <= kMaxBmp && !isSurrogate)
        {
            *target++ = static_cast<uint16_t>(codePoint);
        }
        else if (codePoint > kMaxBmp && codePoint <= kMaxUTF16)
        {
            if (targetEnd - target < 2)
            {
                source = sequenceStart;
                return UTFConversionResult::kTargetExhausted;
            }
            // U+1F600 leaves 0xF600: the upper bits 0x3D give 0xD83D, the lower ten bits 0x200
            // give 0xDE00.
            codePoint -= 0x10000;
            *target++ = static_cast<uint16_t>((codePoint >> 10) + kSurrogateHighStart);
            *target++ = static_cast<uint16_t>((codePoint & 0x3FF) | kSurrogateLowStart);
        }
        else if (lenient)
        {
            *target++ = static_cast<uint16_t>(kReplacementCharacter);
        }
        else
        {
            source = sequenceStart;
            return UTFConversionResult::kSourceIllegal;
        }
    }
    return UTFConversionResult::kOk;
}

bool ConvertUTF8ToUTF16(std::string_view text, std::vector<uint16_t>& out)
{
    // One unit per byte is enough: sequences of one to three bytes give one unit, four bytes give
    // two.
    out.resize(text.size());
    const uint8_t* source = reinterpret_cast<const uint8_t*>(text.data());
    uint16_t* target = out.data();
    const UTFConversionResult result =
        ConvertUTF8ToUTF16Range(source, source + text.size(), target, out.data() + out.size(), true);
    if (result == UTFConversionResult::kSourceIllegal)
    {
        out.clear();
        return false;
    }
    out.resize(static_cast<size_t>(target - out.data()));
    return true;
}
