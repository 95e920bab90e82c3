// Trails on a fake game clock: points recorded as the object moves and
// expiring after their lifetime, the drawable rule, autodestruct, the
// stored form and the gradient band drawn through the device.
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Camera/CurrentCameraPass.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// A trail (defaults: 5 s lifetime, 0.1 minimum distance) on a game object at
// the origin, a delayed-call manager in its slot and the fake clock at 0.
class TrailRendererTest : public testing::Test
{
protected:
    TrailRendererTest()
    {
        m_Calls = CreateObject<DelayedCallManager>();
        GetManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
        GameObject* gameObject = MakeGameObjectWithTransform("Comet");
        m_GameObject = gameObject->GetInstanceID();
        trail = CreateObject<TrailRenderer>();
        trail->ResetToDefaults();
        gameObject->AttachComponent(*trail);
        transform = gameObject->GetComponent<Transform>();
    }
    ~TrailRendererTest() override
    {
        DestroyObject(FindObjectByInstanceID(m_GameObject));
        GetManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
        DestroyObject(m_Calls);
    }

    // One frame: the clock moves on, the object goes to position (when
    // given), the update list drains and the delayed calls run.
    void Frame(double seconds, const Vector3f* position = nullptr)
    {
        clock.Advance(seconds);
        if (position != nullptr)
            transform->SetPosition(*position);
        Renderer::UpdateAllSceneNodes();
        m_Calls->Update(kDelayedCallUpdatePass);
    }
    void MoveTo(const Vector3f& position, double seconds = 1.0) { Frame(seconds, &position); }

    bool GameObjectAlive() const { return FindObjectByInstanceID(m_GameObject) != nullptr; }

    FakeGameClock clock;
    TrailRenderer* trail = nullptr;
    Transform* transform = nullptr;

private:
    DelayedCallManager* m_Calls = nullptr;
    InstanceID m_GameObject = 0;
};

TEST_F(TrailRendererTest, TheFirstPointComesAtTheFirstUpdateAndTheTrailIsDrawnFromThree)
{
    EXPECT_FALSE(trail->IsDrawable());
    Frame(0.0);
    EXPECT_EQ(trail->GetPoints(), (std::vector<Vector3f>{{0, 0, 0}}));
    EXPECT_EQ(trail->GetPointTimes(), (std::vector<float>{0.0f}));
    MoveTo({1, 0, 0});
    EXPECT_FALSE(trail->IsDrawable());
    MoveTo({2, 0, 0});
    EXPECT_EQ(trail->GetPoints(), (std::vector<Vector3f>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(trail->GetPointTimes(), (std::vector<float>{0.0f, 1.0f, 2.0f}));
    EXPECT_TRUE(trail->IsDrawable());
    EXPECT_TRUE(trail->IsInUpdateList());
}

TEST_F(TrailRendererTest, APointIsAddedOnlyFartherThanTheMinimumDistance)
{
    trail->SetMinVertexDistance(0.5f);
    Frame(0.0);
    struct Case
    {
        Vector3f position;
        size_t points;
    };
    // Distances from the newest point: exactly 0.5 adds nothing.
    const Case cases[] = {{{0.5f, 0, 0}, 1}, {{0, 0.25f, 0}, 1}, {{0, 0.5f, 0}, 1}, {{0, 0.5f, 0.5f}, 2}};
    for (const Case& c : cases)
    {
        MoveTo(c.position);
        EXPECT_EQ(trail->GetPoints().size(), c.points);
    }
    // Standing still records nothing more.
    Frame(0.1);
    EXPECT_EQ(trail->GetPoints().size(), 2u);
}

TEST_F(TrailRendererTest, PointsExpireOneByOneAndStoppedTimeKeepsThem)
{
    Frame(0.0);
    MoveTo({1, 0, 0});
    MoveTo({2, 0, 0});
    MoveTo({3, 0, 0});
    ASSERT_EQ(trail->GetPoints().size(), 4u);
    // Recorded at 0, 1, 2 and 3 s; each lives 5 s and goes once its time
    // plus 5 is below now.
    struct Case
    {
        double now;
        size_t points;
        bool drawable;
    };
    const Case cases[] = {{5.0, 4, true}, {5.5, 3, true}, {6.5, 2, false}, {7.0, 2, false}, {8.25, 0, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.now);
        clock.SetTime(c.now);
        Frame(0.0);
        EXPECT_EQ(trail->GetPoints().size(), c.points);
        EXPECT_EQ(trail->GetPointTimes().size(), c.points);
        EXPECT_EQ(trail->IsDrawable(), c.drawable);
    }
    EXPECT_TRUE(GameObjectAlive());
}

TEST_F(TrailRendererTest, StoppedTimeStopsTheExpiry)
{
    Frame(0.0);
    MoveTo({1, 0, 0});
    MoveTo({2, 0, 0});
    clock.SetTime(7.0);
    // The clock stands at 7 s: the point of 2 s (due at 7) stays however
    // many frames pass; the rest expired when the clock got there.
    for (int i = 0; i < 50; ++i)
        Frame(0.0);
    EXPECT_EQ(trail->GetPoints(), (std::vector<Vector3f>{{2, 0, 0}}));
    Frame(0.001);
    EXPECT_TRUE(trail->GetPoints().empty());
}

TEST_F(TrailRendererTest, AutodestructWaitsForATrailOfThreePointsToRunDown)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> path;
        bool destroyed;
    };
    // The destroying case comes last: it takes the game object.
    const Case cases[] = {
        {"two points, never three", {{1, 0, 0}}, false},
        {"three points that run down", {{1, 0, 0}, {2, 0, 0}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        transform->SetPosition({-10, 0, 0});
        trail->ResetToDefaults();
        trail->SetAutodestruct(true);
        Frame(0.0);
        for (const Vector3f& position : c.path)
            MoveTo(position);
        EXPECT_TRUE(GameObjectAlive());
        Frame(10.0);
        EXPECT_EQ(GameObjectAlive(), !c.destroyed);
    }
}

TEST_F(TrailRendererTest, AStoredTrailReadsBackWithItsAutodestructFlag)
{
    ObjectPtr<TrailRenderer> written = CreateOwnedObject<TrailRenderer>(0, kCreateObjectUnregistered);
    written->ResetToDefaults();
    written->SetTime(2.5f);
    written->SetStartWidth(0.5f);
    written->SetEndWidth(0.125f);
    written->SetMinVertexDistance(0.25f);
    TrailGradient colors{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}, {17, 18, 19, 20}}};
    written->SetColors(colors);
    written->SetAutodestruct(true);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    for (const bool bigEndian : {false, true})
    {
        ObjectPtr<Object> object = LoadStoredObject(TrailRenderer::kClassID, tree, WriteObject(*written), bigEndian);
        const TrailRenderer* read = ObjectCast<TrailRenderer>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetTime(), 2.5f);
        EXPECT_EQ(read->GetStartWidth(), 0.5f);
        EXPECT_EQ(read->GetEndWidth(), 0.125f);
        EXPECT_EQ(read->GetMinVertexDistance(), 0.25f);
        EXPECT_EQ(std::memcmp(read->GetColors().colors, colors.colors, sizeof(colors.colors)), 0);
        EXPECT_TRUE(read->GetAutodestruct());
    }
}

// The recording device with a plain pass set up and a current camera at the
// origin looking down +z.
class TrailDrawingTest : public TrailRendererTest
{
protected:
    ~TrailDrawingTest() override { GetGraphicsCaps().swapVertexColorBytes = false; }

    std::vector<LineVertex> Draw()
    {
        m_Device->ClearCalls();
        trail->Render(0);
        if (m_Device->CountCalls("DrawChunk 0xd") == 0)
            return {};
        auto& vbo = static_cast<RecordingDynamicVBO&>(*m_Device->GetDynamicVBO());
        EXPECT_EQ(vbo.GetMode(), kDrawTriangleStrip);
        return vbo.GetVerticesAs<LineVertex>();
    }

    ScopedRecordingDevice m_Device;

private:
    CurrentCameraPass m_Pass;
};

TEST_F(TrailDrawingTest, TheBandStartsAtTheObjectAndRunsThroughTheGradientToTheTail)
{
    trail->SetStartWidth(2.0f);
    trail->SetEndWidth(0.5f);
    trail->SetColors({{{255, 255, 255, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 128}, {0, 0, 0, 0}}});
    MoveTo({0, 0, 5});
    MoveTo({1, 0, 5});
    MoveTo({2, 0, 5});
    // Between points: drawn from here, not from the newest point.
    transform->SetPosition({2.5f, 0, 5});

    // In camera space the trail lies 5 in front (z -5) along x; the widths
    // 2, 1.25 and 0.5 spread it along y. G steps by 131 068: the middle
    // point shows key 1 t = 255 towards key 2, the tail key 3 towards key 4.
    const ColorRGBA32 head{255, 255, 255, 255}, middle{0, 254, 0, 255}, tail{0, 0, 0, 0};
    const LineVertex expected[6] = {
        {{2.5f, 1, -5}, head, 0, 1},         {{2.5f, -1, -5}, head, 0, 0}, {{1, 0.625f, -5}, middle, 0.5f, 1},
        {{1, -0.625f, -5}, middle, 0.5f, 0}, {{0, 0.25f, -5}, tail, 1, 1}, {{0, -0.25f, -5}, tail, 1, 0},
    };
    for (const bool swap : {false, true})
    {
        SCOPED_TRACE(swap ? "red and blue exchanged" : "red first");
        GetGraphicsCaps().swapVertexColorBytes = swap;
        const std::vector<LineVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 6u);
        EXPECT_TRUE(m_Device->HasCall("GetChunk 0xd 6 0 mode 1"));
        for (size_t i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            ColorRGBA32 color = expected[i].color;
            if (swap)
                color = {color.b, color.g, color.r, color.a};
            EXPECT_EQ(vertices[i].position, expected[i].position);
            EXPECT_EQ(vertices[i].color, color);
            EXPECT_EQ(vertices[i].u, expected[i].u);
            EXPECT_EQ(vertices[i].v, expected[i].v);
        }
    }
    // The drawn points, widened by the larger width on every axis.
    EXPECT_EQ(trail->GetWorldAABB(), (AABB{{1.25f, 0, 5}, {3.25f, 2, 2}}));
}
} // namespace
