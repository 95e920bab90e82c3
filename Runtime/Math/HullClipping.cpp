#include "Runtime/Math/HullClipping.h"

#include "Runtime/Math/Intersection.h"

#include <cmath>
#include <utility>

void BuildFrustumHull(const FrustumCorners& c, Hull& outHull)
{
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    outHull.resize(6);
    for (int face = 0; face < 6; ++face)
    {
        HullPolygon& polygon = outHull[face];
        polygon.resize(4);
        for (int corner = 0; corner < 4; ++corner)
            polygon[corner] = c[faces[face][corner]];
    }
}

void ClipPolygonByPlane(const HullPolygon& polygon, const Plane& plane, HullPolygon& outPolygon,
                        std::vector<Vector3f>& outCutPoints)
{
    const size_t count = polygon.size();
    if (count < 3)
        return;

    // Each point is classified once; the first classification is kept for the
    // closing edge.
    const bool firstOutside = plane.GetDistanceToPoint(polygon[0]) < 0.0f;
    bool outsideI = firstOutside;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t j = i + 1 == count ? 0 : i + 1;
        const bool outsideJ = j == 0 ? firstOutside : plane.GetDistanceToPoint(polygon[j]) < 0.0f;
        if (outsideI != outsideJ)
        {
            Vector3f cut;
            if (IntersectSegmentPlane(polygon[i], polygon[j], plane, cut))
            {
                outPolygon.push_back(cut);
                outCutPoints.push_back(cut);
            }
        }
        if (!outsideJ)
            outPolygon.push_back(polygon[j]);
        outsideI = outsideJ;
    }
}

void ClipHullByPlanes(Hull& hull, const Plane& plane)
{
    if (hull.empty())
        return;
    Hull source;
    source.swap(hull);
    std::vector<std::vector<Vector3f>> cutLists;
    cutLists.reserve(source.size());
    hull.reserve(source.size() + 1);
    for (const HullPolygon& polygon : source)
    {
        hull.emplace_back();
        cutLists.emplace_back();
        ClipPolygonByPlane(polygon, plane, hull.back(), cutLists.back());
        if (hull.back().empty())
        {
            hull.pop_back();
            cutLists.pop_back();
        }
    }
    JoinClippedEdges(hull, cutLists);
}

void JoinClippedEdges(Hull& hull, std::vector<std::vector<Vector3f>>& cutLists)
{
    while (!cutLists.empty() && cutLists.back().size() != 2)
        cutLists.pop_back();
    if (cutLists.size() < 3)
        return;

    hull.emplace_back(cutLists.back());
    cutLists.pop_back();
    HullPolygon& cap = hull.back();
    while (!cutLists.empty())
    {
        const int matching = FindEdgeWithPoint(cutLists, cap.back());
        if (matching >= 0)
            cap.push_back(cutLists.back()[1 - matching]);
        cutLists.pop_back();
    }
    // The last point closes the loop onto the first.
    cap.pop_back();
}

void ClipHullByBox(Hull& hull, const BoundsMinMax& box)
{
    for (const Plane& plane : BoxToPlanes(box))
        ClipHullByPlanes(hull, plane);
}

void ExtrudeHullPointsToBox(std::vector<Vector3f>& outPoints, const Hull& hull, const Vector3f& direction,
                            const BoundsMinMax& box)
{
    outPoints.clear();
    for (const HullPolygon& polygon : hull)
        outPoints.insert(outPoints.end(), polygon.begin(), polygon.end());
    const size_t cornerCount = outPoints.size();
    const Vector3f towardsSource = -direction;
    for (size_t i = 0; i < cornerCount; ++i)
    {
        const Vector3f corner = outPoints[i];
        Vector3f exit;
        if (IntersectSegmentAABBClip(corner, towardsSource, box, exit))
            outPoints.push_back(exit);
    }
}

void BuildClippedFrustumHull(const FrustumCorners& corners, const Vector3f& direction, const BoundsMinMax& box,
                             std::vector<Vector3f>& outPoints, Hull& outHull)
{
    BuildFrustumHull(corners, outHull);
    ClipHullByBox(outHull, box);
    ExtrudeHullPointsToBox(outPoints, outHull, direction, box);
}

bool NearlyEqualRelative(double a, double b, double tolerance)
{
    if (a == b)
        return true;
    const double reach = std::fmax(std::fabs(a * tolerance), tolerance);
    return b >= a - reach && b <= a + reach;
}

int FindNearlyEqualPoint(const std::vector<Vector3f>& points, const Vector3f& p)
{
    const double kTolerance = 0.001;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector3f& q = points[i];
        if (NearlyEqualRelative(q.x, p.x, kTolerance) && NearlyEqualRelative(q.y, p.y, kTolerance) &&
            NearlyEqualRelative(q.z, p.z, kTolerance))
            return static_cast<int>(i);
    }
    return -1;
}

int FindEdgeWithPoint(std::vector<std::vector<Vector3f>>& edges, const Vector3f& p)
{
    for (size_t i = edges.size(); i-- > 0;)
    {
        if (edges[i].size() != 2)
            continue;
        const int matching = FindNearlyEqualPoint(edges[i], p);
        if (matching >= 0)
        {
            std::swap(edges[i], edges.back());
            return matching;
        }
    }
    return -1;
}
