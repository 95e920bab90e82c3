#include "Tests/Runtime/GfxDevice/SceneFrames.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace
{
// An 8 x 8 frame: grey, with a red square from (2, 2) to (5, 5) inclusive,
// moved by shift pixels to the right.
SceneFrame SquareFrame(int shift = 0)
{
    SceneFrame frame;
    frame.width = frame.height = 8;
    frame.pixels.assign(8 * 8 * 4, 100);
    for (int y = 2; y <= 5; ++y)
    {
        for (int x = 2 + shift; x <= 5 + shift; ++x)
        {
            uint8_t* pixel = frame.pixels.data() + (y * 8 + x) * 4;
            pixel[0] = 250;
            pixel[1] = 10;
        }
    }
    return frame;
}

TEST(SceneFrames, EdgesMayMoveOnePixelWhileEverythingElseMatchesWithinTheTolerance)
{
    struct Case
    {
        const char* what;
        SceneFrame actual;
        bool compareAlpha;
        int differing;
        int onEdges;
    };
    SceneFrame tinted = SquareFrame();
    tinted.pixels[(4 * 8 + 4) * 4 + 2] += 3;
    SceneFrame offInside = SquareFrame();
    offInside.pixels[(4 * 8 + 4) * 4 + 2] += 4;
    SceneFrame offAlpha = SquareFrame();
    offAlpha.pixels[(0 * 8 + 7) * 4 + 3] = 0;
    SceneFrame interiorGone = SquareFrame();
    for (int y = 3; y <= 4; ++y)
    {
        for (int x = 3; x <= 4; ++x)
            interiorGone.pixels[(y * 8 + x) * 4] = 100;
    }
    const Case cases[] = {
        {"the same frame", SquareFrame(), true, 0, 0},
        {"within the tolerance", std::move(tinted), true, 0, 0},
        {"one step past it, inside", std::move(offInside), true, 1, 0},
        // Columns 2 and 6 change, four rows each.
        {"the square one pixel right: only edge pixels change", SquareFrame(1), true, 0, 8},
        // Column 7 (four rows) is no edge of the reference, and the middle
        // of column 3 (two rows) lost its red two pixels from the edge; the
        // other ten changes lie on edges.
        {"the square two pixels right", SquareFrame(2), true, 6, 10},
        {"alpha differs in a corner", offAlpha, true, 1, 0},
        {"alpha left out", offAlpha, false, 0, 0},
        {"the inside of the square missing", std::move(interiorGone), true, 4, 0},
    };
    const SceneFrame reference = SquareFrame();
    for (const Case& c : cases)
    {
        const SceneFrameComparison result = CompareSceneFrames(reference, c.actual, 3, 24, c.compareAlpha);
        EXPECT_EQ(c.differing, result.differingPixels) << c.what << ": " << result.firstDifference;
        EXPECT_EQ(c.onEdges, result.edgePixels) << c.what;
        EXPECT_EQ(c.differing == 0, result.firstDifference.empty()) << c.what;
    }
}

// A steep gradient spans more than the edge step around every pixel, yet
// its colours must still match: red and blue traded places is no edge.
TEST(SceneFrames, ASteepGradientIsNoLicenceForOtherColours)
{
    SceneFrame ramp;
    ramp.width = ramp.height = 8;
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
            ramp.pixels.insert(ramp.pixels.end(), {uint8_t(250 - 30 * x), 60, uint8_t(30 * x), 255});
    }
    SceneFrame swapped = ramp;
    for (size_t i = 0; i < swapped.pixels.size(); i += 4)
        std::swap(swapped.pixels[i], swapped.pixels[i + 2]);
    SceneFrame stepOff = ramp;
    stepOff.pixels[(3 * 8 + 3) * 4] += 10;
    EXPECT_EQ(0, CompareSceneFrames(ramp, ramp, 3, 24, true).differingPixels);
    // Only column 4, where the two ramps cross, stays close enough, as
    // pixels on an edge; the first column is off the most, by all of red's 250.
    const SceneFrameComparison swappedResult = CompareSceneFrames(ramp, swapped, 3, 24, true);
    EXPECT_EQ(56, swappedResult.differingPixels);
    EXPECT_EQ(8, swappedResult.edgePixels);
    EXPECT_EQ(250, swappedResult.largestStep);
    // Within a quarter of the neighbourhood's span past its range.
    const SceneFrameComparison stepOffResult = CompareSceneFrames(ramp, stepOff, 3, 24, true);
    EXPECT_EQ(0, stepOffResult.differingPixels);
    EXPECT_EQ(1, stepOffResult.edgePixels);
}

TEST(SceneFrames, FramesOfAnotherSizeDifferEverywhere)
{
    SceneFrame small;
    small.width = small.height = 4;
    small.pixels.assign(4 * 4 * 4, 100);
    const SceneFrameComparison result = CompareSceneFrames(SquareFrame(), small, 3, 24, true);
    EXPECT_EQ(64, result.differingPixels);
    EXPECT_EQ(255, result.largestStep);
}

TEST(SceneFrames, FilesKeepTheFrameAndRefuseWhatIsNotOne)
{
    TemporaryFolder folder;
    const std::string path = folder.GetPath() + "/square.frame";
    ASSERT_TRUE(WriteSceneFrame(path, SquareFrame()));
    SceneFrame read;
    ASSERT_TRUE(ReadSceneFrame(path, read));
    EXPECT_EQ(8, read.width);
    EXPECT_EQ(8, read.height);
    EXPECT_EQ(SquareFrame().pixels, read.pixels);

    SceneFrame wrongSize = SquareFrame();
    wrongSize.pixels.pop_back();
    EXPECT_FALSE(WriteSceneFrame(folder.GetPath() + "/bad.frame", wrongSize));

    // Cut short, and with a byte past the pixels.
    const std::string cut = folder.GetPath() + "/cut.frame";
    const std::string longer = folder.GetPath() + "/longer.frame";
    std::FILE* source = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, source);
    std::vector<char> bytes(12 + 8 * 8 * 4);
    ASSERT_EQ(1u, std::fread(bytes.data(), bytes.size(), 1, source));
    std::fclose(source);
    for (const auto& [name, size] : {std::pair{cut, bytes.size() - 1}, std::pair{longer, bytes.size()}})
    {
        std::FILE* file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), size, 1, file);
        if (name == longer)
            std::fputc(0, file);
        std::fclose(file);
        SceneFrame refused = SquareFrame(1);
        EXPECT_FALSE(ReadSceneFrame(name, refused)) << name;
        EXPECT_EQ(SquareFrame(1).pixels, refused.pixels) << "left unchanged";
    }
    EXPECT_FALSE(ReadSceneFrame(folder.GetPath() + "/missing.frame", read));
}
} // namespace
