/*
 * Moves objects to and from plain byte vectors through the stream transfers, without a serialized
 * file around them. WriteObject and ReadObject wrap the engine's transfers, while StoredBytes
 * composes the expected or input bytes by hand, so a layout can be checked against something other
 * than the code that wrote it.
 */
#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// An object's stream bytes through the write transfer.
inline std::vector<uint8_t> WriteObject(Object& object, uint32_t options = kTransferNoOptions)
{
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(options);
    // The stream must be attached before the object writes and ended before the bytes are used.
    transfer.GetStream().BeginWrite(stream, 0);
    object.WriteToStream(transfer);
    transfer.GetStream().End();
    return bytes;
}

// Reads all of bytes into the object (byte-reversed when swapped); answers
// the final stream position.
inline int ReadObject(Object& object, const std::vector<uint8_t>& bytes, bool swapped = false,
                      uint32_t options = kTransferNoOptions)
{
    MemoryBlockCache cache(bytes.data(), static_cast<int>(bytes.size()));
    // Swapped reading has a transfer type and an object entry point of its own, so the two
    // branches cannot share one transfer variable.
    if (swapped)
    {
        SwappedStreamReadTransfer transfer(options);
        transfer.GetStream().BeginRead(cache, 0, static_cast<int>(bytes.size()));
        object.ReadFromSwappedStream(transfer);
        return transfer.GetStream().End();
    }
    StreamReadTransfer transfer(options);
    transfer.GetStream().BeginRead(cache, 0, static_cast<int>(bytes.size()));
    object.ReadFromStream(transfer);
    return transfer.GetStream().End();
}

// Stored bytes written by hand, in either byte order, to pin a layout
// independently of the class's own transfer routine.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false)
        : m_BigEndian(bigEndian)
    {
    }

    StoredBytes& Int(int32_t value)
    {
        // On a little-endian host the value 1 is copied as 01 00 00 00; big-endian mode swaps the
        // outer and inner pairs to give 00 00 00 01.
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        if (m_BigEndian)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
        return *this;
    }
    // Going through Int gives floats the same byte reversal: 1.0f has the bits 0x3F800000 and is
    // stored as 00 00 80 3F or 3F 80 00 00.
    StoredBytes& Float(float value) { return Int(std::bit_cast<int32_t>(value)); }
    StoredBytes& Byte(uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    StoredBytes& Bool(bool value) { return Byte(value ? 1 : 0); }
    // Length, bytes, then padding to 4.
    StoredBytes& String(const std::string& text)
    {
        // The length follows the chosen byte order, the characters do not. Starting at a multiple
        // of 4, "ab" takes 4 + 2 + 2 = 8 bytes.
        Int(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    StoredBytes& Align()
    {
        // Padding counts from the start of this buffer: 5 bytes grow to 8, while 8 stay 8.
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }

    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};
