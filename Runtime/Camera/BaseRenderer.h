#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>

struct SceneNode;
struct SceneSlot;

// A world matrix and its inverse.
struct WorldMatrixAndInverse
{
    Matrix4x4f matrix;
    Matrix4x4f inverse;
};

// Bits of the flags handed to FillSceneSlot: which parts to fill.
enum SceneSlotFill : int
{
    kFillSlotMatrix = 4,
    kFillSlotBounds = 8,
    kFillSlotAll = kFillSlotMatrix | kFillSlotBounds,
};

// The drawing interface of everything the scene registers, cameras cull and
// the render loop draws: renderer components and the renderers scripts queue
// for one frame. It knows its bounds, world matrix, materials and layer,
// draws one sub-mesh on request, and hears when the first holder starts and
// the last one stops seeing it.
class BaseRenderer
{
public:
    static constexpr uint8_t kNoLightmap = 255;

    BaseRenderer() = default;
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws the geometry of one sub-mesh with the pass that is set up.
    virtual void Render(int subMeshIndex) = 0;
    virtual void ApplyCustomProperties(int /*subMeshIndex*/) {}
    virtual WorldMatrixAndInverse GetWorldMatrixAndInverse() = 0;
    virtual Matrix4x4f GetWorldMatrix() = 0;
    virtual AABB GetWorldAABB() = 0;
    virtual AABB GetLocalAABB() = 0;
    // Stores the node and fills the parts of the slot that `flags`
    // (SceneSlotFill) name.
    virtual void FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags) = 0;
    virtual void BecameVisible() {}
    virtual void BecameInvisible() {}
    // A camera is about to draw it ("OnWillRenderObject" for components).
    virtual void WillRenderObject() {}
    virtual uint32_t GetLayerMask() = 0;
    virtual bool IsIntermediate() const = 0;
    virtual int GetMaterialCount() const = 0;
    // The instance id of the material at index, 0 for none; the caller keeps
    // index below GetMaterialCount.
    virtual InstanceID GetMaterial(int index) const = 0;

    // -1 for no lightmap.
    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmap ? -1 : m_LightmapIndex; }
    // -1 means none; values outside 0..254 are refused with an error and
    // change nothing.
    void SetLightmapIndex(int index);
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& tilingOffset) { m_LightmapTilingOffset = tilingOffset; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool castShadows) { m_CastShadows = castShadows; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receiveShadows) { m_ReceiveShadows = receiveShadows; }

    SceneNode* GetSceneNode() const { return m_SceneNode; }
    void SetSceneNode(SceneNode* node) { m_SceneNode = node; }
    // Leaves the level's scene: a renderer some holder sees is told it
    // became invisible first. Nothing without a node.
    void RemoveFromScene();

protected:
    SceneNode* m_SceneNode = nullptr;
    // x and y scale, then x and y offset.
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    uint8_t m_LightmapIndex = kNoLightmap;
};
