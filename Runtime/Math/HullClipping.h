#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

// Convex hulls as lists of convex polygons, clipped by planes. The shadow
// pass uses them to bound the region that can cast shadows into the view
// every frame, so hulls and clipping buffers the caller keeps are reused:
// once they have grown, clipping allocates nothing.

// The polygons' corners stored one polygon after another, each polygon's in
// order; a polygon of fewer than three corners is degenerate.
struct Hull
{
    std::vector<Vector3f> points;
    // One past the last corner of each polygon in points.
    std::vector<size_t> ends;

    size_t GetPolygonCount() const { return ends.size(); }
    std::span<const Vector3f> GetPolygon(size_t index) const;
    void Clear();
    void AddPolygon(std::span<const Vector3f> corners);
    bool operator==(const Hull& other) const = default;
};

// The points where the edges of one clipped polygon cross the plane: an edge
// of the cut when there are exactly two (count), only the first two kept.
struct HullCut
{
    std::array<Vector3f, 2> points;
    size_t count;
};

// What clipping a hull works in, kept by the caller from one clip to the next.
struct HullClipBuffers
{
    Hull source;
    std::vector<Vector3f> cutPoints;
    std::vector<HullCut> cuts;
};

// Six quadrilaterals from frustum corners in the order of GetFrustumCorners.
void BuildFrustumHull(const FrustumCorners& corners, Hull& outHull);

// One Sutherland-Hodgman step: appends to outPolygon the part of polygon in
// front of the plane (points on it count as in front) and to outCutPoints the
// points where its edges cross the plane. A degenerate polygon produces nothing.
void ClipPolygonByPlane(std::span<const Vector3f> polygon, const Plane& plane, std::vector<Vector3f>& outPolygon,
                        std::vector<Vector3f>& outCutPoints);

// Clips every polygon of the hull by the plane, drops polygons that vanish and
// closes the cut with a cap polygon.
void ClipHullByPlanes(Hull& hull, const Plane& plane, HullClipBuffers& buffers);

// Chains the clipped polygons' cuts into one cap polygon appended to the
// hull; consumes cuts. Nothing is added with fewer than three of them.
void JoinClippedEdges(Hull& hull, std::vector<HullCut>& cuts);

// ClipHullByPlanes with each of the box's six planes in BoxToPlanes order.
void ClipHullByBox(Hull& hull, const BoundsMinMax& box, HullClipBuffers& buffers);

// outPoints receives every corner of every polygon, in order, then for each of
// them the point where a ray from it along -direction leaves the box, where
// there is one.
void ExtrudeHullPointsToBox(std::vector<Vector3f>& outPoints, const Hull& hull, const Vector3f& direction,
                            const BoundsMinMax& box);

// BuildFrustumHull, ClipHullByBox, ExtrudeHullPointsToBox.
void BuildClippedFrustumHull(const FrustumCorners& corners, const Vector3f& direction, const BoundsMinMax& box,
                             std::vector<Vector3f>& outPoints, Hull& outHull, HullClipBuffers& buffers);

// True when a equals b or b lies within a ± max(|a·tolerance|, tolerance).
bool NearlyEqualRelative(double a, double b, double tolerance);

// The first index whose point equals p within the relative tolerance 0.001 on
// all three axes, or -1.
int FindNearlyEqualPoint(std::span<const Vector3f> points, const Vector3f& p);

// Searches the cuts that are edges from the last towards the first for one
// holding p (FindNearlyEqualPoint); swaps it to the back and returns the index
// of the matching point in it (0 or 1), else -1.
int FindEdgeWithPoint(std::vector<HullCut>& cuts, const Vector3f& p);
