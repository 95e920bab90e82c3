#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Records every heap allocation the thread that starts it makes until it
// stops (malloc, calloc, realloc and operator new, whatever library asks),
// with the call stack of each, through the address sanitizer's allocator
// hooks. Other threads are not watched. Without the sanitizer nothing can be
// recorded: IsAvailable answers false.
//
// The hooks go in with the first probe, which must be made before the
// process starts any thread. One probe records at a time.
class AllocationProbe
{
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    static bool IsAvailable();

    void Start();
    void Stop();

    // One recorded allocation: its size and its call stack, innermost frame
    // first, each frame as "function file:line" with the path of the
    // library the code lies in.
    struct Allocation
    {
        size_t size = 0;
        std::vector<std::string> frames;
        std::vector<std::string> libraries;
    };
    // Those allocations none of whose frames lie in a library whose path
    // contains one of the words: what is left when the allocations made on
    // behalf of those libraries are set aside.
    std::vector<Allocation> GetAllocationsOutside(std::span<const char* const> libraryWords) const;
    // Allocations the probe had no room to keep the stack of; they are
    // counted but in no list.
    size_t GetUnrecordedCount() const;

    // Each allocation with its stack, for a failure message.
    static std::string Describe(const std::vector<Allocation>& allocations);

    // The bytes the heap holds for the whole process now, every thread's and
    // every library's, as the sanitizer's allocator counts them; 0 without
    // it. Needs no probe.
    static size_t GetLiveHeapBytes();
};
