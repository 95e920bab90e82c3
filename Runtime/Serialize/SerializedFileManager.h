#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Serialize/InstanceIDTable.h"
#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The one owner of every serialized file: names files by path and by global
// index, opens them on first use, hands out an instance id for every (file,
// local id) it meets and loads objects on demand. The manager in its slot
// (GetSerializedFileManager) is the object system's persistent-object source
// and the transfers' file-reference mapper once the wiring table links it,
// until the table takes it out again before the manager is destroyed. Main
// thread only.
class SerializedFileManager : public PersistentObjectSource, public FileReferenceMapper
{
public:
    SerializedFileManager(int options, int cacheSetting);
    ~SerializedFileManager() override;
    SerializedFileManager(const SerializedFileManager&) = delete;
    SerializedFileManager& operator=(const SerializedFileManager&) = delete;

    virtual int ExternalRefToIndex(const ExternalFileRef& reference, bool create) = 0;
    // -1 when unknown and not created.
    virtual int PathToIndex(std::string_view path, bool create) = 0;
    virtual std::string IndexToPath(int index) const = 0;
    virtual ExternalFileRef IndexToExternalRef(int index) const = 0;

    // Files and paths.
    void SetPathRedirect(std::string_view source, std::string_view target);
    std::string ResolvePath(std::string_view path) const;
    // The file of a slot, opened on first use; null when it cannot be.
    SerializedFile* GetFileByIndex(int index);
    SerializedFile* GetFileByPath(std::string_view path);
    // The bytes must outlive the file.
    bool AddMemoryFile(std::string_view path, const uint8_t* bytes, int size);
    void UnloadFile(std::string_view path);

    // Identities.
    InstanceID PathAndLocalIDToInstanceID(std::string_view path, int32_t localID);
    InstanceID FileIDToInstanceID(FileReference reference) override;
    FileReference InstanceIDToFileID(InstanceID id) override;
    // False (and (0, 0)) for an id without a file.
    bool InstanceIDToFileID(InstanceID id, FileReference& outReference);
    std::string GetPathOfInstanceID(InstanceID id) const;
    ClassID GetStoredClassID(InstanceID id);
    bool IsInstanceIDLoadable(InstanceID id) override;

    // Loading.
    Object* LoadObject(InstanceID id) override;
    // localIDs null: every object of the file. 0 done, 1 the file cannot be opened.
    int LoadObjectsOfFile(std::string_view path, const std::vector<int32_t>* localIDs);
    void ListLocalIDsOfFile(std::string_view path, std::vector<int32_t>& out);
    // The ids of every object the file lists (given ids now where they have
    // none yet) and of every live object bound to it; ascending, each once.
    std::vector<InstanceID> CollectInstanceIDsOfFile(std::string_view path);
    size_t CountObjectsOfFile(std::string_view path);
    // The live objects bound to the file, ascending.
    std::vector<InstanceID> CollectLoadedObjectsOfFile(std::string_view path);

    // Forgetting and binding. Mode 1 (destruction) also marks the object
    // destroyed in its open file so it is never loaded again from it.
    void ForgetObject(InstanceID id, int mode) override;
    // ForgetObject(id, 0) for an object already found in memory under its id.
    void ForgetLiveObject(Object& object);
    void MarkDestroyedInFile(InstanceID id);
    void BindObjectsToFile(const std::vector<InstanceID>& ids, const std::vector<int32_t>& localIDs,
                           std::string_view path);
    void BindObjectToFile(InstanceID id, int32_t localID, std::string_view path);

    InstanceIDTable& GetInstanceIDTable() { return m_InstanceIDTable; }
    // The player passes 0; no flag changes behaviour there.
    int GetOptions() const { return m_Options; }

protected:
    // One empty file slot with its two reference maps.
    void AddFileSlot();

private:
    struct FileSlot
    {
        std::unique_ptr<SerializedFile> file;
        // Global index -> file id used inside this file (writing references).
        std::map<int, int32_t> fileIDByIndex;
        // File id -> global index (reading references).
        std::map<int32_t, int> indexByFileID;
    };

    void RegisterOpenedFile(int index);
    // Reads one object of the current file and runs its post-load steps;
    // null when its steps destroyed it.
    Object* ReadAndFinishObject(SerializedFile& file, int32_t localID, InstanceID id);
    // The after-load steps that waited for the load steps running when their
    // objects were read, in reading order.
    void RunDeferredAfterLoads();
    int CurrentFileIndex() const { return m_ReadStack.empty() ? -1 : m_ReadStack.back(); }

    std::vector<FileSlot> m_Files;
    InstanceIDTable m_InstanceIDTable;
    std::string m_RedirectSource;
    std::string m_RedirectTarget;
    int m_CacheSetting;
    std::vector<int> m_ReadStack;
    // How many objects' load steps are running, one inside the other.
    int m_LoadStepDepth = 0;
    std::vector<InstanceID> m_DeferredAfterLoads;
    int m_Options;
};

// Null before the manager is created and after it is destroyed.
SerializedFileManager* GetSerializedFileManager();

// A path that data names (a file's external reference, a file of a
// downloaded archive) may only lead inside the data folder: no parent steps,
// no absolute path elsewhere, no embedded zero.
bool IsReferencePathInsideDataFolder(std::string_view path);

// The player's manager: paths are matched without ASCII case and keep the
// spelling they were first registered with.
class PlayerFileManager : public SerializedFileManager
{
public:
    PlayerFileManager(int options = 0, int cacheSetting = 2);

    int ExternalRefToIndex(const ExternalFileRef& reference, bool create) override;
    int PathToIndex(std::string_view path, bool create) override;
    std::string IndexToPath(int index) const override;
    ExternalFileRef IndexToExternalRef(int index) const override;

private:
    std::map<std::string, int, CaseInsensitiveLess> m_IndexByLowerPath;
    std::vector<std::string> m_Paths;
};
