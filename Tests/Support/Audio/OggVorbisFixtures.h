#pragma once

#include <cstdint>
#include <vector>

// Ogg Vorbis data made at test time: a sine tone of the given pitch and
// amplitude (0 to 1) in every channel.
struct OggToneFixture
{
    int channels = 2;
    int rate = 44100;
    double seconds = 1.0;
    double toneHz = 441.0;
    float amplitude = 0.5f;
};
std::vector<uint8_t> MakeOggVorbis(const OggToneFixture& fixture);

// A 4 s stereo tone with a few bytes damaged three quarters in: its headers
// and length read, and decoding meets the damage as an error.
std::vector<uint8_t> MakeDamagedOggVorbis();
