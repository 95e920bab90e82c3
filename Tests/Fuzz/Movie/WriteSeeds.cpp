/*
 * Makes a handful of small movies and writes each behind one option byte, the layout the movie
 * fuzzer reads. The fixtures build on one another by copying, so a change to a base one reaches
 * those copied from it. The exit code is 1 if any seed could not be written.
 */
#include "Tests/Support/MovieFixtures/MovieFixtures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool WriteSeed(const std::string& path, uint8_t options, const std::vector<uint8_t>& movie)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written =
        std::fputc(options, file) != EOF && std::fwrite(movie.data(), 1, movie.size(), file) == movie.size();
    // The file is closed first, so it is closed even after a failed write, and an error while
    // flushing the last bytes counts as failure too.
    return std::fclose(file) == 0 && written;
}
} // namespace

// Writes the movie fuzzer's seed corpus into the folder named on the command
// line: small movies with video only, sound only and both, odd sizes, a
// picture offset and length comments, each with an option byte in front.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MovieFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    MovieFixture video;
    video.width = 24;
    video.height = 16;
    video.frameCount = 4;
    MovieFixture odd = video;
    odd.width = 13;
    odd.height = 7;
    odd.pictureX = 2;
    odd.pictureY = 4;
    odd.videoDuration = "0.5";
    // Copies take the values set so far, so the odd size, offset and duration must be in place
    // before this line.
    MovieFixture wideChroma = odd;
    wideChroma.pixelFormat = 422;
    wideChroma.pictureX = 3;
    MovieFixture fullChroma = odd;
    fullChroma.pixelFormat = 444;
    fullChroma.pictureY = 1;
    MovieFixture sound;
    sound.soundChannels = 2;
    sound.soundFrames = 6000;
    sound.soundRate = 11025;
    sound.soundDuration = "0.6";
    MovieFixture mono = sound;
    mono.soundChannels = 1;
    MovieFixture both = video;
    both.soundChannels = 1;
    both.soundFrames = 5000;
    both.soundRate = 11025;

    const struct
    {
        const char* name;
        // Bit 1 loops, bit 2 limits the sound channel and bit 4 delivers the movie in pieces, so 6
        // is a download with a limited channel.
        uint8_t options;
        const MovieFixture* fixture;
    } seeds[] = {
        {"video", 0, &video},      {"video-loop", 1, &video},   {"odd-stream", 4, &odd},
        {"sound", 2, &sound},      {"mono-loop", 3, &mono},     {"both", 0, &both},
        {"both-stream", 6, &both}, {"odd-422", 0, &wideChroma}, {"odd-444", 1, &fullChroma},
    };
    bool written = true;
    // WriteSeed comes before the && so that it still runs after an earlier failure.
    for (const auto& seed : seeds)
        written = WriteSeed(folder + "/" + seed.name + ".ogv", seed.options, MakeMovie(*seed.fixture)) && written;
    return written ? 0 : 1;
}
