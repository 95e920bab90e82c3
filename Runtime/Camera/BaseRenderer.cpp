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
    if (node->slot != nullptr)
        BecameInvisible();
    // The visibility message may have removed us already.
    if (m_SceneNode == nullptr)
        return;
    if (Scene* scene = GetScene())
        scene->RemoveRenderer(*m_SceneNode);
    m_SceneNode = nullptr;
}
