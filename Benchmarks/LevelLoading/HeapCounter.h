#pragma once

#include <cstddef>

// The program's C++ allocations (operator new and delete are replaced to
// count them; the aligned forms stay the library's and are not counted), in
// the allocator's usable bytes.
size_t HeapBytesHeld();
// The most held since the last reset.
size_t HeapBytesPeak();
// Starts a new peak at what is held now.
void ResetHeapPeak();
