/*
 * Converts between triangle strips and triangle lists. Counting and unrolling both slide a
 * three-index window along the strip and pass over windows with a repeated index, so unrolling
 * appends three indices for each triangle counted. The other direction hands a list to the
 * Stripifier and accepts its answer only when that is a single strip.
 */
#include "Runtime/Graphics/TriangleStrips.h"

#include "Runtime/Graphics/Stripifier/Stripifier.h"

namespace
{
template <class Index> bool IsDegenerate(Index a, Index b, Index c)
{
    return a == b || a == c || b == c;
}

template <class Index> int CountStripTriangles(const Index* strip, size_t length)
{
    if (length < 3)
        return 0;
    int count = 0;
    for (size_t i = 0; i + 2 < length; ++i)
    {
        if (!IsDegenerate(strip[i], strip[i + 1], strip[i + 2]))
            ++count;
    }
    return count;
}

template <class Index> void AppendStripTriangles(const Index* strip, size_t length, std::vector<uint32_t>& out)
{
    // Written as i + 2 < length because length - 2 would wrap around for an unsigned length below
    // 2.
    for (size_t i = 0; i + 2 < length; ++i)
    {
        const uint32_t a = strip[i];
        const uint32_t b = strip[i + 1];
        const uint32_t c = strip[i + 2];
        if (IsDegenerate(a, b, c))
            continue;
        // Parity follows the position in the strip, so skipped degenerate triangles still count
        // towards it. The strip 0 1 2 3 gives (0, 1, 2) and then (2, 1, 3).
        if (i % 2 == 0)
            out.insert(out.end(), {a, b, c});
        else
            out.insert(out.end(), {b, a, c});
    }
}
} // namespace

int CountStripTriangles16(const uint16_t* strip, size_t length)
{
    return CountStripTriangles(strip, length);
}

int CountStripTriangles32(const uint32_t* strip, size_t length)
{
    return CountStripTriangles(strip, length);
}

void StripToTriangleList(const void* strip, size_t length, int indexSize, std::vector<uint32_t>& outTriangles)
{
    outTriangles.reserve(outTriangles.size() + 3 * length);
    if (length < 3)
        return;
    if (indexSize == 2)
        AppendStripTriangles(static_cast<const uint16_t*>(strip), length, outTriangles);
    else
        AppendStripTriangles(static_cast<const uint32_t*>(strip), length, outTriangles);
}

bool Stripify(const uint32_t* triangles, size_t indexCount, std::vector<uint32_t>& outStrip)
{
    if (indexCount < 3)
        return false;
    StripifierInput input;
    // The division drops one or two left-over indices: 7 indices make 2 faces.
    input.faceCount = indexCount / 3;
    input.faces32 = triangles;
    input.wordIndices = false;
    input.oneSided = true;
    input.sortByNeighbourCount = true;
    input.connectAll = true;

    Stripifier stripifier;
    StripifierResult result;
    // Everything that can fail is tested here, before outStrip is touched and before lengths[0] is
    // read.
    if (!stripifier.Init(input) || !stripifier.BuildStrips(result) || result.stripCount != 1)
        return false;
    const uint32_t* strip = static_cast<const uint32_t*>(result.indices);
    // A fresh vector holds exactly the strip, with no spare capacity.
    std::vector<uint32_t>(strip, strip + result.lengths[0]).swap(outStrip);
    return true;
}
