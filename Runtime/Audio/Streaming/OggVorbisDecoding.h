#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Whole-file queries and decoding of Ogg Vorbis bytes in memory.

struct OggVorbisInfo
{
    float lengthSeconds = 0.0f;
    int frequency = 0;
};
// False (length and frequency 0) when the bytes are no Ogg Vorbis stream.
bool GetOggVorbisInfo(const uint8_t* data, size_t size, OggVorbisInfo& outInfo);

// Decoded sound is never larger than this: a download cannot claim more
// memory than a long piece of music needs.
inline constexpr size_t kMaxDecodedVorbisBytes = size_t(256) << 20;

struct DecodedVorbis
{
    std::vector<uint8_t> pcm;
    ALenum format = 0;
    int frequency = 0;
};
// Decodes the whole stream into 16-bit samples. The output is sized from the
// stream's own frame count, and a stream that claims more than maxBytes, or
// does not say, is refused with an error. False (the output empty) for bytes
// that are no Ogg Vorbis stream and for a decoding error anywhere in the
// stream.
bool DecodeOggVorbis(const uint8_t* data, size_t size, DecodedVorbis& out, size_t maxBytes = kMaxDecodedVorbisBytes);
