#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BlockCache.h"
#include "Runtime/Serialize/GUID.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SerializedObjectTable.h"
#include "Runtime/Serialize/TypeTree.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Object;
class StreamReadTransfer;

// The newest format version the reader knows; version 1 was never readable.
constexpr int kNewestSerializedFileVersion = 6;
// The block size files are read with.
constexpr int kSerializedFileBlockSize = 16384;

// Another file that stored pointers name: file id n is the n-th reference.
// The player goes by the path name alone.
struct ExternalFileRef
{
    std::string pathName;
    int32_t type = 0;
    GUID guid;
    std::string extraText;
};

// The stored and the current layout of one type key. Equal (both present
// and the same) lets objects of that key be read directly.
class TypeEntry
{
public:
    const TypeTree* GetStoredTree() const { return m_StoredTree.get(); }
    const TypeTree* GetCurrentTree() const { return m_CurrentTree.get(); }
    bool IsEqual() const { return m_Equal; }

    // Either setter replaces the earlier tree and compares again.
    void SetStoredTree(std::unique_ptr<TypeTree> tree);
    void SetCurrentTree(std::unique_ptr<TypeTree> tree);

private:
    void Compare();

    std::unique_ptr<TypeTree> m_StoredTree;
    std::unique_ptr<TypeTree> m_CurrentTree;
    bool m_Equal = false;
};

// The three big-endian numbers at the start of every file.
struct SerializedFileHeader
{
    int32_t metadataSize = 0;
    int32_t fileSize = 0;
    int32_t version = 0;

    int64_t GetMetadataOffset() const { return int64_t(fileSize) - metadataSize; }
};

// Why a file was not opened. The engine drops such files without a word;
// the dump tool names the reason.
enum class SerializedFileRefusal
{
    kNone,
    // Not a regular file that can be read; GetRefusalDetail says why.
    kCannotRead,
    // Longer than the header's 32-bit sizes can describe.
    kLargerThanFormat,
    kShorterThanHeader,
    kMetadataSizeInvalid,
    kFileSizeMismatch,
    kMetadataOutsideFile,
    kVersionNotSupported,
    kByteOrderFlagInvalid,
    kTypeTreeInvalid,
    kMetadataTruncated,
    kExternalReferenceCountInvalid,
};

const char* GetSerializedFileRefusalText(SerializedFileRefusal refusal);

// One typed binary file of engine objects: a header, the objects' bytes and
// at the end the metadata (stored type trees, object table, external
// references). The player only reads these files. Opened once, then queried
// and read for as long as the file manager keeps it. Main thread only.
class SerializedFile
{
public:
    using TypeTable = std::map<int32_t, TypeEntry>;
    using ObjectTable = SerializedObjectTable;

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file through a FileCache and reads header and metadata.
    // False for a file whose header or metadata does not validate, with
    // nothing logged (a broken type tree logs its own message); the file is
    // then unusable and GetRefusal says why. Options change nothing.
    bool OpenForRead(std::string_view path, int blockSize, int blockLimit, bool read, int options);
    // The same over bytes the caller keeps alive longer than this file.
    // Messages name the stream "none".
    bool OpenFromMemory(std::string_view path, const void* bytes, int size, int options);

    // Creates the object of the stored class under id with mode and reads
    // its bytes: directly when the stored layout equals the class's current
    // one, else through the stored type tree. Null, with no message, for an
    // absent or destroyed entry or a class that cannot be created; null with
    // an error when the entry's type key has no stored tree to read by. Size
    // mismatches are logged and the object is still returned. After-load
    // steps are the caller's.
    Object* ReadStoredObject(int32_t localID, InstanceID id, ObjectCreationMode mode);

    // Appends, ascending, every entry that is not destroyed and whose class
    // is registered.
    void ListObjectIDs(std::vector<int32_t>& out) const;
    // Visits the same entries in the same order, as f(localID, classID),
    // while f returns true: a walk of a file's first few objects does not
    // cost a list of all of them.
    template <class F> void VisitListedObjects(F&& f) const
    {
        for (const auto& [localID, entry] : m_Objects)
        {
            if (IsListed(entry) && !f(localID, entry.classID))
                return;
        }
    }
    // True when ListObjectIDs would list the id.
    bool ListsObject(int32_t localID) const
    {
        const ObjectEntry* found = m_Objects.Find(localID);
        return found != nullptr && IsListed(*found);
    }
    bool HasObject(int32_t localID) const;
    // The entry's class; call HasObject first (kNoClassID when absent).
    ClassID StoredClassID(int32_t localID) const;
    // Marks the entry destroyed; an absent id gets a destroyed entry and the
    // answer false.
    bool MarkObjectDestroyed(int32_t localID);

    void AddExternalRef(const ExternalFileRef& reference);
    size_t GetExternalRefCount() const { return m_ExternalRefs.size(); }
    // index counts from 0; file id n is index n - 1.
    const ExternalFileRef& GetExternalRef(size_t index) const { return m_ExternalRefs[index]; }
    const std::vector<ExternalFileRef>& GetExternalRefs() const { return m_ExternalRefs; }

    const SerializedFileHeader& GetHeader() const { return m_Header; }
    int GetVersion() const { return m_Header.version; }
    int GetMetadataOffset() const { return m_MetadataOffset; }
    bool IsSwapped() const { return m_Swapped; }
    const std::string& GetTrailingText() const { return m_TrailingText; }
    const TypeTable& GetTypes() const { return m_Types; }
    const ObjectTable& GetObjects() const { return m_Objects; }
    // Null before a successful open.
    BlockCache* GetBlockCache() const { return m_Cache.get(); }
    SerializedFileRefusal GetRefusal() const { return m_Refusal; }
    // The system's reason for kCannotRead; empty otherwise.
    const std::string& GetRefusalDetail() const { return m_RefusalDetail; }

private:
    static bool IsListed(const ObjectEntry& entry)
    {
        const ClassInfo* info = GetClassRegistry().GetClassInfo(entry.classID);
        return entry.isDestroyed == 0 && info != nullptr && info->factory != nullptr;
    }

    bool Open(std::unique_ptr<BlockCache> cache);
    SerializedFileRefusal ReadHeaderAndMetadata();
    SerializedFileRefusal ReadMetadata(const uint8_t* begin, const uint8_t* end);
    bool ReadObjectBytes(Object& object, const ObjectEntry& entry, const TypeEntry& type);
    // The type entry of a key, made empty when absent. A level's objects are
    // of a few types, read in turns (a game object, its transform, the next
    // game object): the entries met are kept at hand by key.
    TypeEntry& TypeOfKey(int32_t typeKey)
    {
        KnownType& known = m_KnownTypes[uint32_t(typeKey) % kKnownTypeCount];
        if (known.entry == nullptr || known.key != typeKey)
            known = KnownType{typeKey, &m_Types[typeKey]};
        return *known.entry;
    }

    SerializedFileHeader m_Header;
    int m_MetadataOffset = 0;
    std::string m_TrailingText;
    TypeTable m_Types;
    // Entries of m_Types, which never move; emptied whenever it is cleared.
    struct KnownType
    {
        int32_t key = 0;
        TypeEntry* entry = nullptr;
    };
    static constexpr size_t kKnownTypeCount = 16;
    std::array<KnownType, kKnownTypeCount> m_KnownTypes{};
    ObjectTable m_Objects;
    bool m_Swapped = false;
    std::vector<ExternalFileRef> m_ExternalRefs;
    std::unique_ptr<BlockCache> m_Cache;
    // Reads the objects one after another, keeping the block the last one
    // ended in; made on first use and gone before the cache it reads.
    std::unique_ptr<StreamReadTransfer> m_ObjectReader;
    bool m_ObjectReaderBusy = false;
    SerializedFileRefusal m_Refusal = SerializedFileRefusal::kNone;
    std::string m_RefusalDetail;
};

// Reverses the bytes of each of count elements in place for element sizes 2
// and 4; other sizes are left alone. For arrays read in bulk from a swapped
// stream.
void SwapEndianArray(void* data, int elementSize, int count);
