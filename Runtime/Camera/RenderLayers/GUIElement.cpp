/*
 * Keeps the ids of enabled elements in one shared set and gives concrete elements a default hit
 * test and batch behaviour.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"

#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(GUIElement);

DeferredIDSet<>& GetGUIElementSet()
{
    static DeferredIDSet<> s_Elements;
    return s_Elements;
}

void GUIElement::AddToManager()
{
    GetGUIElementSet().Add(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    GetGUIElementSet().Remove(GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& screenPoint, Camera* camera)
{
    const Rectf rect = GetScreenRect(camera);
    return screenPoint.x >= rect.x && screenPoint.x < rect.x + rect.width && screenPoint.y >= rect.y &&
           screenPoint.y < rect.y + rect.height;
}

void GUIElement::RenderInto(GUITextureBatch& batch, Shader* replacementShader, const std::string& replacementTag)
{
    // Earlier elements may still be waiting in the batch; flushing first keeps them beneath this
    // one, as the drawing order asks.
    batch.Flush();
    Render(replacementShader, replacementTag);
}
