/*
 * Keeps one game's preferences in memory as a plain list and converts that list to the store
 * file's bytes and back. Lookup, replacement and removal scan from the front, so the list's order
 * is the file's order and also decides which duplicate wins. Loading moves a bounds-checked cursor
 * over the input and fills a separate list, which replaces the current one only once the input has
 * been used up exactly.
 */
#include "PlatformDependent/PlayerPrefs/PrefValues.h"

#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

// File layout, all numbers 32-bit little-endian:
//   "KorvaPrefs" version(1) count
//   count times: type nameSize dataSize name-bytes data-bytes

namespace
{
constexpr std::string_view kSignature = "KorvaPrefs";
constexpr uint32_t kFormatVersion = 1;
// Type, name size and data size at 4 bytes each: the least a value takes, when its name and data
// are both empty.
constexpr uint64_t kValueHeaderSize = 12;

void AppendUInt32(std::string& out, uint32_t value)
{
    // Shifting makes the byte order independent of the machine: 258 (0x102) is appended as 02 01
    // 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Consumes a view from its front; a read that does not fit returns false and consumes nothing. The
// views it hands out point into the caller's bytes and must not outlive them.
class Reader
{
public:
    explicit Reader(std::string_view bytes)
        : m_Bytes(bytes)
    {
    }
    uint64_t GetRemaining() const { return m_Bytes.size(); }
    bool ReadUInt32(uint32_t& out)
    {
        if (m_Bytes.size() < 4)
            return false;
        out = 0;
        // Going through uint8_t keeps a byte of 0x80 or above from sign-extending into the higher
        // bits.
        for (int i = 0; i < 4; ++i)
            out |= static_cast<uint32_t>(static_cast<uint8_t>(m_Bytes[i])) << (8 * i);
        m_Bytes.remove_prefix(4);
        return true;
    }
    bool ReadBytes(uint64_t count, std::string_view& out)
    {
        if (count > m_Bytes.size())
            return false;
        out = m_Bytes.substr(0, count);
        m_Bytes.remove_prefix(count);
        return true;
    }

private:
    std::string_view m_Bytes;
};
} // namespace

// The result points into the list, so a later Set, Remove or Deserialize can leave it dangling.
const PrefValue* PrefValues::Find(std::string_view name) const
{
    for (const PrefValue& value : m_Values)
        if (StrICmp(value.name, name) == 0)
            return &value;
    return nullptr;
}

void PrefValues::Set(std::string_view name, uint32_t type, std::string_view data)
{
    for (PrefValue& value : m_Values)
    {
        if (StrICmp(value.name, name) == 0)
        {
            value.type = type;
            value.data = data;
            return;
        }
    }
    m_Values.push_back(PrefValue{std::string(name), type, std::string(data)});
}

bool PrefValues::Remove(std::string_view name)
{
    const size_t before = m_Values.size();
    // Erasing just the first match would let a later duplicate from the file show through.
    std::erase_if(m_Values, [name](const PrefValue& value) { return StrICmp(value.name, name) == 0; });
    return m_Values.size() != before;
}

std::string PrefValues::Serialize() const
{
    std::string out(kSignature);
    AppendUInt32(out, kFormatVersion);
    AppendUInt32(out, static_cast<uint32_t>(m_Values.size()));
    for (const PrefValue& value : m_Values)
    {
        AppendUInt32(out, value.type);
        AppendUInt32(out, static_cast<uint32_t>(value.name.size()));
        AppendUInt32(out, static_cast<uint32_t>(value.data.size()));
        out += value.name;
        out += value.data;
    }
    return out;
}

bool PrefValues::Deserialize(std::string_view bytes, std::string& outError)
{
    if (bytes.empty())
    {
        m_Values.clear();
        return true;
    }
    Reader reader(bytes);
    std::string_view signature;
    uint32_t version = 0;
    uint32_t count = 0;
    if (!reader.ReadBytes(kSignature.size(), signature) || signature != kSignature || !reader.ReadUInt32(version) ||
        !reader.ReadUInt32(count))
    {
        outError = "not a preferences file";
        return false;
    }
    if (version != kFormatVersion)
    {
        outError = FormatString("unsupported version %u", version);
        return false;
    }
    // Tested before the reserve, so a damaged count cannot demand a huge allocation: with 20 bytes
    // left, a count of 2 needs 24 and is refused. The 64-bit product cannot wrap.
    if (uint64_t(count) * kValueHeaderSize > reader.GetRemaining())
    {
        outError = FormatString("%u values cannot fit in the file", count);
        return false;
    }
    std::vector<PrefValue> values;
    values.reserve(count);
    for (uint32_t index = 0; index < count; ++index)
    {
        uint32_t type = 0;
        uint32_t nameSize = 0;
        uint32_t dataSize = 0;
        std::string_view name;
        std::string_view data;
        if (!reader.ReadUInt32(type) || !reader.ReadUInt32(nameSize) || !reader.ReadUInt32(dataSize) ||
            !reader.ReadBytes(nameSize, name) || !reader.ReadBytes(dataSize, data))
        {
            outError = FormatString("value %u runs past the end of the file", index);
            return false;
        }
        values.push_back(PrefValue{std::string(name), type, std::string(data)});
    }
    if (reader.GetRemaining() != 0)
    {
        outError = "unexpected bytes after the last value";
        return false;
    }
    m_Values = std::move(values);
    return true;
}
