/*
 * Packs several textures into one atlas and reports where each landed as a rectangle in 0 to 1
 * coordinates. Inputs are sized and sorted, a storage mode is chosen, and a layout loop grows the
 * atlas or shrinks the inputs until they fit. Pixels then arrive by blits into ARGB32 or by
 * copying DXT blocks. The layout can still switch the mode to ARGB32, so the atlas format is
 * settled only after it. PackTextures leaves the upload to its caller, while PackTexturesUnique
 * folds duplicates, skips nulls and uploads.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/ImageUtilities.h"
#include "Runtime/Graphics/RectanglePacker.h"
#include "Runtime/Graphics/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
enum PackMode
{
    kPackARGB32 = 0,
    kPackDXT1 = 1,
    kPackDXT5 = 2,
};

// Inputs with a side of 4 or less are never shrunk, so some sets can never fit; this bound ends
// the loop for them.
constexpr int kMaxShrinkRounds = 100;

// The size here is the one used in the atlas and may be smaller than the texture's own. The index
// keeps the caller's position, which sorting would lose. The leaf comes from the packer that
// placed the input, so that packer has to outlive every read of it.
struct Input
{
    Texture2D* texture;
    int index;
    int width;
    int height;
    const RectanglePacker::Node* leaf = nullptr;
};

// Rounds up, so 100 gives 128 and 0 gives 1. The stop at 2^30 keeps the shift from overflowing an
// int.
int NextPowerOfTwo(int64_t value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Comparing with half the value avoids overflow: for 1000, 256 is still within 500 and doubles to
// 512, where the loop stops.
int LargestPowerOfTwoNotAbove(int value)
{
    int result = 1;
    while (result <= value / 2)
        result <<= 1;
    return result;
}

// Starts from the smallest format and only moves towards ARGB32, never back. One DXT5 input lifts
// DXT1 to DXT5, since DXT1 blocks can be expanded to it; a DXT3 or uncompressed input forces
// ARGB32. So does a halved input, because copied blocks cannot be rescaled.
PackMode ChooseMode(const std::vector<Input>& inputs, bool halved)
{
    int mode = halved ? kPackARGB32 : kPackDXT1;
    bool someMips = false;
    bool someWithoutMips = false;
    for (const Input& input : inputs)
    {
        const TextureFormat format = input.texture->GetTextureFormat();
        if (mode == kPackDXT1 && format == kTexFormatDXT5)
            mode = kPackDXT5;
        else if (format == kTexFormatDXT3 || !IsCompressedTextureFormat(format))
            mode = kPackARGB32;
        (input.texture->HasMipMap() ? someMips : someWithoutMips) = true;
    }
    // A block copy takes only the levels an input has, so inputs without mips would leave holes in
    // the smaller levels. ARGB32 lets the whole chain be rebuilt from level 0.
    if (someMips && someWithoutMips)
        mode = kPackARGB32;
    return PackMode(mode);
}

// Lays the inputs out, growing the atlas and then shrinking the inputs until
// they fit; false after too many shrinking rounds.
bool Layout(std::vector<Input>& inputs, int maximumSize, int padding, PackMode& mode, int& atlasWidth, int& atlasHeight,
            std::unique_ptr<RectanglePacker>& outPacker)
{
    int shrinkRounds = 0;
    for (;;)
    {
        // Each attempt starts with an empty packer and places every input again, replacing the
        // leaves of the failed attempt.
        auto packer = std::make_unique<RectanglePacker>(atlasWidth, atlasHeight);
        bool fits = true;
        for (Input& input : inputs)
        {
            input.leaf = packer->Insert(input.width, input.height, padding, mode != kPackARGB32);
            if (input.leaf == nullptr)
            {
                fits = false;
                break;
            }
        }
        if (fits)
        {
            outPacker = std::move(packer);
            return true;
        }
        // Inputs shrink only once both sides are at the maximum. Until then the smaller side
        // doubles, height first when equal: 64 x 64 becomes 64 x 128, then 128 x 128.
        if (atlasWidth == maximumSize && atlasHeight == maximumSize)
        {
            for (Input& input : inputs)
            {
                if (input.width > 4 && input.height > 4)
                {
                    input.width /= 2;
                    input.height /= 2;
                }
            }
            // A shrunken input no longer matches its stored blocks, so block copying is ruled out
            // for the next attempt and for the final atlas.
            mode = kPackARGB32;
            if (++shrinkRounds >= kMaxShrinkRounds)
                return false;
        }
        else if (atlasWidth == maximumSize)
            atlasHeight *= 2;
        else if (atlasHeight == maximumSize)
            atlasWidth *= 2;
        else if (atlasWidth < atlasHeight)
            atlasWidth *= 2;
        else
            atlasHeight *= 2;
    }
}

// Fills level 0 only; smaller levels are left to a later mip rebuild. Clearing first makes the
// gaps between parts transparent.
bool BlitInputs(Texture2D& atlas, const std::vector<Input>& inputs)
{
    ImageReference atlasImage;
    if (!atlas.GetImageReference(atlasImage, 0, 0))
        return false;
    atlasImage.ClearImage(ColorRGBA32{0, 0, 0, 0});
    for (const Input& input : inputs)
    {
        const ImageReference part =
            atlasImage.ClipImage(int(input.leaf->rect.x), int(input.leaf->rect.y), input.width, input.height);
        ImageReference source;
        // Block formats give no direct view, so they are extracted at the target size and copied
        // unscaled. An input that yields no picture leaves its area transparent.
        if (input.texture->GetImageReference(source, 0, 0))
        {
            part.BlitImage(source, kBlitScaleBilinear);
        }
        else if (input.width > 0 && input.height > 0)
        {
            Image converted(input.width, input.height, kTexFormatRGBA32);
            if (input.texture->ExtractImage(converted, 0))
                part.BlitImage(converted, kBlitScaleNone);
        }
    }
    return true;
}

// Copies each input's stored mip chain level by level, without decoding. It relies on inputs still
// having their original size, which holds because any halving selects ARGB32.
void CopyInputBlocks(Texture2D& atlas, const std::vector<Input>& inputs, PackMode mode)
{
    const TextureFormat atlasFormat = mode == kPackDXT1 ? kTexFormatDXT1 : kTexFormatDXT5;
    const int blockBytes = mode == kPackDXT1 ? 8 : 16;
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()));
    for (const Input& input : inputs)
    {
        const Texture2D& texture = *input.texture;
        const TextureFormat inputFormat = texture.GetTextureFormat();
        const uint8_t* source = texture.GetRawImageData();
        uint8_t* level = atlas.GetRawImageData();
        if (source == nullptr)
            continue;
        int x = int(input.leaf->rect.x);
        int y = int(input.leaf->rect.y);
        int leafWidth = int(input.leaf->rect.width);
        int leafHeight = int(input.leaf->rect.height);
        int atlasWidth = atlas.GetDataWidth();
        int atlasHeight = atlas.GetDataHeight();
        int width = input.width;
        int height = input.height;
        const int levels = std::min(atlas.CountMipMaps(), texture.CountMipMaps());
        for (int mip = 0; mip < levels; ++mip)
        {
            // Offsets count 4 x 4 blocks: at x 8, y 4 in a 64 wide DXT1 atlas this is (1 * 16 + 2)
            // * 8 = 144 bytes.
            uint8_t* destination = level + (int64_t(y / 4) * (atlasWidth / 4) + x / 4) * blockBytes;
            if (inputFormat == atlasFormat)
                CopyDXTBlockRows(atlasFormat, source, width, height, destination, atlasWidth, atlasHeight, false);
            else if (inputFormat == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
                ExpandDXT1ToDXT5Blocks(source, width, height, destination, atlasWidth);
            // Both pointers step over the current level using its size, so they must advance
            // before the dimensions are halved.
            source += ComputeImageSize(width, height, inputFormat);
            level += ComputeImageSize(atlasWidth, atlasHeight, atlasFormat);
            x /= 2;
            y /= 2;
            leafWidth /= 2;
            leafHeight /= 2;
            // A block level occupies at least one whole block, hence the floor of 4. A 16 x 16
            // leaf at x 16, y 0 gets up to three levels, at x 16, 8 and 4; the next would start at
            // 2.
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            width = std::max(width / 2, 4);
            height = std::max(height / 2, 4);
            // Smaller levels of a part that no longer starts on a block stay
            // empty.
            if (x % 4 != 0 || y % 4 != 0 || leafWidth < 4 || leafHeight < 4)
                break;
        }
    }
}
} // namespace

bool PackTextures(Texture2D& atlas, int maximumSize, std::span<Texture2D* const> textures, std::span<Rectf> outRects,
                  int padding)
{
    if (outRects.size() < textures.size() || std::find(textures.begin(), textures.end(), nullptr) != textures.end())
        return false;
    // Growth stops at a power of two: doubling could never land exactly on
    // any other maximum and would pass it.
    maximumSize = LargestPowerOfTwoNotAbove(std::max(maximumSize, 8));
    padding = std::clamp(padding, 0, maximumSize);

    std::vector<Input> inputs;
    inputs.reserve(textures.size());
    bool halved = false;
    bool anyMips = false;
    for (size_t i = 0; i < textures.size(); ++i)
    {
        Input input{textures[i], int(i), textures[i]->GetDataWidth(), textures[i]->GetDataHeight()};
        // Each side is halved on its own, so with a maximum of 1024 a 2048 x 512 input becomes
        // 1024 x 512 and is squeezed when blitted.
        while (input.width > maximumSize && input.width > 4)
        {
            input.width /= 2;
            halved = true;
        }
        while (input.height > maximumSize && input.height > 4)
        {
            input.height /= 2;
            halved = true;
        }
        anyMips = anyMips || input.texture->HasMipMap();
        inputs.push_back(input);
    }
    PackMode mode = ChooseMode(inputs, halved);
    // Equal areas keep their input order.
    std::stable_sort(inputs.begin(), inputs.end(),
                     [](const Input& a, const Input& b)
                     { return int64_t(a.width) * a.height > int64_t(b.width) * b.height; });

    int64_t totalArea = 0;
    for (const Input& input : inputs)
        totalArea += int64_t(input.width) * input.height;
    // The first guess is roughly square by area. Three 64 x 64 inputs cover 12288 pixels: the root
    // 110 rounds up to 128, and 12288 / 128 = 96 also gives 128.
    int atlasWidth = std::min(NextPowerOfTwo(int64_t(std::sqrt(double(totalArea)))), maximumSize);
    int atlasHeight = std::min(NextPowerOfTwo(totalArea / atlasWidth), maximumSize);

    std::unique_ptr<RectanglePacker> packer;
    if (!Layout(inputs, maximumSize, padding, mode, atlasWidth, atlasHeight, packer))
        return false;

    const TextureFormat format = mode == kPackDXT1   ? kTexFormatDXT1
                                 : mode == kPackDXT5 ? kTexFormatDXT5
                                                     : kTexFormatARGB32;
    // Failures up to here leave the atlas as it was; from this call on its old contents are gone.
    if (!atlas.InitTexture(atlasWidth, atlasHeight, format, anyMips, 1))
        return false;
    if (mode == kPackARGB32)
    {
        if (!BlitInputs(atlas, inputs))
            return false;
    }
    else
    {
        CopyInputBlocks(atlas, inputs, mode);
    }

    const float w = float(atlasWidth);
    const float h = float(atlasHeight);
    for (const Input& input : inputs)
    {
        const float x = input.leaf->rect.x;
        const float y = input.leaf->rect.y;
        // Results go back in the caller's order despite the sort. A 32 wide part at x 64 in a 128
        // wide atlas gets x 0.5 and width 0.25.
        outRects[size_t(input.index)] =
            Rectf{x / w, y / h, (x + float(input.width)) / w - x / w, (y + float(input.height)) / h - y / h};
    }
    return true;
}

bool PackTexturesUnique(Texture2D& atlas, int maximumSize, std::span<Texture2D* const> textures,
                        std::span<Rectf> outRects, int padding)
{
    if (outRects.size() < textures.size())
        return false;
    maximumSize = std::min(maximumSize, GetGraphicsCaps().maxTextureSize);
    std::vector<Texture2D*> unique;
    // Maps each entry to its packed texture, -1 for null: A, null, A, B becomes 0, -1, 0, 1.
    std::vector<int> slotOf(textures.size(), -1);
    for (size_t i = 0; i < textures.size(); ++i)
    {
        if (textures[i] == nullptr)
            continue;
        auto found = std::find(unique.begin(), unique.end(), textures[i]);
        // For a new texture this is the index it is about to receive, taken before push_back can
        // invalidate the iterator.
        slotOf[i] = int(found - unique.begin());
        if (found == unique.end())
            unique.push_back(textures[i]);
    }
    std::vector<Rectf> uniqueRects(unique.size());
    if (!unique.empty() && !PackTextures(atlas, maximumSize, unique, uniqueRects, padding))
        return false;
    for (size_t i = 0; i < textures.size(); ++i)
        outRects[i] = slotOf[i] < 0 ? Rectf{0.0f, 0.0f, 0.0f, 0.0f} : uniqueRects[size_t(slotOf[i])];
    // Block atlases already carry their copied mip levels, which must be kept, while a blitted
    // atlas has only level 0 and needs the rest built before upload.
    const TextureFormat format = atlas.GetTextureFormat();
    if (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5)
        atlas.ApplyNoMipRebuild();
    else
        atlas.Apply();
    return true;
}
