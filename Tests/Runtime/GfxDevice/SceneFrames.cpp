#include "Tests/Runtime/GfxDevice/SceneFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace
{
constexpr uint32_t kMagic = 0x4D524653; // "SFRM"
constexpr int kMaxSide = 4096;

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsEdge(const SceneFrame& frame, int x, int y, int edgeStep, int channels)
{
    const uint8_t* centre = frame.At(x, y);
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int nx = x + dx;
            const int ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= frame.width || ny >= frame.height)
                continue;
            const uint8_t* neighbour = frame.At(nx, ny);
            for (int c = 0; c < channels; ++c)
            {
                if (std::abs(int(centre[c]) - int(neighbour[c])) > edgeStep)
                    return true;
            }
        }
    }
    return false;
}
} // namespace

bool WriteSceneFrame(const std::string& path, const SceneFrame& frame)
{
    if (frame.pixels.size() != size_t(frame.width) * size_t(frame.height) * 4)
        return false;
    File file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr)
        return false;
    const uint32_t header[3] = {kMagic, uint32_t(frame.width), uint32_t(frame.height)};
    return std::fwrite(header, sizeof(header), 1, file.get()) == 1 &&
           std::fwrite(frame.pixels.data(), frame.pixels.size(), 1, file.get()) == 1;
}

bool ReadSceneFrame(const std::string& path, SceneFrame& outFrame)
{
    File file(std::fopen(path.c_str(), "rb"));
    uint32_t header[3] = {};
    if (file == nullptr || std::fread(header, sizeof(header), 1, file.get()) != 1 || header[0] != kMagic ||
        header[1] == 0 || header[2] == 0 || header[1] > kMaxSide || header[2] > kMaxSide)
        return false;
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
    if (reference.width != actual.width || reference.height != actual.height ||
        reference.pixels.size() != actual.pixels.size())
    {
        result.differingPixels = std::max(reference.width * reference.height, actual.width * actual.height);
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
            const uint8_t* expected = reference.At(x, y);
            const uint8_t* found = actual.At(x, y);
            bool differs = false;
            for (int c = 0; c < channels; ++c)
                differs = differs || std::abs(int(expected[c]) - int(found[c])) > tolerance;
            if (!differs || IsEdge(reference, x, y, edgeStep, channels))
                continue;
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
