/*
 * Loads orthographic projections for unit-space and pixel-space drawing and mirrors viewport
 * rectangles for the device's window origin. LoadPixelMatrix builds its matrix, shifts it and then
 * hands it to the device, while LoadOrthoMatrix shifts the box before building the matrix. The
 * vertical direction of the shift and the mirroring depend on whether a render texture is active,
 * so the target must be set before these calls.
 */
#include "Runtime/Camera/DrawingMatrices.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstdlib>

namespace
{
bool IsRenderTextureActive(const GfxDevice& device)
{
    return device.GetActiveRenderTexture().IsValid();
}
} // namespace

void LoadOrthoMatrix(GfxDevice& device)
{
    float left = 0.0f;
    float right = 1.0f;
    float bottom = 0.0f;
    float top = 1.0f;
    if (device.UsesHalfTexelOffset())
    {
        const RenderManager* manager = GetRenderManager();
        const RectInt viewport = manager != nullptr ? manager->GetCurrentViewport() : RectInt{0, 0, 0, 0};
        if (viewport.width != 0 && viewport.height != 0)
        {
            // Half a pixel in units of the 0..1 box: a 200 x 100 viewport gives 0.0025 and 0.005.
            // The check for an empty viewport keeps this from dividing by zero.
            const float shiftX = 0.5f / static_cast<float>(viewport.width);
            float shiftY = 0.5f / static_cast<float>(viewport.height);
            if (!IsRenderTextureActive(device))
                shiftY = -shiftY;
            left += shiftX;
            right += shiftX;
            bottom += shiftY;
            top += shiftY;
        }
    }
    Matrix4x4f projection;
    projection.SetOrtho(left, right, bottom, top, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(kIdentityMatrix4x4f);
}

Matrix4x4f MakePixelOrthoMatrix(const Rectf& rect)
{
    Matrix4x4f matrix;
    matrix.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return matrix;
}

void ApplyHalfTexelOffset(const GfxDevice& device, bool flip, Matrix4x4f& matrix)
{
    if (!device.UsesHalfTexelOffset())
        return;
    float vertical = IsRenderTextureActive(device) ? 0.5f : -0.5f;
    if (flip)
        vertical = -vertical;
    // The x scale of a pixel projection is 2 / width, so half of it is half a pixel in clip space:
    // 0.005 for a width of 200.
    matrix.Get(0, 3) -= 0.5f * matrix.Get(0, 0);
    matrix.Get(1, 3) -= vertical * matrix.Get(1, 1);
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityWorld, bool flip)
{
    Matrix4x4f matrix = MakePixelOrthoMatrix(rect);
    ApplyHalfTexelOffset(device, flip, matrix);
    device.SetProjectionMatrix(matrix);
    if (loadIdentityWorld)
        device.LoadIdentityWorld();
}

RectInt FlipViewportRectForDevice(const GfxDevice& device, const RectInt& rect)
{
    if (IsRenderTextureActive(device))
        return rect;
    if (device.UsesOpenGLTextureCoords() && !device.GetInvertProjectionMatrix())
        return rect;
    // The window the screen manager reported to the render manager.
    const RenderManager* manager = GetRenderManager();
    const int height = manager != nullptr ? static_cast<int>(manager->GetWindowRect().height) : 0;
    RectInt flipped = rect;
    // The smaller value also serves negative heights: in a window 600 high, y 100 with height 200
    // and y 300 with height -200 both become y 300 with height 200.
    flipped.y = std::min(height - rect.y - rect.height, height - rect.y);
    flipped.height = std::abs(rect.height);
    return flipped;
}
