/*
 * Checks strip code in both directions: counting the triangles of a strip, unrolling a strip to a
 * list, and building a strip from a list. The exact tables pin index order, winding swaps and
 * joints, while larger meshes go through Stripify and back through StripToTriangleList. That trip
 * may reorder triangles and start them at another vertex, so CanonicalTriangles brings both lists
 * to one form before they are compared.
 */
#include "Runtime/Graphics/TriangleStrips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace
{
using Indices = std::vector<uint32_t>;

TEST(TriangleStrips, CountSkipsDegenerateTriangles)
{
    // Each run of three neighbouring indices is a candidate, and one that repeats a vertex is no
    // triangle. 0 1 2 2 3 4 holds 012, 122, 223 and 234, so two count.
    const struct
    {
        const char* what;
        Indices strip;
        int triangles;
    } cases[] = {
        {"too short", {0, 1}, 0},
        {"one triangle", {0, 1, 2}, 1},
        {"two degenerate in the middle", {0, 1, 2, 2, 3, 4}, 2},
        {"a joint of two strips", {2, 0, 1, 1, 5, 5, 5, 3, 4}, 2},
        {"quad", {0, 1, 2, 3}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CountStripTriangles32(c.strip.data(), c.strip.size()), c.triangles);
        // The same strip in 16 bits must give the same count; these indices are small enough to
        // narrow without loss.
        const std::vector<uint16_t> words(c.strip.begin(), c.strip.end());
        EXPECT_EQ(CountStripTriangles16(words.data(), words.size()), c.triangles);
    }
}

TEST(TriangleStrips, ToListSwapsOddTrianglesAndDropsDegenerateOnes)
{
    // In the quad the second triangle, 1 2 3, starts at odd position 1, so its first two indices
    // are swapped to 2 1 3. In the joint, 5 3 4 starts at position 6, which is even, and keeps its
    // order.
    const struct
    {
        const char* what;
        Indices strip;
        Indices list;
    } cases[] = {
        {"quad", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"joint", {2, 0, 1, 1, 5, 5, 5, 3, 4}, {2, 0, 1, 5, 3, 4}},
        {"too short", {7, 8}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The three nines stand for earlier content: the call has to append after them, and they
        // are cut off before the comparison.
        Indices list = {9, 9, 9};
        StripToTriangleList(c.strip.data(), c.strip.size(), 4, list);
        list.erase(list.begin(), list.begin() + 3);
        EXPECT_EQ(list, c.list);

        const std::vector<uint16_t> words(c.strip.begin(), c.strip.end());
        Indices fromWords;
        StripToTriangleList(words.data(), words.size(), 2, fromWords);
        EXPECT_EQ(fromWords, c.list);
    }
}

// Triangles with the same winding compare equal whichever vertex they are
// listed from.
std::vector<std::array<uint32_t, 3>> CanonicalTriangles(const Indices& list)
{
    std::vector<std::array<uint32_t, 3>> triangles;
    for (size_t i = 0; i + 2 < list.size(); i += 3)
    {
        std::array<uint32_t, 3> t = {list[i], list[i + 1], list[i + 2]};
        // Rotating the smallest index to the front keeps the cyclic order: 2 0 1 becomes 0 1 2,
        // while the opposite winding 0 2 1 stays different.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// A grid of quads (two triangles each), counter-clockwise, with rows of
// width + 1 vertices.
Indices Grid(uint32_t width, uint32_t height)
{
    Indices list;
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            // In Grid(3, 3) the quad at x 1, y 1 has a 5, b 6, c 9 and d 10, giving 5 6 10 and 5
            // 10 9. The two run along their shared diagonal in opposite directions, as neighbours
            // of equal winding do.
            const uint32_t a = y * (width + 1) + x;
            const uint32_t b = a + 1;
            const uint32_t c = a + width + 1;
            const uint32_t d = c + 1;
            list.insert(list.end(), {a, b, d, a, d, c});
        }
    }
    return list;
}

TEST(Stripify, ExactStripsOfSmallLists)
{
    const struct
    {
        const char* what;
        Indices list;
        Indices strip;
    } cases[] = {
        // All three start pairs give three indices; the first pair wins and
        // the odd first length swaps the last two.
        {"one triangle", {0, 1, 2}, {2, 0, 1}},
        // Joined by 1 and 5, plus one more 5 because three indices came
        // before the joint.
        {"two separate triangles", {0, 1, 2, 3, 4, 5}, {2, 0, 1, 1, 5, 5, 5, 3, 4}},
        // From (0, 1) the strip runs on into the neighbour; reversed, it
        // keeps both windings.
        {"two triangles on one edge", {0, 1, 2, 2, 1, 3}, {3, 2, 1, 0}},
        {"an index count that is not a multiple of 3 drops the rest", {0, 1, 2, 3}, {2, 0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Indices strip;
        ASSERT_TRUE(Stripify(c.list.data(), c.list.size(), strip));
        EXPECT_EQ(strip, c.strip);
        EXPECT_EQ(strip.capacity(), strip.size());
    }
}

TEST(Stripify, StripsKeepEveryTriangleAndItsWinding)
{
    const struct
    {
        const char* what;
        Indices list;
    } cases[] = {
        {"a fan around one vertex", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}},
        {"a grid of 8 x 8 quads", Grid(8, 8)},
        {"a long grid of 50 x 1 quads", Grid(50, 1)},
        {"a grid and a lone triangle",
         []
         {
             // The grid uses vertices 0 to 15, so this triangle shares no edge with it and can
             // only be reached over a joint.
             Indices list = Grid(3, 3);
             list.insert(list.end(), {100, 101, 102});
             return list;
         }()},
        {"vertex numbers above the signed range", {0x80000001u, 0x80000000u, 7, 7, 0x80000000u, 0xFFFFFFFFu}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Indices strip;
        ASSERT_TRUE(Stripify(c.list.data(), c.list.size(), strip));
        Indices back;
        StripToTriangleList(strip.data(), strip.size(), 4, back);
        EXPECT_EQ(CanonicalTriangles(back), CanonicalTriangles(c.list));
    }
}

TEST(Stripify, RefusesListsItCannotStrip)
{
    const struct
    {
        const char* what;
        Indices list;
    } cases[] = {
        {"three faces on one edge", {0, 1, 2, 1, 0, 3, 0, 1, 4}},
        {"fewer than three indices", {0, 1}},
        {"no indices", {}},
        {"a face with one vertex three times", {5, 5, 5}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A refused list must leave the caller's strip as it was.
        Indices strip = {7, 7};
        EXPECT_FALSE(Stripify(c.list.data(), c.list.size(), strip));
        EXPECT_EQ(strip, (Indices{7, 7}));
    }
}
} // namespace
