/*
 * Packs three vertices with known values into one interleaved buffer and compares the bytes with
 * the source arrays. SourceChannels owns the data and hands out stream descriptions for any
 * channel mask; the tests size the output with ComputeVertexBufferSize, run the interleaver and
 * look at each vertex. One test uses offsets written by hand, another a slow packing built on the
 * spot for every mask, so a wrong layout and a wrong copy loop both show.
 */
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Three vertices of every channel, each value telling its vertex and place.
struct SourceChannels
{
    float positions[3][3] = {{1, 2, 3}, {11, 12, 13}, {21, 22, 23}};
    // Normal, tangent and handedness records, as a mesh keeps them.
    float tangentSpace[3][7] = {{4, 5, 6, 7, 8, 9, -1}, {14, 15, 16, 17, 18, 19, 1}, {24, 25, 26, 27, 28, 29, -1}};
    // All four bytes of a colour differ, so a swapped or shifted byte cannot go unnoticed.
    uint8_t colors[3][4] = {{44, 33, 22, 11}, {1, 2, 3, 4}, {5, 6, 7, 8}};
    float uv[3][2] = {{0.5f, 0.25f}, {1.5f, 1.25f}, {2.5f, 2.25f}};
    float uv1[3][2] = {{-1, -2}, {-11, -12}, {-21, -22}};

    // The streams point into this object and copy nothing, so it must outlive them.
    VertexStreams Streams(VertexChannelMask mask)
    {
        VertexStreams streams;
        streams.vertexCount = 3;
        // Indexed by channel number, which is also the mask bit. The tangent entry starts at float
        // 3 of the same record that the normal entry starts at, so both walk one array.
        void* sources[kVertexChannelCount] = {positions, tangentSpace, colors, uv, uv1, &tangentSpace[0][3]};
        // A stride of 0 means tightly packed. Normals and tangents step over the whole record of
        // seven floats, 7 * 4 = 28 bytes.
        const uint16_t strides[kVertexChannelCount] = {0, 28, 4, 0, 0, 28};
        for (int c = 0; c < kVertexChannelCount; ++c)
        {
            if ((mask & (1u << c)) != 0)
            {
                streams.channels[c] = sources[c];
                streams.strides[c] = strides[c];
            }
        }
        return streams;
    }
};

// Copies raw memory into a vector so that EXPECT_EQ compares floats bit for bit and prints both
// sides on a mismatch.
std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

TEST(VertexStreamInterleaver, PacksThePresentChannelsOfEveryVertexInChannelOrder)
{
    SourceChannels source;
    const struct
    {
        const char* what;
        VertexChannelMask mask;
        // Sum of the sizes of the present channels: position 12, colour 4 and uv 8 give 24.
        int stride;
        // Byte offset of each present channel inside a vertex.
        std::vector<std::pair<int, int>> offsets;
    } cases[] = {
        {"position, colour and uv",
         kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV,
         24,
         {{0, 0}, {2, 12}, {3, 16}}},
        {"normal and uv without position", kVertexMaskNormal | kVertexMaskUV, 20, {{1, 0}, {3, 12}}},
        {"everything but the normal",
         kVertexMaskAll & ~kVertexMaskNormal,
         48,
         {{0, 0}, {2, 12}, {3, 16}, {4, 24}, {5, 32}}},
        {"every channel", kVertexMaskAll, 60, {{0, 0}, {1, 12}, {2, 24}, {3, 28}, {4, 36}, {5, 44}}},
        {"position only", kVertexMaskPosition, 12, {{0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const VertexStreams streams = source.Streams(c.mask);
        // Fatal on a mismatch, because the reads below step through the buffer by c.stride.
        ASSERT_EQ(ComputeVertexBufferSize(streams), size_t(3 * c.stride));
        // The fill value makes a byte that the interleaver skipped differ from the source.
        std::vector<uint8_t> out(ComputeVertexBufferSize(streams), 0xCD);
        ASSERT_EQ(VertexStreamInterleaver::Interleave(streams, out.data()), c.stride);
        for (int v = 0; v < 3; ++v)
        {
            for (const auto& [channel, offset] : c.offsets)
            {
                SCOPED_TRACE(testing::Message() << "vertex " << v << " channel " << channel);
                const uint8_t* expected =
                    static_cast<const uint8_t*>(streams.channels[channel]) + v * streams.GetStride(channel);
                // Vertex 2 of the first case has its uv at 2 * 24 + 16 = 64.
                EXPECT_EQ(Bytes(out.data() + v * c.stride + offset, size_t(GetVertexChannelSize(channel))),
                          Bytes(expected, size_t(GetVertexChannelSize(channel))));
            }
        }
    }
}

TEST(VertexStreamInterleaver, SwappedColoursTradeTheirRedAndBlueBytes)
{
    SourceChannels source;
    const VertexStreams streams = source.Streams(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV);
    std::vector<uint8_t> out(ComputeVertexBufferSize(streams));
    ASSERT_EQ(VertexStreamInterleaver::Interleave(streams, out.data(), true), 24);
    // The source is 44, 33, 22, 11: bytes 0 and 2 trade places while 1 and 3 stay.
    EXPECT_EQ((std::vector<uint8_t>{22, 33, 44, 11}), Bytes(out.data() + 12, 4));
    EXPECT_EQ((std::vector<uint8_t>{3, 2, 1, 4}), Bytes(out.data() + 24 + 12, 4));
    // Nothing else moves.
    EXPECT_EQ(Bytes(source.positions[1], 12), Bytes(out.data() + 24, 12));
    EXPECT_EQ(Bytes(source.uv[2], 8), Bytes(out.data() + 48 + 16, 8));
}

// Every channel set, whether it has a copy loop of its own or takes the
// general one, gives the bytes of a plain per-byte packing.
TEST(VertexStreamInterleaver, EveryChannelSetMatchesAPlainPacking)
{
    SourceChannels source;
    // Starts at 1 because the empty set has its own test below.
    for (VertexChannelMask mask = 1; mask <= kVertexMaskAll; ++mask)
    {
        for (const bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << mask << " swap " << swap);
            const VertexStreams streams = source.Streams(mask);
            std::vector<uint8_t> expected;
            for (int v = 0; v < streams.vertexCount; ++v)
            {
                for (int c = 0; c < kVertexChannelCount; ++c)
                {
                    if (streams.channels[c] == nullptr)
                        continue;
                    const uint8_t* element =
                        static_cast<const uint8_t*>(streams.channels[c]) + v * streams.GetStride(c);
                    std::vector<uint8_t> bytes = Bytes(element, size_t(GetVertexChannelSize(c)));
                    // Sets without colour must give the same bytes for both values of swap.
                    if (swap && c == kVertexChannelColor)
                        std::swap(bytes[0], bytes[2]);
                    expected.insert(expected.end(), bytes.begin(), bytes.end());
                }
            }
            std::vector<uint8_t> out(ComputeVertexBufferSize(streams), 0xCD);
            EXPECT_EQ(GetVertexSize(mask), VertexStreamInterleaver::Interleave(streams, out.data(), swap));
            EXPECT_EQ(expected, out);
        }
    }
    // Sets that share a sequence of sizes share its loop: normals with uv
    // run as position with uv does.
    EXPECT_TRUE(VertexStreamInterleaver::HasDedicatedRoutine(kVertexMaskNormal | kVertexMaskUV));
    // Neither set has a loop of its own, yet the loop above packed both, so the general path is
    // covered too.
    EXPECT_FALSE(VertexStreamInterleaver::HasDedicatedRoutine(kVertexMaskAll & ~kVertexMaskNormal));
    EXPECT_FALSE(VertexStreamInterleaver::HasDedicatedRoutine(kVertexMaskColor | kVertexMaskUV));
}

TEST(VertexStreamInterleaver, NoChannelWritesNothing)
{
    VertexStreams empty;
    empty.vertexCount = 3;
    // A single byte is enough as a target: with no channel present, not even one may be written.
    uint8_t untouched = 0x5A;
    EXPECT_EQ(ComputeVertexBufferSize(empty), 0u);
    EXPECT_EQ(VertexStreamInterleaver::Interleave(empty, &untouched), 0);
    EXPECT_EQ(untouched, 0x5A);
}
} // namespace
