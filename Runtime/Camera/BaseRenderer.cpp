#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Utilities/LogAssert.h"

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index == -1)
    {
        m_LightmapIndex = kNoLightmap;
        return;
    }
    // 255 is how "none" is stored, so it cannot name a lightmap either. A
    // refused index leaves the lightmap the renderer has.
    if (index < 0 || index >= kNoLightmap)
    {
        ErrorString("Lightmap index must be less than 256");
        return;
    }
    m_LightmapIndex = static_cast<uint8_t>(index);
}

void BaseRenderer::RemoveFromScene()
{
    SceneNode* node = m_SceneNode;
    if (node == nullptr)
        return;
    // A slot already telling the renderer it became invisible (its last
    // holder let go) has said so.
    const bool seen = node->slot != nullptr && (node->slot->flags & kSceneSlotLeaving) == 0;
    if (Scene* scene = GetScene())
        scene->RemoveRenderer(*node);
    m_SceneNode = nullptr;
    // Told once it has left, and last: the message may switch the renderer
    // on again (it then waits for its node like any renderer switched on),
    // or destroy it.
    if (seen)
        BecameInvisible();
}
