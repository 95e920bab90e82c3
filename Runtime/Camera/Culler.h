#pragma once

#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>
#include <vector>

struct SceneSlot;
using VisibleSlotList = std::vector<SceneSlot*>;

// Puts slots in address order without repeats. Cheap for a list made of a
// few runs each in address order or in its reverse, as a cull's usually is.
// The merges use scratch, which a caller keeps so that they take nothing
// from the heap once it has grown.
void SortSlotsByAddress(std::vector<SceneSlot*>& slots, std::vector<SceneSlot*>& scratch);

// Finds, once per render of its camera, the scene's renderers inside the
// camera's frustum and culling mask, and holds them until the next cull: the
// first holder of a renderer makes it visible, the last one to let go makes
// it invisible. Main thread only.
class Culler
{
public:
    Culler();
    // Releases what it holds at once, even inside a render.
    ~Culler();
    Culler(const Culler&) = delete;
    Culler& operator=(const Culler&) = delete;

    // Fills `visible` (which the caller emptied) with the one-frame renderers
    // that pass the mask (the scene's, then the camera's), then the held
    // slots in address order. Refused with an error while this culler culls.
    void Cull(const Matrix4x4f& cullMatrix, uint32_t cullingMask, const IntermediateRendererList* cameraIntermediates,
              VisibleSlotList& visible);
    // Releases every hold and empties the visible list. Asked for inside a
    // cull or a render, it warns and waits until rendering ends: the render
    // loop still draws from the slots.
    void Flush();
    // Flush on every culler.
    static void FlushAllCullers();

    // The slots held since the last cull, in address order.
    const std::vector<SceneSlot*>& GetHeldSlots() const { return m_Held; }

private:
    static void CullCallback(void* culler, SceneNode& node, bool intermediate);
    void FlushNow();
    bool HasSomethingToFlush() const;

    std::vector<SceneSlot*> m_Collect;
    std::vector<SceneSlot*> m_Held;
    std::vector<SceneSlot*> m_WillRender;
    // Working lists of a cull, kept for their storage.
    std::vector<SceneSlot*> m_MergeScratch;
    std::vector<SceneSlot*> m_Released;
    VisibleSlotList* m_Visible = nullptr;
    uint32_t m_CullingMask = ~0u;
    bool m_Busy = false;
};

// The near plane of a projection matrix alone, normalised.
Plane ExtractNearPlane(const Matrix4x4f& matrix);
