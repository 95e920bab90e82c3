#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Ogg movies made at test time with the Theora and Vorbis encoders, so each
// test states the movie it plays instead of shipping opaque bytes. Pages of
// the two streams are interleaved by time, one page per video frame.
struct MovieFixture
{
    // Picture size; 0 for a movie without video. The coded frame is the
    // picture rounded up to 16 plus the picture offset.
    int width = 0;
    int height = 0;
    // Where the picture lies in the coded frame, from its top-left corner.
    int pictureX = 0;
    int pictureY = 0;
    int framesPerSecond = 10;
    int frameCount = 0;
    // 0 lets the encoder choose by quality (the stream then gives no rate).
    int videoBitrate = 0;
    // How the chroma planes are subsampled: 420 (half across and down),
    // 422 (half across) or 444 (none).
    int pixelFormat = 420;
    // Luma and chroma of picture pixel (x, y) of a frame, top row 0. A
    // chroma sample covers a block of the coded frame (see ChromaSamplePixel)
    // and takes the value of the block's first pixel inside the picture. By
    // default the frame number shows in the luma (36 + 20 x frame, grey) so
    // a test can tell frames apart.
    std::function<uint8_t(int frame, int x, int y)> luma;
    std::function<uint8_t(int frame, int x, int y)> chromaU;
    std::function<uint8_t(int frame, int x, int y)> chromaV;

    // 0 for a movie without sound.
    int soundChannels = 0;
    int soundRate = 22050;
    int soundFrames = 0;
    // A sample -1 to 1 of a sample frame and channel; a quiet tone by default.
    std::function<float(int frame, int channel)> sample;
    // Writes no bit rate into the sound header.
    bool soundWithoutBitrate = false;

    // Replaces the second header packet of "video" or "sound" with bytes
    // no decoder accepts (the pages stay well formed).
    std::string damagedHeader;

    // "DURATION" comments; empty for none.
    std::string videoDuration;
    std::string soundDuration;
};

std::vector<uint8_t> MakeMovie(const MovieFixture& fixture);

// Along one axis, the picture coordinate whose chroma function value the
// chroma sample covering picture coordinate `at` carries: blocks of
// 1 << shift pixels lie on the coded frame's grid, which starts `offset`
// pixels before the picture.
inline int ChromaSamplePixel(int at, int offset, int shift)
{
    const int first = ((at + offset) >> shift << shift) - offset;
    return first < 0 ? 0 : first;
}

// The default luma of frame number frame.
inline uint8_t FrameLuma(int frame)
{
    return uint8_t(36 + 20 * (frame % 10));
}
