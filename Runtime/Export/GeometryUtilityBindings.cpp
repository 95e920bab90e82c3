#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Mono/ManagedArrays.h"

#include <algorithm>
#include <cstdint>

// The bodies of the GeometryUtility bindings: frustum planes into a script's
// Plane array, and a box against any number of them.

namespace
{
// Planes a mask of IntersectAABBPlaneMask reaches at once.
constexpr size_t kPlanesPerMask = 32;
} // namespace

namespace ScriptBindings
{
// The managed caller hands an array of six; any other length raises rather
// than writing past its end.
void GeometryUtility_Internal_ExtractPlanes(MonoArray* planes, Matrix4x4f worldToProjectionMatrix)
{
    if (planes == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    if (GetManagedArrayLength(planes) != static_cast<size_t>(kFrustumPlaneCount))
    {
        RaiseIndexOutOfRangeException("The plane array must hold 6 planes");
        return;
    }
    const FrustumPlanes extracted = ExtractProjectionPlanes(worldToProjectionMatrix);
    std::copy(extracted.begin(), extracted.end(), GetManagedArrayData<Plane>(planes));
}

// Every plane counts, however many there are: the box must not lie wholly
// behind any of them. No planes, no test: true.
ScriptingBool GeometryUtility_TestPlanesAABB(MonoArray* planes, AABB bounds)
{
    if (planes == nullptr)
    {
        RaiseNullReferenceException();
        return ToScriptingBool(false);
    }
    const size_t count = GetManagedArrayLength(planes);
    if (count == 0)
        return ToScriptingBool(true);
    const Plane* data = GetManagedArrayData<Plane>(planes);
    for (size_t first = 0; first < count; first += kPlanesPerMask)
    {
        const size_t inGroup = std::min(count - first, kPlanesPerMask);
        const uint32_t mask = inGroup == kPlanesPerMask ? ~0u : (1u << inGroup) - 1u;
        if (!IntersectAABBPlaneMask(bounds, data + first, mask))
            return ToScriptingBool(false);
    }
    return ToScriptingBool(true);
}
} // namespace ScriptBindings
