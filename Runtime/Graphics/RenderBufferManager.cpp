/*
 * Lends out temporary render textures and keeps them for reuse. GetTempBuffer turns size codes
 * into pixels, then moves a matching id from m_Free to m_Used or creates a new texture;
 * ReleaseTempBuffer moves the id back with the current frame stamp, and GarbageCollect advances
 * the frame and destroys what has waited too long. The lists hold instance ids, not pointers, so a
 * texture destroyed elsewhere is looked up as null and skipped.
 */
#include "Runtime/Graphics/RenderBufferManager.h"

#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
RenderTexture* FindRenderTexture(InstanceID id)
{
    return ObjectCast<RenderTexture>(FindObjectByInstanceID(id));
}

template <class T> void InsertSorted(std::vector<T>& values, const T& value)
{
    // Keeps the order that lower_bound and binary_search rely on; a plain push_back would break
    // the lookups.
    values.insert(std::lower_bound(values.begin(), values.end(), value), value);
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
        // A positive side passes through unchanged: width -2 with height 64 on a camera 800 pixels
        // wide gives 400 by 64.
        width = GetCameraRelativeSize(width, int(camera->width));
        height = GetCameraRelativeSize(height, int(camera->height));
    }
    if (cubeMap && (!IsPowerOfTwo(width) || width != height))
        return nullptr;

    // The front holds the oldest stamp, so the first match is the one idle longest. Entries whose
    // texture is gone are stepped over and left for GarbageCollect to drop.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* texture = FindRenderTexture(it->second);
        if (texture == nullptr)
            continue;
        if (texture->GetDepthFormat() == depthFormat && texture->GetColorFormat() == colorFormat &&
            texture->GetIsCubemap() == cubeMap && texture->GetIsPowerOfTwo() == powerOfTwo &&
            texture->GetDataWidth() == width && texture->GetDataHeight() == height)
        {
            // The erase invalidates the iterator, so the loop must not go on after it.
            m_Free.erase(it);
            InsertSorted(m_Used, texture->GetInstanceID());
            return texture;
        }
    }

    ++m_NameCounter;
    RenderTexture* texture = CreateObject<RenderTexture>();
    // A fresh texture has no target yet, so none of these setters refuses its value.
    texture->SetIsPowerOfTwo(powerOfTwo);
    texture->SetHideFlags(4);
    texture->SetName(FormatString("TempBuffer %d", m_NameCounter));
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetIsCubemap(cubeMap);
    InsertSorted(m_Used, texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The result is the first id not less than the wanted one, so a hit still needs the comparison
    // below.
    const auto used = std::lower_bound(m_Used.begin(), m_Used.end(), texture->GetInstanceID());
    if (used == m_Used.end() || *used != texture->GetInstanceID())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    m_Used.erase(used);
    InsertSorted(m_Free, FreeEntry{m_FrameCount, texture->GetInstanceID()});
}

void RenderBufferManager::GarbageCollect()
{
    ++m_FrameCount;
    // By index, each entry out of the list before its texture goes.
    for (size_t i = 0; i < m_Free.size();)
    {
        const auto [stamp, id] = m_Free[i];
        // Returned in frame 10, a texture stays through frame 15 and goes in frame 16. The second
        // test drops entries whose stamp lies ahead of the counter.
        if (m_FrameCount - stamp > 5 || m_FrameCount < stamp)
        {
            // The next entry moves into index i, so i advances only when an entry is kept.
            m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(i));
            if (RenderTexture* texture = FindRenderTexture(id))
                DestroyObject(texture);
        }
        else
        {
            ++i;
        }
    }
}

void RenderBufferManager::Cleanup()
{
    // Out of the lists before the textures go.
    const std::vector<InstanceID> used = std::exchange(m_Used, {});
    const std::vector<FreeEntry> free = std::exchange(m_Free, {});
    for (InstanceID id : used)
    {
        if (RenderTexture* texture = FindRenderTexture(id))
            DestroyObject(texture);
    }
    for (const FreeEntry& entry : free)
    {
        if (RenderTexture* texture = FindRenderTexture(entry.second))
            DestroyObject(texture);
    }
}

bool RenderBufferManager::IsBorrowed(InstanceID texture) const
{
    return std::binary_search(m_Used.begin(), m_Used.end(), texture);
}

bool RenderBufferManager::IsFree(InstanceID texture) const
{
    // The list is ordered by stamp first, so an id alone cannot be found by binary search.
    for (const FreeEntry& entry : m_Free)
    {
        if (entry.second == texture)
            return true;
    }
    return false;
}
