/*
 * Queues a mesh for one frame's drawing as a self-contained renderer. The constructor copies the
 * matrix and bounds and links node, slot and renderer to each other, so no further setup is needed
 * before culling. Mesh and material are looked up by id at each use and may be gone by then. Any
 * property block has to be set before queueing, because queueing passes ownership on and may
 * delete the renderer at once.
 */
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
// Scripts queue many of these a frame; a page holds this many.
constexpr size_t kRenderersPerPage = 256;
const AABB kZeroBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
} // namespace

KORVA_IMPLEMENT_POOLED_ALLOCATION(IntermediateRenderer, kRenderersPerPage)

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, const Mesh* mesh, InstanceID material,
                                           uint32_t layerMask, bool castShadows, bool receiveShadows, int subMeshIndex)
    : m_Mesh(mesh != nullptr ? mesh->GetInstanceID() : 0)
    , m_Material(material)
    , m_LayerMask(layerMask)
    , m_SubMeshIndex(subMeshIndex)
{
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    const AABB local = mesh != nullptr ? mesh->GetBounds() : kZeroBox;
    m_Slot.worldMatrix = matrix;
    m_Slot.node = &m_Node;
    m_Slot.bounds = local;
    // Worked out once: a mesh whose bounds change after queueing is still culled with this box.
    m_Node.worldAABB = TransformAABB(local, matrix, 0);
    m_Node.slot = &m_Slot;
    m_Node.renderer = this;
    m_SceneNode = &m_Node;
    SetCurrentSceneSlot(nullptr);
}

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_Properties != nullptr)
        m_Properties->Release();
}

void IntermediateRenderer::SetPropertyBlock(const MaterialPropertyBlock& block)
{
    // The copy is complete before the old block is released, so the block this renderer already
    // holds may be passed in.
    MaterialPropertyBlock* copy = MaterialPropertyBlock::Create();
    copy->AddBytes(block.GetBytes(), block.GetUsedSize());
    if (m_Properties != nullptr)
        m_Properties->Release();
    m_Properties = copy;
}

Mesh* IntermediateRenderer::FindMesh() const
{
    return m_Mesh != 0 ? ObjectCast<Mesh>(FindObjectByInstanceID(m_Mesh)) : nullptr;
}

void IntermediateRenderer::Render(int /*subMeshIndex*/)
{
    if (Mesh* mesh = FindMesh())
        DrawMeshSubset(*mesh, m_SubMeshIndex);
}

void IntermediateRenderer::ApplyCustomProperties(int /*subMeshIndex*/)
{
    if (m_Properties == nullptr)
        return;
    if (auto* material = ObjectCast<Material>(FindObjectByInstanceID(m_Material)))
        m_Properties->ApplyTo(*material);
}

WorldMatrixAndInverse IntermediateRenderer::GetWorldMatrixAndInverse()
{
    WorldMatrixAndInverse result{m_Slot.worldMatrix, kIdentityMatrix4x4f};
    InvertAffineMatrix(result.matrix, result.inverse);
    return result;
}

AABB IntermediateRenderer::GetLocalAABB()
{
    const Mesh* mesh = FindMesh();
    return mesh != nullptr ? mesh->GetBounds() : kZeroBox;
}

void IntermediateRenderer::FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags)
{
    slot.node = &node;
    // The slot's matrix is not written here; the renderer's own slot has had it since
    // construction.
    slot.willRender = 0;
    if ((flags & kFillSlotBounds) != 0)
        slot.bounds = GetLocalAABB();
}

void QueueIntermediateRenderer(IntermediateRenderer& renderer, Camera* camera)
{
    // A given camera wins over the scene. The caller must not touch the renderer afterwards, since
    // the last branch has already deleted it.
    if (camera != nullptr)
        camera->GetIntermediateRenderers().push_back(&renderer);
    else if (Scene* scene = GetScene())
        scene->AddIntermediateRenderer(renderer);
    else
        delete &renderer;
}
