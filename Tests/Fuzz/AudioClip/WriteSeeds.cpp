/*
 * Builds six inputs for the audio clip fuzzer and writes each to a file of its own. Ogg Vorbis
 * files go in as they are, while stored clips are first filled as AudioClip objects and then
 * serialized. Either way Seed puts the fuzzer's two control bytes in front.
 */
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Seed(uint8_t mode, const std::vector<uint8_t>& bytes)
{
    // An even mode marks an Ogg Vorbis file, an odd one a stored clip. The 128 makes the fuzzer
    // seek to 128/255 of the total time, about halfway; stored clips ignore it.
    std::vector<uint8_t> seed = {mode, 128};
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

// A clip's stream bytes, holding data in the format.
std::vector<uint8_t> StoredClip(AudioClip::Format format, const std::vector<uint8_t>& data)
{
    std::unique_ptr<AudioClip> clip(
        static_cast<AudioClip*>(CreateObjectOfClass(AudioClip::kClassID, 0, kCreateObjectUnregistered)));
    // No format or rate is passed for Ogg data, only for PCM, whose raw bytes carry neither.
    if (format == AudioClip::kFormatOggVorbis)
        clip->InitFromOggVorbis(data.data(), data.size());
    else
        clip->InitFromPCM(format, 22050, data.data(), data.size());
    return WriteObject(*clip);
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// Ogg Vorbis files mono and stereo, whole and damaged, and stored clips of
// PCM and Ogg data.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: AudioClipFuzzSeeds <existing folder>\n");
        return 2;
    }
    RegisterEngineClasses();
    const std::string folder = argv[1];
    const std::vector<uint8_t> mono = MakeOggVorbis({1, 22050, 0.25, 441.0, 0.5f});
    const std::vector<uint8_t> stereo = MakeOggVorbis({2, 44100, 0.25, 441.0, 0.5f});
    const std::vector<uint8_t> pcm(256, 0x40);
    bool written = true;
    written = WriteSeed(folder + "/ogg-mono", Seed(0, mono)) && written;
    written = WriteSeed(folder + "/ogg-stereo", Seed(0, stereo)) && written;
    written = WriteSeed(folder + "/ogg-damaged", Seed(0, MakeDamagedOggVorbis())) && written;
    written = WriteSeed(folder + "/clip-pcm16", Seed(1, StoredClip(AudioClip::kFormatStereo16, pcm))) && written;
    // Mode 3 sets bits 0 and 1, so the fuzzer reads this clip through its swapped stream.
    written = WriteSeed(folder + "/clip-pcm8", Seed(3, StoredClip(AudioClip::kFormatMono8, pcm))) && written;
    written = WriteSeed(folder + "/clip-ogg", Seed(1, StoredClip(AudioClip::kFormatOggVorbis, mono))) && written;
    if (!written)
    {
        std::fprintf(stderr, "AudioClipFuzzSeeds: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
