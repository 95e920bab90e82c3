/*
 * Collects objects as finished byte blocks with their type trees, then lays them out as one
 * serialized file. Engine objects pass through the write transfer while a temporary reference
 * mapper is installed; bytes given by hand join them in AddEntry, where byte order and padding are
 * adapted by walking the type tree. Because this happens when an object is added, pointer mappings
 * must be set before the objects that use them. Build leaves the collected state unchanged and
 * places the header first, then the objects, then the metadata that describes them.
 */
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedFileFieldWalk.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeSerialization.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Answers the writer's own mapping while one object is written.
class MappedReferences final : public FileReferenceMapper
{
public:
    // The previous mapper is fetched in the initialiser list, before this one takes its place, so
    // the destructor can restore it. The map is held by reference and must outlive this object.
    explicit MappedReferences(const std::map<InstanceID, FileReference>& references)
        : m_References(references)
        , m_Previous(GetFileReferenceMapper())
    {
        SetFileReferenceMapper(this);
    }
    ~MappedReferences() override { SetFileReferenceMapper(m_Previous); }

    // Writing needs just the other direction, from instance id to file reference, so this one
    // answers 0.
    InstanceID FileIDToInstanceID(FileReference /*reference*/) override { return 0; }
    FileReference InstanceIDToFileID(InstanceID id) override
    {
        auto found = m_References.find(id);
        return found != m_References.end() ? found->second : FileReference();
    }

private:
    const std::map<InstanceID, FileReference>& m_References;
    FileReferenceMapper* m_Previous;
};

// Reverses each value wider than a byte, except the packed bytes of a
// colour, which the engine stores in the same order in both byte orders.
class ByteOrderReverser final : public StoredFieldVisitor
{
public:
    // Changes the given bytes in place, so the walk that drives it must read from a separate copy.
    explicit ByteOrderReverser(std::vector<uint8_t>& bytes)
        : m_Bytes(bytes)
    {
    }

    void EnterNode(const TypeTree& node, int /*depth*/, int /*position*/) override
    {
        // The packed state covers the whole subtree: the count rises on entering the colour node
        // and falls on leaving it, so the "rgba" value below is passed over.
        if (IsPackedColor(node))
            ++m_PackedDepth;
    }
    void LeaveNode(const TypeTree& node, int /*depth*/) override
    {
        if (IsPackedColor(node))
            --m_PackedDepth;
    }
    // A colour of four bytes in one "rgba" value; a colour of four floats
    // is reversed float by float like any other record.
    static bool IsPackedColor(const TypeTree& node)
    {
        return node.m_Type == "ColorRGBA" && node.m_Children.size() == 1 && node.m_Children.front().m_Name == "rgba";
    }
    void VisitValue(const TypeTree& node, int /*depth*/, int position) override
    {
        if (m_PackedDepth > 0)
            return;
        // The position is an offset into the object's bytes. One-byte values and widths other than
        // 2, 4 and 8 stay as they are.
        uint8_t* value = m_Bytes.data() + position;
        if (node.m_ByteSize == 2)
            SwapEndianBytes16(value);
        else if (node.m_ByteSize == 4)
            SwapEndianBytes32(value);
        else if (node.m_ByteSize == 8)
            SwapEndianBytes64(value);
    }

private:
    std::vector<uint8_t>& m_Bytes;
    int m_PackedDepth = 0;
};

// Copies every stored value and leaves the alignment padding behind.
class PaddingRemover final : public StoredFieldVisitor
{
public:
    PaddingRemover(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& out)
        : m_Bytes(bytes)
        , m_Out(out)
    {
    }

    // The walk reports values, not the gaps between them, so appending the reported ranges closes
    // the gaps.
    void VisitValue(const TypeTree& node, int /*depth*/, int position) override
    {
        m_Out.insert(m_Out.end(), m_Bytes.begin() + position, m_Bytes.begin() + position + node.m_ByteSize);
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    std::vector<uint8_t>& m_Out;
};

// Appends to a vector it does not own, which lets Build mix its calls with WriteTypeTree on the
// same buffer; the order of calls is the stored layout.
class MetadataWriter
{
public:
    MetadataWriter(std::vector<uint8_t>& out, bool swapped)
        : m_Out(out)
        , m_Swapped(swapped)
    {
    }

    // The type argument fixes the stored width, which is why callers spell it out. The value is a
    // copy, so swapping it leaves the caller's variable alone.
    template <class T> void Write(T value)
    {
        if (m_Swapped)
            SwapEndianBytes(value);
        // Grown first, then copied: the optimiser misjudges an insert of a
        // value's bytes into a vector that has just reallocated.
        const size_t offset = m_Out.size();
        m_Out.resize(offset + sizeof(T));
        std::memcpy(m_Out.data() + offset, &value, sizeof(T));
    }

    void WriteZeroTerminated(const std::string& text)
    {
        m_Out.insert(m_Out.end(), text.begin(), text.end());
        m_Out.push_back(0);
    }

private:
    std::vector<uint8_t>& m_Out;
    bool m_Swapped;
};

// Shifts make the result independent of the host's byte order: 300 becomes 00 00 01 2C. The header
// uses this for swapped and unswapped files alike.
void WriteBigEndian(uint8_t* out, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    out[0] = uint8_t(bits >> 24);
    out[1] = uint8_t(bits >> 16);
    out[2] = uint8_t(bits >> 8);
    out[3] = uint8_t(bits);
}
// Nodes are stored with the order a build would have created them in:
// depth first, fathers before their children.
void NumberInCreationOrder(TypeTree& node, int32_t& next)
{
    // A root with children A and B, where A has one child, is numbered root 0, A 1, A's child 2, B
    // 3.
    node.m_Index = next++;
    for (TypeTree& child : node.m_Children)
        NumberInCreationOrder(child, next);
}

void NumberInCreationOrder(TypeTree& root)
{
    int32_t next = 0;
    NumberInCreationOrder(root, next);
}
} // namespace

std::vector<uint8_t> WriteObjectBytes(Object& object, const std::map<InstanceID, FileReference>& references)
{
    // Must stay alive until WriteToStream has returned, since pointers are turned into file
    // references during that call.
    MappedReferences mapping(references);
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(kTransferFileReferences);
    transfer.GetStream().BeginWrite(stream, 0);
    object.WriteToStream(transfer);
    // Sets the length to the position where writing ended.
    bytes.resize(size_t(transfer.GetStream().End()));
    return bytes;
}

bool ReverseStoredByteOrder(const TypeTree& tree, std::vector<uint8_t>& bytes)
{
    // The walk reads counts from this untouched little-endian copy; reading from the buffer being
    // reversed could take a count whose bytes were already turned round. After a failed walk the
    // buffer may be partly reversed.
    const std::vector<uint8_t> native = bytes;
    ByteOrderReverser reverser(bytes);
    const StoredFieldWalkResult result = WalkStoredFields(tree, native.data(), int(native.size()), 0, false, reverser);
    if (!result.ok)
        ErrorString("The stored bytes do not follow their type tree: " + result.error);
    return result.ok;
}

bool RemoveAlignmentPadding(const TypeTree& tree, std::vector<uint8_t>& bytes, bool swapped)
{
    // Values are gathered in a second buffer that replaces the input after a complete walk, so a
    // failure leaves the caller's bytes unchanged.
    std::vector<uint8_t> packed;
    PaddingRemover remover(bytes, packed);
    const StoredFieldWalkResult result = WalkStoredFields(tree, bytes.data(), int(bytes.size()), 0, swapped, remover);
    if (!result.ok)
    {
        ErrorString("The stored bytes do not follow their type tree: " + result.error);
        return false;
    }
    bytes = std::move(packed);
    return true;
}

SerializedFileWriter::SerializedFileWriter(int version, bool swapped)
    : m_Version(version)
    , m_Swapped(swapped)
{
}

void SerializedFileWriter::AddObject(int32_t localID, ClassID classID, int32_t typeKey, const TypeTree& tree,
                                     const std::vector<uint8_t>& littleEndianBytes, bool destroyed)
{
    AddEntry(localID, classID, typeKey, tree, littleEndianBytes, destroyed);
    SetTypeTree(typeKey, tree);
}

void SerializedFileWriter::AddEntry(int32_t localID, ClassID classID, int32_t typeKey, const TypeTree& tree,
                                    const std::vector<uint8_t>& littleEndianBytes, bool destroyed)
{
    Entry entry;
    entry.localID = localID;
    entry.classID = classID;
    entry.typeKey = typeKey;
    entry.destroyed = destroyed;
    entry.bytes = littleEndianBytes;
    // Reversal comes first because it walks the padded little-endian layout; the padding is then
    // removed with counts read in the file's final byte order.
    if (m_Swapped)
        ReverseStoredByteOrder(tree, entry.bytes);
    // Version 3 layouts carry no alignment flags, so its objects were stored
    // without padding.
    if (m_Version == 3)
        RemoveAlignmentPadding(tree, entry.bytes, m_Swapped);
    m_Entries.push_back(std::move(entry));
}

void SerializedFileWriter::AddEngineObject(int32_t localID, Object& object)
{
    const ClassID classID = object.QueryClassID();
    // Every object of a class shares its layout unless the class says
    // otherwise: the tree is built and stored once (large generated files).
    auto stored = m_Types.find(classID);
    // The stored tree is reused when it is still marked as built from the class itself. A tree set
    // by hand under the same key has lost that mark, so the object gets a freshly built one.
    if (stored != m_Types.end() && m_EngineTreeKeys.count(classID) != 0 && !object.HasPerInstanceLayout())
    {
        AddEntry(localID, classID, classID, stored->second, WriteObjectBytes(object, m_References), false);
        return;
    }
    TypeTree tree;
    BuildObjectTypeTree(object, tree, kTransferBuildingForFile);
    if (object.HasPerInstanceLayout())
    {
        // Objects of one class may have layouts of their own (script
        // components with different scripts): each gets a type key of its
        // own below zero.
        AddObject(localID, classID, m_NextInstanceTypeKey--, tree, WriteObjectBytes(object, m_References));
        return;
    }
    AddObject(localID, classID, classID, tree, WriteObjectBytes(object, m_References));
    // The mark has to follow AddObject, whose SetTypeTree call erases it for this key.
    m_EngineTreeKeys.insert(classID);
}

void SerializedFileWriter::AddEngineObjectWithTrailingFields(int32_t localID, Object& object,
                                                             const std::vector<TrailingField>& fields)
{
    TypeTree tree;
    BuildObjectTypeTree(object, tree, kTransferBuildingForFile);
    std::vector<uint8_t> bytes = WriteObjectBytes(object, m_References);
    for (const TrailingField& field : fields)
    {
        // Node and bytes are appended in the same order, which keeps the data in step with the
        // tree.
        tree.AddChild() = field.tree;
        bytes.insert(bytes.end(), field.bytes.begin(), field.bytes.end());
    }
    // Added nodes bring indexes from their own trees, so the whole tree is numbered again from 0.
    NumberInCreationOrder(tree);
    AddObject(localID, object.QueryClassID(), m_NextInstanceTypeKey--, tree, bytes);
}

void SerializedFileWriter::MapInstanceID(InstanceID id, FileReference reference)
{
    // A second mapping of an id replaces the first, but objects already added keep the reference
    // they were written with.
    m_References[id] = reference;
}

void SerializedFileWriter::SetTypeTree(int32_t typeKey, const TypeTree& tree)
{
    // Any tree set here may differ from the class's current layout, so the key stops counting as
    // an engine tree.
    m_EngineTreeKeys.erase(typeKey);
    m_Types[typeKey] = tree;
}

void SerializedFileWriter::AddExternalRef(const ExternalFileRef& reference)
{
    m_ExternalRefs.push_back(reference);
}

std::vector<uint8_t> SerializedFileWriter::Build() const
{
    // Reserves the 12 header bytes, three 4-byte numbers filled in at the end when the sizes are
    // known.
    std::vector<uint8_t> file(12, 0);
    std::vector<int32_t> starts;
    for (const Entry& entry : m_Entries)
    {
        // Rounds the end up to a multiple of 4: 13 becomes 16 and 12 stays 12. The start noted
        // next counts from the beginning of the file, header included.
        file.resize((file.size() + 3) & ~size_t(3), 0);
        starts.push_back(int32_t(file.size()));
        file.insert(file.end(), entry.bytes.begin(), entry.bytes.end());
    }

    std::vector<uint8_t> metadata;
    MetadataWriter writer(metadata, m_Swapped);
    writer.Write<uint8_t>(m_Swapped ? 1 : 0);
    writer.Write<int32_t>(int32_t(m_Types.size()));
    // The map runs in ascending key order, so the negative keys of per-instance layouts come
    // before the class ids.
    for (const auto& [typeKey, tree] : m_Types)
    {
        writer.Write<int32_t>(typeKey);
        WriteTypeTree(tree, metadata, m_Version, m_Swapped);
    }
    writer.Write<int32_t>(int32_t(m_Entries.size()));
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // An entry takes 20 bytes, four 32-bit numbers and two 16-bit ones. The index also selects
        // the start noted above, so both loops must go through the entries in the same order.
        const Entry& entry = m_Entries[i];
        writer.Write<int32_t>(entry.localID);
        writer.Write<int32_t>(starts[i]);
        writer.Write<int32_t>(int32_t(entry.bytes.size()));
        writer.Write<int32_t>(entry.typeKey);
        writer.Write<int16_t>(int16_t(entry.classID));
        writer.Write<int16_t>(entry.destroyed ? 1 : 0);
    }
    writer.Write<int32_t>(int32_t(m_ExternalRefs.size()));
    for (const ExternalFileRef& reference : m_ExternalRefs)
    {
        // A reference grows with the version: the path name alone below 5, guid and type before it
        // from 5, and the extra text in front of those from 6.
        if (m_Version >= 6)
            writer.WriteZeroTerminated(reference.extraText);
        if (m_Version >= 5)
        {
            for (uint32_t word : reference.guid.data)
                writer.Write<uint32_t>(word);
            writer.Write<int32_t>(reference.type);
        }
        writer.WriteZeroTerminated(reference.pathName);
    }
    if (m_Version >= 5)
        writer.WriteZeroTerminated(m_TrailingText);

    // The header holds the metadata size, the total size and the version, in that order. Metadata
    // sits at the end, so it starts at total size minus metadata size; the total must be taken
    // after the metadata is appended.
    file.insert(file.end(), metadata.begin(), metadata.end());
    WriteBigEndian(file.data(), int32_t(metadata.size()));
    WriteBigEndian(file.data() + 4, int32_t(file.size()));
    WriteBigEndian(file.data() + 8, m_Version);
    return file;
}

bool SerializedFileWriter::WriteFile(const std::string& path) const
{
    const std::vector<uint8_t> bytes = Build();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        ErrorString("Could not create the serialized file " + path);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered data and can fail by itself, so its result counts too. It runs even
    // after a short write, which releases the handle in both cases.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        ErrorString("Could not write the serialized file " + path);
    return written && closed;
}
