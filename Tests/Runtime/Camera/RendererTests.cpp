/*
 * Checks how a renderer enters, moves within and leaves the scene, and which messages are sent on
 * the way. The usual path is that the fixture adds an object, UpdateAllSceneNodes drains the list
 * of waiting renderers and gives them their nodes, and a cull then takes the visible ones into
 * slots. A test that looks at a slot or at a visibility message therefore needs the drain first
 * and the cull second. Leaving the scene takes effect at once, while entering it waits for the
 * next drain.
 */
#include "Runtime/Camera/Renderer.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Culler.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class RendererTest : public testing::Test
{
protected:
    // Hooks installed by a test live in its body and are gone by the time this runs. The pointer
    // is cleared here, before the members are destroyed, so that renderers torn down with the
    // scene cannot reach them. It also runs when an assertion ends the test early.
    ~RendererTest() override { SetRendererMaterialHooks(nullptr); }

    // A cull of everything by a camera of the test's own.
    void CullEverything()
    {
        visible.clear();
        culler.Cull(MakeBoxCullMatrix(), ~0u, nullptr, visible);
    }

    // Members are destroyed in reverse order, so the visible list and the culler go before the
    // scene.
    SceneFixture scene;
    Culler culler;
    VisibleSlotList visible;
};

TEST_F(RendererTest, TheUpdateListIsDrainedNewestFirstAndARelinkedRendererWaitsForTheNextDrain)
{
    EventLog refreshed;
    for (const char* label : {"a", "b", "c"})
        scene.Add(label, {0.0f, 0.0f, 0.0f}).renderer->refreshLog = &refreshed;
    scene.Get("b").renderer->relinkWhileRefreshed = true;

    Renderer::UpdateAllSceneNodes();
    // "b" links itself in again while it is refreshed but appears once. If the drain took up new
    // links as it went, a renderer that relinks on each refresh would keep it from ever ending.
    EXPECT_EQ(refreshed, (EventLog{"c", "b", "a"}));
    EXPECT_TRUE(scene.Get("b").renderer->IsInUpdateList());
    EXPECT_FALSE(scene.Get("a").renderer->IsInUpdateList());

    refreshed.clear();
    // With relinking off, the second drain lets "b" go. "a" and "c" left the list in the first
    // one, so they do not show up again.
    scene.Get("b").renderer->relinkWhileRefreshed = false;
    Renderer::UpdateAllSceneNodes();
    EXPECT_EQ(refreshed, (EventLog{"b"}));
}

TEST_F(RendererTest, ARendererDestroyedDuringTheDrainIsNotVisited)
{
    EventLog refreshed;
    scene.Add("a", {0.0f, 0.0f, 0.0f}).renderer->refreshLog = &refreshed;
    SceneFixture::Shown& b = scene.Add("b", {0.0f, 0.0f, 0.0f});
    b.renderer->refreshLog = &refreshed;
    // "b", the newest, is drained first and takes "a" with it.
    b.renderer->onRefresh = [&] { scene.Destroy("a"); };
    Renderer::UpdateAllSceneNodes();
    // A drain that fetched the next entry before refreshing the current one would still hold "a"
    // here and visit a destroyed object.
    EXPECT_EQ(refreshed, (EventLog{"b"}));
    EXPECT_EQ(scene.GetScene().GetNodeCount(), 1);
}

TEST_F(RendererTest, ADisabledRendererGetsItsNodeAtTheDrainAfterItIsEnabled)
{
    SceneFixture::Shown& shown = scene.Add("late", {0.0f, 0.0f, 0.0f}, 0, false);
    Renderer::UpdateAllSceneNodes();
    EXPECT_EQ(shown.renderer->GetSceneNode(), nullptr);

    shown.renderer->SetEnabled(true);
    // Enabling just puts the renderer on the update list; the node is made when that list is
    // drained.
    EXPECT_EQ(shown.renderer->GetSceneNode(), nullptr) << "not at once";
    Renderer::UpdateAllSceneNodes();
    EXPECT_NE(shown.renderer->GetSceneNode(), nullptr);
    EXPECT_EQ(scene.GetScene().GetNodeCount(), 1);
}

TEST_F(RendererTest, ClearingTheDrawableFlagLeavesTheSceneAtOnce)
{
    SceneFixture::Shown& shown = scene.Add("line", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    CullEverything();
    EXPECT_FALSE(shown.renderer->UpdateVisibility(false));
    EXPECT_EQ(shown.renderer->GetSceneNode(), nullptr);
    // The second message arrives without another cull, because losing the node while seen ends the
    // visibility on the spot.
    EXPECT_EQ(scene.log, (EventLog{"line Visible", "line Invisible"}));
    EXPECT_TRUE(shown.renderer->UpdateVisibility(true));
    // Turning the flag back on is not symmetrical to clearing it: the renderer is queued and has
    // no node until the next drain.
    EXPECT_TRUE(shown.renderer->IsInUpdateList());
}

TEST_F(RendererTest, DeactivatingTheGameObjectLeavesTheSceneAndTheUpdateList)
{
    SceneFixture::Shown& shown = scene.Add("seen", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    CullEverything();
    shown.gameObject->Deactivate();
    EXPECT_EQ(shown.renderer->GetSceneNode(), nullptr);
    EXPECT_FALSE(shown.renderer->IsInUpdateList());
    EXPECT_EQ(scene.GetScene().GetNodeCount(), 0);
    // Activation queues the renderer again, so it comes back into the scene by the same path as a
    // new one.
    shown.gameObject->Activate();
    EXPECT_TRUE(shown.renderer->IsInUpdateList());
}

// A handler of the invisibility message that takes the renderer away
// (switching it off, deactivating its object, destroying it) is not told
// again while it does: once per change of visibility, whether the renderer
// left the view or was switched off while seen.
TEST_F(RendererTest, ARendererTakenAwayByItsOwnInvisibilityMessageHearsItOnce)
{
    // Three handlers are combined with two ways of hiding, which gives six rounds. In some of them
    // the handler repeats the very call that is still running, such as SetEnabled(false) inside
    // SetEnabled(false).
    const struct
    {
        const char* what;
        std::function<void(SceneFixture::Shown&)> takeAway;
    } handlers[] = {
        {"switched off", [](SceneFixture::Shown& shown) { shown.renderer->SetEnabled(false); }},
        {"object deactivated", [](SceneFixture::Shown& shown) { shown.gameObject->Deactivate(); }},
        {"destroyed", [](SceneFixture::Shown& shown) { DestroyComponentChecked(*shown.renderer); }},
    };
    const struct
    {
        const char* what;
        std::function<void(Culler&, SceneFixture::Shown&)> hide;
    } ways[] = {
        {"leaving the view", [](Culler& viewer, SceneFixture::Shown&) { viewer.Flush(); }},
        {"switched off while seen", [](Culler&, SceneFixture::Shown& shown) { shown.renderer->SetEnabled(false); }},
    };
    for (const auto& way : ways)
    {
        for (const auto& handler : handlers)
        {
            SCOPED_TRACE(std::string(handler.what) + ", " + way.what);
            SceneFixture::Shown& shown = scene.Add("seen", {0.0f, 0.0f, 0.0f});
            Renderer::UpdateAllSceneNodes();
            CullEverything();
            // Keeps the handler from running twice, so a repeated message cannot recurse. The
            // repeat would still be found, because the comparison below looks at the log and not
            // at this flag.
            bool done = false;
            shown.probe->onEvent = [&](const std::string& event)
            {
                if (event == "Invisible" && !done)
                {
                    done = true;
                    handler.takeAway(shown);
                }
            };
            way.hide(culler, shown);
            EXPECT_EQ(scene.log, (EventLog{"seen Visible", "seen Invisible"}));
            EXPECT_EQ(scene.GetScene().GetNodeCount(), 0);
            // A further cull must not bring the renderer back, whichever way it was hidden and
            // taken away.
            CullEverything();
            EXPECT_TRUE(visible.empty());
            scene.log.clear();
            // The event callback refers to locals of this round, so the object has to go before
            // the round ends. The log is cleared before that, so that a message sent by the
            // destruction would show up in the next round's comparison.
            scene.Destroy("seen");
        }
    }
}

TEST_F(RendererTest, ATransformChangeMovesTheNodeAtOnceAndMarksAHeldSlotStale)
{
    SceneFixture::Shown& shown = scene.Add("mover", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    // The cull gives the node its slot; without it there would be nothing to mark as stale below.
    CullEverything();
    shown.transform->SetLocalPosition({5.0f, 0.0f, 0.0f});
    const SceneNode* node = shown.renderer->GetSceneNode();
    // No drain follows the move, so the bounds have to be updated by the transform change itself.
    // The slot is not rewritten at that point, just flagged as out of date.
    EXPECT_EQ(node->worldAABB.m_Center, (Vector3f{5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(node->slot->flags & kSceneSlotStale, kSceneSlotStale);
}

TEST_F(RendererTest, ARendererMovedWhileDisabledEntersTheSceneAtItsNewPlace)
{
    SceneFixture::Shown& shown = scene.Add("mover", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    shown.renderer->SetEnabled(false);
    // There is no node to move at this moment. The new place has to be picked up from the
    // transform when the node is made again.
    shown.transform->SetLocalPosition({0.0f, 7.0f, 0.0f});
    shown.renderer->SetEnabled(true);
    Renderer::UpdateAllSceneNodes();
    EXPECT_EQ(shown.renderer->GetSceneNode()->worldAABB.m_Center, (Vector3f{0.0f, 7.0f, 0.0f}));
}

TEST_F(RendererTest, TheSlotHoldsTheMatrixWithoutScaleAndTheBoundsScaled)
{
    SceneFixture::Shown& shown = scene.Add("scaled", {1.0f, 2.0f, 3.0f});
    shown.transform->SetLocalScale({2.0f, -1.0f, 1.0f});
    Renderer::UpdateAllSceneNodes();
    CullEverything();
    const SceneSlot& slot = *shown.renderer->GetSceneNode()->slot;
    Matrix4x4f expected;
    expected.SetTranslate({1.0f, 2.0f, 3.0f});
    // The matrix is the translation alone; the scale is already worked into the bounds, so anyone
    // using both must not apply it a second time.
    EXPECT_EQ(slot.worldMatrix, expected);
    // The unscaled box has half extents of 1, so a scale of (2, -1, 1) gives (2, 1, 1): extents
    // take the absolute value, and the mirrored axis survives only in the scale flag.
    EXPECT_EQ(slot.bounds.m_Extent, (Vector3f{2.0f, 1.0f, 1.0f}));
    EXPECT_EQ(slot.scaleFlag, kNegativeScaleMatrix);
    EXPECT_EQ(shown.renderer->GetSceneNode()->worldAABB.m_Extent, (Vector3f{2.0f, 1.0f, 1.0f}));
}

TEST_F(RendererTest, LightmapIndicesOutsideTheRangeAreRefusedWithTheirMessage)
{
    SceneFixture::Shown& shown = scene.Add("lit", {0.0f, 0.0f, 0.0f});
    const struct
    {
        int stored;
        int readBack;
        // The accepted range is -1 to 254. 255 is refused together with 256 because in the one
        // byte that is stored it could not be told from -1.
        bool refused;
    } cases[] = {{-1, -1, false}, {0, 0, false}, {254, 254, false}, {255, 7, true}, {256, 7, true}, {-2, 7, true}};
    for (const auto& c : cases)
    {
        // Starting each case from 7 makes a refusal visible as an unchanged 7. The capture begins
        // after this call, so just the message of the tested call counts.
        shown.renderer->SetLightmapIndex(7);
        LogCapture capture;
        shown.renderer->SetLightmapIndex(c.stored);
        EXPECT_EQ(shown.renderer->GetLightmapIndex(), c.readBack) << c.stored;
        EXPECT_EQ(capture.Contains("Lightmap index must be less than 256"), c.refused) << c.stored;
    }
}

TEST_F(RendererTest, MaterialsHearOfVisibilityAroundTheGameObjectsMessages)
{
    FakeMaterialHooks hooks;
    hooks.log = &scene.log;
    // Material 102 is left out and must not appear in the log, although it sits between the two
    // that do.
    hooks.notified = {101, 103};
    SetRendererMaterialHooks(&hooks);
    SceneFixture::Shown& shown = scene.Add("lit", {0.0f, 0.0f, 0.0f});
    shown.renderer->SetMaterialCount(3);
    shown.renderer->SetMaterial(101, 0);
    shown.renderer->SetMaterial(102, 1);
    shown.renderer->SetMaterial(103, 2);
    Renderer::UpdateAllSceneNodes();
    CullEverything();
    shown.renderer->SetEnabled(false);
    // The materials hear of it before the object when it becomes visible and after it when it
    // becomes invisible, so the object's own messages are enclosed by theirs.
    EXPECT_EQ(scene.log, (EventLog{"material 101 Visible", "material 103 Visible", "lit Visible", "lit Invisible",
                                   "material 101 Invisible", "material 103 Invisible"}));
}

TEST_F(RendererTest, AMaterialThatReadsTheScreenTurnsOnTheCopyFlag)
{
    FakeMaterialHooks hooks;
    hooks.grabbing = {202};
    SetRendererMaterialHooks(&hooks);
    SceneFixture::Shown& shown = scene.Add("glass", {0.0f, 0.0f, 0.0f});
    // The flag is global, so it is put into a known state before each check and switched off again
    // at the end.
    SetImageFilterCopyFlag(false);
    shown.renderer->SetMaterial(201, 0);
    EXPECT_FALSE(GetImageFilterCopyFlag());
    shown.renderer->SetMaterial(202, 0);
    EXPECT_TRUE(GetImageFilterCopyFlag());

    SetImageFilterCopyFlag(false);
    // Replacing the whole list has to look at the new materials too, and must get past the empty
    // first entry to find 202.
    shown.renderer->SetMaterialsVector({Renderer::MaterialPPtr(0), Renderer::MaterialPPtr(202)});
    EXPECT_TRUE(GetImageFilterCopyFlag());
    SetImageFilterCopyFlag(false);
}

TEST_F(RendererTest, TheSceneFindsRenderersByMaterial)
{
    SceneFixture::Shown& shown = scene.Add("user", {0.0f, 0.0f, 0.0f});
    shown.renderer->SetMaterialCount(2);
    // Entry 0 is deliberately left unset, which is why the search for ID 0 below succeeds.
    shown.renderer->SetMaterial(301, 1);
    // The search goes through the scene, so the renderer has to be drained into it first.
    Renderer::UpdateAllSceneNodes();
    EXPECT_TRUE(scene.GetScene().HasRendererUsingMaterial(301));
    EXPECT_TRUE(scene.GetScene().HasRendererUsingMaterial(0)) << "the empty first entry";
    EXPECT_FALSE(scene.GetScene().HasRendererUsingMaterial(302));
}

TEST_F(RendererTest, BoundsOfAGameObjectComeFromItsRendererEvenWhenDisabled)
{
    SceneFixture::Shown& shown = scene.Add("box", {3.0f, 0.0f, 0.0f}, 0, false);
    AABB bounds;
    // The renderer is disabled and no drain has run, so there is no node to ask: the bounds must
    // come from the renderer and its transform.
    EXPECT_TRUE(CalculateWorldAABB(*shown.gameObject, bounds));
    EXPECT_EQ(bounds, (AABB{{3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}));
    EXPECT_TRUE(CalculateLocalAABB(*shown.gameObject, bounds));
    EXPECT_EQ(bounds, (AABB{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}));

    shown.renderer->UpdateVisibility(false);
    EXPECT_FALSE(CalculateWorldAABB(*shown.gameObject, bounds)) << "nothing to draw";
    // The output still held the local bounds from the call before; on failure it is reset to an
    // empty box and not left as it was.
    EXPECT_EQ(bounds, AABB{});
}
} // namespace
