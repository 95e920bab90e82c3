/*
 * Saves rendered frames to a small binary file, loads them again and compares two of them with
 * some leeway for rasteriser differences. The file is a header of three 32-bit values (magic,
 * width, height) followed by four bytes a pixel, and writer and reader must agree on it. The
 * comparison asks Judge about each pixel and sums the verdicts into counts, the largest channel
 * step and a text for the first difference.
 */
#include "Tests/Runtime/GfxDevice/SceneFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace
{
// Written in the machine's own byte order; the letters read in this order in a file from a
// little-endian machine.
constexpr uint32_t kMagic = 0x4D524653; // "SFRM"
// Bounds what a header can make the reader allocate: 4096 * 4096 * 4 bytes, or 64 MiB.
constexpr int kMaxSide = 4096;

// Closes the file on every return path. unique_ptr doesn't call its deleter for null, so a failed
// fopen never reaches fclose.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

enum class Verdict
{
    kMatch,
    kOnEdge,
    kDiffers,
};

// How found compares with the reference's pixel at (x, y). Within the
// tolerance in every channel it matches. Otherwise, where the reference's
// 3 x 3 neighbourhood spans more than edgeStep in a channel, the pixel may
// lie on an edge that the other rasteriser put one pixel further: it is
// on the edge when found lies within the neighbourhood's range of each
// channel, widened by a quarter of that range (a step of a gradient beyond
// the edge) and the tolerance.
Verdict Judge(const SceneFrame& reference, int x, int y, const uint8_t* found, int tolerance, int edgeStep,
              int channels)
{
    const uint8_t* expected = reference.At(x, y);
    bool within = true;
    for (int c = 0; c < channels; ++c)
        within = within && std::abs(int(found[c]) - int(expected[c])) <= tolerance;
    if (within)
        return Verdict::kMatch;
    // Starts inside out, so the first neighbour sets both ends. The pixel itself belongs to the
    // window, so the range is never empty.
    int low[4] = {255, 255, 255, 255};
    int high[4] = {0, 0, 0, 0};
    // The window is cut off at the frame's border: a corner pixel of a larger frame sees only 2 x
    // 2 pixels.
    for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, reference.height - 1); ++ny)
    {
        for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, reference.width - 1); ++nx)
        {
            const uint8_t* neighbour = reference.At(nx, ny);
            for (int c = 0; c < channels; ++c)
            {
                low[c] = std::min(low[c], int(neighbour[c]));
                high[c] = std::max(high[c], int(neighbour[c]));
            }
        }
    }
    bool edge = false;
    for (int c = 0; c < channels; ++c)
        edge = edge || high[c] - low[c] > edgeStep;
    // In a flat area there is no edge to excuse a difference, however small it is beyond the
    // tolerance.
    if (!edge)
        return Verdict::kDiffers;
    for (int c = 0; c < channels; ++c)
    {
        // For a range of 100 to 180 and a tolerance of 2 the margin is 2 + 80 / 4 = 22, so 78 to
        // 202 passes. A channel that is flat here gets the tolerance alone, even when another
        // channel made this an edge.
        const int margin = tolerance + (high[c] - low[c]) / 4;
        if (found[c] < low[c] - margin || found[c] > high[c] + margin)
            return Verdict::kDiffers;
    }
    return Verdict::kOnEdge;
}
} // namespace

bool WriteSceneFrame(const std::string& path, const SceneFrame& frame)
{
    // Checked before opening, so a frame whose pixels don't fit its size can't overwrite an
    // existing file. The casts keep the product out of int range limits.
    if (frame.pixels.size() != size_t(frame.width) * size_t(frame.height) * 4)
        return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr)
        return false;
    const uint32_t header[3] = {kMagic, uint32_t(frame.width), uint32_t(frame.height)};
    // Each block is written as one item, so a short write counts as 0 and returns false.
    return std::fwrite(header, sizeof(header), 1, file.get()) == 1 &&
           std::fwrite(frame.pixels.data(), frame.pixels.size(), 1, file.get()) == 1;
}

bool ReadSceneFrame(const std::string& path, SceneFrame& outFrame)
{
    File file(std::fopen(path.c_str(), "rb"));
    uint32_t header[3] = {};
    // The order matters: the file is tested before it is read, and the header is read before its
    // values are used. Both sides are known to be 1 to 4096 before they become int and size the
    // buffer.
    if (file == nullptr || std::fread(header, sizeof(header), 1, file.get()) != 1 || header[0] != kMagic ||
        header[1] == 0 || header[2] == 0 || header[1] > kMaxSide || header[2] > kMaxSide)
        return false;
    // Filled locally and moved out only at the end, so a failed read leaves outFrame as it was.
    SceneFrame frame;
    frame.width = int(header[1]);
    frame.height = int(header[2]);
    frame.pixels.resize(size_t(frame.width) * size_t(frame.height) * 4);
    // The pixels, and nothing after them.
    if (std::fread(frame.pixels.data(), frame.pixels.size(), 1, file.get()) != 1 || std::fgetc(file.get()) != EOF)
        return false;
    outFrame = std::move(frame);
    return true;
}

SceneFrameComparison CompareSceneFrames(const SceneFrame& reference, const SceneFrame& actual, int tolerance,
                                        int edgeStep, bool compareAlpha)
{
    SceneFrameComparison result;
    // Must come before the loop, which uses the same x and y in both frames.
    if (reference.width != actual.width || reference.height != actual.height ||
        reference.pixels.size() != actual.pixels.size())
    {
        // Counts the whole larger frame as different, with 255 as the largest step a byte channel
        // can have.
        result.differingPixels = std::max(reference.width * reference.height, actual.width * actual.height);
        result.largestStep = 255;
        result.firstDifference = "frames of " + std::to_string(reference.width) + "x" +
                                 std::to_string(reference.height) + " and " + std::to_string(actual.width) + "x" +
                                 std::to_string(actual.height);
        return result;
    }
    const int channels = compareAlpha ? 4 : 3;
    for (int y = 0; y < reference.height; ++y)
    {
        for (int x = 0; x < reference.width; ++x)
        {
            // largestStep takes in every pixel, also those that match or lie on an edge, so it can
            // exceed the tolerance while differingPixels is 0.
            const uint8_t* expected = reference.At(x, y);
            const uint8_t* found = actual.At(x, y);
            for (int c = 0; c < channels; ++c)
                result.largestStep = std::max(result.largestStep, std::abs(int(found[c]) - int(expected[c])));
            // Only the reference's neighbourhood is searched for edges, so swapping the two frames
            // can change the result.
            const Verdict verdict = Judge(reference, x, y, found, tolerance, edgeStep, channels);
            if (verdict == Verdict::kMatch)
                continue;
            if (verdict == Verdict::kOnEdge)
            {
                ++result.edgePixels;
                continue;
            }
            // The old count is tested, so only the first differing pixel writes the text. Rows run
            // up from y = 0, so it is the lowest one, and the leftmost in its row.
            if (result.differingPixels++ == 0)
            {
                char text[160];
                std::snprintf(text, sizeof(text),
                              "pixel (%d, %d) from the bottom left: %d %d %d %d, expected %d %d %d %d", x, y, found[0],
                              found[1], found[2], found[3], expected[0], expected[1], expected[2], expected[3]);
                result.firstDifference = text;
            }
        }
    }
    return result;
}
