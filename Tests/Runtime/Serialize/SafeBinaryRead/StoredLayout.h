#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Stored layouts written by hand: a stored type tree and the bytes of one
// object in that layout, in either byte order, as an older file would hold
// them.

using Bytes = std::vector<uint8_t>;

// Appends values in the chosen byte order; bytes and characters as they are.
class StoredBytes
{
public:
    explicit StoredBytes(bool swapped)
        : m_Swapped(swapped)
    {
    }

    template <class T> StoredBytes& Put(T value)
    {
        if (m_Swapped)
            SwapEndianBytes(value);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    StoredBytes& Raw(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Count, characters, zero bytes up to a multiple of 4.
    StoredBytes& String(std::string_view text);
    StoredBytes& Align();

    const Bytes& Get() const { return m_Bytes; }

private:
    bool m_Swapped;
    Bytes m_Bytes;
};

// Runs routine(reader) over the whole of bytes read through tree; answers
// the final position.
template <class Routine> int ReadStored(const TypeTree& tree, const Bytes& bytes, uint32_t options, Routine routine)
{
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    SafeBinaryRead reader;
    reader.Init(tree, 0, int(bytes.size()), options);
    reader.GetStream().BeginRead(cache, 0, int(bytes.size()));
    routine(reader);
    return reader.GetStream().End();
}

// Reads a record (a type with GetTypeString/kClassName and a Transfer
// routine) as the root of the stored layout.
template <class T> int ReadRecord(T& record, const TypeTree& tree, const Bytes& bytes, uint32_t options = 0)
{
    return ReadStored(tree, bytes, options, [&](SafeBinaryRead& reader) { reader.TransferRoot(record); });
}

constexpr uint32_t OptionsFor(bool swapped)
{
    return swapped ? kTransferSwapEndian : kTransferNoOptions;
}

// Reads an engine object through its ReadByTypeTree entry.
inline int ReadObjectByTree(Object& object, const TypeTree& tree, const Bytes& bytes, uint32_t options = 0)
{
    return ReadStored(tree, bytes, options, [&](SafeBinaryRead& reader) { object.ReadByTypeTree(reader); });
}

// The object's bytes in its current layout.
Bytes WriteObjectBytes(Object& object);
