/*
 * Converts points between world space and the pixels of a rectangle, using only the matrices
 * passed in. Both directions measure depth from the camera position along the view direction, not
 * in clip space, so one's result can feed the other.
 */
#include "Runtime/Camera/CameraConversions.h"

#include <cmath>

namespace
{
// The camera looks down its negative z axis.
Vector3f ViewDirection(const Matrix4x4f& cameraToWorld)
{
    return {-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2)};
}

bool HasPerspectiveRow(const Matrix4x4f& m)
{
    return m.Get(3, 0) != 0.0f || m.Get(3, 1) != 0.0f || m.Get(3, 2) != 0.0f || m.Get(3, 3) != 1.0f;
}
} // namespace

Rectf RoundRectToInt(const Rectf& rect)
{
    return {std::round(rect.x), std::round(rect.y), std::round(rect.width), std::round(rect.height)};
}

ScreenPoint WorldToScreenWithMatrices(const Matrix4x4f& worldToClip, const Matrix4x4f& cameraToWorld,
                                      const Vector3f& cameraPosition, const Rectf& rect, const Vector3f& world)
{
    Vector3f ndc;
    if (!worldToClip.ProjectPointPerspective(world, ndc))
        return {{0.0f, 0.0f, 0.0f}, false};
    // Maps -1..1 onto the rectangle: with rect.x 100 and width 800, ndc.x 0 gives 500.
    const float x = (ndc.x + 1.0f) * rect.width * 0.5f + rect.x;
    const float y = (ndc.y + 1.0f) * rect.height * 0.5f + rect.y;
    // Negative for a point behind the camera.
    const float z = Dot(world - cameraPosition, ViewDirection(cameraToWorld));
    return {{x, y, z}, true};
}

ScreenPoint ScreenToWorldWithMatrices(const Matrix4x4f& clipToWorld, const Matrix4x4f& cameraToWorld,
                                      const Vector3f& cameraPosition, const Rectf& rect, const Vector3f& screen)
{
    // Any depth inside the volume gives a point on the pixel's line; this
    // one keeps precision for both kinds of projection.
    const Vector3f ndc{(screen.x - rect.x) * 2.0f / rect.width - 1.0f, (screen.y - rect.y) * 2.0f / rect.height - 1.0f,
                       0.95f};
    Vector3f onLine;
    if (!clipToWorld.ProjectPointPerspective(ndc, onLine))
        return {{0.0f, 0.0f, 0.0f}, false};
    const Vector3f viewDirection = ViewDirection(cameraToWorld);
    const Vector3f offset = onLine - cameraPosition;
    const float along = Dot(offset, viewDirection);
    // Rejected before the division by along below.
    if (std::fabs(along) < 1e-6f)
        return {{0.0f, 0.0f, 0.0f}, false};
    // Perspective lines meet at the camera, so the offset is scaled: along 2 and screen.z 10
    // multiply it by 5.
    if (HasPerspectiveRow(clipToWorld))
        return {cameraPosition + offset * (screen.z / along), true};
    // Parallel lines keep their offset, so the point slides along the view direction: along 4 and
    // screen.z 10 move it 6 forward.
    return {onLine - viewDirection * (along - screen.z), true};
}
