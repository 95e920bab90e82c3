#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFieldWalk.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/SerializedFileSize.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

void WalkEveryObject(const SerializedFile& file)
{
    StoredFieldVisitor visitor;
    for (const auto& [localID, entry] : file.GetObjects())
    {
        auto type = file.GetTypes().find(entry.typeKey);
        const int64_t end = int64_t(entry.byteStart) + entry.byteSize;
        if (type == file.GetTypes().end() || type->second.GetStoredTree() == nullptr || entry.byteStart < 0 ||
            entry.byteSize < 0 || end > file.GetHeader().fileSize)
            continue;
        std::vector<uint8_t> bytes(size_t(entry.byteSize));
        CopyFromCache(*file.GetBlockCache(), bytes.data(), entry.byteStart, entry.byteSize);
        WalkStoredFields(*type->second.GetStoredTree(), bytes.data(), entry.byteSize, entry.byteStart, file.IsSwapped(),
                         visitor);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    // Start-up as the player runs it, so reading by name has its renames
    // and conversions.
    RegisterEngineClasses();
    InitializeEngineClasses();
    RegisterDefaultConversions();
    // Hostile files log a great deal; the messages are not what is tested.
    SetConsoleWriter(DiscardConsole);
    return 0;
}

namespace
{
// Opens the bytes as a serialized file and, when they open, reads every
// stored object into an engine object and walks its stored fields.
void OpenAndReadEverything(const uint8_t* data, size_t size)
{
    SerializedFile file;
    if (!file.OpenFromMemory("fuzz", data, int(size), 0))
        return;
    WalkEveryObject(file);
    std::vector<int32_t> localIDs;
    for (const auto& [localID, entry] : file.GetObjects())
        localIDs.push_back(localID);
    for (int32_t localID : localIDs)
        DestroyObject(file.ReadStoredObject(localID, 0, kCreateObjectUnregistered));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x7fffffff)
        return 0;
    OpenAndReadEverything(data, size);
    if (size >= 12)
    {
        const std::vector<uint8_t> fixed = WithHeaderFileSize(data, size);
        OpenAndReadEverything(fixed.data(), fixed.size());
    }
    return 0;
}
