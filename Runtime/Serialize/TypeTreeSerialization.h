#pragma once

#include <cstdint>
#include <vector>

class TypeTree;

// The stored form of a type tree in a serialized file's metadata. Every
// integer is an SInt32 in the file's byte order; texts end with a zero byte;
// nothing is aligned. Which fields a node stores depends on the file format
// version: version 2 has four unused bytes after the byte size, version 3 has
// no index and no meta flags, every other version the full layout.

// Reads one node and its subtree into node (a default node), advancing
// cursor. Refuses, with "Fatal error while reading file. Header is
// invalid!", a node deeper than 50, with more than 5000 children, or running
// past end; node is then incomplete and the caller drops it.
bool ParseTypeTree(TypeTree& node, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped);

// Appends the stored form of the tree; ParseTypeTree reads it back.
void WriteTypeTree(const TypeTree& node, std::vector<uint8_t>& out, int fileVersion, bool swapped);
