#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Triangle strips as sub-meshes store them: indices i, i+1, i+2 form
// triangle i; a triangle with two equal indices is degenerate and stands for
// nothing; an odd triangle is read with its first two indices swapped, so
// every triangle keeps the winding of the list it came from.

// The non-degenerate triangles of a strip; 0 for fewer than 3 indices.
int CountStripTriangles16(const uint16_t* strip, size_t length);
int CountStripTriangles32(const uint32_t* strip, size_t length);

// Appends the strip's non-degenerate triangles to outTriangles as a list.
// indexSize is 2 or 4 bytes.
void StripToTriangleList(const void* strip, size_t length, int indexSize, std::vector<uint32_t>& outTriangles);

// Turns a triangle list into one connected strip that keeps every
// triangle's winding. False, with outStrip untouched, when the list has
// fewer than 3 indices, an edge is shared by more than two triangles, or the
// triangles do not make one strip.
bool Stripify(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& outStrip);
