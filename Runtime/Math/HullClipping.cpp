/*
 * Cuts a convex hull down to what lies in front of planes and extends its corners to the border of
 * a box. Each clip moves the hull into a buffer, clips its polygons back into the emptied hull and
 * notes where their edges cross the plane. Those crossings are then chained into a cap, so the
 * next plane again meets a closed hull. The buffers carry storage from clip to clip, not results.
 */
#include "Runtime/Math/HullClipping.h"

#include "Runtime/Math/Intersection.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::span<const Vector3f> Hull::GetPolygon(size_t index) const
{
    // With ends {4, 7}, polygon 1 is points 4 to 6. The index must be below GetPolygonCount.
    const size_t begin = index == 0 ? 0 : ends[index - 1];
    return std::span<const Vector3f>(points).subspan(begin, ends[index] - begin);
}

void Hull::Clear()
{
    points.clear();
    ends.clear();
}

void Hull::AddPolygon(std::span<const Vector3f> corners)
{
    points.insert(points.end(), corners.begin(), corners.end());
    ends.push_back(points.size());
}

void BuildFrustumHull(const FrustumCorners& c, Hull& outHull)
{
    // Near, far, left, right, bottom, top. Neighbouring faces run along their shared edge in
    // opposite directions, 0 to 1 in the near face and 1 to 0 in the bottom one, so all six wind
    // alike seen from outside.
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    outHull.Clear();
    for (const auto& face : faces)
        outHull.AddPolygon(std::array<Vector3f, 4>{c[face[0]], c[face[1]], c[face[2]], c[face[3]]});
}

void ClipPolygonByPlane(std::span<const Vector3f> polygon, const Plane& plane, std::vector<Vector3f>& outPolygon,
                        std::vector<Vector3f>& outCutPoints)
{
    const size_t count = polygon.size();
    if (count < 3)
        return;

    // Each point is classified once; the first classification is kept for the
    // closing edge.
    const bool firstOutside = plane.GetDistanceToPoint(polygon[0]) < 0.0f;
    bool outsideI = firstOutside;
    // The edge from i to j adds its crossing first and then j if that is in front, which keeps the
    // corner order. A triangle with one corner behind the plane becomes four points: two crossings
    // and two kept corners.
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

void ClipHullByPlanes(Hull& hull, const Plane& plane, HullClipBuffers& buffers)
{
    if (hull.ends.empty())
        return;
    Hull& source = buffers.source;
    // Swapping avoids a copy, and Clear keeps the capacity of the vectors, so repeated clips can
    // reuse both sets of storage.
    std::swap(source, hull);
    hull.Clear();
    buffers.cuts.clear();
    for (size_t i = 0; i < source.GetPolygonCount(); ++i)
    {
        const size_t begin = hull.points.size();
        buffers.cutPoints.clear();
        ClipPolygonByPlane(source.GetPolygon(i), plane, hull.points, buffers.cutPoints);
        // Nothing was appended, so no end is pushed either and the hull gains no empty polygon.
        if (hull.points.size() == begin)
            continue;
        hull.ends.push_back(hull.points.size());
        // count keeps the full number of crossings although at most two points are copied, so a
        // polygon with three is not mistaken for an edge.
        HullCut cut{{}, buffers.cutPoints.size()};
        std::copy_n(buffers.cutPoints.begin(), std::min<size_t>(cut.count, 2), cut.points.begin());
        buffers.cuts.push_back(cut);
    }
    JoinClippedEdges(hull, buffers.cuts);
}

void JoinClippedEdges(Hull& hull, std::vector<HullCut>& cuts)
{
    // The last cut starts the cap and must be an edge. Others further in may remain, as
    // FindEdgeWithPoint skips them.
    while (!cuts.empty() && cuts.back().count != 2)
        cuts.pop_back();
    if (cuts.size() < 3)
        return;

    hull.points.insert(hull.points.end(), cuts.back().points.begin(), cuts.back().points.end());
    cuts.pop_back();
    // Edges AB, BC, CD, DA start the loop with D, A; the matches then add B, C and D, and dropping
    // the repeated D leaves a cap of four corners.
    while (!cuts.empty())
    {
        const Vector3f last = hull.points.back();
        const int matching = FindEdgeWithPoint(cuts, last);
        if (matching >= 0)
            hull.points.push_back(cuts.back().points[1 - matching]);
        // Pops the matched edge, which the search swapped to the back. It also runs without a
        // match, so the loop ends in any case.
        cuts.pop_back();
    }
    // The last point closes the loop onto the first.
    hull.points.pop_back();
    hull.ends.push_back(hull.points.size());
}

void ClipHullByBox(Hull& hull, const BoundsMinMax& box, HullClipBuffers& buffers)
{
    // Each plane clips what the previous one left, caps included; once the hull is empty, the
    // remaining calls return at once.
    for (const Plane& plane : BoxToPlanes(box))
        ClipHullByPlanes(hull, plane, buffers);
}

void ExtrudeHullPointsToBox(std::vector<Vector3f>& outPoints, const Hull& hull, const Vector3f& direction,
                            const BoundsMinMax& box)
{
    outPoints.assign(hull.points.begin(), hull.points.end());
    // Taken before the loop because exit points are appended to the same vector and must not be
    // extended themselves.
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
                             std::vector<Vector3f>& outPoints, Hull& outHull, HullClipBuffers& buffers)
{
    BuildFrustumHull(corners, outHull);
    ClipHullByBox(outHull, box, buffers);
    // Has to follow the clipping, since its rays start from the corners that remain.
    ExtrudeHullPointsToBox(outPoints, outHull, direction, box);
}

bool NearlyEqualRelative(double a, double b, double tolerance)
{
    // Equal infinities need this test: a - reach would be NaN and the range check would fail.
    if (a == b)
        return true;
    // The tolerance is absolute up to |a| = 1 and relative above: 0.5 allows 0.001, 200 allows
    // 0.2.
    const double reach = std::fmax(std::fabs(a * tolerance), tolerance);
    return b >= a - reach && b <= a + reach;
}

int FindNearlyEqualPoint(std::span<const Vector3f> points, const Vector3f& p)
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

int FindEdgeWithPoint(std::vector<HullCut>& cuts, const Vector3f& p)
{
    // Comparing before the decrement lets the unsigned index reach 0 and skips the loop for an
    // empty vector.
    for (size_t i = cuts.size(); i-- > 0;)
    {
        if (cuts[i].count != 2)
            continue;
        const int matching = FindNearlyEqualPoint(cuts[i].points, p);
        if (matching >= 0)
        {
            // The caller reads and pops the match at the back, so the order of the remaining cuts
            // is not preserved.
            std::swap(cuts[i], cuts.back());
            return matching;
        }
    }
    return -1;
}
