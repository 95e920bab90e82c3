#pragma once

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

// A skinned strip standing up the y axis: two vertices at each whole height
// 0, 1, ... segments, the pair at height h bound to bone h with weight 1 (or,
// with blend, half to bone h and half to the bone below). Bone h is a game
// object at (0, h, 0) in the world, each the child of the one below; the
// mesh's bind poses undo those places, so at rest the skinned vertices are
// the mesh's own. The renderer is on its own game object at the origin,
// active and enabled; a recording device is installed. Everything is
// destroyed with the strip.
class SkinnedStrip
{
public:
    explicit SkinnedStrip(int segments = 1, bool blend = false);
    ~SkinnedStrip();
    SkinnedStrip(const SkinnedStrip&) = delete;
    SkinnedStrip& operator=(const SkinnedStrip&) = delete;

    SkinnedMeshRenderer& renderer;
    Mesh& mesh;
    std::vector<Transform*> bones;

    // The positions the renderer's buffer holds now (a recording device's).
    std::vector<Vector3f> GetBufferPositions() const;

private:
    InstanceID m_RootBone = 0;
};

// Mesh and bind poses of a strip of that many segments.
Mesh* MakeSkinnedStripMesh(int segments, bool blend);
