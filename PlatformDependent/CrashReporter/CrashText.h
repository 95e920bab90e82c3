#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Text building that is safe inside a signal handler: fixed buffers, no
// allocation, no locale, no stdio. Everything the crash reporter writes while
// the process is dying goes through these.

// Appends to a caller's fixed character array; what does not fit is dropped
// and the text stays terminated.
class CrashTextBuffer
{
public:
    CrashTextBuffer(char* storage, size_t capacity);

    CrashTextBuffer& Text(std::string_view text);
    CrashTextBuffer& Character(char character);
    // Decimal, with at least minimumDigits digits (zeros in front).
    CrashTextBuffer& Decimal(int64_t value, int minimumDigits = 1);
    // Lower-case hexadecimal with exactly `digits` digits (more when the value
    // needs them).
    CrashTextBuffer& Hex(uint64_t value, int digits);

    const char* GetText() const { return m_Storage; }
    size_t GetLength() const { return m_Length; }
    bool HasOverflowed() const { return m_Overflowed; }
    void Clear();

private:
    char* m_Storage;
    size_t m_Capacity;
    size_t m_Length = 0;
    bool m_Overflowed = false;
};

// A file written through a buffer of 8 KB: the error log grows to hundreds of
// lines, each of several small pieces.
class CrashFileWriter
{
public:
    explicit CrashFileWriter(int descriptor);
    ~CrashFileWriter();
    CrashFileWriter(const CrashFileWriter&) = delete;
    CrashFileWriter& operator=(const CrashFileWriter&) = delete;

    CrashFileWriter& Text(std::string_view text);
    CrashFileWriter& Character(char character);
    CrashFileWriter& Decimal(int64_t value, int minimumDigits = 1);
    // Left-aligned in a field of `width` characters.
    CrashFileWriter& DecimalPadded(int64_t value, int width);
    CrashFileWriter& Hex(uint64_t value, int digits);
    CrashFileWriter& Blanks(int count);
    void Flush();
    // Drops what is waiting and writes to another file from now on.
    void Restart(int descriptor);

private:
    static constexpr size_t kCapacity = 8192;
    int m_Descriptor;
    size_t m_Fill = 0;
    char m_Buffer[kCapacity];
};

// Writes every byte, retrying after interruptions; false on any failure.
bool WriteAllToFile(int descriptor, const void* data, size_t size);

// Broken-down local time of a report.
struct CrashReportTime
{
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Calendar time of seconds since 1970 (already shifted to local time), without
// the time zone database, so it can run in a signal handler.
CrashReportTime CrashReportTimeFromSeconds(int64_t localSeconds);
// "2009-01-30_130506": year, month, day, an underscore, then hour, minute
// and second run together. Report times have a resolution of two seconds:
// the second is rounded down to even.
void AppendReportTime(CrashTextBuffer& text, const CrashReportTime& time);

// UTF-8 to UTF-16 little-endian bytes, two per unit (four for characters
// outside the basic plane). Malformed bytes become U+FFFD. Answers the number
// of bytes written; output that does not fit is cut at a whole character.
size_t ConvertUTF8ToUTF16LE(std::string_view text, unsigned char* output, size_t capacity);
