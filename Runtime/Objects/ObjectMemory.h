#pragma once

#include <cstddef>

// Memory of engine objects, behind Object's operator new and delete. Objects
// up to kMaxPooledObjectSize bytes come from one pool of fixed-size blocks
// per object size (classes of one size share it): no heap header per object,
// and objects made one after another, such as a level's game objects and
// transforms, sit side by side in the order they were made. Larger objects
// come from the heap. Main thread only, as engine objects are.
inline constexpr size_t kMaxPooledObjectSize = 512;

void* AllocateObjectMemory(size_t size);
// size is the size the memory was allocated with.
void ReleaseObjectMemory(void* memory, size_t size);
