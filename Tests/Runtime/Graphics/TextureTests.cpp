/*
 * Checks the size arithmetic of texture formats and how texture settings travel to the graphics
 * device. A recording device keeps the calls it gets as text, so tests compare the newest text or
 * expect none at all. The fixture first uploads a 4 by 4 texture under the fake's id, because
 * settings are sent only for textures the device already has. The filtering mode, the master limit
 * and the user aniso limits are static and outlive a test, so whoever changes them has to set them
 * again afterwards.
 */
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextureFormat, BytesPerPixelRowBytesAndValidity)
{
    // The DXT formats are valid yet have 0 bytes per pixel, because they store whole blocks. A
    // size of 0 therefore does not mean an invalid format.
    const struct
    {
        int format;
        int bytesPerPixel;
        int guard;
        bool valid;
    } cases[] = {
        {0, 0, 0, false},
        {kTexFormatAlpha8, 1, 1, true},
        {kTexFormatARGB4444, 2, 2, true},
        {kTexFormatRGB24, 3, 3, true},
        {kTexFormatRGBA32, 4, 4, true},
        {kTexFormatARGB32, 4, 4, true},
        {kTexFormatRGBAFloat, 16, 16, true},
        {kTexFormatRGB565, 2, 2, true},
        {kTexFormatBGR24, 3, 3, true},
        {kTexFormatAlpha16, 2, 2, true},
        {kTexFormatDXT1, 0, 0, true},
        {kTexFormatDXT5, 0, 0, true},
        {13, 0, 0, false},
        {-1, 0, 0, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.bytesPerPixel, GetBytesPerPixel(c.format)) << c.format;
        // Rows carry no padding: ten RGB24 pixels take exactly 30 bytes, not 32.
        EXPECT_EQ(10 * c.bytesPerPixel, GetRowBytes(10, c.format)) << c.format;
        EXPECT_EQ(c.guard, GetPixelGuardSize(c.format)) << c.format;
        EXPECT_EQ(c.valid, IsValidTextureFormat(c.format)) << c.format;
    }
}

class TextureTest : public testing::Test
{
protected:
    TextureTest()
    {
        m_Texture = MakeFakeTexture();
        // Only existing device textures take settings.
        m_Device->UploadTexture2D(m_Texture->GetTextureID(), kTexDim2D, nullptr, 4, 4, kTexFormatRGBA32, 1, true, 0);
        // Drops the upload from the record, so tests can expect an empty list until a setting is
        // sent.
        m_Device->ClearCalls();
    }
    ~TextureTest() override
    {
        DestroyObject(m_Texture);
        Texture::SetAnisotropicFilteringMode(1);
        Texture::SetMasterTextureLimit(0);
    }

    // Reads the fifth number of the newest call. At least one call must have been recorded, since
    // back() on an empty list is undefined.
    int LastAppliedAniso() const
    {
        const std::string& call = m_Device->GetCalls().back();
        int id, dimension, filter, wrap, aniso, mips;
        EXPECT_EQ(6, std::sscanf(call.c_str(), "SetTextureParams %d %d %d %d %d %d", &id, &dimension, &filter, &wrap,
                                 &aniso, &mips))
            << call;
        return aniso;
    }

    ScopedRecordingDevice m_Device;
    FakeTexture* m_Texture = nullptr;
};

TEST_F(TextureTest, AnisotropyFollowsTheModeAndTheFilter)
{
    // Mode 0 gives 1 whatever the texture asks for. Mode 1 takes the texture's level, cut to 16.
    // Mode 2 also lifts it to at least 9, so 1 becomes 9, 12 stays and 20 becomes 16. Point
    // filtering gives 1 in both.
    const struct
    {
        int mode;
        int filter;
        int aniso;
        int expected;
    } cases[] = {
        {0, kTexFilterBilinear, 12, 1}, {1, kTexFilterBilinear, 12, 12}, {1, kTexFilterTrilinear, 20, 16},
        {2, kTexFilterBilinear, 1, 9},  {2, kTexFilterBilinear, 12, 12}, {2, kTexFilterBilinear, 20, 16},
        {2, kTexFilterPoint, 12, 1},    {1, kTexFilterPoint, 4, 1},
    };
    for (const auto& c : cases)
    {
        m_Texture->GetMutableSettings().m_FilterMode = c.filter;
        m_Texture->GetMutableSettings().m_Aniso = c.aniso;
        m_Device->ClearCalls();
        // A mode change is expected to reapply the settings by itself. When two rows share a mode
        // there is no change, so the settings are applied by hand.
        if (Texture::GetAnisotropicFilteringMode() != c.mode)
            Texture::SetAnisotropicFilteringMode(c.mode);
        else
            m_Texture->ApplySettings();
        EXPECT_EQ(c.expected, LastAppliedAniso()) << c.mode << " " << c.filter << " " << c.aniso;
    }
}

TEST_F(TextureTest, SettersApplyOnlyRealChangesButTheMipBiasAlways)
{
    m_Texture->ClearDirtyAfterRead();
    m_Texture->SetFilterMode(m_Texture->GetFilterMode());
    m_Texture->SetWrapMode(m_Texture->GetWrapMode());
    m_Texture->SetAnisoLevel(m_Texture->GetAnisoLevel());
    EXPECT_TRUE(m_Device->GetCalls().empty());
    EXPECT_EQ(0u, m_Texture->GetFlags() & 1u);

    // Unlike the three setters above, this one does not compare: the same bias still sends a call
    // and sets the dirty bit.
    m_Texture->SetMipMapBias(m_Texture->GetMipMapBias());
    EXPECT_EQ(1u, m_Device->GetCalls().size());
    EXPECT_NE(0u, m_Texture->GetFlags() & 1u);
    m_Texture->SetWrapMode(kTexWrapClamp);
    EXPECT_EQ("SetTextureParams " + std::to_string(m_Texture->GetInstanceID()) + " 2 1 1 1 0",
              m_Device->GetCalls().back());
}

TEST_F(TextureTest, SettingsWaitForTheDeviceTexture)
{
    FakeTexture* fresh = MakeFakeTexture();
    fresh->SetFilterMode(kTexFilterPoint);
    EXPECT_TRUE(m_Device->GetCalls().empty());
    DestroyObject(fresh);
}

TEST_F(TextureTest, ChangingTheMasterLimitReloadsEveryTextureOnce)
{
    FakeTexture* second = MakeFakeTexture(kTexDimCube);
    // The limit is 0 already, so nothing reloads.
    Texture::SetMasterTextureLimit(0);
    EXPECT_EQ(0, m_Texture->GetReloadCount());
    Texture::SetMasterTextureLimit(1);
    EXPECT_EQ(1, Texture::GetMasterTextureLimit());
    EXPECT_EQ(1, m_Texture->GetReloadCount());
    EXPECT_EQ(1, second->GetReloadCount());
    DestroyObject(second);
}

TEST(TextureSettings, OutOfRangeUserLimitsAreReportedAndStillUsed)
{
    LogCapture log;
    TextureSettings::SetUserAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    GLTextureSettings settings;
    settings.m_Aniso = 40;
    // The level of 40 is cut to the reported limit of 17, not to 16.
    EXPECT_EQ(17, settings.GetAppliedAnisotropy(false));
    EXPECT_EQ(1, settings.GetAppliedAnisotropy(true));
    TextureSettings::SetUserAnisoLimits(1, 16);
}
} // namespace
