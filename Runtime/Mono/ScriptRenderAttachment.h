#pragma once

#include <memory>

class MonoBehaviour;

// What a script component hands to camera rendering, which builds on the
// scripting host: its render-queue hook ("OnRenderObject",
// "OnPreCullObject") and its image filter ("OnRenderImage" on the camera of
// its game object). The rendering side makes one per component that needs
// it; destroying it withdraws every registration it made. Main thread only.
class ScriptRenderAttachment
{
public:
    virtual ~ScriptRenderAttachment() = default;
    // Once per queue; a queue given twice is registered twice.
    virtual void AddQueueCallback(int queue) = 0;
    virtual void RemoveQueueCallbacks() = 0;
    // Nothing when the game object has no camera.
    virtual void AddImageFilter() = 0;
    virtual void RemoveImageFilter() = 0;
};

// The engine's wiring installs the rendering side's; without it a script's
// render methods are never called.
using ScriptRenderAttachmentFactory = std::unique_ptr<ScriptRenderAttachment> (*)(MonoBehaviour& behaviour);
void SetScriptRenderAttachmentFactory(ScriptRenderAttachmentFactory factory);
ScriptRenderAttachmentFactory GetScriptRenderAttachmentFactory();
