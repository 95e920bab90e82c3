/*
 * Checks the arithmetic that picks a shadow map's size, shrinks it to the memory at hand, places
 * the cascade splits and keeps stored settings in range. The functions are called directly with
 * made-up device limits, so no graphics device is involved. Most of it is tables of input and
 * expected output, where a new case is one more row.
 */
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowMapSize.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
// Both size limits are well above the largest result in the table, 4096, so the rows are decided
// by the light's extent and the memory and not by these limits.
GraphicsCaps CapsWithMemory(float megabytes)
{
    GraphicsCaps caps;
    caps.videoMemoryMB = megabytes;
    caps.maxRenderTextureSize = 8192;
    caps.maxCubeMapSize = 8192;
    return caps;
}

TEST(ShadowMapSize, FollowsTheLightsExtentTheQualityAndTheMemory)
{
    // The sizes follow rounding up to a power of two: 300 pixels give 512, a shift of 1 halves
    // that to 256, and 10 pixels give 16. A spot of 3000 pixels would reach 4096 but is held to
    // 1024 with 256 MB and to 2048 with 512 MB.
    const struct
    {
        const char* what;
        int type;
        float screenExtent;
        float viewportExtent;
        int shift;
        float memoryMB;
        int expected;
    } cases[] = {
        {"spot over 300 x 200 pixels", Light::kSpot, 300.0f, 1024.0f, 0, 256.0f, 512},
        {"the same at half resolution", Light::kSpot, 300.0f, 1024.0f, 1, 256.0f, 256},
        {"a spot of 10 pixels", Light::kSpot, 10.0f, 1024.0f, 0, 256.0f, 16},
        {"a spot filling a large screen", Light::kSpot, 3000.0f, 3000.0f, 0, 256.0f, 1024},
        {"the same with much memory", Light::kSpot, 3000.0f, 3000.0f, 0, 512.0f, 2048},
        {"directional in 1024 x 768", Light::kDirectional, 1024.0f, 1024.0f, 0, 256.0f, 2048},
        {"the same with 512 MB", Light::kDirectional, 1024.0f, 1024.0f, 0, 512.0f, 2048},
        {"directional in a large viewport", Light::kDirectional, 3000.0f, 3000.0f, 0, 256.0f, 2048},
        {"the same with much memory", Light::kDirectional, 3000.0f, 3000.0f, 0, 480.0f, 4096},
        {"directional in a tiny viewport", Light::kDirectional, 4.0f, 4.0f, 2, 256.0f, 32},
        {"point filling a large screen", Light::kPoint, 3000.0f, 3000.0f, 0, 256.0f, 512},
        {"the same with much memory", Light::kPoint, 3000.0f, 3000.0f, 0, 512.0f, 1024},
        {"a point light of 10 pixels", Light::kPoint, 10.0f, 1024.0f, 0, 512.0f, 16},
        {"an unknown type", 7, 300.0f, 1024.0f, 0, 256.0f, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected,
                  ShadowMapSizeForExtent(c.type, c.screenExtent, c.viewportExtent, c.shift, CapsWithMemory(c.memoryMB)))
            << c.what;

    // The device's largest render texture bounds every kind.
    GraphicsCaps small = CapsWithMemory(512.0f);
    // The call below has the same arguments as the directional row with 512 MB, which gives 2048,
    // so the 256 can come from this limit alone.
    small.maxRenderTextureSize = 256;
    EXPECT_EQ(256, ShadowMapSizeForExtent(Light::kDirectional, 1024.0f, 1024.0f, 0, small));
}

// Passed as the cost function, at 6 bytes per pixel: 2048 x 1024 comes to 12 MB.
int DepthBytes(int width, int height)
{
    return 6 * width * height;
}

TEST(ShadowMapSize, HalvesUntilTheMapFitsThirtyPercentOfTheFreeMemory)
{
    int width = 2048;
    int height = 1024;
    // 12 MB against a budget of 0.3 x 32 MB.
    ASSERT_TRUE(FitShadowMapToMemory(width, height, 32.0 * 1024.0, &DepthBytes));
    // The free memory is given in kilobytes. The budget is 9.6 MB, so 12 MB is too much; halving
    // both sides leaves 1024 x 512 at 3 MB, which fits.
    EXPECT_EQ(1024, width);
    EXPECT_EQ(512, height);

    // Nothing fits: no map, and the size is left as it was.
    width = 64;
    height = 64;
    // The budget is 0.3 x 512, about 154 bytes. Even 8 x 8 needs 384, and the halving has to give
    // up before 4 x 4, whose 96 bytes would fit.
    EXPECT_FALSE(FitShadowMapToMemory(width, height, 0.5, &DepthBytes));
    EXPECT_EQ(64, width);
    // Free memory may come in as a negative number, which is treated as having no room.
    EXPECT_FALSE(FitShadowMapToMemory(width, height, -100.0, &DepthBytes));
}

TEST(ShadowMapSize, CascadeSplitsCoverTheShadowDistanceAndTheSlotsBeyondGrow)
{
    // Between 1 and 31 each cascade is twice as long as the one before: four of them split 30 into
    // 2, 4, 8 and 16, giving 3, 7, 15 and 31. Fractions measure the same range, so 3 becomes 2 /
    // 30 = 1/15. Past the last split both arrays grow by 1.1 separately: 31 becomes 34.1 and 1
    // becomes 1.1.
    const struct
    {
        int count;
        float distances[kShadowSplitSlots];
        float fractions[kShadowSplitSlots];
    } cases[] = {
        {1, {1.0f, 31.0f, 34.1f, 37.51f, 41.261f}, {0.0f, 1.0f, 1.1f, 1.21f, 1.331f}},
        {2, {1.0f, 11.0f, 31.0f, 34.1f, 37.51f}, {0.0f, 1.0f / 3.0f, 1.0f, 1.1f, 1.21f}},
        {4, {1.0f, 3.0f, 7.0f, 15.0f, 31.0f}, {0.0f, 1.0f / 15.0f, 0.2f, 7.0f / 15.0f, 1.0f}},
        // Counts the splits have no slots for are kept to 1, 2 or 4.
        {3, {1.0f, 11.0f, 31.0f, 34.1f, 37.51f}, {0.0f, 1.0f / 3.0f, 1.0f, 1.1f, 1.21f}},
        {8, {1.0f, 3.0f, 7.0f, 15.0f, 31.0f}, {0.0f, 1.0f / 15.0f, 0.2f, 7.0f / 15.0f, 1.0f}},
        {0, {1.0f, 31.0f, 34.1f, 37.51f, 41.261f}, {0.0f, 1.0f, 1.1f, 1.21f, 1.331f}},
        {-3, {1.0f, 31.0f, 34.1f, 37.51f, 41.261f}, {0.0f, 1.0f, 1.1f, 1.21f, 1.331f}},
    };
    for (const auto& c : cases)
    {
        float distances[kShadowSplitSlots];
        float fractions[kShadowSplitSlots];
        CalculateCascadeSplits(1.0f, 31.0f, c.count, distances, fractions);
        for (int i = 0; i < kShadowSplitSlots; ++i)
        {
            // Distances reach about 41 while fractions stay near 1, so the distances get the wider
            // tolerance.
            EXPECT_NEAR(c.distances[i], distances[i], 1e-4f) << c.count << " cascades, slot " << i;
            EXPECT_NEAR(c.fractions[i], fractions[i], 1e-5f) << c.count << " cascades, slot " << i;
        }
    }
}

TEST(ShadowMapSize, StoredCountsAndResolutionsAreKeptInRange)
{
    // One stored number is fed to both functions. Cascades go down to the nearest of 1, 2 and 4,
    // so 3 gives 2, while the resolution is limited to -1 through 2 and keeps -1 as a value of its
    // own.
    const struct
    {
        int stored;
        int cascades;
        int resolution;
    } cases[] = {{-5, 1, -1}, {0, 1, 0}, {1, 1, 1}, {2, 2, 2}, {3, 2, 2}, {4, 4, 2}, {1000, 4, 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.cascades, ClampShadowCascadeCount(c.stored)) << c.stored;
        EXPECT_EQ(c.resolution, ClampShadowResolution(c.stored)) << c.stored;
    }
}
} // namespace
