/*
 * Encodes short tones to Ogg Vorbis in memory and checks both ways of reading them: the query for
 * rate and length, and the full decode to 16-bit PCM. The parameterised test compares the result
 * with the tone the bytes were made from, so the fixture supplies both input and expected values.
 * The other tests cover refusals: bytes of another kind, a byte bound that is too small, and a
 * damaged stream. There the decode must return false and leave the PCM empty.
 */
#include "Runtime/Audio/Streaming/OggVorbisDecoding.h"

#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
struct DecodeCase
{
    const char* what;
    OggToneFixture tone;
    ALenum format;
};

class DecodeOggVorbisTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodeOggVorbisTest, DecodesEveryFrameInTheStreamsFormat)
{
    const DecodeCase& test = GetParam();
    const std::vector<uint8_t> ogg = MakeOggVorbis(test.tone);
    ASSERT_FALSE(ogg.empty());

    OggVorbisInfo info;
    ASSERT_TRUE(GetOggVorbisInfo(ogg.data(), ogg.size(), info));
    EXPECT_EQ(info.frequency, test.tone.rate);
    EXPECT_NEAR(info.lengthSeconds, test.tone.seconds, 1e-3);

    DecodedVorbis decoded;
    ASSERT_TRUE(DecodeOggVorbis(ogg.data(), ogg.size(), decoded));
    EXPECT_EQ(decoded.format, test.format);
    EXPECT_EQ(decoded.frequency, test.tone.rate);
    // Rounded, because seconds times rate is a floating-point product. The mono case gives 0.5 *
    // 22050 = 11025 frames, so 11025 * 1 * 2 = 22050 bytes; the stereo case gives 12000 frames and
    // 48000 bytes.
    const size_t frames = size_t(std::lround(test.tone.seconds * test.tone.rate));
    EXPECT_EQ(decoded.pcm.size(), frames * size_t(test.tone.channels) * 2);
    // The tone is there: its loudest sample is near the amplitude.
    int16_t peak = 0;
    for (size_t i = 0; i + 1 < decoded.pcm.size(); i += 2)
    {
        // Samples are stored low byte first. The cast to 16 bits restores the sign: bytes 0x00
        // 0xC0 make 49152, which becomes -16384, a level of 0.5.
        const auto sample = int16_t(decoded.pcm[i] | (decoded.pcm[i + 1] << 8));
        peak = std::max<int16_t>(peak, int16_t(std::abs(sample)));
    }
    // Vorbis is lossy, so the peak is only compared within a tolerance.
    EXPECT_NEAR(peak / 32768.0, test.tone.amplitude, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeOggVorbisTest,
    ::testing::Values(DecodeCase{"mono 22050", {1, 22050, 0.5, 441.0, 0.5f}, OpenALEnum::kFormatMono16},
                      DecodeCase{"stereo 48000", {2, 48000, 0.25, 480.0, 0.25f}, OpenALEnum::kFormatStereo16}));

TEST(DecodeOggVorbis, BytesThatAreNoOggVorbisGiveNothing)
{
    const std::vector<uint8_t> garbage(4096, 0x5A);
    // Starts with non-zero values, so the zeros expected below prove that a failed query resets
    // the result.
    OggVorbisInfo info{1.0f, 1};
    EXPECT_FALSE(GetOggVorbisInfo(garbage.data(), garbage.size(), info));
    EXPECT_EQ(info.frequency, 0);
    EXPECT_EQ(info.lengthSeconds, 0.0f);
    DecodedVorbis decoded;
    EXPECT_FALSE(DecodeOggVorbis(garbage.data(), garbage.size(), decoded));
    EXPECT_FALSE(DecodeOggVorbis(nullptr, 0, decoded));
    EXPECT_TRUE(decoded.pcm.empty());
}

// A download cannot make the decoder reserve more than the bound: the
// stream's own frame count is checked before anything is reserved.
TEST(DecodeOggVorbis, AStreamLargerThanTheBoundIsRefusedBeforeDecoding)
{
    const std::vector<uint8_t> ogg = MakeOggVorbis({2, 44100, 1.0, 441.0, 0.5f});
    LogCapture log;
    DecodedVorbis decoded;
    // One second of stereo needs 44100 * 4 = 176400 bytes. This bound is a single 4-byte frame
    // short; the call below with exactly 176400 succeeds, so the bound is inclusive.
    EXPECT_FALSE(DecodeOggVorbis(ogg.data(), ogg.size(), decoded, 44100 * 4 - 4));
    EXPECT_TRUE(decoded.pcm.empty());
    EXPECT_TRUE(log.Contains("Ogg Vorbis data would decode to 176400 bytes; at most 176396 are decoded"));
    EXPECT_TRUE(DecodeOggVorbis(ogg.data(), ogg.size(), decoded, 44100 * 4));
    EXPECT_EQ(decoded.pcm.size(), 44100u * 4);
}

// Damage inside the sound is a decoding error: no half-decoded clip.
TEST(DecodeOggVorbis, DamageInsideTheSoundGivesNoClip)
{
    const std::vector<uint8_t> ogg = MakeDamagedOggVorbis();
    OggVorbisInfo info;
    ASSERT_TRUE(GetOggVorbisInfo(ogg.data(), ogg.size(), info)) << "the damage is past the headers";
    DecodedVorbis decoded;
    EXPECT_FALSE(DecodeOggVorbis(ogg.data(), ogg.size(), decoded));
    EXPECT_TRUE(decoded.pcm.empty());
}
} // namespace
