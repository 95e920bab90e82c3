#pragma once

#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferKind.h"

// Writes the fields in routine order to a bound BlockStreamWriter in the
// machine's own (little-endian) byte order: no names, types or versions.
class StreamWriteTransfer final : public TransferKind<false, true, false, false>
{
public:
    static constexpr bool ReversesByteOrder() { return false; }

    explicit StreamWriteTransfer(uint32_t options = kTransferNoOptions)
        : TransferKind(options)
    {
    }

    BlockStreamWriter& GetStream() { return m_Stream; }

    template <class T> void Transfer(T& data, const char* /*name*/, FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeName(T& data, const char* /*name*/, const char* /*typeName*/,
                              FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data) { m_Stream.Write(data); }

    template <class Container>
    void TransferSTLStyleArray(Container& data, FieldMetaFlags /*arrayFlags*/ = kFieldFlagsNone)
    {
        using Element = ContainerElementType<Container>;
        int32_t count = static_cast<int32_t>(data.size());
        TransferBasicData(count);
        if constexpr (ResizableSequence<Container> && SerializeTraits<Element>::kIsPlainStreamData)
        {
            if (count > 0)
                m_Stream.WriteRaw(data.data(), static_cast<int>(count * sizeof(Element)));
        }
        else
        {
            for (auto& element : data)
                SerializeTraits<std::remove_const_t<std::remove_reference_t<decltype(element)>>>::Transfer(
                    const_cast<std::remove_const_t<std::remove_reference_t<decltype(element)>>&>(element), *this);
        }
    }

    void TransferPersistentPointer(InstanceID& id)
    {
        FileReference reference;
        if (HasOption(kTransferFileReferences))
            reference = InstanceIDToFileID(id);
        else
            reference.fileID = id;
        TransferBasicData(reference.fileID);
        TransferBasicData(reference.pathID);
    }

    // Writes the byte count and answers the position the bytes go to.
    void TransferTypelessHeader(int32_t& byteCount, int32_t& dataPosition, const char* /*name*/,
                                FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        TransferBasicData(byteCount);
        dataPosition = m_Stream.GetPosition();
    }

    // Writes the bytes at dataPosition + offset, continues after them and
    // aligns; nothing when source is null.
    void TransferTypelessBody(int32_t dataPosition, int32_t offset, int32_t size, void* source)
    {
        if (source == nullptr)
            return;
        m_Stream.Seek(dataPosition + offset);
        m_Stream.WriteRaw(source, size);
        m_Stream.Seek(dataPosition + offset + size);
        m_Stream.AlignTo4();
    }

    void AlignTo4() { m_Stream.AlignTo4(); }
    void DeclareVersion(int /*version*/) {}
    void AddFlagsToCurrentField(uint32_t /*flags*/) {}

private:
    BlockStreamWriter m_Stream;
};
