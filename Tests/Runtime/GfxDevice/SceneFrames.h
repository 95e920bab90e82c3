#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Read-backs of the device scenes: whole frames of 8-bit RGBA pixels, bottom
// row first, as ReadPixels gives them. One back end writes its frames to
// files, another reads them and compares its own against them.
struct SceneFrame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    const uint8_t* At(int x, int y) const { return pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// A small header (magic, width, height) and the pixels. False when the file
// cannot be written, or read back whole with a size that fits its bytes.
bool WriteSceneFrame(const std::string& path, const SceneFrame& frame);
bool ReadSceneFrame(const std::string& path, SceneFrame& outFrame);

struct SceneFrameComparison
{
    // Pixels off by more than the tolerance that the edge rule does not
    // accept either.
    int differingPixels = 0;
    // Pixels off by more than the tolerance that the edge rule accepts; the
    // caller decides how many of them a frame may have.
    int edgePixels = 0;
    // The largest difference of a compared channel anywhere in the frame.
    int largestStep = 0;
    // The first differing pixel, for the failure message; empty when none.
    std::string firstDifference;
};

// Back ends rasterise edges by their own rules, so a pixel whose 3 x 3
// neighbourhood in the reference spans more than edgeStep in a channel (it
// may lie on an edge) is accepted, as an edge pixel, when its value lies
// within that neighbourhood's range, widened by a quarter of the range and
// the tolerance: the colour of either side of an edge moved by one pixel.
// Every other pixel must match in each compared channel within tolerance.
// Alpha is compared only when compareAlpha. Frames of different sizes
// differ everywhere.
SceneFrameComparison CompareSceneFrames(const SceneFrame& reference, const SceneFrame& actual, int tolerance,
                                        int edgeStep, bool compareAlpha);
