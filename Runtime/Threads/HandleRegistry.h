#pragma once

#include "Runtime/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Records the engine hands out by handle instead of by address (a script's
// wrapper keeps the handle in a pointer-sized field, where the script could
// write anything). A handle is a slot index and the slot's generation;
// releasing a record moves its slot to the next generation, so a stale
// handle, like a forged one, names nothing. A look-up reads only the
// registry's own slots, never memory a handle points at.
//
// The thread that adds the first record owns the registry (the main thread).
// Its look-ups take no lock: only the owner deletes records, and never while
// one of its accesses is open. Any other thread (the runtime's finaliser
// thread, a script's own thread) may add and release, and its accesses hold
// the registry's lock while they live. A record another thread releases is
// unreachable at once and deleted by the owner at its next add, release,
// access or Collect; a record the owner releases while none of its accesses
// is open is deleted at once.
//
// Slots come in chunks of kChunkSize that never move or go away while the
// registry lives, which is what lets the owner read them unlocked.
template <class Record, uint32_t ChunkCount = 4096> class HandleRegistry
{
public:
    using Handle = uint64_t;
    // Never names a record.
    static constexpr Handle kNoHandle = 0;
    static constexpr uint32_t kChunkSize = 4096;
    // Most records alive (or released and not yet deleted) at once.
    static constexpr uint32_t kCapacity = kChunkSize * ChunkCount;

    HandleRegistry() = default;
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;
    // Deletes every record; no access may be open and no other thread use it.
    ~HandleRegistry()
    {
        for (uint32_t chunk = 0; chunk < ChunkCount; ++chunk)
        {
            Slot* slots = m_Chunks[chunk].load(std::memory_order_relaxed);
            if (slots == nullptr)
                break;
            for (uint32_t i = 0; i < kChunkSize; ++i)
                delete slots[i].record.load(std::memory_order_relaxed);
            delete[] slots;
        }
        for (const Detached& detached : m_Detached)
            delete detached.record;
    }

    // Takes the record and answers its handle; kNoHandle (the record
    // deleted) for null or when kCapacity records are held. Any thread.
    Handle Add(std::unique_ptr<Record> record)
    {
        if (record == nullptr)
            return kNoHandle;
        ClaimOwnerIfUnowned();
        Collect();
        Mutex::AutoLock lock(m_Lock);
        uint32_t index = 0;
        if (!m_FreeSlots.empty())
        {
            index = m_FreeSlots.back();
            m_FreeSlots.pop_back();
        }
        else
        {
            if (m_UsedSlotCount == kCapacity)
                return kNoHandle;
            index = m_UsedSlotCount++;
            if (index % kChunkSize == 0)
                m_Chunks[index / kChunkSize].store(new Slot[kChunkSize], std::memory_order_release);
        }
        Slot& slot = *SlotAt(index);
        slot.record.store(record.release(), std::memory_order_release);
        return (Handle(slot.generation.load(std::memory_order_relaxed)) << 32) | index;
    }

    // Deletes the handle's record (see above for when); nothing for a handle
    // that names none. Any thread.
    void Release(Handle handle)
    {
        const bool owner = IsOwner();
        Record* released = nullptr;
        {
            Mutex::AutoLock lock(m_Lock);
            Slot* slot = FindSlot(handle);
            if (slot == nullptr)
                return;
            released = slot->record.exchange(nullptr, std::memory_order_relaxed);
            if (released == nullptr)
                return;
            // Generation 0 is never given out, so no handle ever has it.
            const uint32_t next = slot->generation.load(std::memory_order_relaxed) + 1;
            slot->generation.store(next != 0 ? next : 1, std::memory_order_release);
            // An open access of the owner may still be using the record, and
            // the owner's unlocked look-up may be between its generation and
            // record reads: the slot stays out of use until the owner's next
            // idle moment too.
            if (!owner || m_OpenOwnerAccesses != 0)
            {
                m_Detached.push_back({released, uint32_t(handle)});
                m_HasDetached.store(true, std::memory_order_release);
                return;
            }
            m_FreeSlots.push_back(uint32_t(handle));
        }
        delete released;
    }

    // Deletes the records other threads released. Owner thread, with none of
    // its accesses open; anywhere else it does nothing. Costs one atomic load
    // when there are none.
    void Collect()
    {
        if (IsOwner() && m_OpenOwnerAccesses == 0)
            CollectDetached();
    }

    // The handle's record while the access lives; null when the handle names
    // none. Used on the thread that opened it; accesses may nest.
    class Access
    {
    public:
        Access(HandleRegistry& registry, Handle handle)
            : m_Registry(registry)
        {
            if (registry.IsOwner())
            {
                if (registry.m_OpenOwnerAccesses == 0 && registry.m_HasDetached.load(std::memory_order_acquire))
                    registry.CollectDetached();
                ++registry.m_OpenOwnerAccesses;
            }
            else
            {
                registry.m_Lock.Lock();
                m_Locked = true;
            }
            if (const Slot* slot = registry.FindSlot(handle))
                m_Record = slot->record.load(std::memory_order_acquire);
        }
        ~Access()
        {
            if (m_Locked)
                m_Registry.m_Lock.Unlock();
            else
                --m_Registry.m_OpenOwnerAccesses;
        }
        Access(const Access&) = delete;
        Access& operator=(const Access&) = delete;

        Record* Get() const { return m_Record; }

    private:
        HandleRegistry& m_Registry;
        Record* m_Record = nullptr;
        bool m_Locked = false;
    };

private:
    struct Slot
    {
        std::atomic<uint32_t> generation{1};
        std::atomic<Record*> record{nullptr};
    };
    struct Detached
    {
        Record* record;
        uint32_t index;
    };

    // Owner thread with none of its accesses open.
    void CollectDetached()
    {
        if (!m_HasDetached.load(std::memory_order_acquire))
            return;
        std::vector<Detached> detached;
        {
            Mutex::AutoLock lock(m_Lock);
            detached.swap(m_Detached);
            m_HasDetached.store(false, std::memory_order_relaxed);
            for (const Detached& record : detached)
                m_FreeSlots.push_back(record.index);
        }
        for (const Detached& record : detached)
            delete record.record;
    }

    // A thread-local byte's address tells threads apart with one load from
    // the thread's own block, no call. A thread started after the owner
    // ended may get its address and so the ownership, which is harmless: the
    // owner's accesses all closed when it ended.
    static const void* ThisThread()
    {
        static thread_local const char t_Marker = 0;
        return &t_Marker;
    }

    bool IsOwner() const { return m_Owner.load(std::memory_order_relaxed) == ThisThread(); }

    void ClaimOwnerIfUnowned()
    {
        const void* none = nullptr;
        if (m_Owner.load(std::memory_order_relaxed) == nullptr)
            m_Owner.compare_exchange_strong(none, ThisThread(), std::memory_order_relaxed);
    }

    // Null for an index past the slots made so far.
    Slot* SlotAt(uint32_t index) const
    {
        if (index >= kCapacity)
            return nullptr;
        Slot* slots = m_Chunks[index / kChunkSize].load(std::memory_order_acquire);
        return slots != nullptr ? &slots[index % kChunkSize] : nullptr;
    }

    // The handle's slot when its generation is the slot's; the record in it
    // may still be null (a slot never used or free).
    Slot* FindSlot(Handle handle) const
    {
        Slot* slot = SlotAt(uint32_t(handle));
        if (slot == nullptr || slot->generation.load(std::memory_order_acquire) != uint32_t(handle >> 32))
            return nullptr;
        return slot;
    }

    std::atomic<Slot*> m_Chunks[ChunkCount] = {};
    std::atomic<const void*> m_Owner{nullptr};
    // The owner's accesses now open; read and written by the owner only.
    int m_OpenOwnerAccesses = 0;
    std::atomic<bool> m_HasDetached{false};

    // Under m_Lock.
    Mutex m_Lock;
    uint32_t m_UsedSlotCount = 0;
    std::vector<uint32_t> m_FreeSlots;
    std::vector<Detached> m_Detached;
};
