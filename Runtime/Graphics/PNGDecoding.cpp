// PNG decoding through libpng. The library reports errors by a long jump back
// to the decoder: everything that lives across library calls is plain data
// in one context record, so the jump skips no destructor.
#include "Runtime/Graphics/ImageDecoding.h"

#include <csetjmp>
#include <cstring>

#include <png.h>

namespace
{
struct PNGMemorySource
{
    const uint8_t* data;
    size_t left;
};

// Data cut short is an error: a decoder handed half a request would decode
// whatever the buffer happened to hold.
void PNGMemoryReader(png_structp png, png_bytep out, png_size_t count)
{
    PNGMemorySource* source = static_cast<PNGMemorySource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "read past the end of the data");
    std::memcpy(out, source->data, count);
    source->data += count;
    source->left -= count;
}

void PNGSilentWarning(png_structp, png_const_charp)
{
}

// libpng's default handler prints the message; ours only jumps back.
void PNGSilentError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct PNGDecodeContext
{
    png_structp png;
    png_infop info;
    PNGMemorySource source;
    bool forDXT;
    DecodedImageTarget* target;
    png_bytep* rows;
};

// Plain data only between setjmp and the library calls (see the file comment).
bool DecodePNG(PNGDecodeContext& context)
{
    context.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGSilentError, PNGSilentWarning);
    if (context.png == nullptr)
        return false;
    context.info = png_create_info_struct(context.png);
    if (context.info == nullptr)
    {
        png_destroy_read_struct(&context.png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(context.png)) != 0)
    {
        png_free(context.png, context.rows);
        png_destroy_read_struct(&context.png, &context.info, nullptr);
        return false;
    }
    png_structp png = context.png;
    png_infop info = context.info;
    png_set_user_limits(png, kMaxDecodedImageSide, kMaxDecodedImageSide);
    png_set_read_fn(png, &context.source, PNGMemoryReader);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);

    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!context.forDXT)
        png_set_swap_alpha(png);
    png_set_filler(png, 0xFF, context.forDXT ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    // Four bytes a pixel whatever the file held; anything else is a decoder
    // state this code does not expect and is refused.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");

    const TextureFormat format = context.forDXT ? kTexFormatRGBA32 : kTexFormatARGB32;
    const ImageReference destination = context.target->PrepareImage(int(width), int(height), format);
    if (!destination.HasData() || destination.GetWidth() != int(width) || destination.GetHeight() != int(height) ||
        destination.GetFormat() != format)
        png_error(png, "no room for the image");

    context.rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * height));
    for (png_uint_32 row = 0; row < height; ++row)
        context.rows[row] = destination.GetRowPtr(int(height - 1 - row));
    png_read_image(png, context.rows);
    png_read_end(png, nullptr);

    png_free(png, context.rows);
    png_destroy_read_struct(&context.png, &context.info, nullptr);
    return true;
}
} // namespace

bool LoadPNGIntoImage(const uint8_t* data, size_t size, bool forDXT, DecodedImageTarget& target)
{
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return false;
    PNGDecodeContext context = {};
    context.source = {data, size};
    context.forDXT = forDXT;
    context.target = &target;
    return DecodePNG(context);
}
