#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <cstdint>
#include <string>
#include <vector>

class Mesh;
class PhysicMaterial;
class TerrainData;

// A sideways displacement of one patch-mesh vertex; flags 1..4 name the
// direction.
struct HeightmapShift
{
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t flags = 0;

    static const char* GetTypeString() { return "Shift"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(flags, "flags");
    }
    static constexpr int kMinimumStreamSize = 6;
};

// A collider whose shape is made from the heightmap's height field; the
// heightmap has it make its shape again whenever the field changes, and let
// go of it when the terrain is destroyed.
class HeightFieldUser
{
public:
    virtual void RecreateHeightFieldShape() = 0;
    // The field is going away with its terrain: the user keeps no shape of
    // it.
    virtual void ReleaseHeightFieldShape() = 0;

protected:
    ~HeightFieldUser() = default;
};

// The height grid of a terrain: square, 2^levels x 16 + 1 samples a side,
// 16-bit samples stored x-major (sample (x, y) is element x x height + y),
// with per-patch errors and bounds for every level of detail, finest level
// first. A member of its TerrainData, main thread only. Every block and
// patch argument is checked; a refusal is logged and changes nothing.
class Heightmap
{
public:
    static constexpr int kPatchSamples = 17;
    static constexpr int kMaxLevels = 8;
    static constexpr int kMaxResolution = (1 << kMaxLevels) * 16 + 1;
    static constexpr int kMaxSample = 32766;

    explicit Heightmap(TerrainData& owner);
    ~Heightmap();
    Heightmap(const Heightmap&) = delete;
    Heightmap& operator=(const Heightmap&) = delete;

    static const char* GetTypeString() { return "Heightmap"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    int GetWidth() const { return m_Width; }
    // Samples along z (the stored "m_Height").
    int GetLength() const { return m_Height; }
    int GetLevels() const { return m_Levels; }
    const Vector3f& GetScale() const { return m_Scale; }
    Vector3f GetSize() const;
    const std::vector<int16_t>& GetSamples() const { return m_Heights; }
    const std::vector<HeightmapShift>& GetShifts() const { return m_Shifts; }
    const std::vector<float>& GetPrecomputedErrors() const { return m_PrecomputedError; }
    const std::vector<float>& GetMinMaxPatchHeights() const { return m_MinMaxPatchHeights; }

    // The index of a patch in the error and bounds arrays; -1 (logged) for a
    // patch or level outside the grid.
    int GetPatchIndex(int px, int py, int level) const;
    int GetTotalPatchCount() const;

    // World height of a sample, the coordinates clamped into the grid; 0
    // without samples.
    float GetHeight(int x, int y) const;
    float GetInterpolatedHeight(float nx, float ny) const;
    Vector3f GetInterpolatedNormal(float nx, float ny) const;
    // Degrees between the normal and up.
    float GetSteepness(float nx, float ny) const;
    // Normalized heights of a block, rows along y; false (logged) for a
    // block outside the grid.
    bool GetHeights(int x, int y, int width, int height, float* out) const;
    float GetMaximumHeightError(int px, int py, int level) const;
    AABB GetPatchBounds(int px, int py, int level) const;
    static int GetAdjustedSize(int requested);

    PPtr<PhysicMaterial> GetDefaultPhysicMaterial() const { return m_DefaultPhysicMaterial; }
    void SetDefaultPhysicMaterial(PPtr<PhysicMaterial> material) { m_DefaultPhysicMaterial = material; }
    uint16_t GetPhysicMaterialIndex() const;

    // Writes normalized heights (rows along y) to the block and refreshes
    // the patches it touches, or, delayed, marks their errors to be computed
    // by ComputeDelayedLod. Users hear 1, or 32 when delayed.
    bool SetHeights(int x, int y, int width, int height, const float* values, bool delayLod);
    // Why SetHeights would refuse the block; empty when it lies inside.
    std::string DescribeSetHeightsRefusal(int64_t x, int64_t y, int64_t width, int64_t height) const;
    bool IsBlockInside(int64_t x, int64_t y, int64_t width, int64_t height) const;
    void SetSize(const Vector3f& size);
    void SetResolution(int requested);
    // Computes every error marked as delayed; the indices of those patches
    // go to outPatches.
    void ComputeDelayedLod(std::vector<int>& outPatches);
    // Fills the 17 x 17 vertices of one patch into the mesh, local to the
    // patch's corner; with indices, they become the mesh's strip.
    bool UpdatePatchMesh(Mesh& mesh, int px, int py, int level, bool withNormals, const uint16_t* indices,
                         int indexCount) const;

    // The physics height field: a description of the samples that colliders
    // make their shapes from. It exists after CreateHeightField; a field
    // whose scale the physics layer refuses gives colliders no shape.
    void CreateHeightField();
    bool HasHeightField() const { return m_HasHeightField; }
    PhysicsHeightFieldDesc DescribeHeightField() const;
    void AfterLoad();
    void AddHeightFieldUser(HeightFieldUser& user);
    void RemoveHeightFieldUser(HeightFieldUser& user);
    // Every user listed when the walk begins makes its shape again once.
    void RecreateHeightFieldUsers();
    // Every user lets go of its shape, and the list is emptied.
    void ReleaseHeightFieldUsers();

    // Empties the grid when the stored arrays do not agree with its stored
    // size; returns the problem, empty when the data is consistent.
    std::string CheckConsistency();

private:
    static int LevelsForResolution(int requested);
    void RecomputePatch(int px, int py, int level);
    void RefreshPatches(int x, int y, int width, int height, bool delayLod);
    std::string FormatSetHeightsBlock(int64_t x, int64_t y, int64_t width, int64_t height) const;
    bool IsPatchInside(int px, int py, int level) const;
    Vector3f GetSampleNormal(int x, int y) const;
    // The world height of a sample inside the grid.
    float GetSampleHeight(int x, int y) const
    {
        return float(m_Heights[size_t(x) * m_Height + y]) * (m_Scale.y / float(kMaxSample));
    }
    void Clear();

    TerrainData& m_Owner;
    std::vector<int16_t> m_Heights;
    std::vector<HeightmapShift> m_Shifts;
    std::vector<float> m_PrecomputedError;
    std::vector<float> m_MinMaxPatchHeights;
    PPtr<PhysicMaterial> m_DefaultPhysicMaterial;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Levels = 0;
    Vector3f m_Scale{1.0f, 1.0f, 1.0f};
    bool m_HasHeightField = false;
    std::vector<HeightFieldUser*> m_HeightFieldUsers;
};

template <class TransferFunction> void Heightmap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Heights, "m_Heights");
    transfer.AlignTo4();
    transfer.Transfer(m_Shifts, "m_Shifts");
    transfer.AlignTo4();
    transfer.Transfer(m_PrecomputedError, "m_PrecomputedError");
    transfer.Transfer(m_MinMaxPatchHeights, "m_MinMaxPatchHeights");
    transfer.Transfer(m_DefaultPhysicMaterial, "m_DefaultPhysicMaterial");
    transfer.TransferWithTypeName(m_Width, "m_Width", "int");
    transfer.TransferWithTypeName(m_Height, "m_Height", "int");
    transfer.TransferWithTypeName(m_Levels, "m_Levels", "int");
    transfer.Transfer(m_Scale, "m_Scale");
}
