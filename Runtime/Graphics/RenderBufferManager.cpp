#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
RenderTexture* FindRenderTexture(InstanceID id)
{
    return ObjectCast<RenderTexture>(FindObjectByInstanceID(id));
}
} // namespace

RenderBufferManager& GetRenderBufferManager()
{
    // Never destroyed: its textures are engine objects, which the engine
    // clean-up destroys through Cleanup before the object system goes.
    static RenderBufferManager* s_Manager = new RenderBufferManager();
    return *s_Manager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubeMap,
                                                  bool powerOfTwo)
{
    if (width < 1 || height < 1)
    {
        if (cubeMap)
            return nullptr;
        const RenderTextureHost* host = GetRenderTextureHost();
        const std::optional<Rectf> camera = host != nullptr ? host->GetCurrentCameraPixelRect() : std::nullopt;
        if (!camera)
            return nullptr;
        width = GetCameraRelativeSize(width, int(camera->width));
        height = GetCameraRelativeSize(height, int(camera->height));
    }
    if (cubeMap && (!IsPowerOfTwo(width) || width != height))
        return nullptr;

    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = FindRenderTexture(it->second);
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() == depthFormat && texture->GetColorFormat() == colorFormat &&
            texture->GetIsCubemap() == cubeMap && texture->GetIsPowerOfTwo() == powerOfTwo &&
            texture->GetDataWidth() == width && texture->GetDataHeight() == height)
        {
            m_Free.erase(it);
            m_Used.insert(texture->GetInstanceID());
            return texture;
        }
    }

    ++m_NameCounter;
    RenderTexture* texture = CreateObject<RenderTexture>();
    texture->SetIsPowerOfTwo(powerOfTwo);
    texture->SetHideFlags(4);
    texture->SetName(FormatString("TempBuffer %d", m_NameCounter));
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cubeMap);
    m_Used.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (m_Used.erase(texture->GetInstanceID()) == 0)
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    m_Free.insert({m_FrameCount, texture->GetInstanceID()});
}

void RenderBufferManager::GarbageCollect()
{
    ++m_FrameCount;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int stamp = it->first;
        if (m_FrameCount - stamp > 5 || m_FrameCount < stamp)
        {
            if (RenderTexture* texture = FindRenderTexture(it->second))
                DestroyObject(texture);
            it = m_Free.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void RenderBufferManager::Cleanup()
{
    for (InstanceID id : m_Used)
    {
        if (RenderTexture* texture = FindRenderTexture(id))
            DestroyObject(texture);
    }
    for (const FreeEntry& entry : m_Free)
    {
        if (RenderTexture* texture = FindRenderTexture(entry.second))
            DestroyObject(texture);
    }
    m_Used.clear();
    m_Free.clear();
}

bool RenderBufferManager::IsFree(InstanceID texture) const
{
    for (const FreeEntry& entry : m_Free)
    {
        if (entry.second == texture)
            return true;
    }
    return false;
}
