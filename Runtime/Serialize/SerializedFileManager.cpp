/*
 * Maps file paths to indices and stored objects to instance ids, opens files on demand and loads
 * their objects. A path becomes an index, the index selects a slot holding the open file and its
 * two reference maps, and the id table ties an index and local id to one instance id. Loading
 * pushes the file on the read stack, has SerializedFile build the object and then runs its load
 * steps, putting off script work while other steps are running. PlayerFileManager supplies the
 * path side and adds one slot per new path, so path and slot indices stay equal.
 */
#include "Runtime/Serialize/SerializedFileManager.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/VectorUtility.h"

#include <algorithm>

namespace
{
// Not owned: the constructor points it at the newest manager, and that manager's destructor clears
// it.
SerializedFileManager* g_SerializedFileManager = nullptr;

constexpr int kFileBlockSize = 16384;
} // namespace

// Judges the text of the path alone and does not ask the file system. An embedded zero is refused
// because C file calls would end the path there and see a shorter one than was checked.
bool IsReferencePathInsideDataFolder(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = path.size();
        // Only a whole part equal to ".." is refused: "a/../b" fails, while "a..b" passes. Both
        // kinds of slash separate parts.
        if (path.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    if (!IsAbsolutePath(path))
        return true;
    const std::string& base = GetBaseFolder();
    // The base folder itself is not accepted, only something longer that starts with it. Without a
    // base folder, absolute paths are refused.
    return !base.empty() && PathStartsWith(path, base) && path.size() > base.size();
}

SerializedFileManager* GetSerializedFileManager()
{
    return g_SerializedFileManager;
}

SerializedFileManager::SerializedFileManager(int options, int cacheSetting)
    : m_CacheSetting(cacheSetting)
    , m_Options(options)
{
    g_SerializedFileManager = this;
    // Stored layouts that differ from the current ones read through these.
    RegisterDefaultConversions();
}

SerializedFileManager::~SerializedFileManager()
{
    m_Files.clear();
    m_InstanceIDTable.Clear();
    // A manager made later may have taken the place, and it must keep it.
    if (g_SerializedFileManager == this)
        g_SerializedFileManager = nullptr;
}

void SerializedFileManager::AddFileSlot()
{
    m_Files.emplace_back();
}

// Holds a single redirect: a second call replaces the first, and an empty source turns it off. A
// file that is already open is not reopened.
void SerializedFileManager::SetPathRedirect(std::string_view source, std::string_view target)
{
    m_RedirectSource = source;
    m_RedirectTarget = target;
}

std::string SerializedFileManager::ResolvePath(std::string_view path) const
{
    // Compares the path as it was given, before it is made absolute, and returns the target
    // unchanged.
    if (!m_RedirectSource.empty() && StrICmp(m_RedirectSource, path) == 0)
        return m_RedirectTarget;
    return MakeAbsolutePath(path);
}

// Fills both maps of a freshly opened file, from file id to index and back. Id 0 is the file
// itself and id n its n-th reference. The referenced files only get an index here; they are opened
// when something asks for them.
void SerializedFileManager::RegisterOpenedFile(int index)
{
    FileSlot& slot = m_Files[static_cast<size_t>(index)];
    const std::vector<ExternalFileRef>& references = slot.file->GetExternalRefs();
    for (size_t n = 1; n <= references.size(); ++n)
    {
        const ExternalFileRef& reference = references[n - 1];
        // A refused reference still uses up its number, so the ids after it stay right. Its own id
        // has no map entry, which makes FileIDToInstanceID answer 0.
        if (!IsReferencePathInsideDataFolder(reference.pathName))
        {
            ErrorString("The file " + IndexToPath(index) + " refers to \"" + reference.pathName +
                        "\", which lies outside the data folder; its references are read as null");
            continue;
        }
        const int target = ExternalRefToIndex(reference, true);
        // The slot vector may have grown: take the slot again.
        FileSlot& current = m_Files[static_cast<size_t>(index)];
        // When two references lead to the same file, the later id is the one written back, though
        // both can be read.
        current.fileIDByIndex[target] = static_cast<int32_t>(n);
        current.indexByFileID[static_cast<int32_t>(n)] = target;
    }
    FileSlot& current = m_Files[static_cast<size_t>(index)];
    // Set after the loop, so that the file's own index maps to 0 even if one of its references
    // names the file itself.
    current.fileIDByIndex[index] = 0;
    current.indexByFileID[0] = index;
}

// Opens the file on first use and returns the open one afterwards. A failure is not remembered, so
// the next call tries again.
SerializedFile* SerializedFileManager::GetFileByIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Files.size())
        return nullptr;
    if (m_Files[static_cast<size_t>(index)].file != nullptr)
        return m_Files[static_cast<size_t>(index)].file.get();

    const std::string path = IndexToPath(index);
    if (path.empty())
        return nullptr;
    const std::string resolved = ResolvePath(path);
    if (!IsFileCreated(resolved))
        return nullptr;
    auto file = std::make_unique<SerializedFile>();
    if (!file->OpenForRead(resolved, kFileBlockSize, m_CacheSetting, true, 0))
        return nullptr;
    // The file has to be in its slot before registering, which reads the references from there.
    // Registering may add slots and move them, so the return below indexes m_Files afresh.
    m_Files[static_cast<size_t>(index)].file = std::move(file);
    RegisterOpenedFile(index);
    return m_Files[static_cast<size_t>(index)].file.get();
}

SerializedFile* SerializedFileManager::GetFileByPath(std::string_view path)
{
    // An unknown path gets an index even when no such file can be opened.
    return GetFileByIndex(PathToIndex(path, true));
}

bool SerializedFileManager::AddMemoryFile(std::string_view path, const uint8_t* bytes, int size)
{
    const int index = PathToIndex(path, true);
    auto file = std::make_unique<SerializedFile>();
    // Refused bytes leave a file already in the slot untouched; accepted ones replace it, and
    // pointers to the old file become invalid.
    if (!file->OpenFromMemory(ResolvePath(path), bytes, size, 0))
        return false;
    FileSlot& slot = m_Files[static_cast<size_t>(index)];
    slot.file = std::move(file);
    // The old ids number the references of the replaced file and would lead to wrong targets in
    // the new one.
    slot.fileIDByIndex.clear();
    slot.indexByFileID.clear();
    RegisterOpenedFile(index);
    return true;
}

// Closes the file but keeps its index and the instance ids bound to it, so a later load reopens it
// by path and finds the same ids. Pointers to the SerializedFile are invalid after this.
void SerializedFileManager::UnloadFile(std::string_view path)
{
    const int index = PathToIndex(path, false);
    if (index < 0)
        return;
    FileSlot& slot = m_Files[static_cast<size_t>(index)];
    if (slot.file == nullptr)
        return;
    slot.file.reset();
    slot.fileIDByIndex.clear();
    slot.indexByFileID.clear();
}

InstanceID SerializedFileManager::PathAndLocalIDToInstanceID(std::string_view path, int32_t localID)
{
    // Does not check that the file holds such an object; an id may be handed out long before its
    // object is loaded.
    return m_InstanceIDTable.GetOrCreateInstanceID(PathToIndex(path, true), localID);
}

// Turns a stored pointer into an instance id, relative to the current file. With path id 7 and
// file id 2, the second external reference gives the file index, and the id table gives the
// instance id of local id 7 there. A null pointer, no current file or an unmapped file id gives 0.
InstanceID SerializedFileManager::FileIDToInstanceID(FileReference reference)
{
    if (reference.pathID == 0)
        return 0;
    const int current = CurrentFileIndex();
    if (current < 0)
        return 0;
    int fileIndex = current;
    if (reference.fileID != 0)
    {
        const std::map<int32_t, int>& readMap = m_Files[static_cast<size_t>(current)].indexByFileID;
        auto it = readMap.find(reference.fileID);
        if (it == readMap.end())
            return 0;
        fileIndex = it->second;
    }
    return m_InstanceIDTable.GetOrCreateInstanceID(fileIndex, reference.pathID);
}

bool SerializedFileManager::InstanceIDToFileID(InstanceID id, FileReference& outReference)
{
    outReference = FileReference();
    if (id == 0)
        return true;
    FileObjectLocation location;
    if (!m_InstanceIDTable.GetLocation(id, location))
        return false;
    // Filled before the file id is known, so a false answer after this point leaves the path id
    // set.
    outReference.pathID = location.localID;
    const int current = CurrentFileIndex();
    if (current < 0)
        return false;
    FileSlot& slot = m_Files[static_cast<size_t>(current)];
    auto it = slot.fileIDByIndex.find(location.fileIndex);
    if (it != slot.fileIDByIndex.end())
    {
        outReference.fileID = it->second;
        return true;
    }
    if (slot.file == nullptr)
        return false;
    // The current file has no reference to the target yet, so one is added. With three references
    // before, the new one gets file id 4, and both maps record it so that the next call finds it
    // without adding another.
    slot.file->AddExternalRef(IndexToExternalRef(location.fileIndex));
    const int32_t fileID = static_cast<int32_t>(slot.file->GetExternalRefs().size());
    slot.fileIDByIndex[location.fileIndex] = fileID;
    slot.indexByFileID[fileID] = location.fileIndex;
    outReference.fileID = fileID;
    return true;
}

FileReference SerializedFileManager::InstanceIDToFileID(InstanceID id)
{
    FileReference reference;
    // The answer is dropped here. Callers who must tell a null pointer from an unknown id need the
    // other overload.
    InstanceIDToFileID(id, reference);
    return reference;
}

std::string SerializedFileManager::GetPathOfInstanceID(InstanceID id) const
{
    FileObjectLocation location;
    if (!m_InstanceIDTable.GetLocation(id, location))
        return std::string();
    return IndexToPath(location.fileIndex);
}

// May open the file to look the class up. HasObject comes first because StoredClassID would also
// answer for a destroyed entry.
ClassID SerializedFileManager::GetStoredClassID(InstanceID id)
{
    FileObjectLocation location;
    if (!m_InstanceIDTable.GetLocation(id, location))
        return kNoClassID;
    SerializedFile* file = GetFileByIndex(location.fileIndex);
    if (file == nullptr || !file->HasObject(location.localID))
        return kNoClassID;
    return file->StoredClassID(location.localID);
}

bool SerializedFileManager::IsInstanceIDLoadable(InstanceID id)
{
    const ClassID classID = GetStoredClassID(id);
    if (classID == kNoClassID)
        return false;
    const ClassInfo* info = GetClassRegistry().GetClassInfo(classID);
    return info != nullptr && !info->isAbstract && info->factory != nullptr;
}

// Creates and reads one object, then runs its after-load steps. The result can be null even after
// a good read, since scripts run in those steps may destroy the object; callers must use the
// returned pointer and not keep an earlier one.
Object* SerializedFileManager::ReadAndFinishObject(SerializedFile& file, int32_t localID, InstanceID id)
{
    Object* object = file.ReadStoredObject(localID, id, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->SetPersistent(true);
    // A script's after-load work (Awake, OnEnable) may destroy the object
    // whose load steps are reading this one, under their feet: it waits.
    if (m_LoadStepDepth > 0 && object->AfterLoadCallsScripts())
    {
        // The steps other than AfterLoad still run now, so the object is usable by whoever asked
        // for it. Its id is queued instead of its pointer, because it may be gone when its turn
        // comes.
        object->CheckConsistency();
        object->PostLoad();
        object->ClearDirtyAfterRead();
        m_DeferredAfterLoads.push_back(id);
        return object;
    }
    // A depth above 0 tells nested reads that they run inside another object's load steps.
    ++m_LoadStepDepth;
    RunLoadSteps(*object, kAfterLoadFromFile);
    --m_LoadStepDepth;
    // Its own scripts may have destroyed it.
    object = FindObjectByInstanceID(id);
    if (object != nullptr)
        object->ClearDirtyAfterRead();
    // Only the outermost read empties the queue. The object is looked up once more because a
    // deferred script may have destroyed it.
    if (m_LoadStepDepth == 0)
    {
        RunDeferredAfterLoads();
        object = FindObjectByInstanceID(id);
    }
    return object;
}

void SerializedFileManager::RunDeferredAfterLoads()
{
    // Each may read further objects, and defer more.
    for (size_t next = 0; next < m_DeferredAfterLoads.size(); ++next)
    {
        // Walked by index and with the id copied, because the queue can grow and move during
        // AfterLoad.
        const InstanceID id = m_DeferredAfterLoads[next];
        if (Object* object = FindObjectByInstanceID(id))
        {
            // Keeps the depth above 0, so that a nested read adds to this queue and does not start
            // a second run over it.
            ++m_LoadStepDepth;
            object->AfterLoad(kAfterLoadFromFile);
            --m_LoadStepDepth;
        }
        if (Object* object = FindObjectByInstanceID(id))
            object->ClearDirtyAfterRead();
    }
    m_DeferredAfterLoads.clear();
}

// Does not test whether the object is already in memory; LoadObjectsOfFile makes that test itself.
Object* SerializedFileManager::LoadObject(InstanceID id)
{
    FileObjectLocation location;
    if (!m_InstanceIDTable.GetLocation(id, location))
        return nullptr;
    SerializedFile* file = GetFileByIndex(location.fileIndex);
    if (file == nullptr)
        return nullptr;
    // Stays pushed through the read and the load steps. A nested load pushes its own file and pops
    // it again, which leaves this one on top.
    m_ReadStack.push_back(location.fileIndex);
    Object* object = ReadAndFinishObject(*file, location.localID, id);
    m_ReadStack.pop_back();
    return object;
}

// Returns 1 when the file cannot be opened and 0 otherwise, even if single objects failed to load.
// Without a list it loads every object the file lists.
int SerializedFileManager::LoadObjectsOfFile(std::string_view path, const std::vector<int32_t>* localIDs)
{
    const int index = PathToIndex(path, true);
    SerializedFile* file = GetFileByIndex(index);
    if (file == nullptr)
        return 1;
    std::vector<int32_t> allIDs;
    if (localIDs == nullptr)
    {
        file->ListObjectIDs(allIDs);
        localIDs = &allIDs;
    }
    m_InstanceIDTable.Reserve(index, localIDs->size());
    m_ReadStack.push_back(index);
    for (int32_t localID : *localIDs)
    {
        const InstanceID id = m_InstanceIDTable.GetOrCreateInstanceID(index, localID);
        // Loading an earlier object of the list may already have brought this one in, so the test
        // is made for each id in turn.
        if (FindObjectByInstanceID(id) == nullptr)
            ReadAndFinishObject(*file, localID, id);
    }
    m_ReadStack.pop_back();
    return 0;
}

void SerializedFileManager::ListLocalIDsOfFile(std::string_view path, std::vector<int32_t>& out)
{
    // The list is emptied even when the file cannot be opened.
    out.clear();
    if (SerializedFile* file = GetFileByPath(path))
        file->ListObjectIDs(out);
}

// Gathers the ids of the listed objects, then adds live ones that the file does not list, and
// returns them in ascending order. Objects are given ids here but are not loaded.
std::vector<InstanceID> SerializedFileManager::CollectInstanceIDsOfFile(std::string_view path)
{
    const SerializedFile* file = GetFileByPath(path);
    const int index = PathToIndex(path, true);
    std::vector<InstanceID> ids;
    if (file != nullptr)
    {
        // The file's table is walked in place: a copy of its local ids would
        // cost 4 bytes per object at the load's peak.
        m_InstanceIDTable.Reserve(index, file->GetObjects().size());
        ids.reserve(file->GetObjects().size());
        file->VisitListedObjects(
            [&](int32_t localID, ClassID)
            {
                if (const InstanceID id = m_InstanceIDTable.GetOrCreateInstanceID(index, localID); id != 0)
                    ids.push_back(id);
                return true;
            });
    }
    // Live objects bound to the file under an id it does not list (bound by
    // hand, or listed as destroyed): usually none. Every listed object is
    // bound now, so when the file has no more bindings than listed objects
    // there is nothing else to find.
    if (m_InstanceIDTable.CountOfFile(index) > ids.size())
        m_InstanceIDTable.ForEachOfFile(index,
                                        [&](int32_t localID, InstanceID id)
                                        {
                                            // Listed objects were added above. An id made only for
                                            // a reference to a missing object has nothing live
                                            // behind it and is left out.
                                            const bool listed = file != nullptr && file->ListsObject(localID);
                                            if (!listed && FindObjectByInstanceID(id) != nullptr)
                                                ids.push_back(id);
                                        });
    // The listed ids are not in the file's order where a reference read
    // earlier named a later object first (a father names its children).
    if (!std::is_sorted(ids.begin(), ids.end()))
        SortIntegers(ids);
    return ids;
}

size_t SerializedFileManager::CountObjectsOfFile(std::string_view path)
{
    // Builds the whole list to count it, which may open the file and bind ids to its objects.
    return CollectInstanceIDsOfFile(path).size();
}

std::vector<InstanceID> SerializedFileManager::CollectLoadedObjectsOfFile(std::string_view path)
{
    // Asks only the id table, so the file is not opened for this.
    return m_InstanceIDTable.CollectLoadedOfFile(PathToIndex(path, true));
}

void SerializedFileManager::MarkDestroyedInFile(InstanceID id)
{
    FileObjectLocation location;
    if (!m_InstanceIDTable.GetLocation(id, location))
        return;
    // Opens the file if needed, because the mark lives in the table of the open file.
    if (SerializedFile* file = GetFileByIndex(location.fileIndex))
        file->MarkObjectDestroyed(location.localID);
}

void SerializedFileManager::ForgetObject(InstanceID id, int mode)
{
    Object* live = FindObjectByInstanceID(id);
    // A live object that is not persistent belongs to no file and is left alone. An id without a
    // live object still goes on and loses its binding.
    if (live != nullptr && !live->IsPersistent())
        return;
    // Has to come before the mapping is erased, since the mark finds the file and local id through
    // it.
    if (mode == 1)
        MarkDestroyedInFile(id);
    m_InstanceIDTable.EraseMapping(id);
    if (live != nullptr)
        live->SetPersistent(false);
}

// Cuts the object loose from its file without marking the stored entry destroyed, so the file can
// still supply it.
void SerializedFileManager::ForgetLiveObject(Object& object)
{
    if (!object.IsPersistent())
        return;
    m_InstanceIDTable.EraseMapping(object.GetInstanceID());
    object.SetPersistent(false);
}

void SerializedFileManager::BindObjectToFile(InstanceID id, int32_t localID, std::string_view path)
{
    const int index = PathToIndex(path, true);
    Object* object = FindObjectByInstanceID(id);
    if (object == nullptr)
    {
        ErrorString(FormatString("Cannot bind instance %d to a file: it is not in memory", id));
        return;
    }
    FileObjectLocation location;
    const bool bound = m_InstanceIDTable.GetLocation(id, location);
    // Binding to the same place again changes nothing and does not even mark the object dirty.
    if (object->IsPersistent() && bound && location.fileIndex == index && location.localID == localID)
        return;
    if (object->IsPersistent())
    {
        // Moving to another place first marks the old entry destroyed, so that the old file no
        // longer supplies the object. The mark needs the old mapping, hence this order.
        MarkDestroyedInFile(id);
        m_InstanceIDTable.EraseMapping(id);
        object->SetPersistent(false);
    }
    m_InstanceIDTable.SetMapping(id, index, localID);
    object->SetDirty();
    object->SetPersistent(true);
}

void SerializedFileManager::BindObjectsToFile(const std::vector<InstanceID>& ids, const std::vector<int32_t>& localIDs,
                                              std::string_view path)
{
    // Pairs the lists position by position; ids beyond the shorter list are ignored.
    const size_t count = ids.size() < localIDs.size() ? ids.size() : localIDs.size();
    for (size_t k = 0; k < count; ++k)
        BindObjectToFile(ids[k], localIDs[k], path);
}

// PlayerFileManager

PlayerFileManager::PlayerFileManager(int options, int cacheSetting)
    : SerializedFileManager(options, cacheSetting)
{
}

int PlayerFileManager::PathToIndex(std::string_view path, bool create)
{
    // Found without making a string: paths are looked up every frame.
    auto it = m_IndexByLowerPath.find(path);
    if (it != m_IndexByLowerPath.end())
        return it->second;
    if (!create)
        return -1;
    // The new index is the count of paths so far, and the map, the path list and the slots grow
    // together. Skipping one of the three would shift each later index against its slot.
    const int index = static_cast<int>(m_Paths.size());
    // The key is lower case, while m_Paths keeps the spelling first seen, which is what
    // IndexToPath returns.
    m_IndexByLowerPath.emplace(ToLower(path), index);
    m_Paths.emplace_back(path);
    AddFileSlot();
    return index;
}

std::string PlayerFileManager::IndexToPath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return std::string();
    return m_Paths[static_cast<size_t>(index)];
}

int PlayerFileManager::ExternalRefToIndex(const ExternalFileRef& reference, bool create)
{
    return PathToIndex(reference.pathName, create);
}

ExternalFileRef PlayerFileManager::IndexToExternalRef(int index) const
{
    // Only the path name is filled in; the type, GUID and extra text keep their defaults, and
    // ExternalRefToIndex does not use them.
    ExternalFileRef reference;
    reference.pathName = IndexToPath(index);
    return reference;
}
