// JPEG decoding through libjpeg. The library reports errors by a long jump
// back to the decoder: everything that lives across library calls is plain
// data in one context record, so the jump skips no destructor.
#include "Runtime/Graphics/ImageDecoding.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace
{
struct JPEGErrorRecord
{
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void JPEGErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorRecord*>(info->err)->jump, 1);
}

// The library's messages never reach the log or the console.
void JPEGSilentOutput(j_common_ptr)
{
}

// A source over bytes in memory. When the data runs out the decoder is handed
// an end-of-image marker, so data cut short decodes as far as it goes.
struct JPEGMemorySource
{
    jpeg_source_mgr manager;
    JOCTET endOfImage[2];
};

void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JPEGMemorySource* source = reinterpret_cast<JPEGMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->endOfImage[0] = 0xFF;
    source->endOfImage[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        FillInputBuffer(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void InstallMemorySource(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    JPEGMemorySource* source = static_cast<JPEGMemorySource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JPEGMemorySource)));
    source->manager.init_source = InitSource;
    source->manager.fill_input_buffer = FillInputBuffer;
    source->manager.skip_input_data = SkipInputData;
    source->manager.resync_to_restart = jpeg_resync_to_restart;
    source->manager.term_source = TermSource;
    source->manager.next_input_byte = data;
    source->manager.bytes_in_buffer = size;
    info->src = &source->manager;
}

struct JPEGDecodeContext
{
    jpeg_decompress_struct info;
    JPEGErrorRecord error;
    const uint8_t* data;
    size_t size;
    bool forDXT;
    DecodedImageTarget* target;
};

// Plain data only between setjmp and the library calls (see the file comment).
bool DecodeJPEG(JPEGDecodeContext& context)
{
    jpeg_decompress_struct& info = context.info;
    info.err = jpeg_std_error(&context.error.manager);
    context.error.manager.error_exit = JPEGErrorExit;
    context.error.manager.output_message = JPEGSilentOutput;
    if (setjmp(context.error.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    InstallMemorySource(&info, context.data, context.size);
    jpeg_read_header(&info, TRUE);
    jpeg_calc_output_dimensions(&info);

    const int width = int(info.output_width);
    const int height = int(info.output_height);
    const int components = info.output_components;
    // Checked before decompression starts: the library sizes its own buffers
    // by the picture.
    if ((components != 3 && components != 1) || width < 1 || height < 1 || width > kMaxDecodedImageSide ||
        height > kMaxDecodedImageSide)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const TextureFormat format = context.forDXT ? kTexFormatRGBA32 : kTexFormatRGB24;
    const ImageReference destination = context.target->PrepareImage(width, height, format);
    if (!destination.HasData() || destination.GetWidth() != width || destination.GetHeight() != height ||
        destination.GetFormat() != format)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }

    jpeg_start_decompress(&info);
    JSAMPARRAY scanline = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                    JDIMENSION(width * components), 1);
    const int outBytes = context.forDXT ? 4 : 3;
    while (info.output_scanline < info.output_height)
    {
        const int row = int(info.output_scanline);
        jpeg_read_scanlines(&info, scanline, 1);
        const JSAMPLE* in = scanline[0];
        uint8_t* out = destination.GetRowPtr(height - 1 - row);
        for (int x = 0; x < width; ++x, out += outBytes)
        {
            if (components == 3)
            {
                out[0] = in[3 * x];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
            }
            else
            {
                out[0] = out[1] = out[2] = in[x];
            }
            if (context.forDXT)
                out[3] = 0xFF;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

bool LoadJPEGIntoImage(const uint8_t* data, size_t size, bool forDXT, DecodedImageTarget& target)
{
    if (data == nullptr || size == 0)
        return false;
    JPEGDecodeContext context = {};
    context.data = data;
    context.size = size;
    context.forDXT = forDXT;
    context.target = &target;
    return DecodeJPEG(context);
}
