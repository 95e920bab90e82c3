#pragma once

#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferKind.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

// Reads the fields in routine order from a bound BlockStreamReader: the
// object's bytes with nothing added. The swapped kind reverses every value
// wider than one byte; characters, byte arrays and typeless bytes are read
// as stored. Stored counts are accepted only when they fit the bytes left in
// the range; otherwise the cursor fails (logged) and the container is read
// empty.
template <class Derived, bool kSwap> class StreamReadTransferBase : public TransferKind<true, false, false, false>
{
public:
    static constexpr bool ReversesByteOrder() { return kSwap; }

    explicit StreamReadTransferBase(uint32_t options = kTransferNoOptions)
        : TransferKind(options)
    {
    }

    BlockStreamReader& GetStream() { return m_Stream; }

    template <class T> void Transfer(T& data, const char* /*name*/, FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }
    template <class T>
    void TransferWithTypeName(T& data, const char* /*name*/, const char* /*typeName*/,
                              FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        SerializeTraits<T>::Transfer(data, Self());
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any byte but 0 is true; a bool never holds another value.
            uint8_t stored = 0;
            m_Stream.Read(stored);
            data = stored != 0;
        }
        else
        {
            m_Stream.Read(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, FieldMetaFlags /*arrayFlags*/ = kFieldFlagsNone)
    {
        using Element = ContainerElementType<Container>;
        using Traits = SerializeTraits<Element>;
        int32_t count = 0;
        TransferBasicData(count);
        if (!m_Stream.CheckCount(count, Traits::kMinimumStreamSize))
            count = 0;
        if constexpr (ResizableSequence<Container>)
        {
            data.resize(size_t(count));
            // One bulk read when memory and stream bytes agree; byte-sized
            // elements need no reversal even in the swapped kind.
            if constexpr (Traits::kIsPlainStreamData && (!kSwap || sizeof(Element) == 1))
            {
                if (count > 0)
                    m_Stream.ReadRaw(data.data(), static_cast<int>(count * sizeof(Element)));
            }
            else
            {
                for (Element& element : data)
                    Traits::Transfer(element, Self());
            }
        }
        else
        {
            data.clear();
            for (int32_t i = 0; i < count; ++i)
            {
                Element element{};
                Traits::Transfer(element, Self());
                data.insert(data.end(), std::move(element));
            }
        }
    }

    // Two SInt32; with kTransferFileReferences they are (m_FileID, m_PathID),
    // else the instance id and an ignored 0.
    void TransferPersistentPointer(InstanceID& id)
    {
        FileReference reference;
        TransferBasicData(reference.fileID);
        TransferBasicData(reference.pathID);
        id = HasOption(kTransferFileReferences) ? FileIDToInstanceID(reference) : reference.fileID;
    }

    // Reads the byte count, answers where the bytes start and moves past
    // them and the alignment after them.
    void TransferTypelessHeader(int32_t& byteCount, int32_t& dataPosition, const char* /*name*/,
                                FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        TransferBasicData(byteCount);
        if (!m_Stream.CheckCount(byteCount, 1))
            byteCount = 0;
        dataPosition = m_Stream.GetPosition();
        m_Stream.Seek(dataPosition + byteCount);
        m_Stream.AlignTo4();
    }

    // Copies size bytes from dataPosition + offset into destination (nothing
    // when it is null) and returns to where the stream was.
    void TransferTypelessBody(int32_t dataPosition, int32_t offset, int32_t size, void* destination)
    {
        if (destination == nullptr)
            return;
        const int back = m_Stream.GetPosition();
        const int64_t start = int64_t(dataPosition) + offset;
        if (!m_Stream.CheckRange(start, size))
        {
            std::memset(destination, 0, size > 0 ? size_t(size) : 0);
            return;
        }
        m_Stream.Seek(static_cast<int>(start));
        m_Stream.ReadRaw(destination, size);
        m_Stream.Seek(back);
    }

    void ReadRaw(void* destination, int size) { m_Stream.ReadRaw(destination, size); }
    void AlignTo4() { m_Stream.AlignTo4(); }
    void DeclareVersion(int /*version*/) {}
    void AddFlagsToCurrentField(uint32_t /*flags*/) {}

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    BlockStreamReader m_Stream;
};

class StreamReadTransfer final : public StreamReadTransferBase<StreamReadTransfer, false>
{
public:
    using StreamReadTransferBase::StreamReadTransferBase;
};

class SwappedStreamReadTransfer final : public StreamReadTransferBase<SwappedStreamReadTransfer, true>
{
public:
    using StreamReadTransferBase::StreamReadTransferBase;
};
