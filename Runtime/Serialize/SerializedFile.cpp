/*
 * Opens one file of stored objects, checks its header and metadata, and then builds engine objects
 * from it on request. Both open calls wrap their source in a block cache and hand it to Open,
 * which decodes the big-endian header, takes the metadata from the end of the file and fills the
 * type, object and external reference tables. ReadStoredObject later looks an id up there, creates
 * the object and fills it through a direct stream read or through the stored type tree. Those
 * reads share the cache, the tables and the swap flag, so an open has to succeed before an object
 * can be read.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/FileCache.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MetadataCursor.h"
#include "Runtime/Serialize/SerializedFileTypeTreeRead.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeSerialization.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kHeaderSize = 12;
// Has to match what the six reads per object in ReadMetadata take together: the bounds test made
// there with this size stands in for testing each read.
constexpr int kObjectEntrySize = 20;

// Builds the number from single bytes, so the result depends neither on the machine's byte order
// nor on alignment. The bytes 00 00 01 02 give 1 << 8 | 2 = 258. A first byte of 0x80 or more
// gives a negative number, so the sizes need range checks afterwards.
int32_t DecodeBigEndian(const uint8_t* bytes)
{
    return static_cast<int32_t>(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
                                uint32_t(bytes[3]));
}

// The fewest metadata bytes one external reference takes in a version.
int64_t MinimumExternalRefSize(int version)
{
    // Empty strings still store their terminator, so each string counts as 1 byte beside the
    // 16-byte GUID and the 4-byte type: 22 bytes from version 6, 21 in version 5, and 1 before
    // that for the path name alone.
    if (version >= 6)
        return 1 + 16 + 4 + 1;
    if (version == 5)
        return 16 + 4 + 1;
    return 1;
}

// Reads the fields in stored order; a field the version does not store keeps its default value. On
// false the reference may be half filled, and the caller refuses the whole file.
bool ReadExternalRef(MetadataCursor& cursor, int version, ExternalFileRef& reference)
{
    if (version >= 6 && !cursor.ReadZeroTerminated(reference.extraText))
        return false;
    GUID& guid = reference.guid;
    if (version >= 5 && !(cursor.Read(guid.data[0]) && cursor.Read(guid.data[1]) && cursor.Read(guid.data[2]) &&
                          cursor.Read(guid.data[3]) && cursor.Read(reference.type)))
        return false;
    return cursor.ReadZeroTerminated(reference.pathName);
}
} // namespace

const char* GetSerializedFileRefusalText(SerializedFileRefusal refusal)
{
    switch (refusal)
    {
    case SerializedFileRefusal::kNone:
        return "no refusal";
    case SerializedFileRefusal::kCannotRead:
        return "the file cannot be read";
    case SerializedFileRefusal::kLargerThanFormat:
        return "the file is longer than the 2147483647 bytes its header can describe";
    case SerializedFileRefusal::kShorterThanHeader:
        return "the file is shorter than its 12-byte header";
    case SerializedFileRefusal::kMetadataSizeInvalid:
        return "the metadata size is -1";
    case SerializedFileRefusal::kFileSizeMismatch:
        return "the file size in the header differs from the file's length";
    case SerializedFileRefusal::kMetadataOutsideFile:
        return "the metadata does not lie inside the file";
    case SerializedFileRefusal::kVersionNotSupported:
        return "the format version is not supported";
    case SerializedFileRefusal::kByteOrderFlagInvalid:
        return "the metadata byte-order flag is neither 0 nor 1";
    case SerializedFileRefusal::kTypeTreeInvalid:
        return "a stored type tree is invalid";
    case SerializedFileRefusal::kMetadataTruncated:
        return "the metadata ends before its contents do";
    case SerializedFileRefusal::kExternalReferenceCountInvalid:
        return "the external reference count is negative";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new refusal is left without a text.
    return "unknown refusal";
}

void TypeEntry::SetStoredTree(std::unique_ptr<TypeTree> tree)
{
    m_StoredTree = std::move(tree);
    Compare();
}

void TypeEntry::SetCurrentTree(std::unique_ptr<TypeTree> tree)
{
    m_CurrentTree = std::move(tree);
    Compare();
}

void TypeEntry::Compare()
{
    // A missing tree counts as different, which sends the object to the read by name in
    // ReadObjectBytes instead of the direct one.
    m_Equal = m_StoredTree != nullptr && m_CurrentTree != nullptr && TypeTree::IsEqual(*m_StoredTree, *m_CurrentTree);
}

// Both are defined here because the header only forward-declares StreamReadTransfer, and
// destroying the unique_ptr member needs the complete type.
SerializedFile::SerializedFile() = default;
SerializedFile::~SerializedFile() = default;

bool SerializedFile::OpenForRead(std::string_view path, int blockSize, int blockLimit, bool /*read*/, int /*options*/)
{
    // Checked before anything is read or allocated: a folder or a pipe would
    // otherwise pass for an empty file, and a file longer than the header's
    // sizes for one of exactly the longest length they describe.
    m_RefusalDetail = GetFileReadProblem(path);
    if (!m_RefusalDetail.empty())
    {
        m_Refusal = SerializedFileRefusal::kCannotRead;
        return false;
    }
    auto cache = std::make_unique<FileCache>(path, blockSize, blockLimit);
    // A length of exactly 2147483647 still passes. One byte more has to stop here, since
    // everything after this works with 32-bit sizes.
    if (cache->GetFileLength() > INT32_MAX)
    {
        m_Refusal = SerializedFileRefusal::kLargerThanFormat;
        return false;
    }
    return Open(std::move(cache));
}

bool SerializedFile::OpenFromMemory(std::string_view /*path*/, const void* bytes, int size, int /*options*/)
{
    return Open(std::make_unique<MemoryBlockCache>(bytes, size));
}

bool SerializedFile::Open(std::unique_ptr<BlockCache> cache)
{
    // The reader may still hold a block of the previous cache, so it goes before that cache is
    // replaced.
    m_ObjectReader.reset();
    m_Cache = std::move(cache);
    m_Refusal = ReadHeaderAndMetadata();
    if (m_Refusal == SerializedFileRefusal::kNone)
        return true;
    // A refused file keeps nothing it half read.
    m_Types.clear();
    // Without this, TypeOfKey could answer with a pointer to an entry that clearing the map has
    // just freed.
    m_KnownTypes.fill(KnownType{});
    m_Objects.Clear();
    m_ExternalRefs.clear();
    m_TrailingText.clear();
    m_Cache.reset();
    return false;
}

SerializedFileRefusal SerializedFile::ReadHeaderAndMetadata()
{
    const int streamSize = m_Cache->GetSize();
    if (streamSize < kHeaderSize)
        return SerializedFileRefusal::kShorterThanHeader;
    uint8_t header[kHeaderSize];
    CopyFromCache(*m_Cache, header, 0, kHeaderSize);
    m_Header.metadataSize = DecodeBigEndian(header);
    m_Header.fileSize = DecodeBigEndian(header + 4);
    m_Header.version = DecodeBigEndian(header + 8);
    const int64_t metadataOffset = m_Header.GetMetadataOffset();
    // Without this test, -1 would put the offset at fileSize + 1 and count as metadata outside the
    // file; tested first, it gets a reason of its own.
    if (m_Header.metadataSize == -1)
        return SerializedFileRefusal::kMetadataSizeInvalid;
    if (m_Header.fileSize != streamSize)
        return SerializedFileRefusal::kFileSizeMismatch;
    // With a fileSize of 100, a metadataSize of 30 gives offset 70, 101 gives -1 and -5 gives 105;
    // the last two are refused. What passes has a metadataSize from 0 to fileSize, which the
    // vector size and the read below rely on.
    if (metadataOffset < 0 || metadataOffset > m_Header.fileSize)
        return SerializedFileRefusal::kMetadataOutsideFile;
    if (m_Header.version == 1 || m_Header.version > kNewestSerializedFileVersion)
        return SerializedFileRefusal::kVersionNotSupported;
    m_MetadataOffset = static_cast<int>(metadataOffset);

    // The metadata is small beside the objects: read it in one piece, past
    // the cache's blocks, and walk it in memory. Its range lies in the file,
    // as checked above.
    std::vector<uint8_t> metadata(size_t(m_Header.metadataSize));
    if (m_Header.metadataSize > 0)
        m_Cache->ReadDirect(metadata.data(), m_MetadataOffset, m_Header.metadataSize);
    return ReadMetadata(metadata.data(), metadata.data() + metadata.size());
}

// Walks the metadata in stored order: byte-order flag, types, objects, external references and,
// from version 5, the trailing text. Each part starts where the one before ended, so neither the
// order nor the version tests can change without misreading the rest. A refusal may leave tables
// partly filled; Open empties them.
SerializedFileRefusal SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end)
{
    if (begin == end)
        return SerializedFileRefusal::kMetadataTruncated;
    if (*begin > 1)
        return SerializedFileRefusal::kByteOrderFlagInvalid;
    // The flag is a single byte and so reads the same in either order. It has to be known before
    // the cursor is made, because the numbers that follow depend on it.
    m_Swapped = *begin == 1;
    const uint8_t* position = begin + 1;
    MetadataCursor cursor(position, end, m_Swapped);

    int32_t typeCount = 0;
    if (!cursor.Read(typeCount))
        return SerializedFileRefusal::kMetadataTruncated;
    // The count needs no test up front because nothing is allocated from it: one that is too large
    // ends at the first key or tree that cannot be read.
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t typeKey = 0;
        if (!cursor.Read(typeKey))
            return SerializedFileRefusal::kMetadataTruncated;
        auto tree = std::make_unique<TypeTree>();
        // The next key is read right behind this tree, so the parse has to leave the cursor's
        // position there.
        if (!ParseTypeTree(*tree, cursor.Position(), cursor.End(), m_Header.version, m_Swapped))
            return SerializedFileRefusal::kTypeTreeInvalid;
        // A key stored twice keeps the later tree.
        m_Types[typeKey].SetStoredTree(std::move(tree));
    }

    int32_t objectCount = 0;
    // Proves the whole object table present before memory is taken for it: 1000 objects need 20000
    // bytes. That is why the reads in the loop below ignore their results.
    if (!cursor.Read(objectCount) || !cursor.Fits(objectCount, kObjectEntrySize))
        return SerializedFileRefusal::kMetadataTruncated;
    // Converted directly to size_t, a negative count would become an enormous size, so it is held
    // at 0.
    std::vector<ObjectTable::value_type> entries(size_t(std::max(objectCount, 0)));
    for (auto& [localID, entry] : entries)
    {
        cursor.Read(localID);
        cursor.Read(entry.byteStart);
        cursor.Read(entry.byteSize);
        cursor.Read(entry.typeKey);
        cursor.Read(entry.classID);
        cursor.Read(entry.isDestroyed);
    }
    m_Objects.Assign(std::move(entries));

    int32_t externalCount = 0;
    if (!cursor.Read(externalCount))
        return SerializedFileRefusal::kMetadataTruncated;
    if (externalCount < 0)
        return SerializedFileRefusal::kExternalReferenceCountInvalid;
    // Tested before the resize, so a count the remaining bytes cannot hold allocates nothing: in
    // version 6, 1000 references need at least 22000 bytes. This is only a lower bound, as longer
    // strings can still run out in the loop below.
    if (!cursor.Fits(externalCount, MinimumExternalRefSize(m_Header.version)))
        return SerializedFileRefusal::kMetadataTruncated;
    m_ExternalRefs.resize(size_t(externalCount));
    for (ExternalFileRef& reference : m_ExternalRefs)
    {
        if (!ReadExternalRef(cursor, m_Header.version, reference))
            return SerializedFileRefusal::kMetadataTruncated;
    }

    if (m_Header.version >= 5 && !cursor.ReadZeroTerminated(m_TrailingText))
        return SerializedFileRefusal::kMetadataTruncated;
    return SerializedFileRefusal::kNone;
}

Object* SerializedFile::ReadStoredObject(int32_t localID, InstanceID id, ObjectCreationMode mode)
{
    const ObjectEntry* found = m_Objects.Find(localID);
    if (found == nullptr || found->isDestroyed != 0 || m_Cache == nullptr)
        return nullptr;
    const ObjectEntry& entry = *found;
    Object* object = CreateObjectOfClass(entry.classID, id, mode);
    if (object == nullptr)
        return nullptr;

    // An unknown key gets an empty entry here. It can then gain a current tree but has no stored
    // one, so it never compares equal and ReadObjectBytes reports the missing layout.
    TypeEntry& type = TypeOfKey(entry.typeKey);
    // Objects whose layout depends on the instance (script components) never
    // get a current tree, so they are always read by name.
    if (type.GetCurrentTree() == nullptr && !object->HasPerInstanceLayout())
    {
        // Built once per key, from the first object met, and reused for later objects of that key.
        // SetCurrentTree compares at once, so this first object can already take the direct read.
        auto current = std::make_unique<TypeTree>();
        BuildObjectTypeTree(*object, *current, kTransferBuildingForFile);
        type.SetCurrentTree(std::move(current));
    }
    if (!ReadObjectBytes(*object, entry, type))
    {
        // The object already exists under its id; it is destroyed so that a half-read one does not
        // stay behind.
        DestroyObject(object);
        return nullptr;
    }
    return object;
}

// Equal layouts are read straight from the stream, in a swapped or a plain variant; otherwise the
// stored tree guides a read by name. A size mismatch is only logged, while a missing tree or a
// failed read by name returns false and costs the object.
bool SerializedFile::ReadObjectBytes(Object& object, const ObjectEntry& entry, const TypeEntry& type)
{
    uint32_t options = kTransferFileReferences;
    if (m_Swapped)
        options |= kTransferSwapEndian;

    if (type.IsEqual())
    {
        int position = 0;
        if (m_Swapped)
        {
            SwappedStreamReadTransfer transfer(options);
            transfer.GetStream().BeginRead(*m_Cache, entry.byteStart, entry.byteSize);
            object.ReadFromSwappedStream(transfer);
            position = transfer.GetStream().End();
        }
        else if (!m_ObjectReaderBusy)
        {
            // An object's routine never reads another object, but should one
            // ever do, the inner read takes a reader of its own below.
            if (m_ObjectReader == nullptr)
                m_ObjectReader = std::make_unique<StreamReadTransfer>(options);
            StreamReadTransfer& transfer = *m_ObjectReader;
            m_ObjectReaderBusy = true;
            // The reader outlives a single object, so its options are set anew for each read.
            transfer.SetOptions(options);
            transfer.GetStream().BeginNextRead(*m_Cache, entry.byteStart, entry.byteSize);
            object.ReadFromStream(transfer);
            position = transfer.GetStream().EndKeepingBlock();
            m_ObjectReaderBusy = false;
        }
        else
        {
            StreamReadTransfer transfer(options);
            transfer.GetStream().BeginRead(*m_Cache, entry.byteStart, entry.byteSize);
            object.ReadFromStream(transfer);
            position = transfer.GetStream().End();
        }
        // The position counts from the start of the file: an entry at 4096 with 100 bytes has to
        // end at 4196. The subtraction is done in 64 bits so that it cannot overflow.
        if (int64_t(position) - entry.byteStart != entry.byteSize)
            ErrorString("position - info.byteStart != info.byteSize");
        return true;
    }

    if (type.GetStoredTree() == nullptr)
    {
        ErrorString(FormatString("The object of class %s in '%s' has no stored layout and cannot be read",
                                 object.GetClassName().c_str(), m_Cache->GetPathName().c_str()));
        return false;
    }
    int position = 0;
    if (!ReadObjectByTypeTree(object, *type.GetStoredTree(), *m_Cache, entry.byteStart, entry.byteSize, options,
                              position))
        return false;
    // Only an overrun is reported here, whereas the direct read has to hit the size exactly.
    if (int64_t(position) - entry.byteStart > entry.byteSize)
        ErrorString("position - info.byteStart > info.byteSize");
    return true;
}

void SerializedFile::ListObjectIDs(std::vector<int32_t>& out) const
{
    // At most every entry: the list grows once, not by doubling.
    out.reserve(out.size() + m_Objects.size());
    VisitListedObjects(
        [&out](int32_t localID, ClassID)
        {
            out.push_back(localID);
            return true;
        });
}

bool SerializedFile::HasObject(int32_t localID) const
{
    const ObjectEntry* found = m_Objects.Find(localID);
    return found != nullptr && found->isDestroyed == 0;
}

// A destroyed entry still answers with its class, because isDestroyed is not looked at here;
// HasObject is the test for that.
ClassID SerializedFile::StoredClassID(int32_t localID) const
{
    const ObjectEntry* found = m_Objects.Find(localID);
    return found != nullptr ? found->classID : kNoClassID;
}

// Changes only the table in memory, not the stored bytes. HasObject, the listing and
// ReadStoredObject pass the entry over from then on.
bool SerializedFile::MarkObjectDestroyed(int32_t localID)
{
    auto [entry, inserted] = m_Objects.FindOrAdd(localID);
    entry->isDestroyed = 1;
    return !inserted;
}

// Appending keeps the existing file ids valid: the new reference gets the new count as its id. The
// vector may move, so a reference obtained earlier from GetExternalRef must not be used
// afterwards.
void SerializedFile::AddExternalRef(const ExternalFileRef& reference)
{
    m_ExternalRefs.push_back(reference);
}

void SwapEndianArray(void* data, int elementSize, int count)
{
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (elementSize == 2)
    {
        // The index is widened before multiplying because the byte offset of a large array can
        // exceed the int range; for 4-byte elements that happens from index 536870912 on.
        for (int i = 0; i < count; ++i)
            SwapEndianBytes16(bytes + size_t(i) * 2);
    }
    else if (elementSize == 4)
    {
        for (int i = 0; i < count; ++i)
            SwapEndianBytes32(bytes + size_t(i) * 4);
    }
}
