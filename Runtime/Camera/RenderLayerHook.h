#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

#include <string>

// What a render layer attached to a camera adds to its render: work before
// the scene is drawn (a skybox) and after it (lens flares, the GUI). The
// replacement shader is 0 when the render has none. The layer attaches and
// detaches itself; the camera only borrows it.
class RenderLayerHook
{
public:
    virtual ~RenderLayerHook() = default;
    virtual void BeforeScene(InstanceID replacementShader, const std::string& replacementTag) = 0;
    virtual void AfterScene(InstanceID replacementShader, const std::string& replacementTag) = 0;
};
