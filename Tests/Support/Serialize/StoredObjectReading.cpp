/*
 * Takes an object through a version 6 file held in memory and back. LoadThroughFile turns a live
 * object into a type tree and bytes, and LoadStoredObject stores these under local id 1, opens the
 * file and reads that id again.
 */
#include "Tests/Support/Serialize/StoredObjectReading.h"

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

ObjectPtr<Object> LoadThroughFile(Object& written, const StoredReadCase& how)
{
    std::vector<uint8_t> bytes = WriteObjectBytes(written, {});
    TypeTree tree;
    BuildObjectTypeTree(written, tree, kTransferBuildingForFile);
    if (how.byName)
    {
        // Tree and bytes grow together, one 4-byte node and four zero bytes, so the data still
        // follows its tree; zeros read the same in both byte orders.
        TypeTree& extra = tree.AddChild();
        extra.m_Name = "m_LaterField";
        extra.m_Type = "int";
        extra.m_ByteSize = 4;
        bytes.insert(bytes.end(), 4, 0);
    }
    return LoadStoredObject(written.QueryClassID(), tree, bytes, how.bigEndian);
}

ObjectPtr<Object> LoadStoredObject(ClassID classID, const TypeTree& tree, const std::vector<uint8_t>& bytes,
                                   bool bigEndian)
{
    SerializedFileWriter writer(6, bigEndian);
    writer.AddObject(1, classID, classID, tree, bytes);
    const std::vector<uint8_t> file = writer.Build();
    SerializedFile serialized;
    // EXPECT_TRUE records a failure without leaving the function, so the read below is tried
    // either way.
    EXPECT_TRUE(serialized.OpenFromMemory("stored", file.data(), static_cast<int>(file.size()), 0));
    Object* object = serialized.ReadStoredObject(1, 0, kCreateObjectUnregistered);
    if (object == nullptr)
        return nullptr;
    object->CheckConsistency();
    object->AfterLoad(kAfterLoadFromFile);
    return ObjectPtr<Object>(object);
}

std::vector<const TypeTree*> ChildFields(const TypeTree& tree)
{
    std::vector<const TypeTree*> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(&child);
    return fields;
}
