#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Object;

// Builds serialized files of any version the reader accepts, in either byte
// order: objects given as engine objects (written by the engine's own write
// transfer under their current layout) or as any stored tree with its bytes,
// external references and the trailing text. Entries are written in the
// order they were added, so a file may repeat a local id. Objects start at
// multiples of 4, as the engine aligns fields by stream position.
class SerializedFileWriter
{
public:
    // swapped: the metadata and the objects in big-endian order.
    SerializedFileWriter(int version, bool swapped);

    // An object stored under tree with its bytes in little-endian order; for
    // a swapped file every value wider than a byte is reversed by following
    // the tree (a colour's packed bytes keep their order, as the engine
    // reads them), and a version-3 file, whose trees store no alignment
    // flags, drops the alignment padding. The tree is stored under typeKey,
    // replacing any earlier tree of that key.
    void AddObject(int32_t localID, ClassID classID, int32_t typeKey, const TypeTree& tree,
                   const std::vector<uint8_t>& littleEndianBytes, bool destroyed = false);
    // The object's fields through the write transfer with pointers as file
    // references, under its class's current tree and its class id as the
    // type key; an object whose layout is its own (a script component) gets
    // a type key of its own, -1, -2, ... in the order they are added.
    void AddEngineObject(int32_t localID, Object& object);
    // A stored field an object's own layout lacks: its node (with children)
    // and its little-endian bytes.
    struct TrailingField
    {
        TypeTree tree;
        std::vector<uint8_t> bytes;
    };
    // As AddEngineObject, with fields stored after the object's own (script
    // fields written by a tool that runs no scripting runtime, so the
    // component cannot describe them); the object gets a type key of its own.
    void AddEngineObjectWithTrailingFields(int32_t localID, Object& object, const std::vector<TrailingField>& fields);
    // What a pointer to id becomes in the file's engine objects; ids not
    // mapped are stored as null.
    void MapInstanceID(InstanceID id, FileReference reference);

    void SetTypeTree(int32_t typeKey, const TypeTree& tree);
    void AddExternalRef(const ExternalFileRef& reference);
    // Versions 5 and 6 store it.
    void SetTrailingText(const std::string& text) { m_TrailingText = text; }

    std::vector<uint8_t> Build() const;
    // False, with a message, when the file cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    struct Entry
    {
        int32_t localID = 0;
        ClassID classID = 0;
        int32_t typeKey = 0;
        bool destroyed = false;
        // Already in the file's byte order.
        std::vector<uint8_t> bytes;
    };

    // Adds the entry without storing its tree.
    void AddEntry(int32_t localID, ClassID classID, int32_t typeKey, const TypeTree& tree,
                  const std::vector<uint8_t>& littleEndianBytes, bool destroyed);

    int m_Version;
    bool m_Swapped;
    std::map<int32_t, TypeTree> m_Types;
    // Keys whose stored tree is a class's current layout, built by
    // AddEngineObject and not replaced since.
    std::set<int32_t> m_EngineTreeKeys;
    std::vector<Entry> m_Entries;
    std::vector<ExternalFileRef> m_ExternalRefs;
    std::string m_TrailingText;
    std::map<InstanceID, FileReference> m_References;
    int32_t m_NextInstanceTypeKey = -1;
};

// The little-endian stored bytes of an object as the file writer stores
// them: its fields through the write transfer with pointers as file
// references, mapped by references.
std::vector<uint8_t> WriteObjectBytes(Object& object, const std::map<InstanceID, FileReference>& references);

// The bytes of an object stored under tree with every value wider than a
// byte reversed; false when the bytes do not follow the tree.
bool ReverseStoredByteOrder(const TypeTree& tree, std::vector<uint8_t>& bytes);
// The same bytes without the padding that the tree's alignment points
// added; counts are read in the given byte order.
bool RemoveAlignmentPadding(const TypeTree& tree, std::vector<uint8_t>& bytes, bool swapped);
