// Blits, fills and flips surfaces whose formats, sizes, pitches and buffer
// sizes come from the input. Every buffer is allocated at exactly the size
// the surface claims, so any access past it is caught; a surface that does
// not fit its buffer must leave the destination as it was.
#include "Runtime/GfxDevice/ImageBlitter.h"
#include "Runtime/Utilities/LogAssert.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

// The choice runs two past the table of predefined formats: any index inside it returns that
// entry, the count itself builds a luminance and alpha format, and one more builds a format from
// four colour masks.
PixelFormat ConsumeFormat(FuzzedDataProvider& input)
{
    const int choice = input.ConsumeIntegralInRange<int>(0, kPredefinedPixelFormatCount + 1);
    if (choice < kPredefinedPixelFormatCount)
        return kPredefinedPixelFormats[choice];
    static constexpr uint32_t kBits[] = {8, 16, 24, 32};
    // Half the draws use a common pixel size; the rest take any width from 0 to 160 bits, so zero
    // and sizes that are not whole bytes also come up.
    const uint32_t bits = input.ConsumeBool() ? kBits[input.ConsumeIntegralInRange<int>(0, 3)]
                                              : input.ConsumeIntegralInRange<uint32_t>(0, 160);
    const uint32_t flags = input.ConsumeIntegral<uint32_t>() & 0xF8000000u;
    PixelFormat format;
    if (choice == kPredefinedPixelFormatCount)
    {
        format.InitLuminanceAlpha(bits, input.ConsumeIntegral<uint32_t>(), input.ConsumeIntegral<uint32_t>(), flags);
    }
    else
    {
        // Each mask is drawn in its own statement because C++ leaves the order of evaluating
        // arguments open, and the same input must give the same masks.
        const uint32_t red = input.ConsumeIntegral<uint32_t>();
        const uint32_t green = input.ConsumeIntegral<uint32_t>();
        const uint32_t blue = input.ConsumeIntegral<uint32_t>();
        format.InitFromMasks(bits, red, green, blue, input.ConsumeIntegral<uint32_t>(), flags);
    }
    return format;
}

// A surface and the exactly sized buffer behind it.
struct FuzzedImage
{
    ImageSurface surface;
    // The surface's pixels point into this vector, so a move keeps them valid, while a copy's
    // surface would still point at the first image's bytes.
    std::vector<uint8_t> bytes;
};

// Builds the surface first and its buffer last. When the computed size is zero, negative or above
// 4 MiB, the image comes back with no bytes and its pixels and buffer size unassigned here.
FuzzedImage ConsumeImage(FuzzedDataProvider& input)
{
    FuzzedImage image;
    ImageSurface& surface = image.surface;
    surface.format = ConsumeFormat(input);
    surface.width = input.ConsumeIntegralInRange<int32_t>(-2, 48);
    surface.height = input.ConsumeIntegralInRange<int32_t>(-2, 48);
    const int64_t rowBytes = int64_t(surface.width) * surface.format.GetBytesPerPixel();
    // Mostly a sensible pitch with padding, sometimes anything.
    surface.pitch = input.ConsumeBool() ? int32_t(rowBytes + input.ConsumeIntegralInRange<int32_t>(0, 7))
                                        : input.ConsumeIntegralInRange<int32_t>(-16, 4096);
    // The last row counts without its padding: width 4 at 4 bytes a pixel, height 3 and pitch 18
    // need 2 * 18 + 16 = 52 bytes. The slack below then makes the buffer 49 to 55 bytes, so it may
    // be just too short.
    const int64_t needed = surface.height > 0 ? int64_t(surface.height - 1) * surface.pitch + rowBytes : 0;
    const int64_t size = needed + input.ConsumeIntegralInRange<int64_t>(-3, 3);
    if (size <= 0 || size > (int64_t(1) << 22))
        return image;
    image.bytes = input.ConsumeBytes<uint8_t>(size_t(size));
    // ConsumeBytes returns fewer bytes once the input runs out, so the rest is filled with zeros.
    // The pointer is taken only after both calls, since either may move the storage.
    image.bytes.resize(size_t(size));
    image.bytes.shrink_to_fit();
    surface.pixels = image.bytes.data();
    surface.bufferSize = image.bytes.size();
    return image;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetConsoleWriter(&DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int operation = input.ConsumeIntegralInRange<int>(0, 2);
    FuzzedImage destination = ConsumeImage(input);
    const std::vector<uint8_t> before = destination.bytes;
    switch (operation)
    {
    case 0:
    {
        FuzzedImage source = ConsumeImage(input);
        const auto scale = BlitScaleMode(input.ConsumeIntegralInRange<int>(0, 2));
        ImageBlitter::Blit(destination.surface, source.surface, scale);
        // This check sits inside the case because the source ends with it; the destination's own
        // fit is checked after the switch for all three operations.
        if (!source.surface.FitsBuffer() && destination.bytes != before)
            abort();
        break;
    }
    case 1:
        ImageBlitter::Fill(destination.surface, input.ConsumeIntegral<uint32_t>(), input.ConsumeIntegralInRange(0, 3));
        break;
    default:
        ImageBlitter::FlipVertical(destination.surface);
        break;
    }
    if (!destination.surface.FitsBuffer() && destination.bytes != before)
        abort();
    return 0;
}
