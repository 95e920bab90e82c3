/*
 * Records the size and call stack of heap allocations that one thread makes between Start and
 * Stop, then picks out those whose stack passes through none of the named libraries. It rests on
 * AddressSanitizer's allocation hooks; in builds without them IsAvailable is false and the results
 * are empty or zero. The records are shared by the whole process, so only one probe can measure at
 * a time. Results are read after Stop, because building them allocates too.
 */
#include "Tests/Support/AllocationProbe.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ALLOCATION_HOOKS 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define KORVA_ALLOCATION_HOOKS 1
#endif

#if KORVA_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#endif

namespace
{
#if KORVA_ALLOCATION_HOOKS
constexpr size_t kMaxRecords = 4096;
constexpr int kMaxFrames = 48;

// Filled inside the allocator's hook, so nothing here may allocate: fixed
// arrays, written only by the thread being watched.
struct RawAllocation
{
    size_t size;
    int frameCount;
    void* frames[kMaxFrames];
};
RawAllocation g_Records[kMaxRecords];
size_t g_Count = 0;
// Atomic because the hook runs on whichever thread allocates, while Start and Stop switch it from
// the test's thread.
std::atomic<bool> g_Recording{false};
pthread_t g_Thread;
// Taking a stack may itself allocate the first time (the unwinder's library
// loads); those allocations are not the watched code's.
bool g_InHook = false;

void OnAllocation(const volatile void* /*pointer*/, size_t size)
{
    // The order matters: g_InHook is a plain bool, and the thread check before it means that only
    // the watched thread reads it while recording.
    if (!g_Recording.load(std::memory_order_relaxed) || pthread_equal(pthread_self(), g_Thread) == 0 || g_InHook)
        return;
    g_InHook = true;
    // Counts on past the end of the array, so the number of allocations that found no room is
    // still known.
    const size_t index = g_Count++;
    if (index < kMaxRecords)
    {
        RawAllocation& record = g_Records[index];
        record.size = size;
        record.frameCount = backtrace(record.frames, kMaxFrames);
    }
    g_InHook = false;
}

// Releases are not recorded; the hooks are installed as a pair.
void OnRelease(const volatile void* /*pointer*/)
{
}

void InstallHooksOnce()
{
    // The static runs the installation once for the process. A second one would have each
    // allocation reported twice.
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnAllocation, &OnRelease) != 0;
    (void)installed;
}

std::string LibraryOf(void* address)
{
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "?";
}

std::string DescribeFrame(void* address)
{
    char text[512] = {};
    __sanitizer_symbolize_pc(address, "%F %L", text, sizeof(text));
    return text[0] != '\0' ? text : "?";
}
#endif
} // namespace

AllocationProbe::AllocationProbe()
{
#if KORVA_ALLOCATION_HOOKS
    InstallHooksOnce();
#endif
}

AllocationProbe::~AllocationProbe()
{
    Stop();
}

bool AllocationProbe::IsAvailable()
{
#if KORVA_ALLOCATION_HOOKS
    return true;
#else
    return false;
#endif
}

void AllocationProbe::Start()
{
#if KORVA_ALLOCATION_HOOKS
    // Once outside the hook, so that the unwinder is loaded before it counts.
    void* warmUp[4];
    backtrace(warmUp, 4);
    // The old records and the thread are replaced before recording is switched on, so the hook
    // does not match against the last run's thread.
    g_Count = 0;
    g_Thread = pthread_self();
    g_Recording.store(true, std::memory_order_relaxed);
#endif
}

void AllocationProbe::Stop()
{
#if KORVA_ALLOCATION_HOOKS
    g_Recording.store(false, std::memory_order_relaxed);
#endif
}

std::vector<AllocationProbe::Allocation>
AllocationProbe::GetAllocationsOutside(std::span<const char* const> libraryWords) const
{
    std::vector<Allocation> outside;
#if KORVA_ALLOCATION_HOOKS
    // With 5000 allocations counted, 4096 are stored and read here, and GetUnrecordedCount gives
    // the other 904.
    const size_t count = g_Count < kMaxRecords ? g_Count : kMaxRecords;
    for (size_t i = 0; i < count; ++i)
    {
        const RawAllocation& record = g_Records[i];
        Allocation allocation;
        allocation.size = record.size;
        bool inside = false;
        for (int frame = 0; frame < record.frameCount; ++frame)
        {
            const std::string library = LibraryOf(record.frames[frame]);
            // One matching frame anywhere in the stack is enough. With no words given, every
            // recorded allocation counts as outside.
            for (const char* word : libraryWords)
                inside = inside || library.find(word) != std::string::npos;
            allocation.libraries.push_back(library);
            allocation.frames.push_back(DescribeFrame(record.frames[frame]));
        }
        if (!inside)
            outside.push_back(std::move(allocation));
    }
#else
    (void)libraryWords;
#endif
    return outside;
}

size_t AllocationProbe::GetUnrecordedCount() const
{
#if KORVA_ALLOCATION_HOOKS
    return g_Count > kMaxRecords ? g_Count - kMaxRecords : 0;
#else
    return 0;
#endif
}

std::string AllocationProbe::Describe(const std::vector<Allocation>& allocations)
{
    std::string text;
    for (const Allocation& allocation : allocations)
    {
        text += std::to_string(allocation.size) + " bytes:\n";
        for (size_t frame = 0; frame < allocation.frames.size(); ++frame)
            text += "    " + allocation.frames[frame] + " (" + allocation.libraries[frame] + ")\n";
    }
    return text;
}

size_t AllocationProbe::GetLiveHeapBytes()
{
#if KORVA_ALLOCATION_HOOKS
    // Covers the whole process, not just the watched thread, and does not depend on Start.
    return __sanitizer_get_current_allocated_bytes();
#else
    return 0;
#endif
}
