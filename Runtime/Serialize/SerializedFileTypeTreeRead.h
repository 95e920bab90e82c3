#pragma once

#include <cstdint>

class BlockCache;
class Object;
class TypeTree;

// Reads an object whose stored layout differs from its class's current one:
// field by field by name through the stored tree, over [byteStart,
// byteStart + byteSize) of the cache, with the transfer options of the file.
// The object is reset to its defaults first. Answers false, with the reason
// logged, when the object cannot be read this way; outPosition is the
// stream position where reading ended.
bool ReadObjectByTypeTree(Object& object, const TypeTree& storedTree, BlockCache& cache, int32_t byteStart,
                          int32_t byteSize, uint32_t options, int& outPosition);
