/*
 * Builds small PNG and JPEG files from two tables of settings and saves each one under its table
 * name. Each row fills a fixture, Pattern supplies its samples, and the encoded result goes to
 * WriteSeed. One failed write does not stop the others, but it makes the program return 1.
 */
#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Support/ImageFixtures/ImageFixtures.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Pattern(size_t count)
{
    // The multiplied part alone would repeat every 256 bytes; the shifted index breaks that, so
    // byte 0 is 0 and byte 256 is 32.
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(i * 37 + (i >> 3));
    return bytes;
}
} // namespace

// Writes the image decoding fuzzer's seed corpus into the folder named on the
// command line: small PNGs of every colour type, depth and option the decoder
// handles, and grey, colour, progressive and CMYK JPEGs.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ImageDecodingFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;

    const struct
    {
        const char* name;
        int colorType, bitDepth, channels;
        bool interlaced;
        double gamma;
    } pngs[] = {
        {"grey1", 0, 1, 1, false, 0},      {"grey16", 0, 16, 1, false, 0},  {"rgb8", 2, 8, 3, false, 0},
        {"rgb16", 2, 16, 3, true, 0},      {"palette4", 3, 4, 1, false, 0}, {"greyalpha8", 4, 8, 2, false, 0.45455},
        {"rgba8", 6, 8, 4, true, 0.45455},
    };
    for (const auto& png : pngs)
    {
        PNGFixture fixture;
        fixture.width = 5;
        fixture.height = 3;
        fixture.colorType = png.colorType;
        fixture.bitDepth = png.bitDepth;
        fixture.interlaced = png.interlaced;
        fixture.gamma = png.gamma;
        // Rows round up to whole bytes: five 1-bit grey pixels take 1 byte, five 4-bit palette
        // indices take 20 bits and so 3 bytes.
        const size_t rowBytes = (size_t(fixture.width) * png.channels * png.bitDepth + 7) / 8;
        fixture.samples = Pattern(rowBytes * fixture.height);
        if (png.colorType == 3)
        {
            // Sixteen colours of three bytes cover every 4-bit index. Only the first three get an
            // alpha value; PNG treats palette entries without one as opaque.
            fixture.palette = Pattern(16 * 3);
            fixture.paletteAlpha = {0, 64, 128};
        }
        written = WriteSeed(folder + "/" + png.name + ".png", MakePNG(fixture)) && written;
    }

    const struct
    {
        const char* name;
        int components;
        bool progressive;
    } jpegs[] = {{"grey", 1, false}, {"colour", 3, false}, {"progressive", 3, true}, {"cmyk", 4, false}};
    for (const auto& jpeg : jpegs)
    {
        JPEGFixture fixture;
        // Neither side is a multiple of 8, so the blocks at the right and bottom edges are only
        // partly covered by the picture.
        fixture.width = 19;
        fixture.height = 11;
        fixture.components = jpeg.components;
        fixture.quality = 75;
        fixture.progressive = jpeg.progressive;
        fixture.samples = Pattern(size_t(19 * 11 * jpeg.components));
        written = WriteSeed(folder + "/" + jpeg.name + ".jpg", MakeJPEG(fixture)) && written;
    }
    return written ? 0 : 1;
}
