#pragma once

#include "Runtime/Camera/RenderLayers/RenderLayer.h"
#include "Runtime/Math/Vector2.h"

#include <string>

class GUIElement;
class Shader;

// Shows the GUI elements to its camera: the camera draws them after its
// image filters, in the order of their local z, and asks the layer which
// element lies under a screen point. The layer keeps out of the camera's
// list of render layers; the camera looks it up. Main thread only.
class GUILayer : public RenderLayer
{
    KORVA_CLASS(GUILayer, RenderLayer)
public:
    // Applies the queued changes of the element set, then draws every
    // element on a layer the camera's culling mask shows, lowest local z
    // first (equal z in ascending id order).
    void RenderGUIElements(Shader* replacementShader, const std::string& replacementTag);
    // The element drawn last among those under the point (pixels, origin
    // bottom left) on a layer the culling mask shows, never one on layer 2
    // ("Ignore Raycast"); null outside the camera's viewport or when none is
    // hit. Changes queued since the last draw are not seen.
    GUIElement* HitTest(const Vector2f& screenPoint);

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
