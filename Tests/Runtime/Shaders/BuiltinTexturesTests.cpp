/*
 * Checks the textures that BuiltinTextures creates: their texels, sampling settings, published
 * names, table positions, instance ids and dependence on what the graphics device supports. The
 * fixture switches the needed capabilities on, and a test that wants one missing turns it off
 * before calling Create. Create publishes some textures by name in a property sheet, others are
 * reached through GetA and GetB, and the defaults per dimension through a global lookup. Published
 * and Texel bring these routes down to one texture pointer and one list of numbers to compare.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
class BuiltinTexturesTest : public testing::Test
{
protected:
    // Members are initialised before this body runs, so m_SavedCaps already holds the earlier
    // values when they are overwritten here.
    BuiltinTexturesTest()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasCubeMaps = true;
        caps.has3DTextures = true;
        caps.hasRectTextures = true;
        caps.hasFragmentPrograms = true;
    }
    // The capabilities are global, so they are put back for the tests that follow. This happens
    // before m_Device is destroyed, as members go after the destructor body.
    ~BuiltinTexturesTest() override { GetGraphicsCaps() = m_SavedCaps; }

    // Goes from the name to the instance id and then to the object. The result is null when the
    // name was not published, which the tests use to detect a skipped texture.
    Texture2D* Published(const char* name) const
    {
        const TexEnv* texEnv = m_Globals.FindTexEnv(FastPropertyName(name));
        if (texEnv == nullptr)
            return nullptr;
        return ObjectCast<Texture2D>(FindObjectByInstanceID(texEnv->GetTextureInstance()));
    }

    // The order of the members matters: the recording device is set up first, and the capabilities
    // are saved after that.
    ScopedRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    PropertySheet m_Globals;
};

// The bytes of one texel, in memory order.
std::vector<int> Texel(const Texture2D& texture, int x, int y, int z)
{
    // The parameter z picks a whole image, which is a slice of a volume or a face of a cube map.
    // Within it rows follow each other without gaps: at width 64, texel (5, 2) is number 2 * 64 +
    // 5 = 133. The 64-bit casts keep the products from overflowing an int.
    const int bytes = GetBytesPerPixel(texture.GetTextureFormat());
    const uint8_t* image = texture.GetRawImageData() + int64_t(z) * texture.GetCompleteImageSize();
    const uint8_t* texel = image + (int64_t(y) * texture.GetDataWidth() + x) * bytes;
    if (texture.GetTextureFormat() == kTexFormatAlpha16)
    {
        // A 16-bit texel comes back as one number instead of two bytes, so expected values do not
        // depend on byte order. The copy avoids reading through a pointer that may not be aligned.
        uint16_t value;
        std::memcpy(&value, texel, 2);
        return {value};
    }
    return std::vector<int>(texel, texel + bytes);
}

TEST_F(BuiltinTexturesTest, TexelsMatchTheirFormulas)
{
    BuiltinTextures builtins;
    builtins.Create(&m_Globals);
    auto byName = [this](const char* name) { return Published(name); };
    auto tableA = [&](int index) { return ObjectCast<Texture2D>(builtins.GetA(index)); };
    auto tableB = [&](int index) { return ObjectCast<Texture2D>(builtins.GetB(index)); };
    // Looked up after Create, which is what makes the default textures.
    const Texture2D* default2D =
        ObjectCast<Texture2D>(FindObjectByInstanceID(GetDefaultTextureForDimension(kTexDim2D).m_ID));
    // The length of the expected list follows the format: four numbers for colours, three for the
    // cube map, one for alpha. In the rainbow rows x is split into two five-bit parts: 100 = 3 *
    // 32 + 4 gives 4 and 3, and 1023 gives 31 and 31. The circle falloff values agree with 1 - r *
    // r, where r is the distance from texel 32 divided by 32: x = 48 gives 0.75 * 255, cut to 191.
    const struct
    {
        const char* what;
        const Texture2D* texture;
        int x, y, z;
        std::vector<int> expected;
    } cases[] = {
        {"bump", byName("bump"), 3, 3, 0, {127, 127, 255, 0}},
        {"white", byName("white"), 0, 0, 0, {255, 255, 255, 255}},
        {"black", byName("black"), 1, 2, 0, {0, 0, 0, 0}},
        {"red", byName("red"), 2, 1, 0, {255, 0, 0, 0}},
        {"gray", byName("gray"), 0, 3, 0, {127, 127, 127, 127}},
        {"grey ramp", byName("greyscaleRamp"), 200, 1, 0, {200, 200, 200, 200}},
        {"rainbow RG", byName("RainbowRG"), 100, 0, 0, {4, 3, 0, 0}},
        {"rainbow BA", byName("RainbowBA"), 1023, 0, 0, {0, 0, 31, 31}},
        {"specular falloff at 0", byName("_SpecFalloff"), 0, 0, 0, {0}},
        {"specular falloff square root", byName("_SpecFalloff"), 100, 0, 0, {226}},
        {"specular falloff steep", byName("_SpecFalloff"), 120, 10, 0, {139}},
        {"specular falloff full", byName("_SpecFalloff"), 127, 63, 0, {255}},
        {"linear falloff edge", tableB(0), 0, 5, 0, {0}},
        {"linear falloff", tableB(0), 8, 0, 0, {64}},
        {"linear falloff centre", tableB(0), 32, 15, 0, {255}},
        {"circle falloff centre", tableB(1), 32, 32, 0, {255}},
        {"circle falloff radius 1", tableB(1), 0, 32, 0, {0}},
        {"circle falloff corner", tableB(1), 63, 63, 0, {0}},
        {"circle falloff half", tableB(1), 48, 32, 0, {191}},
        {"attenuation ramp start", tableA(0), 0, 0, 0, {0}},
        {"attenuation ramp second", tableA(0), 1, 7, 0, {251}},
        {"attenuation ramp end", tableA(0), 63, 0, 0, {0}},
        {"step ramp start", tableA(1), 0, 3, 0, {0}},
        {"step ramp", tableA(1), 1, 3, 0, {255}},
        {"step ramp end", tableA(1), 63, 0, 0, {255}},
        {"volume centre", tableB(2), 32, 32, 32, {64426}},
        {"volume inside", tableB(2), 32, 32, 20, {16191}},
        {"volume soft edge", tableB(2), 32, 32, 4, {3023}},
        {"volume first slice", tableB(2), 32, 32, 0, {0}},
        {"volume last slice", tableB(2), 32, 63, 32, {0}},
        {"volume outside the sphere", tableB(2), 5, 5, 32, {0}},
        {"normal cube face 4", byName("_CubeNormalize"), 128, 128, 4, {128, 127, 255}},
        {"normal cube face 5", byName("_CubeNormalize"), 128, 128, 5, {127, 127, 0}},
        {"normal cube face 0", byName("_CubeNormalize"), 128, 128, 0, {255, 127, 127}},
        {"default 2D", default2D, 15, 15, 0, {128, 128, 128, 128}},
    };
    for (const auto& c : cases)
    {
        // Has to stop the test, because Texel dereferences the pointer. The message names the
        // case.
        ASSERT_NE(nullptr, c.texture) << c.what;
        EXPECT_EQ(c.expected, Texel(*c.texture, c.x, c.y, c.z)) << c.what;
    }
}

TEST_F(BuiltinTexturesTest, VolumeSlicesAreZeroOnEveryBoundaryAndOutsideTheSphere)
{
    BuiltinTextures builtins;
    builtins.Create(&m_Globals);
    const Texture3D* volume = ObjectCast<Texture3D>(builtins.GetB(2));
    ASSERT_NE(nullptr, volume);
    // The fixture has fragment programs switched on, which selects the 16-bit volume of 64 texels
    // a side.
    ASSERT_EQ(kTexFormatAlpha16, volume->GetTextureFormat());
    const int size = 64;
    for (int z = 0; z < size; ++z)
    {
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                // Tested apart from the sphere, because the middle of each outer face lies inside
                // it. At x = 0 the coordinate is -31.5 / 33 = -0.95, whose square is 0.91, so with
                // y and z at 32 the sum stays below 1.
                const bool boundary = x == 0 || y == 0 || z == 0 || x == size - 1 || y == size - 1 || z == size - 1;
                auto c = [](int v) { return (float(v) + 0.5f - 32.0f) / 33.0f; };
                const bool outside = c(x) * c(x) + c(y) * c(y) + c(z) * c(z) > 1.0f;
                if (boundary || outside)
                {
                    // Ends the test at the first bad texel; otherwise a wrong formula could print
                    // a message for many of the 262144 texels.
                    ASSERT_EQ(std::vector<int>{0}, Texel(*volume, x, y, z)) << x << " " << y << " " << z;
                }
            }
        }
    }
}

TEST_F(BuiltinTexturesTest, WithoutFragmentProgramsTheVolumeIsHalfAsWideInBytes)
{
    // Must be set before Create, which picks the size and format of the volume.
    GetGraphicsCaps().hasFragmentPrograms = false;
    BuiltinTextures builtins;
    builtins.Create(&m_Globals);
    const Texture3D* volume = ObjectCast<Texture3D>(builtins.GetB(2));
    ASSERT_NE(nullptr, volume);
    ASSERT_EQ(kTexFormatAlpha8, volume->GetTextureFormat());
    ASSERT_EQ(32, volume->GetDepth());
    // Most positions are those of the large volume halved, such as 20 to 10 and 4 to 2. The values
    // are not simply scaled: the centre is 239 of 255, about 0.94, against 64426 of 65535, about
    // 0.98.
    const struct
    {
        const char* what;
        int x, y, z;
        int expected;
    } cases[] = {
        {"centre", 16, 16, 16, 239},   {"inside", 16, 16, 10, 70},  {"soft edge", 16, 16, 2, 15},
        {"first slice", 16, 16, 0, 0}, {"last row", 16, 31, 16, 0}, {"outside the sphere", 3, 3, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::vector<int>{c.expected}, Texel(*volume, c.x, c.y, c.z)) << c.what;
}

TEST_F(BuiltinTexturesTest, PublishedNamesSettingsAndTables)
{
    BuiltinTextures builtins;
    builtins.Create(&m_Globals);

    // One texture under two names; only the lightmap value follows the
    // lightmap scale and offset.
    EXPECT_EQ(Published("black"), Published("lightmap"));
    EXPECT_TRUE(m_Globals.FindTexEnv(FastPropertyName("lightmap"))->IsLightmapMode());
    EXPECT_FALSE(m_Globals.FindTexEnv(FastPropertyName("black"))->IsLightmapMode());
    EXPECT_EQ(Published("gray"), Published("grey"));
    EXPECT_EQ(Published("greyscaleRamp"), Published("grayscaleRamp"));
    EXPECT_EQ(builtins.GetB(1), Published("_2DFalloff"));
    EXPECT_EQ(builtins.GetWhite(), Published("white"));
    EXPECT_EQ(kTexGenCubeNormal, m_Globals.FindTexEnv(FastPropertyName("_CubeNormalize"))->GetTexGenMode());

    const struct
    {
        const char* name;
        int wrap, filter;
    } settings[] = {
        {"_CubeNormalize", kTexWrapClamp, kTexFilterBilinear}, {"_SpecFalloff", kTexWrapClamp, kTexFilterBilinear},
        {"bump", kTexWrapRepeat, kTexFilterBilinear},          {"greyscaleRamp", kTexWrapClamp, kTexFilterBilinear},
        {"RainbowRG", kTexWrapRepeat, kTexFilterPoint},        {"RainbowBA", kTexWrapRepeat, kTexFilterPoint},
        {"_2DFalloff", kTexWrapClamp, kTexFilterBilinear},
    };
    for (const auto& s : settings)
    {
        ASSERT_NE(nullptr, Published(s.name)) << s.name;
        EXPECT_EQ(s.wrap, Published(s.name)->GetWrapMode()) << s.name;
        EXPECT_EQ(s.filter, Published(s.name)->GetFilterMode()) << s.name;
        EXPECT_EQ(13u, Published(s.name)->GetHideFlags()) << s.name;
    }
    for (int index : {0, 1})
        EXPECT_EQ(kTexWrapClamp, builtins.GetA(index)->GetWrapMode());
    // The index just past the last texture of each table gives null, so callers can ask without
    // knowing the count.
    EXPECT_EQ(nullptr, builtins.GetA(2));
    EXPECT_EQ(nullptr, builtins.GetB(3));

    // Creation order fixes the instance ids: they run one way without gaps
    // for other objects.
    std::vector<InstanceID> ids;
    // The lists below follow the order of creation. Each texture appears once: a second name such
    // as "grey" would repeat an id and break the even steps.
    for (const char* name : {"_CubeNormalize", "_SpecFalloff", "bump", "white", "black", "red", "gray", "greyscaleRamp",
                             "RainbowRG", "RainbowBA"})
        ids.push_back(Published(name)->GetInstanceID());
    // The B table is made before the A table, and the defaults per dimension come last.
    for (Texture* texture : {builtins.GetB(0), builtins.GetB(1), builtins.GetB(2), builtins.GetA(0), builtins.GetA(1)})
        ids.push_back(texture->GetInstanceID());
    for (TextureDimension dimension : {kTexDim2D, kTexDim3D, kTexDimCube, kTexDimRect})
        ids.push_back(GetDefaultTextureForDimension(dimension).m_ID);
    // Ids may run up or down, so the first difference sets the step for all the others. It must
    // not be 0, or a row of identical ids would pass.
    const InstanceID step = ids[1] - ids[0];
    ASSERT_NE(0, step);
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(step, ids[i] - ids[i - 1]) << i;
    EXPECT_EQ(GetDefaultTextureForDimension(kTexDim2D), GetDefaultTextureForDimension(kTexDimAny));
    // An id of 0 stands for no texture, here for a dimension that has no default.
    EXPECT_EQ(0, GetDefaultTextureForDimension(kTexDim1D).m_ID);

    // A second call makes nothing.
    const std::vector<InstanceID> created = builtins.GetCreated();
    // Drops the calls recorded for the first Create, so whatever is found below was caused by the
    // second.
    m_Device->ClearCalls();
    builtins.Create(&m_Globals);
    EXPECT_EQ(created, builtins.GetCreated());
    EXPECT_TRUE(m_Device->GetCalls().empty());
}

TEST_F(BuiltinTexturesTest, TexturesTheDeviceCannotHoldAreSkipped)
{
    // A reference to the global capabilities, so the change to has3DTextures further down takes
    // effect as well.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasCubeMaps = false;
    caps.hasRectTextures = false;
    caps.hasFragmentPrograms = false;
    {
        // The inner scope destroys this object before the second one is created.
        BuiltinTextures builtins;
        builtins.Create(&m_Globals);
        EXPECT_EQ(nullptr, Published("_CubeNormalize"));
        EXPECT_EQ(0, GetDefaultTextureForDimension(kTexDimCube).m_ID);
        EXPECT_EQ(0, GetDefaultTextureForDimension(kTexDimRect).m_ID);
        // Without fragment programs the volume is 32 texels of 8 bits.
        const Texture3D* volume = ObjectCast<Texture3D>(builtins.GetB(2));
        ASSERT_NE(nullptr, volume);
        EXPECT_EQ(kTexFormatAlpha8, volume->GetTextureFormat());
        EXPECT_EQ(32, volume->GetDepth());
        EXPECT_EQ(std::vector<int>{239}, Texel(*volume, 16, 16, 16));
    }
    caps.has3DTextures = false;
    // A new sheet, so that names published by the first object cannot be mistaken for those of the
    // second.
    PropertySheet globals;
    BuiltinTextures builtins;
    builtins.Create(&globals);
    EXPECT_EQ(nullptr, builtins.GetB(2));
    // A missing volume leaves the other entries in place: index 1 still gives a texture.
    EXPECT_NE(nullptr, builtins.GetB(1));
    EXPECT_EQ(0, GetDefaultTextureForDimension(kTexDim3D).m_ID);
    EXPECT_NE(0, GetDefaultTextureForDimension(kTexDim2D).m_ID);
}
} // namespace
