// Line renderers: drawable rules, the script setters, world and local
// positions, bounds without the width, the stored form and the band drawn
// through the device.
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Camera/CurrentCameraPass.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Game objects the test makes go with it.
class LineRendererTest : public testing::Test
{
protected:
    // The list holds instance IDs instead of pointers, so each game object is looked up again at
    // teardown. This destructor runs after the members of a derived fixture are gone, so in
    // LineDrawingTest the lines are destroyed when the recording device no longer exists.
    ~LineRendererTest() override
    {
        for (InstanceID id : m_Objects)
            DestroyObject(FindObjectByInstanceID(id));
    }

    // A line renderer reset to its defaults on a new game object.
    LineRenderer& MakeLine(const char* name = "Line")
    {
        // Only the game object's ID is recorded. The line is attached to that object and goes with
        // it, so tests must not destroy the line on their own account.
        GameObject* gameObject = MakeGameObjectWithTransform(name);
        m_Objects.push_back(gameObject->GetInstanceID());
        LineRenderer* line = CreateObject<LineRenderer>();
        line->ResetToDefaults();
        gameObject->AttachComponent(*line);
        return *line;
    }

    // Both lookups are dereferenced without a check. That holds for lines from MakeLine, whose
    // game object is made with a transform, but not for the unattached lines other tests create.
    static Transform& TransformOf(LineRenderer& line) { return *line.GetGameObject().GetComponent<Transform>(); }

private:
    std::vector<InstanceID> m_Objects;
};

TEST_F(LineRendererTest, ANewLineHasTwoWhitePositionsAlongZAndIsDrawable)
{
    LineRenderer& line = MakeLine();
    EXPECT_EQ(line.GetPositions(), (std::vector<Vector3f>{{0, 0, 0}, {0, 0, 1}}));
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetParameters().startColor, (ColorRGBA32{255, 255, 255, 255}));
    EXPECT_EQ(line.GetParameters().endColor, (ColorRGBA32{255, 255, 255, 255}));
    EXPECT_TRUE(line.IsDrawable());
    // Before its defaults a line has nothing to draw.
    ObjectPtr<LineRenderer> bare = CreateOwnedObject<LineRenderer>(0, kCreateObjectUnregistered);
    EXPECT_FALSE(bare->IsDrawable());
}

TEST_F(LineRendererTest, TheVertexCountDecidesWhetherTheLineIsDrawable)
{
    struct Case
    {
        int count;
        size_t positions;
        bool drawable;
        bool logs;
    };
    // Cases run one after another on one line; a refused count keeps the
    // positions the case before left.
    const int most = LineRenderer::kMaxPositionCount;
    // Row order carries meaning: the 5 expected after 1 << 30 was set by the row before it. A
    // negative count differs from one that is too large: both log, but -3 empties the list while
    // most + 1 leaves it as it was.
    const Case cases[] = {
        {1, 1, false, false},
        {2, 2, true, false},
        {0, 0, false, false},
        {5, 5, true, false},
        {1 << 30, 5, true, true},
        {most + 1, 5, true, true},
        {most, size_t(most), true, false},
        {INT32_MAX, size_t(most), true, true},
        {-3, 0, false, true},
    };
    LineRenderer& line = MakeLine();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        // A fresh capture for each row keeps the message of a refused count from being found again
        // in the next row, which may expect none.
        LogCapture log;
        line.SetVertexCount(c.count);
        EXPECT_EQ(line.GetPositions().size(), c.positions);
        EXPECT_EQ(line.IsDrawable(), c.drawable);
        EXPECT_EQ(log.Contains("LineRenderer.SetVertexCount"), c.logs) << log.GetText();
    }
}

TEST_F(LineRendererTest, SetPositionOutsideTheListLogsAndStoresNothing)
{
    LineRenderer& line = MakeLine();
    // Growing from the two default positions to three keeps both and appends a zero, which is why
    // the list expected below is (0,0,0), (0,0,1), (0,0,0).
    line.SetVertexCount(3);
    EXPECT_EQ(line.GetPositions()[2], (Vector3f{0, 0, 0}));
    // Index 3 is the first one past the end, and -1 checks that a negative index is not turned
    // into a large valid one.
    for (const int index : {-1, 3, 100})
    {
        SCOPED_TRACE(index);
        LogCapture log;
        line.SetPosition(index, {7, 7, 7});
        EXPECT_TRUE(log.Contains("LineRenderer.SetPosition index out of bounds!")) << log.GetText();
        EXPECT_EQ(line.GetPositions(), (std::vector<Vector3f>{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}));
    }
    line.SetPosition(2, {7, 7, 7});
    EXPECT_EQ(line.GetPositions()[2], (Vector3f{7, 7, 7}));
}

TEST_F(LineRendererTest, ColoursAreClampedAndRoundedToBytes)
{
    LineRenderer& line = MakeLine();
    // Each channel is clamped to 0..1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and
    // so 128, 0.2 gives 51, and 0.25 gives 63.75 and so 64. Truncation would give 127 and 63.
    line.SetColors({1.5f, 0.5f, -1.0f, 1.0f}, {0.0f, 0.2f, 1.0f, 0.25f});
    EXPECT_EQ(line.GetParameters().startColor, (ColorRGBA32{255, 128, 0, 255}));
    EXPECT_EQ(line.GetParameters().endColor, (ColorRGBA32{0, 51, 255, 64}));
}

TEST_F(LineRendererTest, WorldAndLocalPositionsUnderAScaledMovedParent)
{
    LineRenderer& line = MakeLine();
    Transform& parent = *MakeGameObjectWithTransform("Parent")->GetComponent<Transform>();
    parent.SetPosition({10, 0, 0});
    parent.SetLocalScale({2, 2, 2});
    // With false the line keeps its local transform, so its local-to-world mapping is exactly the
    // parent's: scale by 2, then add 10 on x.
    TransformOf(line).SetParent(&parent, false);
    line.SetVertexCount(2);
    line.SetPosition(0, {0, 0, 0});
    line.SetPosition(1, {1, 2, 3});

    struct Case
    {
        bool worldSpace;
        AABB world, local;
    };
    // The far point is (1, 2, 3). Taken as local it lands at (1 * 2 + 10, 2 * 2, 3 * 2) = (12, 4,
    // 6). Taken as world its local place is ((1 - 10) / 2, 2 / 2, 3 / 2) = (-4.5, 1, 1.5).
    const Case cases[] = {
        // Local positions follow the parent, scale included.
        {false, AABB::FromMinMax({10, 0, 0}, {12, 4, 6}), AABB::FromMinMax({0, 0, 0}, {1, 2, 3})},
        // World positions stay; their local box moves and shrinks.
        {true, AABB::FromMinMax({0, 0, 0}, {1, 2, 3}), AABB::FromMinMax({-5, 0, 0}, {-4.5f, 1, 1.5f})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.worldSpace);
        line.SetUseWorldSpace(c.worldSpace);
        EXPECT_EQ(line.GetWorldAABB(), c.world);
        EXPECT_EQ(line.GetLocalAABB(), c.local);
    }
    // The parent was not made by MakeLine, so the fixture does not know its ID and the test has to
    // destroy it.
    DestroyObject(&parent.GetGameObject());
}

TEST_F(LineRendererTest, AWideLineJustOutsideTheViewIsCulled)
{
    // A view of the box from -1 to 1; the line runs just right of it.
    const FrustumPlanes view = BoxToPlanes({{-1, -1, -1}, {1, 1, 1}});
    LineRenderer& line = MakeLine();
    line.SetPosition(0, {1.1f, -1, 0});
    line.SetPosition(1, {1.1f, 1, 0});
    // Half of the width 5 would reach from x 1.1 to -1.4, well into the view. The line is still
    // culled because the bounds cover the positions alone.
    line.SetWidth(5.0f, 5.0f);
    EXPECT_FALSE(IntersectAABBPlaneMask(line.GetWorldAABB(), view.data(), 63));
    // With one end at 0.9 the box spans x 0.9 to 1.1 and crosses the view's right side at 1, so it
    // is no longer culled.
    line.SetPosition(1, {0.9f, 1, 0});
    EXPECT_TRUE(IntersectAABBPlaneMask(line.GetWorldAABB(), view.data(), 63));
}

TEST_F(LineRendererTest, AStoredLineReadsBackAndTheOldFlagNameStillReads)
{
    for (const bool oldName : {false, true})
    {
        SCOPED_TRACE(oldName ? "m_WorldSpace" : "m_UseWorldSpace");
        ObjectPtr<LineRenderer> written = CreateOwnedObject<LineRenderer>(0, kCreateObjectUnregistered);
        written->ResetToDefaults();
        written->SetVertexCount(3);
        written->SetPosition(2, {1, 2, 3});
        written->SetWidth(0.25f, 2.0f);
        written->SetColors({1, 0, 0, 1}, {0, 0, 1, 0.5f});
        // A reset line has true here, so false shows that the flag came from the stored data.
        written->SetUseWorldSpace(false);
        TypeTree tree;
        BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
        // The rename below goes to the last child by position. This assert stops the test if
        // another field ever becomes the last one, instead of letting the wrong field be renamed.
        // Only the tree changes; the written object stays the same.
        ASSERT_EQ(tree.m_Children.back().m_Name, "m_UseWorldSpace");
        if (oldName)
            tree.m_Children.back().m_Name = "m_WorldSpace";
        for (const bool bigEndian : {false, true})
        {
            ObjectPtr<Object> object = LoadStoredObject(LineRenderer::kClassID, tree, WriteObject(*written), bigEndian);
            const LineRenderer* read = ObjectCast<LineRenderer>(object.get());
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetPositions(), written->GetPositions());
            EXPECT_EQ(read->GetParameters().startWidth, 0.25f);
            EXPECT_EQ(read->GetParameters().endWidth, 2.0f);
            EXPECT_EQ(read->GetParameters().startColor, (ColorRGBA32{255, 0, 0, 255}));
            EXPECT_EQ(read->GetParameters().endColor, (ColorRGBA32{0, 0, 255, 128}));
            EXPECT_FALSE(read->GetUseWorldSpace());
            EXPECT_TRUE(read->IsDrawable());
        }
    }
}

// The recording device with a plain pass set up and a current camera at the
// origin looking down +z, as the render loop leaves them before a renderer
// draws.
class LineDrawingTest : public LineRendererTest
{
protected:
    // Renders once and returns the strip's vertices, or an empty list when no draw call was
    // recorded. Calls are cleared first, so the counts and HasCall checks a test makes afterwards
    // concern this render alone.
    std::vector<LineVertex> Draw(BaseRenderer& renderer)
    {
        m_Device->ClearCalls();
        renderer.Render(0);
        if (m_Device->CountCalls("DrawChunk 0xd") == 0)
            return {};
        auto& vbo = static_cast<RecordingDynamicVBO&>(*m_Device->GetDynamicVBO());
        EXPECT_EQ(vbo.GetMode(), kDrawTriangleStrip);
        return vbo.GetVerticesAs<LineVertex>();
    }

    // Members are built in declaration order and destroyed in reverse, so the device is in place
    // before m_Pass is built and outlives it.
    ScopedRecordingDevice m_Device;

private:
    CurrentCameraPass m_Pass;
};

TEST_F(LineDrawingTest, ALineIsOneStripInCameraSpaceDrawnWithTheIdentityWorld)
{
    LineRenderer& line = MakeLine();
    line.SetPosition(0, {0, 0, 5});
    line.SetPosition(1, {0, 2, 5});
    const std::vector<LineVertex> vertices = Draw(line);
    // Each position gives two vertices, one on either edge of the band: 0 and 1 belong to the
    // first position, 2 and 3 to the second.
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_TRUE(m_Device->HasCall("GetChunk 0xd 4 0 mode 1"));
    EXPECT_TRUE(m_Device->HasCall("ReleaseChunk 4 0"));
    // The camera looks down +z, so the point is 5 in front (z -5); the band
    // of width 1 spreads across x.
    EXPECT_FLOAT_EQ(vertices[0].position.z, -5.0f);
    // The absolute difference leaves open which vertex of the pair lies on which edge.
    EXPECT_FLOAT_EQ(std::abs(vertices[0].position.x - vertices[1].position.x), 1.0f);
    EXPECT_FLOAT_EQ(vertices[2].position.y, 2.0f);

    // Local positions move with the game object, scale included.
    line.SetUseWorldSpace(false);
    // The first point's z goes from 5 to 5 + 1 = 6 in front of the camera, and the second point's
    // y from 2 to 2 * 3 = 6.
    TransformOf(line).SetPosition({0, 0, 1});
    TransformOf(line).SetLocalScale({1, 3, 1});
    const std::vector<LineVertex> moved = Draw(line);
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_FLOAT_EQ(moved[0].position.z, -6.0f);
    EXPECT_FLOAT_EQ(moved[2].position.y, 6.0f);

    // One position makes no band. Render must leave before it asks for a chunk, not merely skip
    // the draw.
    line.SetVertexCount(1);
    EXPECT_TRUE(Draw(line).empty());
    EXPECT_EQ(m_Device->CountCalls("GetChunk"), 0);
}
} // namespace
