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
    // Pixels outside the edge mask with a channel off by more than the tolerance.
    int differingPixels = 0;
    // The first of them, for the failure message; empty when they agree.
    std::string firstDifference;
};

// Back ends rasterise edges by their own rules, so every pixel within one
// pixel of a jump in the reference (a neighbour, diagonals included, whose
// channel differs by more than edgeStep) is left out; every other pixel must
// match in each compared channel within tolerance. Alpha is compared only
// when compareAlpha. Frames of different sizes differ everywhere.
SceneFrameComparison CompareSceneFrames(const SceneFrame& reference, const SceneFrame& actual, int tolerance,
                                        int edgeStep, bool compareAlpha);
