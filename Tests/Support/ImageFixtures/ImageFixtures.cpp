/*
 * Encodes PNG and JPEG files in memory from raw samples and returns their bytes. Rows are handed
 * to the libraries as pointers into the samples, which must therefore hold the height times the
 * row size in bytes. An error reported by either library ends the test process.
 */
#include "Tests/Support/ImageFixtures/ImageFixtures.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <png.h>

namespace
{
void AppendBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

void NoFlush(png_structp)
{
}

int RowBytes(const PNGFixture& fixture)
{
    // Indexed by PNG colour type: grey, RGB, palette, grey with alpha and RGBA are 0, 2, 3, 4 and
    // 6. Types 1 and 5 do not exist, hence their zeros.
    const int channels[] = {1, 0, 3, 1, 2, 0, 4};
    // Rounds up to whole bytes: 5 grey pixels of 2 bits are 10 bits, and (10 + 7) / 8 gives 2
    // bytes.
    return (fixture.width * channels[fixture.colorType] * fixture.bitDepth + 7) / 8;
}
} // namespace

std::vector<uint8_t> MakePNG(const PNGFixture& fixture)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must stand before the calls that can
    // fail.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        std::fprintf(stderr, "MakePNG: libpng refused the fixture\n");
        std::abort();
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, png_uint_32(fixture.width), png_uint_32(fixture.height), fixture.bitDepth,
                 fixture.colorType, fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete last triple is dropped: 7 bytes give two colours.
    for (size_t i = 0; i + 2 < fixture.palette.size(); i += 3)
        palette.push_back({fixture.palette[i], fixture.palette[i + 1], fixture.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!fixture.paletteAlpha.empty())
    {
        // Palette images take one alpha per entry, other types a single transparent colour. Grey
        // and red both get the first value because libpng uses the field that fits the colour
        // type.
        if (fixture.colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, fixture.paletteAlpha.data(), int(fixture.paletteAlpha.size()), nullptr);
        else
        {
            png_color_16 key = {};
            key.gray = fixture.paletteAlpha[0];
            key.red = fixture.paletteAlpha[0];
            key.green = fixture.paletteAlpha.size() > 1 ? fixture.paletteAlpha[1] : 0;
            key.blue = fixture.paletteAlpha.size() > 2 ? fixture.paletteAlpha[2] : 0;
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (fixture.gamma > 0)
        png_set_gAMA(png, info, fixture.gamma);
    png_write_info(png, info);
    std::vector<png_bytep> rows(size_t(fixture.height));
    for (int row = 0; row < fixture.height; ++row)
        rows[size_t(row)] = const_cast<png_bytep>(fixture.samples.data()) + size_t(row) * size_t(RowBytes(fixture));
    // Taking the whole image at once lets libpng make the interlacing passes itself, so the
    // samples stay in plain row order.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> MakeJPEG(const JPEGFixture& fixture)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be set before jpeg_create_compress, which may already report through
    // it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(fixture.width);
    info.image_height = JDIMENSION(fixture.height);
    info.input_components = fixture.components;
    info.in_color_space = fixture.components == 1 ? JCS_GRAYSCALE : fixture.components == 3 ? JCS_RGB : JCS_CMYK;
    // The defaults depend on the input colour space, so that is set before; quality and
    // progression adjust the defaults and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, fixture.quality, TRUE);
    if (fixture.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t rowBytes = size_t(fixture.width) * size_t(fixture.components);
    // jpeg_write_scanlines advances next_scanline, which therefore serves as the row counter.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(fixture.samples.data()) + info.next_scanline * rowBytes;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The memory destination sets buffer and size when compression finishes. The buffer comes from
    // malloc and belongs to the caller, so it is copied and then freed.
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
