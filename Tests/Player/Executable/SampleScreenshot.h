#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A screenshot the player wrote, decoded for pixel checks.
class SampleScreenshot
{
public:
    // False (the test says why) when the file is missing or no PNG.
    bool Load(const std::string& path);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    // Red, green, blue of the pixel x from the left, y from the top.
    std::array<int, 3> At(int x, int y) const;

private:
    int m_Width = 0;
    int m_Height = 0;
    // RGBA rows, bottom row first.
    std::vector<uint8_t> m_Pixels;
};

// "(r, g, b)" for failure messages.
std::string Describe(const std::array<int, 3>& color);

// The sample level as the player shows it, over the whole picture: the
// camera's background at the four corners, the orange pedestal at the
// centre, its top lit more than its front face, the resting crate and the
// hinged sign.
void ExpectWholeSampleScene(const SampleScreenshot& shot);
