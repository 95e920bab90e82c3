/*
 * Tests lights from their stored form to what they give the device. The first tests write,
 * describe and load lights that belong to no scene, including values that must be clamped. The
 * later ones mostly add lights through a LightingFixture, change one setting at a time and check
 * what the light derives from it: keyword, textures, sheet colours, falloff, bounds and its place
 * in the light set. The vertex light tests compare the calls on a recording device. Where a test
 * changes process-wide state such as the graphics caps, it puts that back itself.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using LightPtr = ObjectPtr<Light>;

// A light outside any scene, with its defaults filled in. That is enough for the tests of storage
// and of light-space maths, which need no transform or render settings.
LightPtr MakeUnregisteredLight()
{
    LightPtr light(CreateObject<Light>(0, kCreateObjectUnregistered));
    light->ResetToDefaults();
    return light;
}

// Borrows the light from its owner, so the ObjectPtr must outlive the returned pointer.
Light* AsLight(const ObjectPtr<Object>& object)
{
    return ObjectCast<Light>(object.get());
}

// The parameter is one way of storing and reading an object, so the round trip below runs once for
// each entry of kStoredReadCases.
class LightFileTest : public testing::TestWithParam<StoredReadCase>
{
};

TEST_P(LightFileTest, EverySettingReadsBack)
{
    LightPtr written = MakeUnregisteredLight();
    written->SetType(Light::kSpot);
    written->SetColor({0.1f, 0.2f, 0.3f, 0.4f});
    written->SetAttenuate(false);
    written->SetIntensity(2.5f);
    written->SetRange(7.0f);
    written->SetSpotAngle(45.0f);
    ShadowSettings shadows;
    shadows.m_Type = ShadowSettings::kSoftShadows;
    shadows.m_Resolution = 2;
    shadows.m_Strength = 0.25f;
    shadows.m_Projection = 0;
    shadows.m_ConstantBias = 3.0f;
    shadows.m_ObjectSizeBias = 0.5f;
    written->SetShadows(shadows);
    written->SetDrawHalo(true);
    written->SetRenderMode(Light::kRenderModeForceVertex);
    // Bits 4 and 5, a mask that differs from both "nothing" and "everything".
    written->SetCullingMask(0x30u);
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    Light* read = AsLight(object);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetType(), Light::kSpot);
    EXPECT_EQ(read->GetColor(), (ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_FALSE(read->GetAttenuate());
    EXPECT_EQ(read->GetIntensity(), 2.5f);
    EXPECT_EQ(read->GetRange(), 7.0f);
    EXPECT_EQ(read->GetSpotAngle(), 45.0f);
    EXPECT_EQ(read->GetShadows().m_Type, ShadowSettings::kSoftShadows);
    EXPECT_EQ(read->GetShadows().m_Resolution, 2);
    EXPECT_EQ(read->GetShadows().m_Strength, 0.25f);
    EXPECT_EQ(read->GetShadows().m_Projection, 0);
    EXPECT_EQ(read->GetShadows().m_ConstantBias, 3.0f);
    EXPECT_EQ(read->GetShadows().m_ObjectSizeBias, 0.5f);
    EXPECT_TRUE(read->GetDrawHalo());
    EXPECT_EQ(read->GetRenderMode(), Light::kRenderModeForceVertex);
    EXPECT_EQ(read->GetCullingMask(), 0x30u);
    // The render data follows the loaded values at once.
    EXPECT_EQ(read->GetKeyword(), kLightKeywordSpot);
}

INSTANTIATE_TEST_SUITE_P(Light, LightFileTest, testing::ValuesIn(kStoredReadCases));

// The stored layout, field by field: name, type and whether it is a setting.
TEST(LightTransfer, TheStoredLayoutNamesEveryFieldInOrder)
{
    LightPtr light = MakeUnregisteredLight();
    TypeTree tree;
    BuildObjectTypeTree(*light, tree, kTransferBuildingForFile);
    struct Field
    {
        const char* name;
        const char* type;
        bool setting;
    };
    const Field expected[] = {
        {"m_GameObject", "PPtr<GameObject>", false},
        {"m_Enabled", "bool", false},
        {"m_Type", "int", true},
        {"m_Color", "ColorRGBA", true},
        {"m_Attenuate", "bool", false},
        {"m_Intensity", "float", false},
        {"m_Range", "float", true},
        {"m_SpotAngle", "float", true},
        {"m_Shadows", "ShadowSettings", false},
        {"m_Cookie", "PPtr<Texture>", false},
        {"m_DrawHalo", "bool", true},
        {"m_Flare", "PPtr<Flare>", false},
        {"m_RenderMode", "int", false},
        {"m_CullingMask", "BitField", false},
    };
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    // Guards the indexing below: with a missing field, fields[i] or fields[8] would read past the
    // end.
    ASSERT_EQ(fields.size(), std::size(expected));
    EXPECT_EQ(tree.m_Version, 2);
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const TypeTree& child = *fields[i];
        EXPECT_EQ(child.m_Name, expected[i].name);
        EXPECT_EQ(child.m_Type, expected[i].type) << expected[i].name;
        // Reduced to a bool first, because the flag is one bit among others in the mask.
        EXPECT_EQ((child.m_MetaFlag & kFieldFlagSetting) != 0, expected[i].setting) << expected[i].name;
    }
    // Index 8 is m_Shadows in the table above and has to change with it when a field is added or
    // moved before it.
    const std::vector<const TypeTree*> shadows = ChildFields(*fields[8]);
    ASSERT_EQ(shadows.size(), 6u);
    const char* shadowNames[] = {"m_Type",       "m_Resolution",   "m_Strength",
                                 "m_Projection", "m_ConstantBias", "m_ObjectSizeBias"};
    for (size_t i = 0; i < shadows.size(); ++i)
        EXPECT_EQ(shadows[i]->m_Name, shadowNames[i]);
    EXPECT_EQ(shadows[0]->m_Type, "int");
    EXPECT_NE(shadows[0]->m_MetaFlag & kFieldFlagSetting, 0u);
}

// Stored values outside their ranges, written byte by byte in the current
// layout, are brought into range when the light loads.
struct ClampCase
{
    const char* what;
    float range;
    float spotAngle;
    float constantBias;
    float objectSizeBias;
    float expectedRange;
    float expectedSpotAngle;
    float expectedConstantBias;
    float expectedObjectSizeBias;
};

// Four stored values followed by the same four as expected after loading. The cases show a spot
// angle kept between 1 and 179, a range not below 0, a constant bias between 0 and 10 and an
// object size bias between 0 and 1. The first case shows that values already in range stay as they
// are.
const ClampCase kClampCases[] = {
    {"in range", 5.0f, 60.0f, 1.0f, 0.5f, 5.0f, 60.0f, 1.0f, 0.5f},
    {"spot angle 200", 5.0f, 200.0f, 1.0f, 0.5f, 5.0f, 179.0f, 1.0f, 0.5f},
    {"spot angle 0", 5.0f, 0.0f, 1.0f, 0.5f, 5.0f, 1.0f, 1.0f, 0.5f},
    {"negative range", -3.0f, 30.0f, 1.0f, 0.5f, 0.0f, 30.0f, 1.0f, 0.5f},
    {"biases too large", 5.0f, 30.0f, 20.0f, 2.0f, 5.0f, 30.0f, 10.0f, 1.0f},
    {"biases negative", 5.0f, 30.0f, -1.0f, -0.5f, 5.0f, 30.0f, 0.0f, 0.0f},
};

TEST(Light, OutOfRangeStoredValuesAreClampedOnLoad)
{
    // Serves only to describe the current layout; its own values are not used.
    LightPtr layout = MakeUnregisteredLight();
    TypeTree tree;
    BuildObjectTypeTree(*layout, tree, kTransferBuildingForFile);
    for (const ClampCase& c : kClampCases)
    {
        SCOPED_TRACE(c.what);
        StoredBytes bytes;
        // The bytes must follow the field order of the layout test exactly. First come the game
        // object reference as two zero integers and the enabled flag, padded so that the next
        // field starts aligned.
        bytes.Int(0).Int(0).Bool(true).Align();
        // Type, the four colour channels and the attenuate flag.
        bytes.Int(Light::kSpot).Float(1.0f).Float(0.5f).Float(0.25f).Float(1.0f).Bool(true).Align();
        // Intensity, then the range and spot angle under test.
        bytes.Float(1.0f).Float(c.range).Float(c.spotAngle);
        // The six shadow fields in order: type, resolution, strength, projection and the two
        // biases under test.
        bytes.Int(1).Int(-1).Float(0.8f).Int(1).Float(c.constantBias).Float(c.objectSizeBias);
        // Cookie reference, halo flag with its padding, flare reference, render mode and culling
        // mask.
        bytes.Int(0).Int(0).Bool(false).Align().Int(0).Int(0).Int(0).Int(-1);
        // The same case is loaded in both byte orders, as the clamping must not depend on how the
        // file was written.
        for (const bool bigEndian : {false, true})
        {
            ObjectPtr<Object> object = LoadStoredObject(Light::kClassID, tree, bytes.Get(), bigEndian);
            Light* read = AsLight(object);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetColor(), (ColorRGBA{1.0f, 0.5f, 0.25f, 1.0f}));
            EXPECT_EQ(read->GetRange(), c.expectedRange);
            EXPECT_EQ(read->GetSpotAngle(), c.expectedSpotAngle);
            EXPECT_EQ(read->GetShadows().m_ConstantBias, c.expectedConstantBias);
            EXPECT_EQ(read->GetShadows().m_ObjectSizeBias, c.expectedObjectSizeBias);
            // The mask was stored as -1, which has all 32 bits set. As the last field it also
            // shows that the reading stayed in step with the bytes up to the end.
            EXPECT_EQ(read->GetCullingMask(), ~0u);
        }
    }
}

// What a light of each kind draws with: its keyword, the kinds of its two
// pixel-pass textures, whether device light 0 attenuates by itself, and its
// importance weight.
enum class CookieKind
{
    kNone,
    kSquare2D,
    kCube,
};

struct RenderDataCase
{
    const char* what;
    int32_t type;
    CookieKind cookie;
    bool attenuate;
    LightKeyword keyword;
    LightTextureKind kind0;
    LightTextureKind kindB;
    // In the table this is 0 only for an attenuated point light with a cube cookie. The other rows
    // expect 1, even those with attenuation off.
    int32_t fixedFunctionAttenuation;
    // Equals the number of the two kinds that are not kLightTextureNone.
    int textureCount;
    // The rows give 2 to a spot light or a light that keeps its cookie, 1.4 to a plain directional
    // light and 1 to the rest. A dropped cookie adds nothing: the point light with a 2D cookie
    // stays at 1.
    float importance;
    // Spot and directional lights keep a 2D cookie and point lights a cube; the wrong shape is
    // dropped and leaves the cookie ID at 0.
    bool keepsCookie;
};

// The type is stored as a plain integer, so a file can hold a value that is no kind of light. The
// tests use this one for that.
constexpr int32_t kUnknownType = 7;
const RenderDataCase kRenderDataCases[] = {
    {"spot", Light::kSpot, CookieKind::kNone, true, kLightKeywordSpot, kLightTextureSpotCookie, kLightTextureSpotRamp,
     1, 2, 2.0f, false},
    {"spot with a cookie", Light::kSpot, CookieKind::kSquare2D, true, kLightKeywordSpot, kLightTextureSpotCookie,
     kLightTextureSpotRamp, 1, 2, 2.0f, true},
    {"spot drops a cube cookie", Light::kSpot, CookieKind::kCube, true, kLightKeywordSpot, kLightTextureSpotCookie,
     kLightTextureSpotRamp, 1, 2, 2.0f, false},
    {"directional", Light::kDirectional, CookieKind::kNone, true, kLightKeywordDirectional, kLightTextureNone,
     kLightTextureNone, 1, 0, 1.4f, false},
    {"directional with a cookie", Light::kDirectional, CookieKind::kSquare2D, true, kLightKeywordDirectionalCookie,
     kLightTextureDirectionalCookie, kLightTextureNone, 1, 1, 2.0f, true},
    {"point without 3D textures", Light::kPoint, CookieKind::kNone, true, kLightKeywordPoint,
     kLightTexturePointAttenuationRadial, kLightTexturePointAttenuationLinear, 1, 2, 1.0f, false},
    {"point without attenuation", Light::kPoint, CookieKind::kNone, false, kLightKeywordPointNoAttenuation,
     kLightTextureNone, kLightTextureNone, 1, 0, 1.0f, false},
    {"point with a cube cookie", Light::kPoint, CookieKind::kCube, true, kLightKeywordPointCookie,
     kLightTexturePointCookie, kLightTextureNone, 0, 1, 2.0f, true},
    {"point with a cube cookie, not attenuated", Light::kPoint, CookieKind::kCube, false, kLightKeywordPointCookie,
     kLightTexturePointCookie, kLightTextureNone, 1, 1, 2.0f, true},
    {"point drops a 2D cookie", Light::kPoint, CookieKind::kSquare2D, true, kLightKeywordPoint,
     kLightTexturePointAttenuationRadial, kLightTexturePointAttenuationLinear, 1, 2, 1.0f, false},
    {"a stored type that is unknown is no light", kUnknownType, CookieKind::kNone, true, kLightKeywordNone,
     kLightTextureNone, kLightTextureNone, 1, 0, 1.0f, false},
};

TEST(Light, EachKindOfLightChoosesItsTexturesAndKeyword)
{
    // The radial and linear falloffs stand in where 3D textures are missing;
    // this table checks that path.
    const bool had3D = GetGraphicsCaps().has3DTextures;
    // Process-wide, so the old value is put back after the loop. The checks inside are EXPECTs,
    // which do not leave the function early and skip that.
    GetGraphicsCaps().has3DTextures = false;
    for (const RenderDataCase& c : kRenderDataCases)
    {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that no light or setting carries over from the row
        // before.
        LightingFixture lighting;
        Light& light = lighting.AddLight(c.type, {0.0f, 0.0f, 0.0f});
        light.SetAttenuate(c.attenuate);
        ObjectPtr<Texture> cookie;
        if (c.cookie == CookieKind::kSquare2D)
            cookie.reset(MakeFakeTexture(kTexDim2D));
        else if (c.cookie == CookieKind::kCube)
            cookie.reset(CreateObject<Cubemap>());
        // Null when the case has no cookie. The checks follow directly, so setting the type,
        // attenuation and cookie must already have brought the derived data up to date.
        light.SetCookie(cookie.get());
        EXPECT_EQ(light.GetKeyword(), c.keyword);
        EXPECT_EQ(light.GetTextureKind(), c.kind0);
        EXPECT_EQ(light.GetTextureBKind(), c.kindB);
        EXPECT_EQ(light.GetFixedFunctionAttenuation(), c.fixedFunctionAttenuation);
        EXPECT_EQ(light.GetLightTextureCount(), c.textureCount);
        EXPECT_FLOAT_EQ(light.GetImportanceWeight(), c.importance);
        EXPECT_EQ(light.GetCookieID() != 0, c.keepsCookie);
    }
    GetGraphicsCaps().has3DTextures = had3D;
}

TEST(Light, ANonSquareSpotCookieIsDroppedWithAnError)
{
    LightingFixture lighting;
    Light& light = lighting.AddLight(Light::kSpot, {0.0f, 0.0f, 0.0f});
    ObjectPtr<FakeTexture> cookie(MakeFakeTexture(kTexDim2D));
    // A 2D texture is the right shape for a spot light, so only the unequal sides, 4 by 8, can be
    // the reason for dropping it.
    cookie->SetDataSize(4, 8);
    // Has to exist before the cookie is set, or the message would be missed.
    LogCapture log;
    light.SetCookie(cookie.get());
    EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)")) << log.GetText();
    EXPECT_EQ(light.GetCookieID(), 0);
}

TEST(Light, ColoursReachItsSheetWithTheAmbientFoldedIntoTheHackedDiffuse)
{
    LightingFixture lighting;
    lighting.settings->SetAmbientLight({0.1f, 0.2f, 0.3f, 1.0f});
    Light& light = lighting.AddLight(Light::kPoint, {0.0f, 0.0f, 0.0f}, {0.5f, 0.25f, 1.0f, 1.0f});
    light.SetIntensity(2.0f);
    const Vector4f color = light.GetProperties().GetCachedLightVector(kLightVectorLightColor0);
    // The intensity scales alpha as well: (0.5, 0.25, 1, 1) x 2 = (1, 0.5, 2, 2).
    EXPECT_EQ(color, (Vector4f{1.0f, 0.5f, 2.0f, 2.0f}));
    // The brightness of the ambient light, by weights for red, green and blue: 0.03 + 0.118 +
    // 0.033 = 0.181.
    const float y = 0.3f * 0.1f + 0.59f * 0.2f + 0.11f * 0.3f;
    const Vector4f hacked = light.GetProperties().GetCachedLightVector(kLightVectorLightHackedDiffuse0);
    // The ambient is added and its brightness taken out again, then kept in w. Red is 1 + 0.1 -
    // 0.181 = 0.919, and adding w back gives the full 1.1 of light plus ambient.
    EXPECT_FLOAT_EQ(hacked.x, 1.0f + 0.1f - y);
    EXPECT_FLOAT_EQ(hacked.y, 0.5f + 0.2f - y);
    EXPECT_FLOAT_EQ(hacked.z, 2.0f + 0.3f - y);
    EXPECT_FLOAT_EQ(hacked.w, y);
}

// Colour times intensity times 1 / (1 + 25 d^2 / range^2) for spot and point
// lights; nothing fades directional lights or lights with attenuation off.
struct AttenuationCase
{
    const char* what;
    int32_t type;
    bool attenuate;
    float distance;
    float expected;
};

// The expected factors assume the range of 10 set in the test. At distance 2, 25 x 4 / 100 = 1, so
// the factor is 1 / (1 + 1) = 0.5; at the full range it is 1 / 26, not 0. An unknown type gives
// black even at its own position.
const AttenuationCase kAttenuationCases[] = {
    {"point at its position", Light::kPoint, true, 0.0f, 1.0f},
    {"point at a fifth of its range", Light::kPoint, true, 2.0f, 0.5f},
    {"spot at its range", Light::kSpot, true, 10.0f, 1.0f / 26.0f},
    {"point without attenuation", Light::kPoint, false, 10.0f, 1.0f},
    {"directional far away", Light::kDirectional, true, 1000.0f, 1.0f},
    {"unknown type", kUnknownType, true, 0.0f, 0.0f},
};

TEST(Light, TheAttenuatedColourFallsOffWithDistance)
{
    for (const AttenuationCase& c : kAttenuationCases)
    {
        SCOPED_TRACE(c.what);
        LightingFixture lighting;
        Light& light = lighting.AddLight(c.type, {1.0f, 2.0f, 3.0f}, {1.0f, 0.5f, 0.25f, 1.0f}, 10.0f);
        light.SetAttenuate(c.attenuate);
        light.SetIntensity(2.0f);
        // Moves away along x only, so the distance to the light is exactly c.distance.
        const ColorRGBA color = light.GetAttenuatedColor({1.0f + c.distance, 2.0f, 3.0f});
        // The factors 2, 1, 0.5 and 2 are the light's colour (1, 0.5, 0.25, 1) times the intensity
        // of 2. Alpha falls off like the colour channels.
        EXPECT_FLOAT_EQ(color.r, 2.0f * c.expected);
        EXPECT_FLOAT_EQ(color.g, 1.0f * c.expected);
        EXPECT_FLOAT_EQ(color.b, 0.5f * c.expected);
        EXPECT_FLOAT_EQ(color.a, 2.0f * c.expected);
    }
}

// Where light-space points land in a light texture.
struct TextureMatrixCase
{
    const char* what;
    LightTextureKind kind;
    Vector3f lightSpacePoint;
    Vector3f expected;
};

// Worked for the range of 4 and spot angle of 8 set in the test. Volume coordinates are p / 8 +
// 0.5, so 4 lands on 1, 0 on 0.5 and -4 on 0; the radial y of 2 lands on 0.75. The spot ramp reads
// z as a share of the range, 2 / 4 = 0.5.
const TextureMatrixCase kTextureMatrixCases[] = {
    {"volume centre", kLightTexturePointAttenuationVolume, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
    {"volume edge", kLightTexturePointAttenuationVolume, {4, 0, -4}, {1.0f, 0.5f, 0.0f}},
    {"radial part ignores z", kLightTexturePointAttenuationRadial, {-4, 2, 3}, {0.0f, 0.75f, 0.0f}},
    {"linear part reads z into x", kLightTexturePointAttenuationLinear, {1, 1, 4}, {1.0f, 0.625f, 1.0f}},
    {"spot ramp along z", kLightTextureSpotRamp, {0, 0, 2}, {0.5f, 0.0f, 0.5f}},
    {"directional cookie repeats every size", kLightTextureDirectionalCookie, {8, -8, 5}, {1.0f, 0.0f, 0.0f}},
    {"point cookie is light space", kLightTexturePointCookie, {1, 2, 3}, {1.0f, 2.0f, 3.0f}},
};

TEST(Light, LightSpaceMapsIntoTheTexture)
{
    LightPtr light = MakeUnregisteredLight();
    light->SetRange(4.0f);
    // Also used for the directional cookie, where it acts as a size: 8 / (2 x 8) + 0.5 = 1 and -8
    // gives 0. With the range of 4 instead, the same point would land on 1.5.
    light->SetSpotAngle(8.0f);
    for (const TextureMatrixCase& c : kTextureMatrixCases)
    {
        SCOPED_TRACE(c.what);
        // The identity stands in for the world-to-light matrix, so the point can be given in light
        // space directly.
        const Vector3f p = light->GetLightTextureMatrix(c.kind, kIdentityMatrix4x4f).TransformPoint(c.lightSpacePoint);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_FLOAT_EQ(p.z, c.expected.z);
    }
}

TEST(Light, SettingsJoinAndLeaveTheLightSetInInstanceOrder)
{
    LightingFixture lighting;
    Light& first = lighting.AddLight(Light::kPoint, {0.0f, 0.0f, 0.0f});
    Light& second = lighting.AddLight(Light::kDirectional, {0.0f, 0.0f, 0.0f});
    // A reference to the live set, so the checks below see later changes without fetching it
    // again.
    const RenderSettings::LightSet& set = lighting.settings->GetLights();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_LT(set[0].id, set[1].id);

    first.SetEnabled(false);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].light, &second);
    // A directional light has no position to fade from, so its bounds are made huge instead of
    // following its range.
    EXPECT_EQ(set[0].bounds.m_Extent.x, 1000000.0f);
    first.SetEnabled(true);
    ASSERT_EQ(set.size(), 2u);
    // The light is already in the set from being enabled, so this second call must not add another
    // entry.
    lighting.settings->AddLight(first);
    EXPECT_EQ(set.size(), 2u) << "a light is in the set at most once";
}

TEST(Light, MovingOrReachingFurtherRefreshesItsBoundsAndCountsAChange)
{
    LightingFixture lighting;
    Light& light = lighting.AddLight(Light::kPoint, {0.0f, 0.0f, 0.0f}, {1, 1, 1, 1}, 3.0f);
    const RenderSettings::LightSet& set = lighting.settings->GetLights();
    ASSERT_EQ(set.size(), 1u);
    // Compared only as "greater than" below, because one move may count more than one change.
    const uint32_t before = light.GetChangeCount();
    lighting.GetTransform(light).SetLocalPosition({5.0f, 0.0f, 0.0f});
    EXPECT_GT(light.GetChangeCount(), before);
    // The entry in the set is refreshed by the move itself; nothing has to be called in between.
    EXPECT_EQ(set[0].bounds.m_Center, (Vector3f{5.0f, 0.0f, 0.0f}));
    light.SetRange(8.0f);
    // The bounds of a point light reach its range on each axis, from a centre that stays where it
    // was.
    EXPECT_EQ(set[0].bounds.m_Extent, (Vector3f{8.0f, 8.0f, 8.0f}));
    // The setter brings a negative range to 0, just as loading does.
    light.SetRange(-1.0f);
    EXPECT_EQ(light.GetRange(), 0.0f);
}

// A vertex light is programmed once and then only enabled while the light,
// its change count and its weight stay the same.
TEST(Light, AVertexLightIsReprogrammedOnlyAfterAChange)
{
    ScopedRecordingDevice device;
    // What was programmed into a light slot is remembered by the device. Clearing it makes the
    // first setup below program the light for certain.
    device->GetLightCache().ClearAll();
    LightingFixture lighting;
    Light& light = lighting.AddLight(Light::kPoint, {1.0f, 2.0f, 3.0f}, {1.0f, 0.5f, 0.0f, 1.0f}, 5.0f);
    device->ClearCalls();
    // The weight scales the colour and alpha: (1, 0.5, 0, 1) x 0.5 = (0.5, 0.25, 0, 0.5), as the
    // first call below shows.
    light.SetupVertexLight(2, 0.5f);
    EXPECT_EQ(device->GetCalls(),
              (std::vector<std::string>{"SetLight 2 (1 2 3 1) (0.5 0.25 0 0.5) 1 -1 1", "EnableLight 2"}));
    device->ClearCalls();
    // Same slot, light, change count and weight, so the light is only enabled again.
    light.SetupVertexLight(2, 0.5f);
    EXPECT_EQ(device->GetCalls(), (std::vector<std::string>{"EnableLight 2"}));
    device->ClearCalls();
    light.SetupVertexLight(2, 1.0f);
    EXPECT_EQ(device->CountCalls("SetLight 2"), 1) << "a new weight";
    device->ClearCalls();
    // Moving the light raises its change count, so it is programmed again although the weight is
    // still 1. The new call carries the new position and the unscaled colour.
    lighting.GetTransform(light).SetLocalPosition({0.0f, 0.0f, 0.0f});
    light.SetupVertexLight(2, 1.0f);
    EXPECT_EQ(device->GetCalls(),
              (std::vector<std::string>{"SetLight 2 (0 0 0 1) (1 0.5 0 1) 1 -1 1", "EnableLight 2"}));
}

TEST(Light, AnUnknownTypeIsNeverProgrammedAsAVertexLight)
{
    ScopedRecordingDevice device;
    device->GetLightCache().ClearAll();
    LightingFixture lighting;
    Light& light = lighting.AddLight(kUnknownType, {0.0f, 0.0f, 0.0f});
    device->ClearCalls();
    LogCapture log;
    light.SetupVertexLight(0, 1.0f);
    EXPECT_TRUE(log.Contains("Unsupported light type")) << log.GetText();
    // The light must not be enabled either: the slot could still hold the settings of another
    // light.
    EXPECT_EQ(device->CountCalls("SetLight"), 0);
    EXPECT_EQ(device->CountCalls("EnableLight"), 0);
}

TEST(Light, TheLightKeywordsAreTheFirstShaderKeywords)
{
    // In the order of the LightKeyword values, which index this array from 0. A new light keyword
    // needs its name here at the same place.
    const char* names[] = {"SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "POINT_NOATT"};
    for (int k = 0; k < kLightKeywordCount; ++k)
        EXPECT_EQ(GetLightKeywordIndex(LightKeyword(k)), GetShaderKeywordIndex(names[k])) << names[k];
    // A light without a keyword gets -1, which cannot be mistaken for the index of a real one.
    EXPECT_EQ(GetLightKeywordIndex(kLightKeywordNone), -1);
}
} // namespace
