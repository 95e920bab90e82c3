/*
 * Creates the engine's small generated textures once and makes them available to shaders and
 * engine code. Create runs a generator per texture, records the result through Keep for later
 * destruction, and hands it out by property name, through the two index tables or as the default
 * of a texture dimension. Textures are held by instance ID, so the getters look them up anew.
 * InitializeBuiltinTextures has to run with the shader globals present before the getters have
 * anything to find.
 */
#include "Runtime/Shaders/BuiltinTextures.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextureFill.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureRect.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// What the light code's distance attenuation gives for a range of 1.
constexpr float kUnitRangeAttenuation = 25.0f;

// Add 0.5 and truncate; every value here is non-negative.
uint8_t RoundToByte(float value)
{
    return uint8_t(value + 0.5f);
}

// The colour is a template argument so that each one is a plain function with the generator
// signature.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A> void SolidRGBA(uint8_t* texel, int, int, int, int, int, int)
{
    texel[0] = R;
    texel[1] = G;
    texel[2] = B;
    texel[3] = A;
}

void SpecularFalloff(uint8_t* texel, int x, int y, int, int width, int height, int)
{
    // The exponent runs from 0.5 in the first row to 64.5 in the last, so the falloff along x
    // sharpens with y. It stays above 0, which keeps column 0 black. Both dimensions have to
    // exceed 1.
    const float exponent = (128.0f * float(y) / float(height - 1) + 1.0f) / 2.0f;
    texel[0] = RoundToByte(255.0f * std::pow(float(x) / float(width - 1), exponent));
}

void GreyRamp(uint8_t* texel, int x, int, int, int, int, int)
{
    // The ramp is 256 texels wide, so x fits a byte; alpha gets the same value as the colours.
    std::memset(texel, x, 4);
}

void RainbowRG(uint8_t* texel, int x, int, int, int, int, int)
{
    // Splits x into two base-32 digits: x = 100 gives R 4 and G 3, and 3 * 32 + 4 is 100 again.
    // The 1024 texels use up all pairs from 0 to 31.
    texel[0] = uint8_t(x % 32);
    texel[1] = uint8_t(x / 32);
    texel[2] = 0;
    texel[3] = 0;
}

void RainbowBA(uint8_t* texel, int x, int, int, int, int, int)
{
    texel[0] = 0;
    texel[1] = 0;
    texel[2] = uint8_t(x % 32);
    texel[3] = uint8_t(x / 32);
}

void LinearFalloff(uint8_t* texel, int x, int, int, int width, int, int)
{
    const int half = width / 2;
    // Runs from -1 in the first column to just below 1 in the last. At width 64 the result is 0 at
    // x = 0, 255 at x = 32 and 8 at x = 63.
    const float c = float(x - half) / float(half);
    const float root = std::sqrt(1.0f - std::fabs(c));
    texel[0] = RoundToByte(255.0f * (root * root));
}

void CircleFalloff(uint8_t* texel, int x, int y, int, int width, int height, int)
{
    const float e = float(x - width / 2) / float(width / 2);
    const float f = float(y - height / 2) / float(height / 2);
    // The limit of 1 keeps the corners, which lie outside the circle, at 0 instead of negative. At
    // size 64, x = 48 and y = 32 give 255 * 0.75, rounded to 191.
    texel[0] = RoundToByte(255.0f * (1.0f - std::min(e * e + f * f, 1.0f)));
}

// A sphere of radius 1 that fades from the light's position, with a soft
// edge from 0.8 outwards and nothing on the outer voxels, so that clamped
// sampling beyond the volume reads no light. Each axis's squared offset and
// boundary flag are worked out once per coordinate: the volume has a quarter
// of a million voxels and is made before the first frame.
struct VolumeAxis
{
    std::vector<float> squares;
    std::vector<bool> boundary;

    explicit VolumeAxis(int size)
    {
        const int half = size / 2;
        for (int coordinate = 0; coordinate < size; ++coordinate)
        {
            // Measures from voxel centres, so both ends are equally far out: size 64 gives -31.5 /
            // 33 and 31.5 / 33, about 0.95 either way.
            const float c = (float(coordinate) + 0.5f - float(half)) / float(half + 1);
            squares.push_back(c * c);
            // For an even size, 2 * half - 1 is the last voxel.
            boundary.push_back(coordinate == 0 || coordinate == 2 * half - 1);
        }
    }
};

float Attenuation(const VolumeAxis (&axes)[3], int x, int y, int z)
{
    const float g = axes[0].squares[size_t(x)] + axes[1].squares[size_t(y)] + axes[2].squares[size_t(z)];
    const float m = std::sqrt(g);
    float a = 1.0f / (1.0f + kUnitRangeAttenuation * m * m);
    // Compared with the squared distance, so this is the radius 0.8.
    const float edge = 0.64f;
    if (g >= edge)
    {
        // The boundary flags need testing only here: at sizes 32 and 64 an outermost voxel has a
        // squared offset of at least 0.83 and so is past the edge.
        const bool outer =
            g > 1.0f || axes[0].boundary[size_t(x)] || axes[1].boundary[size_t(y)] || axes[2].boundary[size_t(z)];
        // The factor falls from 1 at the edge to 0 at radius 1, so there is no visible step. A
        // squared distance of 0.82 is halfway and halves the attenuation.
        a = outer ? 0.0f : a * (1.0f - (g - edge) / (1.0f - edge));
    }
    return a;
}

// 16-bit voxels where fragment programs read them, 8-bit ones otherwise.
void FillAttenuationVolume(Texture3D& volume)
{
    const int bytesPerTexel = GetBytesPerPixel(volume.GetTextureFormat());
    uint8_t* texel = volume.GetRawImageData();
    // Other texel sizes are left unfilled, since the loop writes either one byte or two.
    if (texel == nullptr || (bytesPerTexel != 1 && bytesPerTexel != 2))
        return;
    const VolumeAxis axes[3] = {VolumeAxis(volume.GetDataWidth()), VolumeAxis(volume.GetDataHeight()),
                                VolumeAxis(volume.GetDepth())};
    for (int z = 0; z < volume.GetDepth(); ++z)
    {
        for (int y = 0; y < volume.GetDataHeight(); ++y)
        {
            for (int x = 0; x < volume.GetDataWidth(); ++x)
            {
                const float a = Attenuation(axes, x, y, z);
                if (bytesPerTexel == 2)
                {
                    const uint16_t value = uint16_t(a * 65535.0f + 0.5f);
                    std::memcpy(texel, &value, 2);
                }
                else
                {
                    texel[0] = RoundToByte(a * 255.0f);
                }
                // The voxels are written as one run, x fastest, then y, then z.
                texel += bytesPerTexel;
            }
        }
    }
}

void AttenuationRamp(uint8_t* texel, int x, int, int, int width, int, int)
{
    // The first texel is forced to 0, where the formula would give 255. At width 64 the ramp then
    // starts at 251 and falls to 0.
    texel[0] = x == 0 ? 0 : uint8_t(255 - int(255.0f * float(x) / float(width - 1)));
}

void StepRamp(uint8_t* texel, int x, int, int, int, int, int)
{
    texel[0] = x == 0 ? 0 : 255;
}

void Publish(PropertySheet* globals, const char* name, Texture* texture)
{
    // Accepts null for either, so that Create can pass on a texture that could not be made.
    if (globals != nullptr && texture != nullptr)
        globals->SetTexture(FastPropertyName(name), texture);
}

void SetClamped(Texture* texture)
{
    if (texture == nullptr)
        return;
    texture->SetWrapMode(kTexWrapClamp);
}

BuiltinTextures& EngineBuiltinTextures()
{
    // Never destroyed: the textures live as long as the engine.
    static BuiltinTextures* s_Textures = new BuiltinTextures();
    return *s_Textures;
}
} // namespace

BuiltinTextures::~BuiltinTextures()
{
    // Default slots that still name one of these textures are cleared before the textures go; a
    // slot set to another texture since is left alone.
    for (int dimension = kTexDimNone; dimension <= kTexDimAny; ++dimension)
    {
        const TextureID current = GetDefaultTextureForDimension(TextureDimension(dimension));
        if (std::find(m_Textures.begin(), m_Textures.end(), current.m_ID) != m_Textures.end())
            SetDefaultTextureForDimension(TextureDimension(dimension), TextureID{});
    }
    for (InstanceID id : m_Textures)
    {
        // Looked up by ID because the texture may already have been destroyed elsewhere.
        if (Object* texture = FindObjectByInstanceID(id))
            DestroyObject(texture);
    }
}

// Registers the texture for destruction and returns it, so calls can be nested around the
// creation. Null passes through unrecorded.
template <class T> T* BuiltinTextures::Keep(T* texture)
{
    if (texture != nullptr)
        m_Textures.push_back(texture->GetInstanceID());
    return texture;
}

void BuiltinTextures::Create(PropertySheet* globals)
{
    if (m_Created)
        return;
    // Set even when globals is null, so a later call with globals would publish nothing.
    m_Created = true;
    const GraphicsCaps& caps = GetGraphicsCaps();

    if (caps.hasCubeMaps)
    {
        if (Cubemap* cube = Keep(CreateNormalizationCubemap()))
        {
            Publish(globals, "_CubeNormalize", cube);
            if (globals != nullptr)
                globals->GetOrCreateTexEnv(FastPropertyName("_CubeNormalize")).SetTexGenMode(kTexGenCubeNormal);
        }
    }
    Texture2D* specular = Keep(CreateBuiltinTexture2D(128, 64, kTexFormatAlpha8, &SpecularFalloff));
    SetClamped(specular);
    Publish(globals, "_SpecFalloff", specular);

    // Read as a normal, this colour points straight out of the surface, which makes it a flat bump
    // map.
    Publish(globals, "bump", Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &SolidRGBA<127, 127, 255, 0>)));
    Texture2D* white = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &SolidRGBA<255, 255, 255, 255>));
    m_White = white != nullptr ? white->GetInstanceID() : 0;
    Publish(globals, "white", white);
    // One texture under two names; the lightmap property follows the
    // lightmap scale and offset.
    Texture2D* black = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &SolidRGBA<0, 0, 0, 0>));
    Publish(globals, "black", black);
    Publish(globals, "lightmap", black);
    if (globals != nullptr && black != nullptr)
        globals->GetOrCreateTexEnv(FastPropertyName("lightmap")).SetLightmapMode(true);
    Publish(globals, "red", Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &SolidRGBA<255, 0, 0, 0>)));
    Texture2D* gray = Keep(CreateBuiltinTexture2D(4, 4, kTexFormatRGBA32, &SolidRGBA<127, 127, 127, 127>));
    Publish(globals, "gray", gray);
    Publish(globals, "grey", gray);

    Texture2D* greyRamp = Keep(CreateBuiltinTexture2D(256, 2, kTexFormatRGBA32, &GreyRamp));
    SetClamped(greyRamp);
    Publish(globals, "greyscaleRamp", greyRamp);
    Publish(globals, "grayscaleRamp", greyRamp);
    for (auto [name, generator] : {std::pair{"RainbowRG", &RainbowRG}, std::pair{"RainbowBA", &RainbowBA}})
    {
        Texture2D* rainbow = Keep(CreateBuiltinTexture2D(1024, 1, kTexFormatRGBA32, generator));
        // Filtering would mix neighbours such as R 31 and R 0 where the second digit steps, giving
        // pairs that stand for no position.
        if (rainbow != nullptr)
            rainbow->SetFilterMode(kTexFilterPoint);
        Publish(globals, name, rainbow);
    }

    Texture2D* linear = Keep(CreateBuiltinTexture2D(64, 16, kTexFormatAlpha8, &LinearFalloff));
    SetClamped(linear);
    Texture2D* circle = Keep(CreateBuiltinTexture2D(64, 64, kTexFormatAlpha8, &CircleFalloff));
    SetClamped(circle);
    Texture3D* volume = nullptr;
    if (caps.has3DTextures)
    {
        // Both variants share one fill function, which adapts to the texel size: 524288 bytes for
        // the large volume, 32768 for the small one.
        volume = caps.hasFragmentPrograms
                     ? Keep(CreateBuiltinTexture3D(64, 64, 64, kTexFormatAlpha16, &FillAttenuationVolume))
                     : Keep(CreateBuiltinTexture3D(32, 32, 32, kTexFormatAlpha8, &FillAttenuationVolume));
        SetClamped(volume);
    }
    Texture2D* attenuationRamp = Keep(CreateBuiltinTexture2D(64, 8, kTexFormatAlpha8, &AttenuationRamp));
    SetClamped(attenuationRamp);
    Texture2D* stepRamp = Keep(CreateBuiltinTexture2D(64, 8, kTexFormatAlpha8, &StepRamp));
    SetClamped(stepRamp);
    Publish(globals, "_2DFalloff", circle);

    auto idOf = [](const Texture* texture) { return texture != nullptr ? texture->GetInstanceID() : 0; };
    // The positions are the indices that GetA and GetB take. A texture that was not made leaves 0,
    // as the volume does without 3D support.
    m_TableA[0] = idOf(attenuationRamp);
    m_TableA[1] = idOf(stepRamp);
    m_TableB[0] = idOf(linear);
    m_TableB[1] = idOf(circle);
    m_TableB[2] = idOf(volume);

    constexpr auto kDefaultTexel = &SolidRGBA<128, 128, 128, 128>;
    const TextureID default2D{idOf(Keep(CreateBuiltinTexture2D(16, 16, kTexFormatRGBA32, kDefaultTexel)))};
    SetDefaultTextureForDimension(kTexDim2D, default2D);
    // The 2D default also stands in where the dimension is not fixed.
    SetDefaultTextureForDimension(kTexDimAny, default2D);
    // Dimensions the device lacks keep whatever default they had.
    if (caps.has3DTextures)
    {
        const TextureID id{idOf(Keep(CreateBuiltinTexture3D(1, 1, 1, kTexFormatRGBA32, kDefaultTexel)))};
        SetDefaultTextureForDimension(kTexDim3D, id);
    }
    if (caps.hasCubeMaps)
    {
        const TextureID id{idOf(Keep(CreateBuiltinCubemap(1, kTexFormatRGBA32, kDefaultTexel)))};
        SetDefaultTextureForDimension(kTexDimCube, id);
    }
    if (caps.hasRectTextures)
    {
        const TextureID id{idOf(Keep(CreateBuiltinTextureRect(2, 2, kTexFormatRGBA32, kDefaultTexel)))};
        SetDefaultTextureForDimension(kTexDimRect, id);
    }
}

Texture2D* BuiltinTextures::GetWhite() const
{
    return ObjectCast<Texture2D>(FindObjectByInstanceID(m_White));
}

Texture* BuiltinTextures::GetA(int index) const
{
    // The bound has to match the size of the table filled in Create.
    if (index < 0 || index >= 2)
        return nullptr;
    return ObjectCast<Texture>(FindObjectByInstanceID(m_TableA[index]));
}

Texture* BuiltinTextures::GetB(int index) const
{
    if (index < 0 || index >= 3)
        return nullptr;
    return ObjectCast<Texture>(FindObjectByInstanceID(m_TableB[index]));
}

void InitializeBuiltinTextures()
{
    // Textures no shader could name would only take memory; a later call
    // makes them once the shader globals exist.
    PropertySheet* globals = GetGlobalPropertySheet(0);
    // Create does its work once, so calling it without globals would leave the names unpublished
    // for good.
    if (globals != nullptr)
        EngineBuiltinTextures().Create(globals);
}

Texture2D* GetWhiteTexture()
{
    // Does not create the textures; that is left to InitializeBuiltinTextures.
    return EngineBuiltinTextures().GetWhite();
}

Texture* GetBuiltinTextureA(int index)
{
    return EngineBuiltinTextures().GetA(index);
}

Texture* GetBuiltinTextureB(int index)
{
    return EngineBuiltinTextures().GetB(index);
}
