// PNG encoding through libpng. The library reports errors by a long jump
// back to the encoder: everything that lives across library calls is plain
// data in one context record, so the jump skips no destructor.
#include "Runtime/Graphics/PNGEncoding.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"

#include <csetjmp>

#include <png.h>

namespace
{
// libpng hands over the file in pieces; the pointer given to png_set_write_fn is the output
// vector, and each piece goes at its end.
void PNGByteWriter(png_structp png, png_bytep data, png_size_t count)
{
    std::vector<uint8_t>* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// Nothing to flush for a vector, but the function must be passed: given null, libpng may install
// its default, which treats the output pointer as a FILE.
void PNGFlush(png_structp)
{
}

void PNGSilentWarning(png_structp, png_const_charp)
{
}

// An error handler must not return to libpng, so this jumps to the setjmp in EncodePNG. The
// message is dropped and the caller sees only false.
void PNGSilentError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

struct PNGEncodeContext
{
    png_structp png;
    png_infop info;
    const ImageReference* image; // already RGB24 or RGBA32
    std::vector<uint8_t>* out;
};

bool EncodePNG(PNGEncodeContext& context)
{
    context.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGSilentError, PNGSilentWarning);
    if (context.png == nullptr)
        return false;
    context.info = png_create_info_struct(context.png);
    if (context.info == nullptr)
    {
        png_destroy_write_struct(&context.png, nullptr);
        return false;
    }
    // Has to be armed before the calls below, which may report errors. On the second return both
    // structures are freed through the context, not through the locals set later.
    if (setjmp(png_jmpbuf(context.png)) != 0)
    {
        png_destroy_write_struct(&context.png, &context.info);
        return false;
    }
    png_structp png = context.png;
    png_infop info = context.info;
    const ImageReference& image = *context.image;
    png_set_write_fn(png, context.out, PNGByteWriter, PNGFlush);
    // Fast over small: screenshots are taken while the game runs.
    png_set_compression_level(png, 1);
    const int colorType = image.GetFormat() == kTexFormatRGB24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // PNG stores the top row first and the view keeps it last, so a picture of height 3 is written
    // as rows 2, 1, 0.
    for (int row = image.GetHeight() - 1; row >= 0; --row)
        png_write_row(png, image.GetRowPtr(row));
    png_write_end(png, info);
    png_destroy_write_struct(&context.png, &context.info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out)
{
    if (!image.HasData())
        return false;
    // RGB565 has no alpha to keep, so it widens to RGB24; the encoder then meets only 8-bit
    // channels in two layouts.
    const TextureFormat format = image.GetFormat() == kTexFormatRGB24 || image.GetFormat() == kTexFormatRGB565
                                     ? kTexFormatRGB24
                                     : kTexFormatRGBA32;
    // The context keeps a pointer to this copy, so it must outlive the EncodePNG call.
    Image converted(image.GetWidth(), image.GetHeight(), format);
    if (!converted.HasData())
        return false;
    converted.BlitImage(image, kBlitScaleNone);
    out.reserve(out.size() + 4096);
    // Bytes already in out are kept, so success is judged by growth past this size.
    const size_t start = out.size();
    PNGEncodeContext context = {};
    context.image = &converted;
    context.out = &out;
    return EncodePNG(context) && out.size() > start;
}

bool WriteImageToPNGFile(const ImageReference& image, std::string_view path)
{
    std::vector<uint8_t> bytes;
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteFileAtomically(MakeAbsolutePath(path), bytes.data(), bytes.size());
}
