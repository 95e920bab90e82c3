#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

// What renderers ask of their materials, answered by the materials subsystem
// once it is installed at start-up. Every call takes a material's instance id
// and does nothing (or answers false) for an id that does not resolve to a
// material. Without an installed implementation no material resolves. Main
// thread only.
class RendererMaterialHooks
{
public:
    virtual ~RendererMaterialHooks() = default;
    // Whether the material's shader wants to hear when renderers using it
    // become visible or invisible.
    virtual bool WantsVisibilityNotifications(InstanceID material) = 0;
    virtual void NotifyBecameVisible(InstanceID material) = 0;
    virtual void NotifyBecameInvisible(InstanceID material) = 0;
    // Whether the material's shader reads the screen behind it (a grab pass).
    virtual bool HasGrabPass(InstanceID material) = 0;
};

// Not owned; null uninstalls.
void SetRendererMaterialHooks(RendererMaterialHooks* hooks);
RendererMaterialHooks* GetRendererMaterialHooks();

// Set when a material that reads the screen is in use, so that every camera
// ends its frame with a copy the material can read. Level loads clear it.
void SetImageFilterCopyFlag(bool copy);
bool GetImageFilterCopyFlag();
