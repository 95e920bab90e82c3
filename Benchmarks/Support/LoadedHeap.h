#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>

// By the time a player draws a level, loading it has freed blocks of a few
// megabytes, and the C library maps only blocks larger than the largest
// mapped block freed so far on their own. The driver makes and frees a
// vertex buffer of a megabyte about twice a frame: in a fresh process each
// one is mapped, faulted in page by page and unmapped again, which costs
// more than the engine's whole frame, and whether it does depends on how
// large the lists of whatever ran before have grown. A benchmark drawing
// through the driver calls this first, so that both the engine's loop and
// its raw reference run on the heap a loaded level leaves.
inline void FreeABlockAsLoadingDoes()
{
    constexpr size_t kLoadedBlockSize = size_t{8} << 20;
    void* block = std::malloc(kLoadedBlockSize);
    benchmark::DoNotOptimize(block);
    std::free(block);
}
