#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class GfxDevice;

// Projections for drawing in unit or pixel space (GUI, image filters,
// scripts), and the window-origin fix-up of viewport rectangles.

// A unit box (0..1 on x and y, near -1, far 100) as the projection, with an
// identity world matrix; on devices that sample with a half-texel offset the
// box moves by half a pixel of the render manager's current viewport.
void LoadOrthoMatrix(GfxDevice& device);
// The box (x, x + width, y, y + height, -1, 100).
Matrix4x4f MakePixelOrthoMatrix(const Rectf& rect);
// On half-texel devices moves the projection by half a pixel; the vertical
// direction depends on whether a render texture is active and on flip.
void ApplyHalfTexelOffset(const GfxDevice& device, bool flip, Matrix4x4f& matrix);
// Pixel projection of rect, optionally with an identity world matrix.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool loadIdentityWorld, bool flip);
// A viewport or scissor rectangle as the device's window origin wants it:
// unchanged for render textures and for bottom-left devices that do not
// invert the projection; otherwise mirrored inside the window height.
RectInt FlipViewportRectForDevice(const GfxDevice& device, const RectInt& rect);
