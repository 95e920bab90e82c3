#pragma once

#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <utility>

// Script fields written by tools that run no scripting runtime: the values
// go through the engine's own transfers under the node names a script's
// field reader expects, and are stored after a script object's own fields
// (SerializedFileWriter::AddEngineObjectWithTrailingFields).

// A reference as it is stored: the file and local id of its object. Written
// under the type name its field gives.
struct StoredPointer
{
    FileReference reference;
};

template <> struct SerializeTraits<StoredPointer>
{
    static const char* GetTypeString() { return "PPtr<$Object>"; }
    template <class TransferFunction> static void Transfer(StoredPointer& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            InstanceID none = 0;
            transfer.TransferPersistentPointer(none);
        }
        else
        {
            transfer.TransferBasicData(data.reference.fileID);
            transfer.TransferBasicData(data.reference.pathID);
        }
    }
};

// One stored field: transferFields(transfer) moves it (name, type and meta
// flags included) through both the tree-building and the writing transfer.
template <class TransferFields> SerializedFileWriter::TrailingField StoreTrailingField(TransferFields&& transferFields)
{
    SerializedFileWriter::TrailingField stored;
    TypeTree root;
    TypeTreeBuildTransfer build(root, kTransferBuildingForFile, nullptr, 0);
    build.BeginField("Base", "MonoBehaviour", nullptr, kFieldFlagsNone);
    transferFields(build);
    build.EndField();
    stored.tree = std::move(root.m_Children.front());

    MemoryStream stream(stored.bytes);
    StreamWriteTransfer write(kTransferFileReferences);
    write.GetStream().BeginWrite(stream, 0);
    transferFields(write);
    stored.bytes.resize(size_t(write.GetStream().End()));
    return stored;
}
