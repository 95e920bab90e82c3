#include "Tests/Player/Executable/SampleScreenshot.h"

#include "Tests/Support/ImageFixtures/DecodedImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

std::string Describe(const std::array<int, 3>& color)
{
    return "(" + std::to_string(color[0]) + ", " + std::to_string(color[1]) + ", " + std::to_string(color[2]) + ")";
}

bool SampleScreenshot::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    DecodedImage decoded;
    if (bytes.empty() || !LoadPNGIntoImage(bytes.data(), bytes.size(), true, decoded))
        return false;
    m_Width = decoded.image.GetWidth();
    m_Height = decoded.image.GetHeight();
    m_Pixels.resize(size_t(m_Width) * m_Height * 4);
    for (int row = 0; row < m_Height; ++row)
        std::copy_n(decoded.image.GetRowPtr(row), size_t(m_Width) * 4, m_Pixels.begin() + size_t(row) * m_Width * 4);
    return true;
}

std::array<int, 3> SampleScreenshot::At(int x, int y) const
{
    const uint8_t* pixel = m_Pixels.data() + (size_t(m_Height - 1 - y) * m_Width + x) * 4;
    return {pixel[0], pixel[1], pixel[2]};
}

void ExpectWholeSampleScene(const SampleScreenshot& shot)
{
    const int width = shot.GetWidth();
    const int height = shot.GetHeight();
    ASSERT_GT(width, 8);
    ASSERT_GT(height, 8);
    // The camera clears to its sky: blue above the horizon in the top
    // corners, the brownish ground below it in the bottom ones. A picture
    // drawn into a smaller drawable than the window would leave three of
    // the corners black.
    const int skyCorners[2][2] = {{2, 2}, {width - 3, 2}};
    for (const auto& corner : skyCorners)
    {
        const std::array<int, 3> color = shot.At(corner[0], corner[1]);
        EXPECT_GT(color[2], color[0] + 40) << "corner " << corner[0] << "," << corner[1] << " of " << width << "x"
                                           << height << " is " << Describe(color) << ", not the sky";
    }
    const int groundCorners[2][2] = {{2, height - 3}, {width - 3, height - 3}};
    for (const auto& corner : groundCorners)
    {
        const std::array<int, 3> color = shot.At(corner[0], corner[1]);
        EXPECT_GT(color[0], color[2] + 10) << "corner " << corner[0] << "," << corner[1] << " of " << width << "x"
                                           << height << " is " << Describe(color) << ", not the ground";
        EXPECT_GT(color[0], 60) << "corner " << corner[0] << "," << corner[1] << " is dark";
    }

    // The pedestal's top at the centre and its front face 40/480 of the
    // height below, both its orange; the sun shines down on the top, so the
    // top is clearly brighter than the front where no shadow falls on it
    // (the brightest of a row across its left half).
    const std::array<int, 3> centre = shot.At(width / 2, height / 2);
    const std::array<int, 3> front = shot.At(width / 2, height / 2 + height * 40 / 480);
    EXPECT_GT(centre[0], centre[2] + 20) << "the centre is " << Describe(centre) << ", not orange";
    EXPECT_GT(front[0], front[2] + 20) << "below the centre is " << Describe(front) << ", not orange";
    std::array<int, 3> top = centre;
    for (int x = width * 380 / 972; x <= width / 2; x += 4)
    {
        const std::array<int, 3> color = shot.At(x, height * 345 / 729);
        if (color[0] + color[1] + color[2] > top[0] + top[1] + top[2])
            top = color;
    }
    const int topBrightness = top[0] + top[1] + top[2];
    const int frontBrightness = front[0] + front[1] + front[2];
    EXPECT_GT(topBrightness * 10, frontBrightness * 11)
        << "the lit top " << Describe(top) << " is not brighter than the front face " << Describe(front);

    // The left crate rests on the pedestal's back left corner: its front
    // face is a dark brown, darker than the pedestal.
    const std::array<int, 3> crate = shot.At(width * 408 / 972, height * 332 / 729);
    EXPECT_TRUE(crate[0] > crate[1] && crate[1] > crate[2] && crate[0] + crate[1] + crate[2] < frontBrightness)
        << "the crate's place is " << Describe(crate) << ", not its brown";

    // The red sign swings on its hinge high on the right; just below the
    // hinge it covers the same place in every phase of the swing.
    const std::array<int, 3> sign = shot.At(width * 700 / 972, height * 100 / 729);
    EXPECT_TRUE(sign[0] > sign[1] + 50 && sign[0] > sign[2] + 50)
        << "below the sign's hinge is " << Describe(sign) << ", not its red";

    // The moon circling the orbiting cube leaves a yellow trail, right of
    // the cube over the ground in the first second; without it the ground
    // there is a dull grey brown.
    const std::array<int, 3> trail = shot.At(width * 740 / 972, height * 237 / 729);
    EXPECT_TRUE(trail[0] > 150 && trail[1] > 130 && trail[0] > trail[2] + 100)
        << "behind the moon is " << Describe(trail) << ", not its yellow trail";

    // The fountain before the pedestal's front right throws cyan sparks up
    // over the ground below the capsule; nothing else there is cyan.
    bool spark = false;
    for (int y = height * 350 / 729; y <= height * 440 / 729 && !spark; y += 2)
    {
        for (int x = width * 680 / 972; x <= width * 760 / 972 && !spark; x += 2)
        {
            const std::array<int, 3> color = shot.At(x, y);
            spark = color[0] < 150 && color[1] > 170 && color[2] > 170;
        }
    }
    EXPECT_TRUE(spark) << "no cyan spark over the ground before the pedestal's front right";
}
