#pragma once

#include "Runtime/Utilities/MemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

using InstanceID = int32_t;

// Hands map nodes out of one memory pool: the identity tables create and
// drop nodes for every object of every file.
template <class T> class PoolNodeAllocator
{
public:
    using value_type = T;

    explicit PoolNodeAllocator(MemoryPool& pool)
        : m_Pool(&pool)
    {
    }
    template <class U>
    PoolNodeAllocator(const PoolNodeAllocator<U>& other)
        : m_Pool(other.GetPool())
    {
    }

    T* allocate(size_t count)
    {
        if (count == 1 && sizeof(T) <= m_Pool->GetElementSize())
        {
            if (void* element = m_Pool->AllocateElement())
                return static_cast<T*>(element);
        }
        return std::allocator<T>().allocate(count);
    }

    void deallocate(T* pointer, size_t count)
    {
        if (count == 1 && sizeof(T) <= m_Pool->GetElementSize())
            m_Pool->Deallocate(pointer);
        else
            std::allocator<T>().deallocate(pointer, count);
    }

    MemoryPool* GetPool() const { return m_Pool; }
    template <class U> bool operator==(const PoolNodeAllocator<U>& other) const { return m_Pool == other.GetPool(); }

private:
    MemoryPool* m_Pool;
};

// Where a stored object lives: its file's global index and its local id.
struct FileObjectLocation
{
    int32_t fileIndex = -1;
    int32_t localID = 0;
    bool operator<(const FileObjectLocation& other) const
    {
        return fileIndex != other.fileIndex ? fileIndex < other.fileIndex : localID < other.localID;
    }
};

// The two-way map between instance ids and (file, local id). Ids of file
// objects are 2, 4, 6 ... in order of first sight, never reused.
class InstanceIDTable
{
public:
    InstanceIDTable();
    InstanceIDTable(const InstanceIDTable&) = delete;
    InstanceIDTable& operator=(const InstanceIDTable&) = delete;

    InstanceID GetOrCreateInstanceID(int32_t fileIndex, int32_t localID);
    // Re-binds id to the location, dropping whatever either was bound to.
    void SetMapping(InstanceID id, int32_t fileIndex, int32_t localID);
    // False when the id has no location.
    bool GetLocation(InstanceID id, FileObjectLocation& outLocation) const;
    void EraseMapping(InstanceID id);
    // Inserts the ids of the file's objects that are alive in memory.
    void CollectLoadedOfFile(int32_t fileIndex, std::set<InstanceID>& out) const;
    void Clear();

    size_t GetMappingCount() const { return m_IDs.size(); }

private:
    using LocationToID = std::map<FileObjectLocation, InstanceID, std::less<FileObjectLocation>,
                                  PoolNodeAllocator<std::pair<const FileObjectLocation, InstanceID>>>;
    using IDToLocation = std::map<InstanceID, FileObjectLocation, std::less<InstanceID>,
                                  PoolNodeAllocator<std::pair<const InstanceID, FileObjectLocation>>>;

    // Map nodes are a few pointers and a key; the pool's elements fit both.
    static constexpr size_t kNodeSize = 64;

    MemoryPool m_NodePool;
    LocationToID m_IDs;
    IDToLocation m_Locations;
    // The last id handed out; unsigned so the step never overflows.
    uint32_t m_Counter = 0;
};
