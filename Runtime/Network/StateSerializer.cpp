/*
 * Every Serialize overload serves both directions: it writes from the value or reads into it, as
 * fixed at construction. Without a new state the value goes straight through SerializePlain. With
 * one, the overload takes the old value at a running offset, lets SerializeAgainst exchange the
 * change bit, and appends what both ends keep. Since nothing in the stream names a value, reader
 * and writer must make the same calls in the same order. A failed read clears m_Ok for good, but
 * later calls still run, so the caller has to check it.
 */
#include "Runtime/Network/StateSerializer.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TextHuffmanCoder.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// The text coder lives while a transport peer does; a serializer used with no
// peer (a test, a file) holds it for the one string.
struct TextCoderReference
{
    // `held` records whether this instance took the reference, so the destructor gives back only
    // what was taken here.
    TextCoderReference()
        : held(TextHuffmanCoder::Get() == nullptr)
    {
        if (held)
            TextHuffmanCoder::AddReference();
    }
    ~TextCoderReference()
    {
        if (held)
            TextHuffmanCoder::RemoveReference();
    }
    // A copy would release the one reference twice.
    TextCoderReference(const TextCoderReference&) = delete;
    TextCoderReference& operator=(const TextCoderReference&) = delete;
    bool held;
};

// Copying field by field keeps the 12-byte layout independent of how NetworkViewID arranges its
// members; LoadViewID must use the same offsets.
void StoreViewID(uint8_t (&bytes)[12], const NetworkViewID& id)
{
    std::memcpy(bytes, &id.levelPrefix, 4);
    std::memcpy(bytes + 4, &id.id, 4);
    std::memcpy(bytes + 8, &id.type, 4);
}

NetworkViewID LoadViewID(const uint8_t (&bytes)[12])
{
    NetworkViewID id;
    std::memcpy(&id.levelPrefix, bytes, 4);
    std::memcpy(&id.id, bytes + 4, 4);
    std::memcpy(&id.type, bytes + 8, 4);
    return id;
}
} // namespace

// A null or empty previous state gets size 0, so the readers of old values find nothing available
// and never touch the pointer.
StateSerializer::StateSerializer(BitBuffer& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                                 int previousSize, bool reading)
    : m_Stream(stream)
    , m_NewState(newState)
    , m_Previous(newState != nullptr ? previous : nullptr)
    , m_PreviousSize(newState != nullptr && previous != nullptr && previousSize > 0 ? previousSize : 0)
    , m_Reading(reading)
{
}

// The offset moves by the full size even when fewer bytes were there. With 6 bytes of state and
// offset 4, a 4-byte value gets 2 real bytes and 2 zeros, the offset becomes 8, and every later
// value reads as zeros.
void StateSerializer::TakePrevious(void* target, int size)
{
    std::memset(target, 0, size_t(size));
    const int available = m_PreviousSize - m_PreviousOffset;
    if (available > 0)
        std::memcpy(target, m_Previous + m_PreviousOffset, size_t(available < size ? available : size));
    m_PreviousOffset += size;
}

void StateSerializer::AppendNew(const void* source, int size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    m_NewState->insert(m_NewState->end(), bytes, bytes + size);
}

bool StateSerializer::ReadChangeBit()
{
    bool bit = false;
    if (!m_Stream.ReadBit(bit))
        m_Ok = false;
    return bit;
}

void StateSerializer::Serialize(bool& value)
{
    if (m_Reading)
    {
        // Reading into a local leaves the caller's value alone when the bits run out.
        bool bit = false;
        if (m_Stream.ReadBit(bit))
            value = bit;
        else
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
    }
    if (!IsDelta())
    {
        // A plain write counts as a change, as there is nothing to compare it with; a read never
        // does.
        m_Changed |= !m_Reading;
        return;
    }
    // A bool is a single bit, so a change bit would save nothing. It still takes and appends its
    // byte in delta mode, or every value after it would be compared at the wrong offset.
    uint8_t previous = 0;
    TakePrevious(&previous, 1);
    const uint8_t current = value ? 1 : 0;
    if (!m_Reading && current != (previous != 0 ? 1 : 0))
        m_Changed = true;
    AppendNew(&current, 1);
}

// No change bit goes out here, so a reader in delta mode could not follow this form: both ends
// must agree on whether there is a new state.
template <typename T, typename WriteValue, typename ReadValue>
void StateSerializer::SerializePlain(T& value, WriteValue write, ReadValue read)
{
    if (!m_Reading)
    {
        write(value);
        m_Changed = true;
    }
    else if (!read(value))
    {
        m_Ok = false;
    }
}

// Within `same` the previous value is what both ends keep, not the new one:
// for floats that makes a slow drift add up against what the receiver has
// until it passes the tolerance and is sent.
template <typename T, typename WriteValue, typename ReadValue, typename Same>
T StateSerializer::SerializeAgainst(T& value, const T& previous, WriteValue write, ReadValue read, Same same)
{
    // The reader does not use `same`: the writer alone decides what counts as unchanged, so a
    // tolerance matters only on the writing side.
    if (m_Reading)
    {
        T received = previous;
        if (ReadChangeBit() && !read(received))
        {
            m_Ok = false;
            // Whatever the failed read left behind is dropped, so the caller and the new state
            // both fall back to the old value.
            received = previous;
        }
        value = received;
        return received;
    }
    // With tolerance 0.1 and 1.0 kept, 1.06 sends only a zero bit and 1.0 stays. A following 1.12
    // is still compared with 1.0, differs by 0.12 and is sent.
    if (same(value, previous))
    {
        m_Stream.WriteZeroBit();
        return previous;
    }
    m_Stream.WriteOneBit();
    write(value);
    m_Changed = true;
    return value;
}

// Integers and floats: stored in their own width.
template <typename T, typename Same> void StateSerializer::SerializeNumber(T& value, Same same)
{
    const auto write = [this](const T& v) { m_Stream.Write(v); };
    const auto read = [this](T& v) { return m_Stream.Read(v); };
    if (!IsDelta())
    {
        SerializePlain(value, write, read);
        return;
    }
    T previous{};
    TakePrevious(&previous, int(sizeof(T)));
    const T kept = SerializeAgainst(value, previous, write, read, same);
    AppendNew(&kept, int(sizeof(T)));
}

void StateSerializer::Serialize(char& value)
{
    // Through int8_t so the stream's typed writes take it.
    int8_t byte = int8_t(value);
    SerializeNumber(byte, std::equal_to<int8_t>());
    value = char(byte);
}

void StateSerializer::Serialize(int16_t& value)
{
    SerializeNumber(value, std::equal_to<int16_t>());
}

void StateSerializer::Serialize(int32_t& value)
{
    SerializeNumber(value, std::equal_to<int32_t>());
}

void StateSerializer::Serialize(float& value, float tolerance)
{
    // The comparison is strict, so a tolerance of 0 sends even an equal value. A NaN on either
    // side also compares as different and is sent.
    SerializeNumber(value, [tolerance](float a, float b) { return std::fabs(a - b) < tolerance; });
}

// Each component has its own change bit and tolerance check, so a move along x alone costs three
// change bits and one float.
void StateSerializer::Serialize(Vector3f& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
}

void StateSerializer::Serialize(Quaternionf& value, float tolerance)
{
    Serialize(value.x, tolerance);
    Serialize(value.y, tolerance);
    Serialize(value.z, tolerance);
    Serialize(value.w, tolerance);
}

void StateSerializer::Serialize(NetworkViewID& value)
{
    const auto write = [this](const NetworkViewID& id) { id.Write(m_Stream); };
    const auto read = [this](NetworkViewID& id) { return id.Read(m_Stream); };
    if (!IsDelta())
    {
        SerializePlain(value, write, read);
        return;
    }
    uint8_t bytes[12];
    TakePrevious(bytes, 12);
    // The old id is loaded out of `bytes` before StoreViewID overwrites them with the kept one, so
    // one buffer serves both.
    StoreViewID(bytes, SerializeAgainst(value, LoadViewID(bytes), write, read, std::equal_to<NetworkViewID>()));
    AppendNew(bytes, 12);
}

std::string StateSerializer::TakePreviousString()
{
    uint32_t length = 0;
    TakePrevious(&length, 4);
    const int available = m_PreviousSize - m_PreviousOffset;
    // Bytes past the end of the previous state read as nothing.
    const uint32_t present = available <= 0 ? 0 : (length < uint32_t(available) ? length : uint32_t(available));
    std::string text;
    if (present != 0)
        text.assign(reinterpret_cast<const char*>(m_Previous + m_PreviousOffset), present);
    // A length that reaches past the end moves the offset to the end. With length 10 and 4 bytes
    // left, the text is those 4 bytes and later values read as zeros. Comparing as unsigned also
    // keeps a huge stored length from being cast to a negative int.
    m_PreviousOffset =
        length < uint32_t(available > 0 ? available : 0) ? m_PreviousOffset + int(length) : m_PreviousSize;
    return text;
}

// The length counts bytes and no terminator is stored; TakePreviousString relies on both.
void StateSerializer::AppendNewString(const std::string& value)
{
    const uint32_t length = uint32_t(value.size());
    AppendNew(&length, 4);
    AppendNew(value.data(), int(value.size()));
}

void StateSerializer::WriteString(const std::string& value)
{
    TextCoderReference reference;
    TextHuffmanCoder::Get()->Encode(value.c_str(), kMaxStringChars, m_Stream);
}

bool StateSerializer::ReadString(std::string& value)
{
    TextCoderReference reference;
    auto buffer = std::make_unique<char[]>(kMaxStringChars);
    // A failed read leaves the buffer empty.
    const bool read = TextHuffmanCoder::Get()->Decode(buffer.get(), kMaxStringChars, m_Stream);
    // The value is assigned even after a failure, so a plain read ends with an empty string, while
    // SerializeAgainst puts the previous text back.
    value = buffer.get();
    return read;
}

void StateSerializer::Serialize(std::string& value)
{
    const auto write = [this](const std::string& text) { WriteString(text); };
    const auto read = [this](std::string& text) { return ReadString(text); };
    if (!IsDelta())
    {
        SerializePlain(value, write, read);
        return;
    }
    const std::string previous = TakePreviousString();
    // Strings compare as a whole: one changed character sends the full text again.
    AppendNewString(SerializeAgainst(value, previous, write, read, std::equal_to<std::string>()));
}

// Raw bytes leave both the offset and the new state alone, even in delta mode, so they can stand
// between compressed values. A length of 0 or less moves nothing and marks no change.
void StateSerializer::Serialize(uint8_t* data, int length)
{
    if (length <= 0)
        return;
    if (!m_Reading)
    {
        m_Stream.WriteBits(data, length * 8);
        m_Changed = true;
    }
    else if (!m_Stream.ReadBits(data, length * 8))
    {
        m_Ok = false;
    }
}
