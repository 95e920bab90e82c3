/*
 * Packs separate vertex channel arrays into one interleaved buffer. Interleave turns the present
 * channels into a mask and the mask's element sizes into a key; a match in kRoutines selects a
 * loop compiled for just those sizes, and otherwise InterleaveGeneral copies channel by channel.
 * Both paths place channels in index order without padding, so they produce the same bytes. The
 * destination must not overlap the sources, since elements are copied with memcpy.
 */
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"

#include <array>
#include <cstring>
#include <utility>

namespace
{
constexpr int kColorSize = 4;

struct ChannelSource
{
    const uint8_t* data;
    size_t stride;
};

// Copies one element whose size is fixed at compile time. Only the colour channel has 4-byte
// elements, so the size alone tells where a swap applies; other sizes ignore Swap.
template <int Size, bool Swap> inline void CopyElement(uint8_t* out, const uint8_t* in)
{
    std::memcpy(out, in, Size);
    if constexpr (Swap && Size == kColorSize)
    {
        // Read from the input, not from the output just written, so neither byte is lost: 10 20 30
        // 40 becomes 30 20 10 40.
        out[0] = in[2];
        out[2] = in[0];
    }
}

// One loop over the vertices for one sequence of element sizes. The sizes
// and offsets are constants and the sources live in locals (never stored
// where a write to the output could reach them), so each element is one
// fixed-size copy.
template <bool Swap, int... Sizes, size_t... Index>
void CopySequence(const ChannelSource* sources, uint8_t* out, int vertexCount, std::index_sequence<Index...>)
{
    constexpr int kSizes[] = {Sizes...};
    constexpr int kStride = (Sizes + ...);
    // Each offset is the sum of the sizes before it: sizes 12, 4, 8 give offsets 0, 12, 16 and a
    // stride of 24.
    constexpr auto kOffsets = []
    {
        std::array<int, sizeof...(Sizes)> offsets = {};
        int offset = 0;
        for (size_t i = 0; i < sizeof...(Sizes); ++i)
        {
            offsets[i] = offset;
            offset += kSizes[i];
        }
        return offsets;
    }();
    // Entry i must describe the channel whose size is kSizes[i]; Interleave ensures this by
    // filling sources in the channel order that built the key.
    const uint8_t* const in[] = {sources[Index].data...};
    const size_t strides[] = {sources[Index].stride...};
    for (size_t v = 0; v < size_t(vertexCount); ++v)
    {
        (CopyElement<Sizes, Swap>(out + kOffsets[Index], in[Index] + v * strides[Index]), ...);
        out += kStride;
    }
}

template <bool Swap, int... Sizes> void InterleaveSequence(ChannelSource* sources, uint8_t* out, int vertexCount)
{
    CopySequence<Swap, Sizes...>(sources, out, vertexCount, std::make_index_sequence<sizeof...(Sizes)>());
}

using Routine = void (*)(ChannelSource*, uint8_t*, int);

// A sequence of element sizes as one number: a digit 1..4 per channel (4,
// 8, 12 or 16 bytes), first channel highest.
constexpr uint32_t EncodeSize(int size)
{
    return uint32_t(size / 4);
}
// Sizes 12, 12, 8 become digits 3, 3, 2, so the key is (3 * 8 + 3) * 8 + 2 = 218. No digit is 0,
// so sequences of different lengths cannot share a key, and six channels need only 18 bits.
template <int... Sizes> constexpr uint32_t EncodeSequence()
{
    uint32_t key = 0;
    ((key = key * 8 + EncodeSize(Sizes)), ...);
    return key;
}

struct SequenceRoutine
{
    uint32_t key;
    Routine plain;
    Routine swapped;
};

template <int... Sizes> constexpr SequenceRoutine MakeRoutine()
{
    return {EncodeSequence<Sizes...>(), &InterleaveSequence<false, Sizes...>, &InterleaveSequence<true, Sizes...>};
}

// The channel sets meshes and per-frame geometry use; every other set takes
// the general loop.
constexpr SequenceRoutine kRoutines[] = {
    MakeRoutine<12>(),
    MakeRoutine<12, 16>(),
    MakeRoutine<12, 12>(),
    MakeRoutine<12, 8>(),
    MakeRoutine<12, 4>(),
    MakeRoutine<12, 12, 16>(),
    MakeRoutine<12, 12, 8>(),
    MakeRoutine<12, 12, 4>(),
    MakeRoutine<12, 8, 16>(),
    MakeRoutine<12, 8, 8>(),
    MakeRoutine<12, 4, 16>(),
    MakeRoutine<12, 4, 8>(),
    MakeRoutine<12, 12, 8, 16>(),
    MakeRoutine<12, 12, 8, 8>(),
    MakeRoutine<12, 12, 4, 8>(),
    MakeRoutine<12, 12, 4, 16>(),
    MakeRoutine<12, 4, 8, 16>(),
    MakeRoutine<12, 4, 8, 8>(),
    MakeRoutine<12, 12, 8, 8, 16>(),
    MakeRoutine<12, 12, 4, 8, 16>(),
    MakeRoutine<12, 12, 4, 8, 8>(),
    MakeRoutine<12, 12, 4, 8, 8, 16>(),
};

// Must build keys exactly as EncodeSequence does, or lookups miss. Channels of equal size look the
// same: position with uv and position with uv1 both give 26 and share a routine, which works
// because the sources carry the actual arrays.
uint32_t EncodeMask(VertexChannelMask mask)
{
    uint32_t key = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) != 0)
            key = key * 8 + EncodeSize(GetVertexChannelSize(c));
    }
    return key;
}

const SequenceRoutine* FindRoutine(VertexChannelMask mask)
{
    const uint32_t key = EncodeMask(mask);
    for (const SequenceRoutine& routine : kRoutines)
    {
        if (routine.key == key)
            return &routine;
    }
    return nullptr;
}

template <int Size>
void CopyChannel(const uint8_t* source, size_t sourceStride, uint8_t* out, size_t stride, int vertexCount, bool swap)
{
    for (int v = 0; v < vertexCount; ++v)
    {
        if (swap)
            CopyElement<Size, true>(out, source);
        else
            CopyElement<Size, false>(out, source);
        out += stride;
        source += sourceStride;
    }
}

// One pass per channel, for the sets without a loop of their own.
void InterleaveGeneral(const VertexStreams& streams, uint8_t* destination, int stride, bool swapColorBytes)
{
    // Advances only past present channels, so an absent one leaves no gap in the vertex.
    int offset = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        const uint8_t* source = static_cast<const uint8_t*>(streams.channels[c]);
        if (source == nullptr)
            continue;
        const int size = GetVertexChannelSize(c);
        const size_t sourceStride = size_t(streams.GetStride(c));
        uint8_t* out = destination + offset;
        switch (size)
        {
        case 4:
            CopyChannel<4>(source, sourceStride, out, size_t(stride), streams.vertexCount, swapColorBytes);
            break;
        case 8:
            CopyChannel<8>(source, sourceStride, out, size_t(stride), streams.vertexCount, false);
            break;
        case 12:
            CopyChannel<12>(source, sourceStride, out, size_t(stride), streams.vertexCount, false);
            break;
        // 16 bytes, the tangent's size, is the only one left.
        default:
            CopyChannel<16>(source, sourceStride, out, size_t(stride), streams.vertexCount, false);
            break;
        }
        offset += size;
    }
}
} // namespace

int GetVertexSize(VertexChannelMask mask)
{
    int size = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if ((mask & (1u << c)) != 0)
            size += GetVertexChannelSize(c);
    }
    return size;
}

size_t ComputeVertexBufferSize(const VertexStreams& streams)
{
    // A negative count would convert to a huge size_t, so it counts as zero.
    const int vertexCount = streams.vertexCount > 0 ? streams.vertexCount : 0;
    return size_t(vertexCount) * size_t(GetVertexSize(streams.GetChannelMask()));
}

bool VertexStreamInterleaver::HasDedicatedRoutine(VertexChannelMask mask)
{
    return FindRoutine(mask) != nullptr;
}

int VertexStreamInterleaver::Interleave(const VertexStreams& streams, void* destination, bool swapColorBytes)
{
    const VertexChannelMask mask = streams.GetChannelMask();
    const int stride = GetVertexSize(mask);
    // Without vertices the vertex size is still answered, and the destination is not touched.
    if (stride == 0 || streams.vertexCount <= 0)
        return stride;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const SequenceRoutine* routine = FindRoutine(mask);
    if (routine == nullptr)
    {
        InterleaveGeneral(streams, out, stride, swapColorBytes);
        return stride;
    }
    ChannelSource sources[kVertexChannelCount];
    // Ends equal to the routine's number of sizes, because the key holds one digit per present
    // channel.
    int count = 0;
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        if (streams.channels[c] != nullptr)
            sources[count++] = {static_cast<const uint8_t*>(streams.channels[c]), size_t(streams.GetStride(c))};
    }
    (swapColorBytes ? routine->swapped : routine->plain)(sources, out, streams.vertexCount);
    return stride;
}
