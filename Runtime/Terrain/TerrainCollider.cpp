/*
 * Gives a terrain's heightmap a collision shape and its trees capsule actors. DescribeShape
 * supplies the height field and GetShapeWorldPose its place; FinishCreate then registers the
 * collider with the heightmap and adds the tree actors. That registration lets the heightmap call
 * back to have the shape rebuilt or released. ReleaseShape undoes all of it, finding the heightmap
 * through the remembered m_LinkedTerrain rather than the current reference.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

KORVA_IMPLEMENT_CLASS(TerrainCollider);

namespace
{
// The largest value is below no threshold, so until a version is set both the field and the trees
// follow the transform.
int32_t s_TerrainContentVersion = INT32_MAX;

// Content from before these versions placed the height field, then the
// trees, at the world origin: "2.0.0f1" and "2.1.0f1" packed as version
// numbers are.
constexpr int32_t kHeightFieldPositionVersion = 0x02008001;
// Content from 0x02008001 up to just below this value has its height field at the transform but
// its trees still at the world origin.
constexpr int32_t kTreePositionVersion = 0x02108001;

constexpr float kSmallestTreeSize = 0.00001f;
} // namespace

void SetTerrainContentVersion(int32_t versionNumber)
{
    s_TerrainContentVersion = versionNumber;
}

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The alignment and the field order are part of the stored layout; changing either breaks
    // reading of binary data already written.
    transfer.AlignTo4();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}
KORVA_IMPLEMENT_TRANSFER(TerrainCollider);

TerrainCollider::~TerrainCollider()
{
    // No tree actor may outlive the component its user data names.
    TerrainCollider::ReleaseShape();
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData.Dereference();
}

void TerrainCollider::SetTerrainData(TerrainData* terrainData)
{
    const InstanceID id = terrainData != nullptr ? terrainData->GetInstanceID() : 0;
    if (id == m_TerrainData.GetInstanceID())
        return;
    // The reference changes before Create because DescribeShape and FinishCreate read it. The
    // former terrain stays reachable through m_LinkedTerrain.
    m_TerrainData.SetInstanceID(id);
    Create();
    SetDirty();
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    if (PhysicsSDK* sdk = GetPhysicsSDK())
    {
        for (PhysicsActorHandle actor : m_TreeActors)
            sdk->ReleaseActor(actor);
    }
    // Cleared even when there is no SDK, so a later call cannot release the same handles again.
    m_TreeActors.clear();
    // The list is the heightmap's of the terrain linked to, which may no
    // longer be the one named now.
    if (m_LinkedTerrain != 0)
    {
        // Looked up by id, so a terrain that no longer exists gives null and is skipped.
        if (TerrainData* linked = ObjectCast<TerrainData>(FindObjectByInstanceID(m_LinkedTerrain)))
            linked->GetHeightmap().RemoveHeightFieldUser(*this);
        m_LinkedTerrain = 0;
    }
}

bool TerrainCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    TerrainData* terrainData = m_TerrainData.Dereference();
    if (terrainData == nullptr)
        return false;
    Heightmap& heightmap = terrainData->GetHeightmap();
    if (!heightmap.HasHeightField())
        heightmap.CreateHeightField();
    // Creation can leave the heightmap without a field, so it is tested again before being
    // described.
    if (!heightmap.HasHeightField())
        return false;
    desc.kind = PhysicsShapeKind::HeightField;
    desc.heightField = heightmap.DescribeHeightField();
    const Vector3f size = heightmap.GetSize();
    // A size of 2000 gives 0.0005; a size of 0 gives 0 instead of a division by zero.
    auto inverse = [](float extent) { return extent != 0.0f ? 1.0f / extent : 0.0f; };
    m_InverseTerrainSize = {inverse(size.x), inverse(size.y), inverse(size.z)};
    return true;
}

Vector3f TerrainCollider::GetTerrainPosition(int32_t sinceVersion)
{
    Transform* transform = GetTransform();
    if (transform == nullptr || s_TerrainContentVersion < sinceVersion)
        return {0.0f, 0.0f, 0.0f};
    return transform->GetPosition();
}

PhysicsPose TerrainCollider::GetShapeWorldPose()
{
    return {GetTerrainPosition(kHeightFieldPositionVersion), kIdentityPhysicsPose.rotation};
}

void TerrainCollider::FinishCreate()
{
    TerrainData* terrainData = m_TerrainData.Dereference();
    if (terrainData == nullptr)
        return;
    if (GetShape().IsValid())
    {
        terrainData->GetHeightmap().AddHeightFieldUser(*this);
        m_LinkedTerrain = terrainData->GetInstanceID();
    }
    // Trees do not depend on the check above: they are made even if the height-field shape is not
    // valid.
    if (m_CreateTreeColliders && IsPlaying())
        CreateTreeColliders(*terrainData);
}

void TerrainCollider::CreateTreeColliders(const TerrainData& terrainData)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    const Vector3f origin = GetTerrainPosition(kTreePositionVersion);
    const Vector3f size = terrainData.GetHeightmap().GetSize();
    const uint16_t contactGroup = ActorGroupForFeatureMask(GetGameObject().GetSupportedFeatureMask());
    const DetailDatabase& details = terrainData.GetDetailDatabase();
    const std::vector<TreePrototype>& prototypes = details.GetTreePrototypes();
    for (const TreeInstance& tree : details.GetTreeInstances())
    {
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
            continue;
        GameObject* prefab = prototypes[size_t(tree.index)].prefab.Dereference();
        CapsuleCollider* capsule = prefab != nullptr ? prefab->GetComponent<CapsuleCollider>() : nullptr;
        if (capsule == nullptr)
            continue;
        const float ws = tree.widthScale;
        const float hs = tree.heightScale;
        const float height = std::max(std::fabs(capsule->GetHeight() * hs), kSmallestTreeSize);
        const float radius = capsule->GetRadius() * std::fabs(ws);
        const Vector3f center = capsule->GetCenter();
        PhysicsShapeDesc shape;
        shape.kind = PhysicsShapeKind::Capsule;
        shape.radius = std::max(radius, kSmallestTreeSize);
        // The shape's height leaves out the two round caps: a capsule 4 high with radius 0.5 gives
        // 3. One 1 high with radius 2 would give -3 and is raised to kSmallestTreeSize.
        shape.height = std::max(height - 2.0f * radius, kSmallestTreeSize);
        shape.group = uint16_t(prefab->GetLayer());
        shape.materialIndex = GetMaterialIndex();
        shape.userData = this;
        PhysicsActorDesc actor;
        // The normalized position is scaled by the terrain's size: x 0.25 on a terrain 2000 wide
        // lies 500 from the origin. The capsule's centre keeps the sign of the scales, unlike its
        // radius and height.
        actor.globalPose.position =
            origin + Vector3f{tree.position.x * size.x, tree.position.y * size.y, tree.position.z * size.z} +
            Vector3f{center.x * ws, center.y * hs, center.z * ws};
        actor.group = contactGroup;
        actor.shapes.push_back(shape);
        const PhysicsActorHandle created = sdk->CreateActor(GetMainPhysicsScene(), actor);
        if (created.IsValid())
            m_TreeActors.push_back(created);
    }
}
