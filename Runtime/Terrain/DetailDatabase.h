#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/DetailRecords.h"
#include "Runtime/Terrain/TreeRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh;
class TerrainData;
class Texture2D;

// The grass and small objects of a terrain, and its trees. The detail grid
// covers the whole terrain in square patches of s x s samples; each patch
// keeps densities only for the prototypes written into it. A member of its
// TerrainData, main thread only. Blocks and patches are checked; a refusal
// is logged and changes nothing.
class DetailDatabase
{
public:
    static constexpr int kMaxResolution = 4096;

    explicit DetailDatabase(TerrainData& owner);
    ~DetailDatabase();
    DetailDatabase(const DetailDatabase&) = delete;
    DetailDatabase& operator=(const DetailDatabase&) = delete;

    static const char* GetTypeString() { return "DetailDatabase"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetPatchCount() const { return m_PatchCount; }
    int GetPatchSamples() const { return m_PatchSamples; }
    int GetResolution() const { return m_PatchCount * m_PatchSamples; }
    const std::vector<DetailPatch>& GetPatches() const { return m_Patches; }
    // Takes a resolution that is a whole multiple of the heightmap's cells
    // (capped, logged, at kMaxResolution); every density is dropped.
    void SetDetailResolution(int requested);
    // Drops the prototypes too.
    void ResetDetailResolution(int requested);
    bool IsPatchEmpty(int px, int py) const;
    bool IsPatchDirty(int px, int py) const;
    void ResetDirtyDetails();

    // The prototypes with a slot in a patch the block touches, ascending.
    std::vector<int> GetSupportedLayers(int x, int y, int width, int height) const;
    // Densities of the prototype's layer into out[(sy - y) x width + sx - x];
    // samples of patches without that layer are not written.
    bool GetDetailLayer(int x, int y, int width, int height, int prototype, int* out) const;
    bool SetDetailLayer(int x, int y, int width, int height, int prototype, const int* values);
    // Why a block would be refused; empty when it lies inside the grid.
    std::string DescribeBlockRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const;

    const std::vector<DetailPrototype>& GetDetailPrototypes() const { return m_DetailPrototypes; }
    void SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes);
    void RemoveDetailPrototype(int index);
    void SetDirty() { m_PrototypesDirty = true; }
    bool ArePrototypesDirty() const { return m_PrototypesDirty; }
    // Rebuilds every prototype's cached mesh (a quad for a texture, or the
    // mesh of a prefab with one material) with its uv in one atlas of all
    // their textures. Prototypes that cannot be built get an empty mesh.
    void RefreshPrototypes();
    void RefreshPrototypesIfDirty();
    PPtr<Texture2D> GetAtlasTexture() const { return m_AtlasTexture; }

    static constexpr int kMaxDetailVertices = 50000;
    // The objects of one patch of the prototypes of one render mode, placed
    // on the heightmap reproducibly (the random state is seeded per sample),
    // at most kMaxDetailVertices vertices, earlier layers first. A new hidden
    // mesh the caller owns, or null when the patch has none (or lies outside
    // the grid, logged).
    Mesh* GenerateDetailMesh(int px, int py, const Vector3f& terrainSize, bool useLightmap, int renderMode);

    const ColorRGBA& GetWavingGrassTint() const { return m_WavingGrassTint; }
    float GetWavingGrassStrength() const { return m_WavingGrassStrength; }
    float GetWavingGrassAmount() const { return m_WavingGrassAmount; }
    float GetWavingGrassSpeed() const { return m_WavingGrassSpeed; }
    void SetWavingGrassTint(const ColorRGBA& tint);
    void SetWavingGrassStrength(float strength);
    void SetWavingGrassAmount(float amount);
    void SetWavingGrassSpeed(float speed);

    // Trees. Replacing either list clamps every instance into the terrain
    // and its index to the prototypes (-1 without any).
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_TreePrototypes; }
    const std::vector<TreeInstance>& GetTreeInstances() const { return m_TreeInstances; }
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    void SetTreeInstances(const std::vector<TreeInstance>& instances);
    // Puts every tree back onto the ground; on a terrain of no height they
    // stand at 0.
    void RecalculateTreePositions();
    void RemoveTreePrototype(int index);

    // Empties the patches when they do not agree with the stored grid;
    // returns the problem, empty when the data is consistent.
    std::string CheckConsistency();

private:
    struct PatchBlock
    {
        int px, py;
        int lx0, lx1, ly0, ly1;
    };
    bool CheckBlock(int64_t x, int64_t y, int64_t width, int64_t height) const;
    bool CheckPatch(int px, int py) const;
    std::vector<PatchBlock> GetTouchedPatches(int x, int y, int width, int height) const;
    void ValidateTrees();
    void DestroyAtlas();

    bool m_PrototypesDirty = true;
    std::vector<DetailPatch> m_Patches;
    std::vector<DetailPrototype> m_DetailPrototypes;
    TerrainData& m_Owner;
    int32_t m_PatchCount = 0;
    int32_t m_PatchSamples = 8;
    std::vector<Vector3f> m_RandomRotations;
    PPtr<Texture2D> m_AtlasTexture;
    ColorRGBA m_WavingGrassTint{0.7f, 0.6f, 0.5f, 0.0f};
    float m_WavingGrassStrength = 0.5f;
    float m_WavingGrassAmount = 0.5f;
    float m_WavingGrassSpeed = 0.5f;
    // Mesh generation's random state.
    uint32_t m_RandomState = 0;
    std::vector<TreeInstance> m_TreeInstances;
    std::vector<TreePrototype> m_TreePrototypes;
};

template <class TransferFunction> void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.TransferWithTypeName(m_PatchCount, "m_PatchCount", "int");
    transfer.TransferWithTypeName(m_PatchSamples, "m_PatchSamples", "int");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_AtlasTexture, "m_AtlasTexture");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeInstances, "m_TreeInstances");
    transfer.Transfer(m_TreePrototypes, "m_TreePrototypes");
}
