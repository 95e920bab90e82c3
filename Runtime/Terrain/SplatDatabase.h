#pragma once

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class TerrainData;

// A surface texture of the terrain and the world size of one repetition.
struct SplatPrototype
{
    PPtr<Texture2D> texture;
    Vector2f tileSize{15.0f, 15.0f};

    static const char* GetTypeString() { return "SplatPrototype"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(texture, "texture");
        transfer.Transfer(tileSize, "tileSize");
    }
    static constexpr int kMinimumStreamSize = 16;
};

// The terrain's surface textures and how strongly each covers each point:
// alpha texture t holds the weights of splats 4t..4t+3 in its r, g, b and a
// channels. From both it renders the base map, one small texture of the
// blended surface for distant patches. A member of its TerrainData, main
// thread only; missing textures are logged and read as neutral values.
class SplatDatabase
{
public:
    static constexpr int kMinResolution = 16;
    static constexpr int kMaxResolution = 2048;
    // Each four splats make an alpha texture of up to 2048 x 2048 pixels.
    static constexpr int kMaxSplats = 64;

    explicit SplatDatabase(TerrainData& owner);
    ~SplatDatabase();
    SplatDatabase(const SplatDatabase&) = delete;
    SplatDatabase& operator=(const SplatDatabase&) = delete;

    static const char* GetTypeString() { return "SplatDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetSplatCount() const { return int(m_Splats.size()); }
    const std::vector<SplatPrototype>& GetSplatPrototypes() const { return m_Splats; }
    int GetAlphamapResolution() const { return m_AlphamapResolution; }
    int GetBaseMapResolution() const { return m_BaseMapResolution; }
    int GetAlphaTextureCount() const { return int(m_AlphaTextures.size()); }
    // Null (logged) for an index outside the list.
    Texture2D* GetAlphamapTexture(int index) const;
    Texture2D* GetBaseMap() const { return m_BaseMap.Dereference(); }
    bool IsBaseMapDirty() const { return m_BaseMapDirty; }
    void SetBaseMapDirty(bool dirty) { m_BaseMapDirty = dirty; }

    // Weights of a block of the alphamap: out[(j x width + i) x splats + s].
    bool GetAlphamaps(int x, int y, int width, int height, float* out) const;
    bool SetAlphamaps(int x, int y, int width, int height, const float* values);
    // Why a block would be refused; empty when it lies inside the alphamap.
    std::string DescribeBlockRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const;
    // More than kMaxSplats are refused (logged).
    bool SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes);
    // Both clamp to 16..2048; a new alphamap resolution resets every weight
    // to full weight for the first splat.
    void SetAlphamapResolution(int resolution);
    void SetBaseMapResolution(int resolution);
    // Stores both without clamping or touching a texture.
    void InitResolutions(int alphamapResolution, int baseMapResolution);
    void RecalculateBaseMap();
    void RecalculateBaseMapIfDirty();
    // Replaces missing alpha textures.
    void CheckAlphaTextures();

    // Brings stored resolutions outside 16..2048 back to the default and
    // drops more than kMaxSplats splats; returns the problem, empty when the
    // data is consistent.
    std::string CheckConsistency();

private:
    PPtr<Texture2D> CreateAlphaTexture(bool fullFirstWeight);
    void FillAlphaTexture(Texture2D& texture, bool fullFirstWeight);
    bool CheckBlock(int64_t x, int64_t y, int64_t width, int64_t height) const;

    std::vector<SplatPrototype> m_Splats;
    std::vector<PPtr<Texture2D>> m_AlphaTextures;
    PPtr<Texture2D> m_BaseMap;
    TerrainData& m_Owner;
    int32_t m_AlphamapResolution = 512;
    int32_t m_BaseMapResolution = 512;
    bool m_BaseMapDirty = true;
};

template <class TransferFunction> void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.TransferWithTypeName(m_AlphamapResolution, "m_AlphamapResolution", "int");
    transfer.TransferWithTypeName(m_BaseMapResolution, "m_BaseMapResolution", "int");
}
