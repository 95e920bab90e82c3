/*
 * Builds text and writes it to a descriptor with nothing but fixed storage and the write call. Two
 * sinks, one over a caller's array and one over a file buffer, share the number formatting: the
 * AppendDecimal and AppendHex templates turn a value into characters and pass them one by one to
 * the sink's Character, the one place where each sink checks for room. The rest turns a count of
 * seconds into a calendar date by integer arithmetic, prints it, and re-encodes UTF-8 as UTF-16.
 */
#include "PlatformDependent/CrashReporter/CrashText.h"

#include <cerrno>
#include <unistd.h>

namespace
{
constexpr char kHexDigits[] = "0123456789abcdef";

// Digits of the value's magnitude, least significant first; answers the count.
int ReverseDecimalDigits(uint64_t magnitude, char* digits)
{
    int count = 0;
    // Tests after the first digit, so zero still yields one digit, "0".
    do
    {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return count;
}

// The sign is not counted in minimumDigits: -5 with a minimum of 2 gives "-05".
template <typename Sink> void AppendDecimal(Sink& sink, int64_t value, int minimumDigits)
{
    // The magnitude of the most negative value does not fit an int64_t.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // A 64-bit magnitude has at most 20 digits.
    char digits[24];
    int count = ReverseDecimalDigits(magnitude, digits);
    if (value < 0)
        sink.Character('-');
    for (int i = count; i < minimumDigits; ++i)
        sink.Character('0');
    while (count > 0)
        sink.Character(digits[--count]);
}

template <typename Sink> void AppendHex(Sink& sink, uint64_t value, int digits)
{
    int needed = 1;
    // The bound of 16 comes first because shifting a 64-bit value by 64 is undefined. For 0x1a3
    // this ends at 3, so asking for 2 digits still prints "1a3".
    while (needed < 16 && (value >> (4 * needed)) != 0)
        ++needed;
    const int shown = needed > digits ? needed : digits;
    // Positions from 16 up lie beyond the value and print '0' without shifting.
    for (int i = shown - 1; i >= 0; --i)
        sink.Character(i >= 16 ? '0' : kHexDigits[(value >> (4 * i)) & 0xF]);
}

// Rounds toward minus infinity where plain division rounds toward zero, so one second before 1970
// falls on day -1 and not on day 0. The divisor must be positive.
int64_t FloorDivide(int64_t value, int64_t divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}
} // namespace

CrashTextBuffer::CrashTextBuffer(char* storage, size_t capacity)
    : m_Storage(storage)
    , m_Capacity(capacity)
{
    if (m_Capacity > 0)
        m_Storage[0] = '\0';
}

void CrashTextBuffer::Clear()
{
    m_Length = 0;
    m_Overflowed = false;
    if (m_Capacity > 0)
        m_Storage[0] = '\0';
}

CrashTextBuffer& CrashTextBuffer::Character(char character)
{
    // One byte is held back for the terminator: a capacity of 4 takes three characters. With a
    // capacity of 0 nothing is stored and the overflow flag is set.
    if (m_Length + 1 < m_Capacity)
    {
        m_Storage[m_Length++] = character;
        m_Storage[m_Length] = '\0';
    }
    else
    {
        m_Overflowed = true;
    }
    return *this;
}

CrashTextBuffer& CrashTextBuffer::Text(std::string_view text)
{
    for (char character : text)
        Character(character);
    return *this;
}

CrashTextBuffer& CrashTextBuffer::Decimal(int64_t value, int minimumDigits)
{
    AppendDecimal(*this, value, minimumDigits);
    return *this;
}

CrashTextBuffer& CrashTextBuffer::Hex(uint64_t value, int digits)
{
    AppendHex(*this, value, digits);
    return *this;
}

CrashFileWriter::CrashFileWriter(int descriptor)
    : m_Descriptor(descriptor)
{
}

// Sends out what is still buffered; the descriptor itself stays open.
CrashFileWriter::~CrashFileWriter()
{
    Flush();
}

void CrashFileWriter::Restart(int descriptor)
{
    m_Descriptor = descriptor;
    m_Fill = 0;
}

void CrashFileWriter::Flush()
{
    if (m_Fill > 0 && m_Descriptor >= 0)
        WriteAllToFile(m_Descriptor, m_Buffer, m_Fill);
    // Emptied even when the write failed or the descriptor is negative, because Character stores
    // right after a Flush and relies on finding room.
    m_Fill = 0;
}

CrashFileWriter& CrashFileWriter::Character(char character)
{
    if (m_Fill == kCapacity)
        Flush();
    m_Buffer[m_Fill++] = character;
    return *this;
}

CrashFileWriter& CrashFileWriter::Text(std::string_view text)
{
    for (char character : text)
        Character(character);
    return *this;
}

CrashFileWriter& CrashFileWriter::Decimal(int64_t value, int minimumDigits)
{
    AppendDecimal(*this, value, minimumDigits);
    return *this;
}

CrashFileWriter& CrashFileWriter::DecimalPadded(int64_t value, int width)
{
    // The longest value takes 20 characters with its sign, so this cannot overflow.
    char storage[32];
    CrashTextBuffer text(storage, sizeof(storage));
    text.Decimal(value);
    Text(std::string_view(text.GetText(), text.GetLength()));
    // A number wider than the field makes the count negative, and Blanks then adds nothing: 42 in
    // a width of 5 gets three blanks, 123456 none.
    return Blanks(width - static_cast<int>(text.GetLength()));
}

CrashFileWriter& CrashFileWriter::Hex(uint64_t value, int digits)
{
    AppendHex(*this, value, digits);
    return *this;
}

CrashFileWriter& CrashFileWriter::Blanks(int count)
{
    for (int i = 0; i < count; ++i)
        Character(' ');
    return *this;
}

bool WriteAllToFile(int descriptor, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        // One call may take only part of the data, so the loop goes on from the first unwritten
        // byte. A result of 0 counts as failure, or the loop could spin forever.
        const ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

CrashReportTime CrashReportTimeFromSeconds(int64_t localSeconds)
{
    // Flooring keeps secondOfDay within 0 to 86399 for times before 1970 too.
    const int64_t days = FloorDivide(localSeconds, 86400);
    const int64_t secondOfDay = localSeconds - days * 86400;

    // Civil date from a day count (proleptic Gregorian calendar, eras of 400
    // years starting on 1 March).
    const int64_t shifted = days + 719468;
    // 1233320706 seconds are day 14274, shifted 733742: era 5, dayOfEra 3257, yearOfEra 8,
    // dayOfYear 335, monthFromMarch 10, which comes out as 30 January 2009.
    const int64_t era = FloorDivide(shifted, 146097);
    const int64_t dayOfEra = shifted - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters only on the era's
    // final day, 146096, which would otherwise land in year 400 instead of 399.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March, so a leap day comes last and does not move the other months; from
    // March on, each run of five months has 153 days.
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;

    CrashReportTime time;
    time.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    time.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    time.year = static_cast<int>(yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0));
    time.hour = static_cast<int>(secondOfDay / 3600);
    time.minute = static_cast<int>(secondOfDay / 60 % 60);
    time.second = static_cast<int>(secondOfDay % 60);
    return time;
}

void AppendReportTime(CrashTextBuffer& text, const CrashReportTime& time)
{
    text.Decimal(time.year).Character('-').Decimal(time.month, 2).Character('-').Decimal(time.day, 2);
    // Clearing the lowest bit turns 7 into 06 and 59 into 58, so rounding never carries into the
    // minute.
    text.Character('_').Decimal(time.hour, 2).Decimal(time.minute, 2).Decimal(time.second & ~1, 2);
}

size_t ConvertUTF8ToUTF16LE(std::string_view text, unsigned char* output, size_t capacity)
{
    size_t written = 0;
    size_t i = 0;
    const auto byteAt = [&text](size_t index) { return static_cast<unsigned char>(text[index]); };
    // Checks the index first, so a sequence cut off by the end of the text is malformed and not
    // read past.
    const auto isContinuation = [&](size_t index) { return index < text.size() && (byteAt(index) & 0xC0) == 0x80; };
    while (i < text.size())
    {
        const unsigned char lead = byteAt(i);
        // Used when no branch below matches: a stray or incomplete byte gives one U+FFFD and only
        // that byte is skipped, so decoding resumes at the next one.
        uint32_t code = 0xFFFD;
        size_t length = 1;
        if (lead < 0x80)
        {
            code = lead;
        }
        else if ((lead & 0xE0) == 0xC0 && isContinuation(i + 1))
        {
            code = ((lead & 0x1Fu) << 6) | (byteAt(i + 1) & 0x3Fu);
            length = 2;
            // Overlong forms, surrogates and values above 0x10FFFF are well-formed in their bits
            // but not valid; the whole sequence then becomes a single U+FFFD.
            if (code < 0x80)
                code = 0xFFFD;
        }
        else if ((lead & 0xF0) == 0xE0 && isContinuation(i + 1) && isContinuation(i + 2))
        {
            code = ((lead & 0x0Fu) << 12) | ((byteAt(i + 1) & 0x3Fu) << 6) | (byteAt(i + 2) & 0x3Fu);
            length = 3;
            if (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
        }
        else if ((lead & 0xF8) == 0xF0 && isContinuation(i + 1) && isContinuation(i + 2) && isContinuation(i + 3))
        {
            code = ((lead & 0x07u) << 18) | ((byteAt(i + 1) & 0x3Fu) << 12) | ((byteAt(i + 2) & 0x3Fu) << 6) |
                   (byteAt(i + 3) & 0x3Fu);
            length = 4;
            if (code < 0x10000 || code > 0x10FFFF)
                code = 0xFFFD;
        }

        uint16_t units[2];
        size_t unitCount = 1;
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600 here, giving the units 0xD83D and 0xDE00.
            code -= 0x10000;
            units[0] = static_cast<uint16_t>(0xD800 + (code >> 10));
            units[1] = static_cast<uint16_t>(0xDC00 + (code & 0x3FF));
            unitCount = 2;
        }
        else
        {
            units[0] = static_cast<uint16_t>(code);
        }
        // Tested for the whole character, so a surrogate pair is never split. Stopping here keeps
        // the output a prefix of the text.
        if (written + unitCount * 2 > capacity)
            break;
        for (size_t u = 0; u < unitCount; ++u)
        {
            output[written++] = static_cast<unsigned char>(units[u] & 0xFF);
            output[written++] = static_cast<unsigned char>(units[u] >> 8);
        }
        i += length;
    }
    return written;
}
