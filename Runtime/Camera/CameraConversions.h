#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// Every component rounded to the nearest integer, halves away from zero.
Rectf RoundRectToInt(const Rectf& rect);

// A world point in pixels of `rect`, with z its distance in front of the
// camera along the view direction. (0, 0, 0) and false when the point has no
// projection.
struct ScreenPoint
{
    Vector3f point;
    bool ok;
};
ScreenPoint WorldToScreenWithMatrices(const Matrix4x4f& worldToClip, const Matrix4x4f& cameraToWorld,
                                      const Vector3f& cameraPosition, const Rectf& rect, const Vector3f& world);

// The world point under the pixel (p.x, p.y) of `rect` at the distance p.z
// along the view direction. (0, 0, 0) and false when the pixel has no
// world point.
ScreenPoint ScreenToWorldWithMatrices(const Matrix4x4f& clipToWorld, const Matrix4x4f& cameraToWorld,
                                      const Vector3f& cameraPosition, const Rectf& rect, const Vector3f& screen);
