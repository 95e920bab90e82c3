#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <array>
#include <cstddef>
#include <vector>

class RenderTexture;

// Something that post-processes a camera's picture: it draws from the
// source into the destination (null: the window). Filters with a lower order
// run first.
class ImageFilter
{
public:
    virtual ~ImageFilter() = default;
    virtual void RenderImage(RenderTexture* source, RenderTexture* destination) = 0;
    virtual int GetFilterOrder() const = 0;
};

// A camera's chain of image filters. While the chain runs, the scene is
// drawn into a temporary texture with a depth buffer and every filter draws
// from one target into the next, alternating between two temporaries, the
// last into the camera's own target. Filters are borrowed: each removes
// itself before it goes. Main thread only.
class ImageFilters
{
public:
    ImageFilters() = default;
    // Gives back the temporaries still held.
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    // After the last filter whose order is not above the new one's, so equal
    // orders keep the order they were added in.
    void AddFilter(ImageFilter& filter);
    // The first entry of that filter, if any.
    void RemoveFilter(ImageFilter& filter);
    const std::vector<ImageFilter*>& GetFilters() const { return m_Filters; }

    // Before a camera renders into cameraTarget (null: the window): adds or
    // drops the final copy the copy flag asks for and takes the temporaries
    // the chain needs. A rectangle texture the camera fills whole serves as
    // one of them. Nothing when the device cannot render into rectangle
    // textures; then the chain does not run.
    void Prepare(RenderTexture* cameraTarget, bool cameraFillsTarget = true);
    // Where step index of the chain draws: 0 is the scene, filter i reads
    // target i and writes target i + 1, the last target is the camera's.
    // The camera's target whenever the chain is not prepared.
    RenderTexture* GetTarget(size_t index, RenderTexture* cameraTarget) const;
    // Runs every filter once, the last into cameraTarget. The last draws
    // into cameraRect of the window or the texture (the camera's pixel
    // rectangle, origin at the lower left), not over the whole of it.
    void Render(RenderTexture* cameraTarget, const RectInt& cameraRect);
    // After every camera render.
    void ReleaseTemporaries();

private:
    RenderTexture* GetTemporary(size_t index) const;

    std::vector<ImageFilter*> m_Filters;
    // Borrowed from the pool, by id: the pool may be emptied meanwhile.
    std::array<InstanceID, 2> m_Temporaries{};
    // The chain as prepared, which the temporaries were taken for; empty
    // while it is not prepared.
    std::vector<ImageFilter*> m_PreparedChain;
    // The camera's rectangle texture stands in for the second temporary.
    bool m_TargetIsTemporary = false;
};

// The built-in filter that closes a chain with a plain copy, so a picture
// rendered into a temporary (shaders that grab the screen need one) reaches
// the window. Order 100000.
ImageFilter& GetFinalCopyFilter();
// Destroys the copy's material and shader, which hold device state; the
// next copy makes them again. For a device that goes away.
void ReleaseFinalCopyMaterial();
