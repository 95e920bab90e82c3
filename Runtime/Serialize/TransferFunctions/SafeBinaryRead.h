#pragma once

#include "Runtime/Serialize/BlockStream.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferKind.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// Reads an object whose stored layout differs from its class's current one:
// it walks the stored TypeTree beside the class's transfer routine, finds
// every field the routine names among the stored children (under its own
// name or an accepted old one), reads it at its stored position, converts it
// when its stored basic type differs, and leaves it untouched when it is
// absent. Stored fields the routine never asks for are skipped.
//
// One reader serves one object read: Init over the stored tree and the
// object's byte range, GetStream().BeginRead over the same range, the
// object's ReadByTypeTree, GetStream().End(). Stored counts are accepted only
// when they fit the bytes left in the range; a refused count, like any read
// outside the range, logs the corrupted-file message and fails the cursor,
// after which nothing more is stored into the object. The walk over stored
// nodes is bounded by the object's size too, so a hostile tree of empty
// nodes cannot keep it busy. Main thread only.
class SafeBinaryRead final : public TransferKind<true, false, false, false, true>
{
public:
    // Results of BeginField; every result but kFieldAbsent is matched by
    // EndField.
    static constexpr int kFieldAbsent = 0;
    static constexpr int kFieldFound = 1;
    // Found, and the stored node has a fixed size with no alignment inside
    // or after it: arrays of it are read by position.
    static constexpr int kFieldFoundFixedSize = 2;
    // Found with another stored type that no rename accepts.
    static constexpr int kFieldNeedsConversion = -1;

    SafeBinaryRead();
    ~SafeBinaryRead();
    SafeBinaryRead(const SafeBinaryRead&) = delete;
    SafeBinaryRead& operator=(const SafeBinaryRead&) = delete;

    // The stored tree is borrowed and must outlive the read.
    void Init(const TypeTree& storedRoot, int byteStart, int byteSize, uint32_t options);
    // Sets up a reader over the outer reader's current field, to the end of
    // the outer range, bound to the outer cache. False (nothing bound) when
    // the field lies outside the outer range or the outer reader is unbound.
    bool InitNestedReader(SafeBinaryRead& outer);

    BlockStreamReader& GetStream() { return m_Stream; }
    bool ReversesByteOrder() const { return HasOption(kTransferSwapEndian); }

    int BeginField(const char* name, const char* typeName, ValueConverter* outConverter);
    void EndField();
    // Opens the array field and reads its stored count into count (a
    // differently typed count is converted). False when the field is absent
    // or its count does not fit the bytes left (then logged and failed).
    bool BeginArray(const char* name, const char* typeName, int32_t& count);
    void EndArray();

    // Reads the current field's value at its stored position, reversed when
    // the bytes are in the other order. False, leaving destination as it
    // was, when the bytes could not be read.
    template <class T> bool ReadValue(T& destination);

    // The stored node of the open field; null before the root is opened.
    const TypeTree* GetCurrentStoredNode() const;

    void DeclareVersion(int version);
    bool StoredVersionMatches() const;
    bool StoredVersionIs(int version) const;

    // size 0 and data position -6666 when the field is absent.
    void ReadTypelessHeader(int32_t& size, int32_t& dataPosition, const char* name, uint32_t flags);

    // The position after the stored bytes of node, which start at position.
    // Counts come through reader (reversed when swapped); a count that
    // cannot fit the reader's range, or a negative byte size, fails the
    // reader and ends the walk. With workLeft, every node visited spends one
    // unit and the walk ends when none is left.
    static void SkipNode(const TypeTree& node, BlockStreamReader& reader, int64_t& position, bool swapped,
                         int64_t* workLeft = nullptr);

    // The transfer protocol of every kind.
    template <class T> void Transfer(T& data, const char* name, FieldMetaFlags flags = kFieldFlagsNone)
    {
        TransferWithTypeName(data, name, SerializeTraits<T>::GetTypeString(), flags);
    }
    template <class T>
    void TransferWithTypeName(T& data, const char* name, const char* typeName,
                              FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        ReadNamedField(data, name, typeName);
    }
    // A 4-byte integer under a type name the caller gives ("int" or a
    // count's "SInt32").
    void TransferInt32As(int32_t& data, const char* name, const char* typeName)
    {
        ReadNamedField(data, name, typeName);
    }

    template <class T> void TransferBasicData(T& data);
    template <class Container> void TransferSTLStyleArray(Container& data, FieldMetaFlags arrayFlags = kFieldFlagsNone);
    // "m_FileID" and "m_PathID"; the id keeps its value when neither is
    // stored.
    void TransferPersistentPointer(InstanceID& id);
    void TransferTypelessHeader(int32_t& byteCount, int32_t& dataPosition, const char* name,
                                FieldMetaFlags flags = kFieldFlagsNone)
    {
        ReadTypelessHeader(byteCount, dataPosition, name, flags);
    }
    // Copies size bytes from dataPosition + offset; nothing for a null
    // destination or an empty block, zeros when the bytes lie outside the
    // range.
    void TransferTypelessBody(int32_t dataPosition, int32_t offset, int32_t size, void* destination);
    // Alignment comes from the stored tree.
    void AlignTo4() {}
    void AddFlagsToCurrentField(uint32_t /*flags*/) {}

    // The object's root field "Base", typed with the class name, around its
    // routine: what every class's ReadByTypeTree runs.
    template <class T> void TransferRoot(T& object)
    {
        if (BeginField("Base", T::kClassName, nullptr) == kFieldAbsent)
            return;
        object.Transfer(*this);
        EndField();
    }

private:
    struct NodeCursor
    {
        const TypeTree* node = nullptr;
        const char* wantedType = "";
        int64_t position = 0;
        int expectedVersion = 1;
        int64_t searchPosition = 0;
        TypeTree::Children::const_iterator searchChild;
    };

    struct ArrayCursor
    {
        int32_t elementIndex = 0;
        int64_t cachedPosition = -1;
        int32_t cachedIndex = 0x7fffffff;
    };

    // True once the cursor failed or the walk used up its work; reports the
    // latter once.
    bool IsStopped();
    void Skip(const TypeTree& node, int64_t& position);

    // Opens, reads or converts, and closes one named field; true when the
    // field was stored.
    template <class T> bool ReadNamedField(T& data, const char* name, const char* typeName);
    // Whether the current field's first byte lies in the range; logs and
    // fails the cursor when not.
    bool CurrentFieldInRange();
    // Moves p from element 0 to the element the array cursor points at.
    void LocateArrayElement(const TypeTree& element, int64_t& position);
    // Fewest bytes one stored element takes, at least 1 so that a count is
    // always bounded by the bytes it claims.
    static int64_t MinimumStoredSize(const TypeTree& element);
    static bool IsReadableAsBlock(const TypeTree& node);

    BlockStreamReader m_Stream;
    int m_ByteStart = 0;
    int m_ByteSize = 0;
    const TypeTree* m_OldBaseType = nullptr;
    std::vector<NodeCursor> m_NodeStack;
    std::vector<ArrayCursor> m_ArrayStack;
    // Where the last count read by BeginArray ended.
    int64_t m_PositionAfterCount = 0;
    // Nodes the walk may still visit.
    int64_t m_WorkLeft = 0;
    bool m_WorkReported = false;
};

template <class T> bool SafeBinaryRead::ReadValue(T& destination)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are read by position");
    if (m_NodeStack.empty() || !m_Stream.IsBound() || IsStopped())
        return false;
    const int64_t position = m_NodeStack.back().position;
    if (!m_Stream.CheckRange(position, int64_t(sizeof(T))))
        return false;
    m_Stream.Seek(static_cast<int>(position));
    T value;
    m_Stream.Read(value);
    if (m_Stream.HasFailed())
        return false;
    if constexpr (sizeof(T) > 1)
    {
        if (HasOption(kTransferSwapEndian))
            SwapEndianBytes(value);
    }
    destination = value;
    return true;
}

template <class T> void SafeBinaryRead::TransferBasicData(T& data)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        // Any byte but 0 is true; a bool never holds another value.
        uint8_t stored = 0;
        if (ReadValue(stored))
            data = stored != 0;
    }
    else
    {
        ReadValue(data);
    }
}

template <class T> bool SafeBinaryRead::ReadNamedField(T& data, const char* name, const char* typeName)
{
    ValueConverter converter = nullptr;
    const int result = BeginField(name, typeName, &converter);
    if (result == kFieldAbsent)
        return false;
    if (result == kFieldNeedsConversion)
    {
        if (converter != nullptr && CurrentFieldInRange())
            converter(&data, *this);
    }
    else if (!IsStopped())
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    EndField();
    return true;
}

template <class Container> void SafeBinaryRead::TransferSTLStyleArray(Container& data, FieldMetaFlags /*arrayFlags*/)
{
    using Element = ContainerElementType<Container>;
    using Traits = SerializeTraits<Element>;
    int32_t count = static_cast<int32_t>(data.size());
    if (!BeginArray("Array", "Array", count))
        return;

    // Sequences are filled in place; associative containers get the stored
    // elements in a list first and are refilled from it.
    std::vector<Element> staged;
    auto elementAt = [&](int32_t index) -> Element&
    {
        if constexpr (ResizableSequence<Container>)
            return data[size_t(index)];
        else
            return staged[size_t(index)];
    };
    if constexpr (ResizableSequence<Container>)
        data.resize(size_t(count));
    else
        staged.resize(size_t(count));

    if (count > 0)
    {
        const int result = BeginField("data", Traits::GetTypeString(), nullptr);
        m_ArrayStack.back().elementIndex = 0;
        if (result == kFieldFoundFixedSize)
        {
            const size_t dataCursor = m_NodeStack.size() - 1;
            const TypeTree& element = *m_NodeStack[dataCursor].node;
            const int64_t start = m_NodeStack[dataCursor].position;
            const int64_t stride = element.m_ByteSize;
            bool readInBulk = false;
            if constexpr (Traits::kIsBasicType && Traits::kIsPlainStreamData && ResizableSequence<Container>)
            {
                // Same type, same width: one bulk read of every element.
                if (stride == int64_t(sizeof(Element)) && m_Stream.CheckRange(start, stride * count))
                {
                    m_Stream.Seek(static_cast<int>(start));
                    m_Stream.ReadRaw(data.data(), static_cast<int>(stride * count));
                    if constexpr (sizeof(Element) > 1)
                    {
                        if (HasOption(kTransferSwapEndian))
                        {
                            for (Element& value : data)
                                SwapEndianBytes(value);
                        }
                    }
                    readInBulk = true;
                }
            }
            for (int32_t i = 0; i < count && !readInBulk && !IsStopped(); ++i)
            {
                NodeCursor& cursor = m_NodeStack[dataCursor];
                cursor.position = start + stride * i;
                cursor.searchPosition = cursor.position;
                cursor.searchChild = element.m_Children.begin();
                m_ArrayStack.back().elementIndex = i + 1;
                Traits::Transfer(elementAt(i), *this);
            }
            EndField();
        }
        else
        {
            if (result != kFieldAbsent)
                EndField();
            for (int32_t i = 0; i < count && !IsStopped(); ++i)
                ReadNamedField(elementAt(i), "data", Traits::GetTypeString());
        }
    }

    if constexpr (!ResizableSequence<Container>)
    {
        data.clear();
        for (Element& element : staged)
            data.insert(data.end(), std::move(element));
    }
    EndArray();
}
