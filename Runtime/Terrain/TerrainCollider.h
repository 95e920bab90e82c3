#pragma once

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/Heightmap.h"

#include <cstdint>
#include <vector>

class TerrainData;

// The engine version of the loaded content; content older than a fixed
// version places its terrain colliders at the world origin. Content of
// this engine (the default) takes the transform's position.
void SetTerrainContentVersion(int32_t versionNumber);

// Gives a terrain's heightmap a height-field shape at the game object's
// position (its rotation and scale never apply) and, while playing, one
// static upright capsule per tree whose prefab has a capsule collider. The
// shapes are made again whenever the heightmap's field changes, and released
// when the terrain data is destroyed. Main thread only.
class TerrainCollider : public Collider, public HeightFieldUser
{
    KORVA_SERIALIZED_CLASS(TerrainCollider, Collider)
public:
    ~TerrainCollider() override;

    TerrainData* GetTerrainData() const;
    void SetTerrainData(TerrainData* terrainData);
    bool GetCreateTreeColliders() const { return m_CreateTreeColliders; }
    // Takes effect at the next Create.
    void SetCreateTreeColliders(bool create) { m_CreateTreeColliders = create; }
    const std::vector<PhysicsActorHandle>& GetTreeActors() const { return m_TreeActors; }
    // The reciprocal of the terrain's size, which turns a ray hit's offset
    // from the collider into the terrain's texture coordinate: (1, 1, 1)
    // until the collider describes its height-field shape (0 along an axis
    // of no size).
    const Vector3f& GetInverseTerrainSize() const { return m_InverseTerrainSize; }

    void ReleaseShape() override;
    void RecreateHeightFieldShape() override { Create(); }
    void ReleaseHeightFieldShape() override { ReleaseShape(); }

protected:
    bool DescribeShape(PhysicsShapeDesc& desc) override;
    void ScaleChanged() override {}
    PhysicsPose GetShapeWorldPose() override;
    void FinishCreate() override;

private:
    void CreateTreeColliders(const TerrainData& terrainData);
    Vector3f GetTerrainPosition(int32_t sinceVersion);

    PPtr<TerrainData> m_TerrainData;
    bool m_CreateTreeColliders = true;
    // The terrain data whose heightmap lists this collider, 0 when none.
    InstanceID m_LinkedTerrain = 0;
    std::vector<PhysicsActorHandle> m_TreeActors;
    Vector3f m_InverseTerrainSize{1.0f, 1.0f, 1.0f};
};
