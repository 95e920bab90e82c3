#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// The sampling settings stored with every texture.
struct GLTextureSettings
{
    // A TextureFilterMode.
    int32_t m_FilterMode = kTexFilterBilinear;
    // The anisotropy asked for; clamped to the user limits when applied.
    int32_t m_Aniso = 1;
    // Travels with the texture property values, not with the device texture.
    float m_MipBias = 0.0f;
    // A TextureWrapMode.
    int32_t m_WrapMode = kTexWrapRepeat;

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(m_FilterMode, "m_FilterMode", "int");
        transfer.TransferWithTypeName(m_Aniso, "m_Aniso", "int");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.TransferWithTypeName(m_WrapMode, "m_WrapMode", "int");
    }

    // 1 with noAnisotropy or point filtering, else m_Aniso within the user limits.
    int GetAppliedAnisotropy(bool noAnisotropy) const;
    // Sends the settings for a device texture; nothing when the device has no
    // texture of that id yet, so settings may be set before the first upload.
    void Apply(TextureID texture, TextureDimension dimension, bool hasMipMaps, bool noAnisotropy) const;
};

// The process-wide anisotropy range every texture's level is clamped into.
// Out-of-range limits are reported and still stored. Main thread only.
namespace TextureSettings
{
void SetUserAnisoLimits(int minimum, int maximum);
int GetUserMinAniso();
int GetUserMaxAniso();
} // namespace TextureSettings
