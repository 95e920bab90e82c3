/*
 * Reads the length and rate of Ogg Vorbis bytes, or decodes them whole, through a
 * VorbisMemoryStream. Both functions clear their output first, so a failure leaves it empty.
 */
#include "Runtime/Audio/Streaming/OggVorbisDecoding.h"

#include "Runtime/Audio/Streaming/VorbisMemoryStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

bool GetOggVorbisInfo(const uint8_t* data, size_t size, OggVorbisInfo& outInfo)
{
    outInfo = {};
    VorbisMemoryStream stream;
    if (!stream.Open(data, size))
        return false;
    outInfo.lengthSeconds = float(stream.GetTotalTime());
    outInfo.frequency = stream.GetRate();
    return true;
}

bool DecodeOggVorbis(const uint8_t* data, size_t size, DecodedVorbis& out, size_t maxBytes)
{
    out = {};
    VorbisMemoryStream stream;
    if (!stream.Open(data, size))
        return false;
    const int64_t frames = stream.GetTotalFrames();
    // Two bytes per sample and channel: 44100 stereo frames make 176400 bytes.
    const int64_t bytes = frames * stream.GetChannels() * 2;
    if (frames < 0 || stream.GetChannels() <= 0 || uint64_t(bytes) > maxBytes)
    {
        ErrorString("Ogg Vorbis data would decode to " + std::to_string(bytes) + " bytes; at most " +
                    std::to_string(maxBytes) + " are decoded");
        return false;
    }
    out.pcm.resize(size_t(bytes));
    size_t filled = 0;
    // Starts positive so that a stream of zero frames, which skips the loop, counts as success.
    long result = 1;
    // The frame count bounds the output: a stream that decodes to more than
    // it claimed is cut at that size.
    while (filled < out.pcm.size())
    {
        // Asks for at most 256 KiB, which fits an int; a read may deliver less, so filled advances
        // by what came.
        const int piece = int(std::min<size_t>(out.pcm.size() - filled, 262144));
        result = stream.Read(out.pcm.data() + filled, piece);
        if (result <= 0)
            break;
        filled += size_t(result);
    }
    if (result < 0)
    {
        out = {};
        return false;
    }
    // A stream that ends before its claimed length is trimmed to what was decoded.
    out.pcm.resize(filled);
    out.format = stream.GetFormat();
    out.frequency = stream.GetRate();
    return true;
}
