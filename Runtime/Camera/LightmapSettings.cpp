/*
 * Keeps the level's lightmap references and a parallel table of device texture IDs for drawing.
 * Loading and SetLightmaps both end in RebuildTextureIDs, so the table has the list's length and
 * order. A texture whose ID changes later is not picked up until the next rebuild.
 */
#include "Runtime/Camera/LightmapSettings.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(LightmapSettings);

template <class TransferFunction> void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Lightmap, "m_Lightmap");
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
}
KORVA_IMPLEMENT_TRANSFER(LightmapSettings);

LightmapSettings* GetLightmapSettings()
{
    return ObjectCast<LightmapSettings>(GetManager(kLightmapSettingsSlot));
}

LightmapSettings::LightmapSettings(ObjectCreationMode mode)
    : Super(mode)
{
}

void LightmapSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    RebuildTextureIDs();
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    SetDirty();
    RebuildTextureIDs();
}

void LightmapSettings::RebuildTextureIDs()
{
    // Each slot starts as the empty ID, so a lightmap that does not resolve keeps its index and
    // later ones do not shift.
    m_TextureIDs.assign(m_Lightmaps.size(), TextureID{});
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        if (const Texture2D* texture = m_Lightmaps[i].m_Lightmap.Dereference())
            m_TextureIDs[i] = texture->GetTextureID();
    }
}
