#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

// Convex hulls as lists of convex polygons, clipped by planes. The shadow
// pass uses them to bound the region that can cast shadows into the view.
// Only the output lists allocate.

// The corners of one convex polygon in order; fewer than three is degenerate.
using HullPolygon = std::vector<Vector3f>;
using Hull = std::vector<HullPolygon>;

// Six quadrilaterals from frustum corners in the order of GetFrustumCorners.
void BuildFrustumHull(const FrustumCorners& corners, Hull& outHull);

// One Sutherland-Hodgman step: appends to outPolygon the part of polygon in
// front of the plane (points on it count as in front) and to outCutPoints the
// points where its edges cross the plane. A degenerate polygon produces nothing.
void ClipPolygonByPlane(const HullPolygon& polygon, const Plane& plane, HullPolygon& outPolygon,
                        std::vector<Vector3f>& outCutPoints);

// Clips every polygon of the hull by the plane, drops polygons that vanish and
// closes the cut with a cap polygon.
void ClipHullByPlanes(Hull& hull, const Plane& plane);

// Chains the two-point cut lists of the clipped polygons into one cap polygon
// appended to the hull; consumes cutLists. Nothing is added with fewer than
// three edges.
void JoinClippedEdges(Hull& hull, std::vector<std::vector<Vector3f>>& cutLists);

// ClipHullByPlanes with each of the box's six planes in BoxToPlanes order.
void ClipHullByBox(Hull& hull, const BoundsMinMax& box);

// outPoints receives every corner of every polygon, in order, then for each of
// them the point where a ray from it along -direction leaves the box, where
// there is one.
void ExtrudeHullPointsToBox(std::vector<Vector3f>& outPoints, const Hull& hull, const Vector3f& direction,
                            const BoundsMinMax& box);

// BuildFrustumHull, ClipHullByBox, ExtrudeHullPointsToBox.
void BuildClippedFrustumHull(const FrustumCorners& corners, const Vector3f& direction, const BoundsMinMax& box,
                             std::vector<Vector3f>& outPoints, Hull& outHull);

// True when a equals b or b lies within a ± max(|a·tolerance|, tolerance).
bool NearlyEqualRelative(double a, double b, double tolerance);

// The first index whose point equals p within the relative tolerance 0.001 on
// all three axes, or -1.
int FindNearlyEqualPoint(const std::vector<Vector3f>& points, const Vector3f& p);

// Searches the two-point lists from the last towards the first for one holding
// p (FindNearlyEqualPoint); swaps it to the back and returns the index of the
// matching point in it (0 or 1), else -1.
int FindEdgeWithPoint(std::vector<std::vector<Vector3f>>& edges, const Vector3f& p);
