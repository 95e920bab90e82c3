#pragma once

#include <cstddef>

// The program's C++ allocations, plain and aligned (operator new and delete
// are replaced to count them), in the allocator's usable bytes.
size_t HeapBytesHeld();
// The most held since the last reset.
size_t HeapBytesPeak();
// Starts a new peak at what is held now.
void ResetHeapPeak();
