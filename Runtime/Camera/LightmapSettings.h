#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class Texture2D;

// One lightmap of the level.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The level's lightmaps, indexed by the renderers' lightmap index, with the
// device texture of each kept beside them so that drawing an object costs a
// bounds test and an array read. The table reflects the list as of the last
// load or SetLightmaps. Main thread only.
class LightmapSettings : public LevelGameManager
{
    KORVA_SERIALIZED_CLASS(LightmapSettings, LevelGameManager)
public:
    explicit LightmapSettings(ObjectCreationMode mode);

    void AfterLoad(AfterLoadMode mode) override;

    // The device texture of that lightmap; 0 beyond the list (255 is "no
    // lightmap") or for a lightmap that is missing.
    TextureID GetLightmapTextureID(uint8_t index) const
    {
        return index < m_TextureIDs.size() ? m_TextureIDs[index] : TextureID{};
    }
    const std::vector<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const std::vector<LightmapData>& lightmaps);

private:
    // Loads every lightmap that is not in memory yet.
    void RebuildTextureIDs();

    std::vector<LightmapData> m_Lightmaps;
    std::vector<TextureID> m_TextureIDs;
};

// The loaded level's lightmaps; null while none is loaded.
LightmapSettings* GetLightmapSettings();
