#pragma once

#include "Runtime/Objects/BaseObject.h"

#include <utility>
#include <vector>

class RenderTexture;

// A pool of temporary render textures that image filters, shadow maps and
// scripts borrow for a frame and give back. A returned texture waits in the
// free pool, stamped with the frame it came back in, for a request with the
// same size, formats and kind; the one returned longest ago is reused first,
// so device targets are not made every frame. Textures idle for more than 5
// frames are destroyed. The pool owns its textures: they are engine objects
// that are never saved (hide flags 4), named "TempBuffer <n>". Main thread
// only.
class RenderBufferManager
{
public:
    RenderBufferManager() = default;
    RenderBufferManager(const RenderBufferManager&) = delete;
    RenderBufferManager& operator=(const RenderBufferManager&) = delete;

    // A texture of that size, depth format, colour format and kind; null for
    // a cube map that is not square with a power-of-two side. A width or
    // height below 1 is a size code relative to the current camera
    // (GetCameraRelativeSize); without a current camera, or for a cube map,
    // the answer is null. The target is made when the texture is first made
    // active.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, bool cubeMap,
                                 bool powerOfTwo);
    // Gives a borrowed texture back (null does nothing); a texture that was
    // not borrowed from this pool is reported and left alone.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Once per frame: advances the frame count and destroys the free
    // textures returned more than 5 frames ago.
    void GarbageCollect();
    // Destroys every texture of the pool, borrowed or free.
    void Cleanup();

    int GetFrameCount() const { return m_FrameCount; }
    bool IsBorrowed(InstanceID texture) const;
    size_t GetBorrowedCount() const { return m_Used.size(); }
    bool IsFree(InstanceID texture) const;

private:
    // (frame stamp, instance id): ordered by stamp, then id.
    using FreeEntry = std::pair<int, InstanceID>;

    // Both sorted. Arrays rather than trees: borrowing and giving back every
    // frame then allocates nothing once they have grown.
    std::vector<InstanceID> m_Used;
    std::vector<FreeEntry> m_Free;
    int m_FrameCount = 0;
    int m_NameCounter = 0;
};

// The engine's one pool.
RenderBufferManager& GetRenderBufferManager();
