/*
 * Draws a square with the device's immediate calls and writes draws and visibility changes to
 * optional logs. The log line is written before the geometry and the hook runs after it, so a hook
 * finds its own draw already logged.
 */
#include "Tests/Runtime/Camera/QuadRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

KORVA_IMPLEMENT_CLASS(QuadRenderer);

void QuadRenderer::Render(int subMeshIndex)
{
    if (log != nullptr)
        log->push_back(name + (subMeshIndex != 0 ? " " + std::to_string(subMeshIndex) : std::string()));
    GfxDevice& device = GetGfxDevice();
    const float h = halfSize;
    device.ImmediateBegin(kPrimitiveQuads);
    // Corners go round the edge in order; swapping two would cross the quad.
    const float corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
    for (const auto& corner : corners)
    {
        device.ImmediateNormal(0.0f, 0.0f, -1.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
    if (afterDraw)
        afterDraw();
}

void QuadRenderer::BecameVisible()
{
    if (visibilityLog != nullptr)
        visibilityLog->push_back(name + " visible");
    Renderer::BecameVisible();
}

void QuadRenderer::BecameInvisible()
{
    if (visibilityLog != nullptr)
        visibilityLog->push_back(name + " invisible");
    Renderer::BecameInvisible();
}
