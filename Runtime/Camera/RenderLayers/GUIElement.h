#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/DeferredIDSet.h"

#include <string>

class Camera;
class GUITextureBatch;
class Shader;

// A component that draws flat in screen space over what a camera drew: its
// game object's position gives its place in fractions of the screen, its
// local z the drawing order. While enabled on an active game object it is
// in one process-wide set, whose changes wait for the next GUI layer draw;
// every camera with a GUI layer draws the set. Main thread only.
class GUIElement : public Behaviour
{
    KORVA_CLASS(GUIElement, Behaviour)
public:
    // Draws for the current camera; the replacement pair goes to the
    // element's shader choice.
    virtual void Render(Shader* replacementShader, const std::string& replacementTag) = 0;
    // Draws as Render does, for a GUI layer that hands the same batch to the
    // elements it draws one after another: an element whose geometry can
    // share a draw with its neighbours adds it to the batch; any other first
    // draws what the batch holds, then itself.
    virtual void RenderInto(GUITextureBatch& batch, Shader* replacementShader, const std::string& replacementTag);
    // The rectangle in pixels (origin bottom left) for the camera, or for
    // the player window when camera is null.
    virtual Rectf GetScreenRect(Camera* camera) = 0;
    // Left and bottom edges inside, right and top edges outside.
    bool HitTest(const Vector2f& screenPoint, Camera* camera);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
};

// The ids of the elements in their managers, ascending, with the changes
// queued since the last GUI layer draw.
DeferredIDSet<>& GetGUIElementSet();
