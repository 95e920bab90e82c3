#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneNode.h"

#include <cstddef>
#include <cstdint>

class Camera;
class MaterialPropertyBlock;
class Mesh;

// A mesh a script queued to be drawn for one frame. It carries its own
// scene node and slot, so culling it touches neither the scene's node list
// nor any hold count; it comes from a pool of its own. The slot keeps the
// whole matrix, scale included, and the mesh's local bounds. The mesh is
// kept by id: one destroyed meanwhile draws nothing and has a zero box as
// its local bounds (the node keeps the bounds it was made with). Main
// thread only.
class IntermediateRenderer final : public BaseRenderer
{
public:
    IntermediateRenderer(const Matrix4x4f& matrix, const Mesh* mesh, InstanceID material, uint32_t layerMask,
                         bool castShadows, bool receiveShadows, int subMeshIndex);
    // Releases the property block.
    ~IntermediateRenderer() override;

    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);

    // Applied to the material before each of its passes; the renderer keeps
    // a copy of its own.
    void SetPropertyBlock(const MaterialPropertyBlock& block);

    // BaseRenderer. Render draws the queued sub-mesh whatever index it gets.
    void Render(int subMeshIndex) override;
    void ApplyCustomProperties(int subMeshIndex) override;
    WorldMatrixAndInverse GetWorldMatrixAndInverse() override;
    Matrix4x4f GetWorldMatrix() override { return m_Slot.worldMatrix; }
    AABB GetWorldAABB() override { return m_Node.worldAABB; }
    AABB GetLocalAABB() override;
    void FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags) override;
    uint32_t GetLayerMask() override { return m_LayerMask; }
    bool IsIntermediate() const override { return true; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int /*index*/) const override { return m_Material; }

    InstanceID GetMesh() const { return m_Mesh; }
    // The renderer's own copy; null without one.
    const MaterialPropertyBlock* GetPropertyBlock() const { return m_Properties; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

private:
    Mesh* FindMesh() const;

    SceneNode m_Node;
    SceneSlot m_Slot{};
    InstanceID m_Mesh = 0;
    InstanceID m_Material = 0;
    MaterialPropertyBlock* m_Properties = nullptr;
    uint32_t m_LayerMask = 0;
    int m_SubMeshIndex = 0;
};

// Hands the renderer over: to the camera's list (drawn by its next render
// only) or, without a camera, to the level's scene (drawn by every camera
// until the frame ends). Deleted at once when there is no scene to take it.
void QueueIntermediateRenderer(IntermediateRenderer& renderer, Camera* camera);

// The layer mask a script's layer number selects: only the low five bits
// count.
inline uint32_t GetLayerMaskOfLayer(int layer)
{
    return 1u << (static_cast<uint32_t>(layer) & 31u);
}
