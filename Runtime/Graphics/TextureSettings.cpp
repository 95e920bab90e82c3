/*
 * Turns a texture's stored sampling settings into device parameters, limiting the anisotropy to a
 * process-wide range on the way. Apply reads that range at each call, so changed limits reach a
 * device texture only when its settings are applied again.
 */
#include "Runtime/Graphics/TextureSettings.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int s_UserMinAniso = 1;
int s_UserMaxAniso = 16;
} // namespace

int GLTextureSettings::GetAppliedAnisotropy(bool noAnisotropy) const
{
    // This comes before the limits, so point filtering gives 1 even under a higher minimum. With
    // limits 2 and 8, other filters turn 1 into 2, keep 4 and turn 16 into 8.
    if (noAnisotropy || m_FilterMode == kTexFilterPoint)
        return 1;
    if (m_Aniso < s_UserMinAniso)
        return s_UserMinAniso;
    return m_Aniso > s_UserMaxAniso ? s_UserMaxAniso : m_Aniso;
}

void GLTextureSettings::Apply(TextureID texture, TextureDimension dimension, bool hasMipMaps, bool noAnisotropy) const
{
    // Without a device (headless tools) there is nothing to apply to.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsTexture(texture))
        return;
    device.SetTextureParams(texture, dimension, static_cast<TextureFilterMode>(m_FilterMode),
                            static_cast<TextureWrapMode>(m_WrapMode), GetAppliedAnisotropy(noAnisotropy), hasMipMaps);
}

namespace TextureSettings
{
void SetUserAnisoLimits(int minimum, int maximum)
{
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    s_UserMinAniso = minimum;
    s_UserMaxAniso = maximum;
}

int GetUserMinAniso()
{
    return s_UserMinAniso;
}

int GetUserMaxAniso()
{
    return s_UserMaxAniso;
}
} // namespace TextureSettings
