/*
 * Checks what the scene-wide render settings and the lightmap table keep across a write and a
 * load, what they hand to shaders and which texture they answer when none is usable. The storage
 * tests fill an object, turn it into bytes, a type tree or a file, and compare the loaded copy
 * with the values that went in. The shader test changes settings through a lighting fixture and
 * reads the global property sheet straight after. The cookie test depends on hook state shared by
 * the whole process, so it installs its hook before the first lookup and clears it at the end.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using SettingsPtr = ObjectPtr<RenderSettings>;

// The caller owns the result. Defaults are applied here, so a test sets just the values it is
// about to check and can rely on the rest.
SettingsPtr MakeUnregisteredSettings()
{
    SettingsPtr settings(CreateObject<RenderSettings>(0, kCreateObjectUnregistered));
    settings->ResetToDefaults();
    return settings;
}

RenderSettings* AsSettings(const ObjectPtr<Object>& object)
{
    return ObjectCast<RenderSettings>(object.get());
}

// Carries no state of its own; the type exists so that the test body runs once for each entry of
// kStoredReadCases.
class RenderSettingsFileTest : public testing::TestWithParam<StoredReadCase>
{
};

TEST_P(RenderSettingsFileTest, EverySettingReadsBackAndLoadedValuesAreClamped)
{
    SettingsPtr written = MakeUnregisteredSettings();
    written->SetUseFog(true);
    written->SetFogColor({0.1f, 0.2f, 0.3f, 0.4f});
    written->SetAmbientLight({0.5f, 0.6f, 0.7f, 0.8f});
    written->SetFlareStrength(3.0f);
    // Scripts may store any density and halo strength; a load clamps them.
    written->SetFogDensity(2.0f);
    written->SetHaloStrength(-1.0f);
    // The getter still gives the raw 2 before the write, which shows that the clamp belongs to the
    // load and not to the setter.
    EXPECT_EQ(written->GetFogDensity(), 2.0f);
    ObjectPtr<Object> object = LoadThroughFile(*written, GetParam());
    RenderSettings* read = AsSettings(object);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetUseFog());
    // Nothing above sets the mode, and it is not among the stored fields, so the loaded object has
    // to arrive at this value by itself.
    EXPECT_EQ(read->GetFogMode(), RenderSettings::kFogExp2) << "recomputed after every read";
    EXPECT_EQ(read->GetFogColor(), (ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(read->GetAmbientLight(), (ColorRGBA{0.5f, 0.6f, 0.7f, 0.8f}));
    EXPECT_EQ(read->GetFlareStrength(), 3.0f) << "not clamped";
    // Density 2 comes down to the upper bound 1 and halo strength -1 comes up to the lower bound
    // 0, so both ends of the range are exercised.
    EXPECT_EQ(read->GetFogDensity(), 1.0f);
    EXPECT_EQ(read->GetHaloStrength(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(RenderSettings, RenderSettingsFileTest, testing::ValuesIn(kStoredReadCases));

// Files of an older writer name the ambient colour "m_Ambient".
TEST(RenderSettingsTransfer, TheAmbientStoredUnderItsOldNameLoads)
{
    SettingsPtr written = MakeUnregisteredSettings();
    written->SetAmbientLight({0.25f, 0.5f, 0.75f, 1.0f});
    written->SetFogColor({0.9f, 0.8f, 0.7f, 0.6f});
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    bool renamed = false;
    // Renaming the node in the layout is enough to imitate an older writer, because the bytes
    // written below stay the same and the tree alone tells the reader what they are called.
    for (TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == "m_AmbientLight")
        {
            child.m_Name = "m_Ambient";
            renamed = true;
        }
    }
    // Without this check the test would load under the current name and prove nothing if the field
    // were ever called something else.
    ASSERT_TRUE(renamed);
    for (const bool bigEndian : {false, true})
    {
        ObjectPtr<Object> object =
            LoadStoredObject(RenderSettings::kClassID, tree, WriteObject(*written, kTransferFileReferences), bigEndian);
        RenderSettings* read = AsSettings(object);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetAmbientLight(), (ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f}));
        // The fog colour keeps its name, so a correct value here shows that the renamed field did
        // not shift or disturb its neighbours.
        EXPECT_EQ(read->GetFogColor(), (ColorRGBA{0.9f, 0.8f, 0.7f, 0.6f}));
    }
}

TEST(RenderSettingsTransfer, TheStoredLayoutHasNoVersionAndNoBaseFields)
{
    SettingsPtr settings = MakeUnregisteredSettings();
    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, kTransferBuildingForFile);
    const char* names[] = {"m_Fog",          "m_FogColor",      "m_FogDensity",  "m_AmbientLight", "m_SkyboxMaterial",
                           "m_HaloStrength", "m_FlareStrength", "m_HaloTexture", "m_SpotCookie"};
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    // The sizes must agree before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(fields[i]->m_Name, names[i]);
    EXPECT_EQ(tree.m_Version, 1);
    // Positions 4 and 8 are m_SkyboxMaterial and m_SpotCookie in the list of names above.
    EXPECT_EQ(fields[4]->m_Type, "PPtr<Material>");
    EXPECT_EQ(fields[8]->m_Type, "PPtr<Texture2D>");
}

TEST(RenderSettings, FogAndAmbientArePublishedToShaders)
{
    LightingFixture lighting;
    RenderSettings& settings = *lighting.settings;
    const PropertySheet& globals = *lighting.globals;
    settings.SetUseFog(true);
    settings.SetFogColor({0.1f, 0.2f, 0.3f, 1.0f});
    settings.SetFogDensity(0.05f);
    settings.SetAmbientLight({0.4f, 0.5f, 0.6f, 1.0f});
    // The lookup gives a pointer, so the first one is asserted before the lines below dereference
    // their results. No render or apply call stands between the setters and these reads: the
    // setters have to publish by themselves.
    ASSERT_NE(globals.FindFloat(FastPropertyName("_FogMode")), nullptr);
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogMode")), 3.0f);
    // Start and end are not set by this test; they are published along with the rest at 0 and
    // 1000.
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogStart")), 0.0f);
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogEnd")), 1000.0f);
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogDensity")), 0.05f);
    EXPECT_EQ(*globals.FindVector(FastPropertyName("_FogColor")), (Vector4f{0.1f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(*globals.FindVector(FastPropertyName("_SceneAmbient")), (Vector4f{0.4f, 0.5f, 0.6f, 1.0f}));
    settings.SetUseFog(false);
    // Switching fog off is expressed through the mode alone, which drops from 3 to 0, while the
    // end distance stays published as it was.
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogMode")), 0.0f);
    EXPECT_EQ(*globals.FindFloat(FastPropertyName("_FogEnd")), 1000.0f);
}

TEST(RenderSettings, TheFogFactorIsExponentialSquaredAndZeroWithoutFog)
{
    SettingsPtr settings = MakeUnregisteredSettings();
    EXPECT_EQ(settings->CalcFogFactor(100.0f), 0.0f);
    settings->SetUseFog(true);
    // The factor is 1 - exp(-(density * distance)^2). The expected value corresponds to a default
    // density of 0.01: 0.01 * 100 = 1, squared still 1, giving about 0.632.
    EXPECT_FLOAT_EQ(settings->CalcFogFactor(100.0f), 1.0f - std::exp(-1.0f));
    EXPECT_EQ(settings->CalcFogFactor(0.0f), 0.0f);
}

// The hook below is a free function with no state argument, so the texture it answers has to be
// reachable from namespace scope. The pointer does not own the texture; the test does.
Texture* s_BuiltinCookie = nullptr;
Texture* FindBuiltinCookie(std::string_view name)
{
    return name == "Soft.psd" ? s_BuiltinCookie : nullptr;
}

TEST(RenderSettings, TheSpotCookieFallsBackToTheBuiltInOne)
{
    ObjectPtr<FakeTexture> builtin(MakeFakeTexture());
    s_BuiltinCookie = builtin.get();
    // The hook has to be in place before the cookie is first asked for, since that answer is the
    // one that is kept.
    SetLightingHooks({nullptr, &FindBuiltinCookie});
    SettingsPtr settings = MakeUnregisteredSettings();
    EXPECT_EQ(settings->GetSpotCookie(), builtin.get());
    // Looked up once: a later answer of the resources does not matter.
    s_BuiltinCookie = nullptr;
    EXPECT_EQ(settings->GetSpotCookie(), builtin.get());
    LightingFixture lighting;
    Light& spot = lighting.AddLight(Light::kSpot, {0.0f, 0.0f, 0.0f});
    // The hook answers null by now and the light was given no cookie here, so the texture in its
    // properties has to come from the earlier lookup.
    EXPECT_EQ(spot.GetProperties().FindTexEnv(FastPropertyName("_LightTexture0"))->GetTextureInstance(),
              builtin->GetInstanceID());
    // Cleared so that later tests do not call into this one's hook.
    SetLightingHooks({});
}

// The lightmap table answers a device texture for every index a renderer
// may carry.
TEST(LightmapSettings, IndicesBeyondTheListAndMissingTexturesGiveNoTexture)
{
    ObjectPtr<LightmapSettings> settings(CreateObject<LightmapSettings>());
    EXPECT_EQ(settings->GetLightmapTextureID(0), TextureID{}) << "empty list";
    // A renderer stores its index in one byte, where -1 becomes 255, so this is the index of a
    // renderer without a lightmap and must be answered like any other.
    EXPECT_EQ(settings->GetLightmapTextureID(255), TextureID{});

    ObjectPtr<Texture2D> first(CreateObject<Texture2D>());
    ObjectPtr<Texture2D> gone(CreateObject<Texture2D>());
    ObjectPtr<FakeTexture> notATexture2D(MakeFakeTexture());
    // One entry per case: 0 holds a live 2D texture, 1 is left unset, 2 names a destroyed object
    // and 3 names a texture of another type.
    std::vector<LightmapData> lightmaps(4);
    lightmaps[0].m_Lightmap.SetInstanceID(first->GetInstanceID());
    lightmaps[2].m_Lightmap.SetInstanceID(gone->GetInstanceID());
    lightmaps[3].m_Lightmap.SetInstanceID(notATexture2D->GetInstanceID());
    // Destroyed after its ID was taken and before the list is set, so entry 2 carries an ID that
    // no longer leads to an object.
    gone.reset();
    settings->SetLightmaps(lightmaps);
    EXPECT_EQ(settings->GetLightmapTextureID(0), first->GetTextureID());
    EXPECT_EQ(settings->GetLightmapTextureID(1), TextureID{}) << "no texture";
    EXPECT_EQ(settings->GetLightmapTextureID(2), TextureID{}) << "destroyed texture";
    EXPECT_EQ(settings->GetLightmapTextureID(3), TextureID{}) << "not a 2D texture";
    EXPECT_EQ(settings->GetLightmapTextureID(4), TextureID{}) << "beyond the list";
}

TEST(LightmapSettings, TheListReadsBackAndRebuildsItsTableOnLoad)
{
    ObjectPtr<Texture2D> texture(CreateObject<Texture2D>());
    ObjectPtr<LightmapSettings> written(CreateObject<LightmapSettings>(0, kCreateObjectUnregistered));
    // The empty entry comes first on purpose: it has to survive the load as an entry, or the size
    // would be 1 and the indices held by renderers would shift.
    std::vector<LightmapData> lightmaps(2);
    lightmaps[1].m_Lightmap.SetInstanceID(texture->GetInstanceID());
    written->SetLightmaps(lightmaps);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    ASSERT_EQ(tree.m_Children.size(), 1u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_Lightmaps");
    ObjectPtr<Object> object = LoadThroughFile(*written, {false, false});
    auto* read = ObjectCast<LightmapSettings>(object.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetLightmaps().size(), 2u);
    EXPECT_EQ(read->GetLightmapTextureID(0), TextureID{});
}
} // namespace
