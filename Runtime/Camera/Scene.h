#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <vector>

class BaseRenderer;

// One-frame renderers queued for the whole scene or for one camera. The list
// owns them; each carries its own node and slot (GetSceneNode).
using IntermediateRendererList = std::vector<BaseRenderer*>;

// Deletes the one-frame renderers of list, which is empty afterwards. They
// leave the list before any is deleted, into spare, whose buffer the two
// lists then take turns with: a frame that queues as many renderers as the
// one before takes nothing from the heap.
void DeleteIntermediateRenderers(IntermediateRendererList& list, IntermediateRendererList& spare);

// Called for every node a walk reaches; `intermediate` is true for the nodes
// of one-frame renderers.
using SceneNodeCallback = void (*)(void* userData, SceneNode& node, bool intermediate);

// The level's registry of everything that can be drawn: one node per
// renderer that is enabled, drawable and on an active game object, newest
// first, plus the one-frame renderers queued for the whole scene. Nodes may
// leave the scene while a walk runs (a visibility message destroys a
// renderer): they are skipped and freed when the walk ends. Main thread only.
class Scene : public LevelGameManager
{
    KORVA_SERIALIZED_CLASS(Scene, LevelGameManager)
public:
    // Forgets every node (renderers keep no pointer into a dead scene) and
    // deletes the queued one-frame renderers.
    ~Scene() override;

    // A new node with the renderer's world bounds, at the front.
    SceneNode* AddRenderer(BaseRenderer& renderer);
    // A held slot outlives the node, marked as removed. A node of another
    // scene is ignored.
    void RemoveRenderer(SceneNode& node);
    // New world bounds; a held slot is marked stale and refreshed by its
    // next user.
    void UpdateRendererNode(SceneNode& node);

    // Calls back for every node whose bounds are not fully behind one of the
    // planes: the scene's nodes from the front, then the scene's one-frame
    // renderers, then the camera's (when given), in list order.
    void CullRenderers(SceneNodeCallback callback, void* userData, const Plane* planes, int planeCount,
                       const IntermediateRendererList* cameraIntermediates);
    // The same walk without a test.
    void ForEachRenderer(SceneNodeCallback callback, void* userData,
                         const IntermediateRendererList* cameraIntermediates);

    // Whether a renderer of the scene (not a one-frame one) uses the
    // material at any index.
    bool HasRendererUsingMaterial(InstanceID material) const;

    // Takes ownership of a one-frame renderer for this frame.
    void AddIntermediateRenderer(BaseRenderer& renderer) { m_IntermediateRenderers.push_back(&renderer); }
    const IntermediateRendererList& GetIntermediateRenderers() const { return m_IntermediateRenderers; }
    // Deletes the queued one-frame renderers; once a frame.
    void ClearIntermediateRenderers();

    int GetNodeCount() const { return m_NodeCount; }

private:
    template <class Test>
    void WalkNodes(SceneNodeCallback callback, void* userData, Test test,
                   const IntermediateRendererList* cameraIntermediates);
    void FreeNode(SceneNode& node);

    IntrusiveList<SceneNode> m_Nodes;
    int m_NodeCount = 0;
    int m_WalkDepth = 0;
    std::vector<SceneNode*> m_NodesLeftDuringWalk;
    IntermediateRendererList m_IntermediateRenderers;
    IntermediateRendererList m_SpareIntermediateRenderers;
};

// The scene of the loaded level, null when none is loaded.
Scene* GetScene();

// Whether a box is fully behind one of the planes.
bool IsAABBOutsidePlanes(const AABB& box, const Plane* planes, int planeCount);
