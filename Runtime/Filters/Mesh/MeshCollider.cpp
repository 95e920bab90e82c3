/*
 * Gives a collider its shape from a Mesh, as a triangle mesh or a convex hull. DescribeShape gets
 * the cooked data and links this component into the mesh's users. ReleaseShape undoes both, and
 * m_Shared tells it whether the cooked data belong to the mesh or to this collider.
 */
#include "Runtime/Filters/Mesh/MeshCollider.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(MeshCollider, &MeshCollider::InitClass);

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_SmoothSphereCollisions, "m_SmoothSphereCollisions");
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.AlignTo4();
    transfer.Transfer(m_Mesh, "m_Mesh");
}
KORVA_IMPLEMENT_TRANSFER(MeshCollider);

void MeshCollider::InitClass()
{
    RegisterMessage<&MeshCollider::OnMeshDeleted>(EngineMessages::kOnDidModifyMeshDelete);
}

MeshCollider::~MeshCollider()
{
    // Needed here because a virtual call made from the base destructor no longer reaches this
    // class's override.
    ReleaseShape();
}

void MeshCollider::ResetToDefaults()
{
    GameObject* gameObject = GetGameObjectOrNull();
    MeshFilter* filter = gameObject != nullptr ? gameObject->GetComponent<MeshFilter>() : nullptr;
    // An instance ID of 0 means no mesh is set, so a mesh already assigned is kept.
    if (filter != nullptr && m_Mesh.GetInstanceID() == 0 && filter->GetSharedMeshID() != 0)
    {
        m_Mesh = PPtr<Mesh>(filter->GetSharedMeshID());
        if (IsActive())
            Create();
    }
    m_SmoothSphereCollisions = false;
    m_Convex = false;
}

void MeshCollider::SetSharedMesh(PPtr<Mesh> mesh)
{
    SetDirty();
    m_Mesh = mesh;
    if (IsActive())
        Create();
}

void MeshCollider::ChangeFlag(bool& stored, bool value)
{
    if (stored == value)
        return;
    stored = value;
    // Without a shape there is nothing to rebuild; DescribeShape reads m_Convex when one is made.
    if (GetShape().IsValid())
        Create();
    SetDirty();
}

void MeshCollider::SetConvex(bool convex)
{
    ChangeFlag(m_Convex, convex);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    ChangeFlag(m_SmoothSphereCollisions, smooth);
}

bool MeshCollider::DescribeShape(PhysicsShapeDesc& desc)
{
    Mesh* mesh = m_Mesh.Dereference();
    Transform* transform = GetTransform();
    // Fewer than three indices hold no whole triangle to cook.
    if (mesh == nullptr || transform == nullptr || mesh->GetCollisionTriangles().size() < 3 ||
        mesh->GetVertexCount() == 0)
        return false;

    Matrix4x4f scale;
    const int scaleFlags = transform->GetWorldScaleMatrix(scale);
    // Scale is baked into the cooked points, so only an unscaled collider can use the mesh's
    // shared copy. With a scale of (2, 1, 1) a flag is set and this collider cooks and owns its
    // own.
    m_Shared = (scaleFlags & (kUniformScaleMatrix | kNonUniformScaleMatrix)) == 0;
    m_CookedMesh =
        m_Shared ? mesh->GetSharedPhysicsMesh(m_Convex) : mesh->CreatePhysicsMesh(m_Convex, scale, scaleFlags);
    if (!m_CookedMesh.IsValid())
        return false;
    mesh->AddUser(m_MeshUserNode);
    desc.kind = m_Convex ? PhysicsShapeKind::Convex : PhysicsShapeKind::TriangleMesh;
    desc.mesh = m_CookedMesh;
    return true;
}

void MeshCollider::ReleaseShape()
{
    m_MeshUserNode.RemoveFromList();
    Collider::ReleaseShape();
    // The handle is cleared before the release, so a second call finds it invalid and frees
    // nothing twice.
    const PhysicsMeshHandle cooked = m_CookedMesh;
    m_CookedMesh = {};
    // A shared cooked mesh stays with its Mesh.
    if (cooked.IsValid() && !m_Shared)
    {
        if (PhysicsSDK* sdk = GetPhysicsSDK())
            sdk->ReleaseMesh(cooked);
    }
}

PhysicsPose MeshCollider::GetShapeWorldPose()
{
    // Scale is left out of the pose because the cooked points already carry it.
    Transform* transform = GetTransform();
    if (transform == nullptr)
        return kIdentityPhysicsPose;
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    return {position, rotation};
}
