/*
 * Runs index lists through the stripifier and compares the strips that come out. A run fills an
 * input, passes it to Init and then asks BuildStrips for the result, whose single index array is
 * cut into strips by a list of lengths. The first test holds 16-bit runs against the 32-bit
 * Stripify call, the second turns connecting off to see the separate strips, and the last covers
 * the runs that must fail.
 */
#include "Runtime/Graphics/Stripifier/Stripifier.h"

#include "Runtime/Graphics/TriangleStrips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Indices = std::vector<uint32_t>;

// The strips of a stripifier run, each as its own list of indices.
std::vector<Indices> StripsOf(const StripifierResult& result, bool words)
{
    std::vector<Indices> strips;
    // Runs on from strip to strip, because the strips lie end to end in one array and only the
    // lengths tell them apart.
    size_t at = 0;
    for (uint32_t s = 0; s < result.stripCount; ++s)
    {
        Indices strip;
        for (uint32_t i = 0; i < result.lengths[s]; ++i, ++at)
        {
            // The index array is untyped, so words has to match the wordIndices setting of the
            // run; a wrong width would read other values.
            strip.push_back(words ? static_cast<const uint16_t*>(result.indices)[at]
                                  : static_cast<const uint32_t*>(result.indices)[at]);
        }
        strips.push_back(strip);
    }
    return strips;
}

// 16-bit faces in and 16-bit indices out make the same strips as the 32-bit
// path that meshes use.
TEST(Stripifier, WordFacesAndWordOutputGiveTheSameStrips)
{
    const struct
    {
        const char* what;
        Indices list;
    } cases[] = {
        {"one triangle", {0, 1, 2}},
        {"two separate triangles", {0, 1, 2, 3, 4, 5}},
        {"two triangles on one edge", {0, 1, 2, 2, 1, 3}},
        {"a fan", {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}},
        {"a strip of quads", {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 7, 4, 7, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Indices expected;
        ASSERT_TRUE(Stripify(c.list.data(), c.list.size(), expected));

        const std::vector<uint16_t> faces(c.list.begin(), c.list.end());
        StripifierInput input;
        // Three indices make a face, so the 18 indices of the quad strip are 6 faces.
        input.faceCount = static_cast<uint32_t>(faces.size() / 3);
        input.faces16 = faces.data();
        input.wordIndices = true;
        Stripifier stripifier;
        StripifierResult result;
        ASSERT_TRUE(stripifier.Init(input));
        ASSERT_TRUE(stripifier.BuildStrips(result));
        // The one-element list also demands a single strip, even for the two triangles that share
        // no vertex.
        EXPECT_EQ(StripsOf(result, true), std::vector<Indices>{expected});
    }
}

TEST(Stripifier, UnconnectedStripsAreHandedOutOneByOne)
{
    // A pair of faces on edge (3, 4), then a lone triangle.
    const Indices list = {3, 4, 5, 4, 3, 6, 0, 1, 2};
    const struct
    {
        const char* what;
        bool sortByNeighbourCount;
        std::vector<Indices> strips;
    } cases[] = {
        {"faces with fewer neighbours first", true, {{2, 0, 1}, {5, 3, 4, 6}}},
        {"faces in list order", false, {{5, 3, 4, 6}, {2, 0, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StripifierInput input;
        input.faceCount = 3;
        input.faces32 = list.data();
        // With connecting on, the pieces would be joined and the order of the separate strips
        // could not be seen.
        input.connectAll = false;
        input.sortByNeighbourCount = c.sortByNeighbourCount;
        Stripifier stripifier;
        StripifierResult result;
        ASSERT_TRUE(stripifier.Init(input));
        ASSERT_TRUE(stripifier.BuildStrips(result));
        EXPECT_EQ(StripsOf(result, false), c.strips);
    }
}

TEST(Stripifier, BuildingNeedsASuccessfulInit)
{
    Stripifier fresh;
    StripifierResult result;
    EXPECT_FALSE(fresh.BuildStrips(result));

    // One edge shared by three faces.
    const Indices list = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    StripifierInput input;
    input.faceCount = 3;
    input.faces32 = list.data();
    Stripifier refused;
    EXPECT_FALSE(refused.Init(input));
    EXPECT_FALSE(refused.BuildStrips(result));
}
} // namespace
