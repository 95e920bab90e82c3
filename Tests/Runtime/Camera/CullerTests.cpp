/*
 * Checks which renderers a culler reports as visible and how long it holds on to their slots. A
 * cull fills a list of visible slots and takes one hold per culler on each scene renderer it sees;
 * the renderer hears "Visible" with the first hold and "Invisible" when the last one goes. The
 * tests add renderers to a SceneFixture, call Renderer::UpdateAllSceneNodes before the first cull,
 * and compare the fixture's log, the hold counts and the lists. Further tests cover messages that
 * call back into a running cull, flushes during rendering, the slot sort, and the plane tests that
 * decide what is in view.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Math/Frustum.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kAllLayers = ~0u;

// One step of a culling story: a camera culls with a mask, a renderer is
// disabled or destroyed, or a renderer moves or changes layer.
struct Step
{
    enum Kind
    {
        kCullA,
        kCullB,
        kDisable,
        kDestroy,
        kMove,
        kSetLayer,
    } kind;
    // The culling mask; the new layer for kSetLayer.
    uint32_t mask = kAllLayers;
    // Names the renderer a step acts on; it stays empty for the two cull steps.
    std::string label = {};
    // Read only by kMove.
    Vector3f position = {0.0f, 0.0f, 0.0f};
};

Step CullA(uint32_t mask = kAllLayers)
{
    return {Step::kCullA, mask};
}
Step CullB(uint32_t mask = kAllLayers)
{
    return {Step::kCullB, mask};
}
Step Disable(const std::string& label)
{
    return {Step::kDisable, 0, label};
}
Step Destroy(const std::string& label)
{
    return {Step::kDestroy, 0, label};
}
Step Move(const std::string& label, const Vector3f& position)
{
    return {Step::kMove, 0, label, position};
}
// The layer is an index, not a bit: after SetLayer("near", 3) the renderer is seen by a mask of 1u
// << 3.
Step SetLayer(const std::string& label, uint32_t layer)
{
    return {Step::kSetLayer, layer, label};
}

// The scene holds "near" (layer 0, inside the box), "far" (layer 0,
// outside) and "other" (layer 3, inside). Each step's messages are compared
// as a set: the order among slots follows their addresses, which no test
// may rely on; the steps themselves are in order.
struct HoldCase
{
    const char* what;
    std::vector<Step> steps;
    std::vector<std::vector<std::string>> messagesPerStep;
    // Hold count of "near" at the end, 0 when no slot is left.
    int nearHolds;
};

// The second story shows the counting. A's cull takes "near" to one hold and sends Visible, and
// B's cull takes it to two in silence. A's cull with mask 0 drops it to one, again in silence, and
// only B's cull with mask 0 reaches zero and sends Invisible.
const HoldCase kHoldCases[] = {
    {"a camera that sees a renderer again sends nothing more",
     {CullA(), CullA()},
     {{"near Visible", "other Visible"}, {}},
     1},
    {"two cameras hold a renderer twice; invisible only after both let go",
     {CullA(), CullB(), CullA(0), CullB(0)},
     {{"near Visible", "other Visible"}, {}, {}, {"near Invisible", "other Invisible"}},
     0},
    {"a culling mask of 0 releases everything the camera held",
     {CullA(), CullA(0)},
     {{"near Visible", "other Visible"}, {"near Invisible", "other Invisible"}},
     0},
    {"a layer outside the mask is not seen",
     {CullA(1u << 3), CullA(1u << 0)},
     {{"other Visible"}, {"near Visible", "other Invisible"}},
     1},
    {"a renderer that moves out of view becomes invisible at the next cull",
     {CullA(), Move("near", {50.0f, 0.0f, 0.0f}), CullA()},
     {{"near Visible", "other Visible"}, {}, {"near Invisible"}},
     0},
    {"a held renderer that leaves the scene is told once, by its removal",
     {CullA(), CullB(), Disable("near"), CullA(), CullB()},
     {{"near Visible", "other Visible"}, {}, {"near Invisible"}, {}, {}},
     0},
    {"a held renderer moved to a layer outside the mask becomes invisible at the next cull",
     {CullA(1u << 0), SetLayer("near", 5), CullA(1u << 0)},
     {{"near Visible"}, {}, {"near Invisible"}},
     0},
    {"a renderer held by one camera and moved into another's layer is held by both",
     {CullA(1u << 3), CullB(), SetLayer("near", 3), CullA(1u << 3)},
     {{"other Visible"}, {"near Visible"}, {}, {}},
     2},
    {"a slot outlives its destroyed renderer and its release tells nobody",
     {CullA(), Destroy("near"), CullA(0)},
     {{"near Visible", "other Visible"}, {}, {"other Invisible"}},
     0},
};

class HoldTest : public testing::TestWithParam<HoldCase>
{
};

TEST_P(HoldTest, MessagesAndHoldCountsFollowTheHolders)
{
    const HoldCase& story = GetParam();
    // The count covers all live slots, so the test compares it with the value at the start instead
    // of expecting zero.
    const int slotsBefore = GetLiveSceneSlotCount();
    {
        // This scope ends the cullers and then the scene before the slot count is checked again.
        // Locals go in reverse order, so the cullers release their holds while the scene still
        // exists.
        SceneFixture scene;
        scene.Add("near", {0.0f, 0.0f, 0.0f});
        scene.Add("far", {50.0f, 0.0f, 0.0f});
        scene.Add("other", {2.0f, 0.0f, 0.0f}, 3);
        Renderer::UpdateAllSceneNodes();
        Culler a;
        Culler b;
        VisibleSlotList visibleA;
        VisibleSlotList visibleB;
        // Each step is paired with the messages at the same index, so a story with lists of
        // different lengths stops here before it indexes past the end.
        ASSERT_EQ(story.steps.size(), story.messagesPerStep.size());
        for (size_t i = 0; i < story.steps.size(); ++i)
        {
            const Step& step = story.steps[i];
            // Clearing the log per step ties each message to the step that caused it, so a message
            // sent one step too early or too late fails.
            scene.log.clear();
            switch (step.kind)
            {
            case Step::kCullA:
                visibleA.clear();
                a.Cull(MakeBoxCullMatrix(), step.mask, nullptr, visibleA);
                break;
            case Step::kCullB:
                visibleB.clear();
                b.Cull(MakeBoxCullMatrix(), step.mask, nullptr, visibleB);
                break;
            case Step::kDisable:
                scene.Get(step.label).renderer->SetEnabled(false);
                break;
            case Step::kDestroy:
                scene.Destroy(step.label);
                break;
            case Step::kMove:
                // Nothing updates the scene nodes after a move, so the next cull has to pick up
                // the new position by itself. The move step expects no message of its own.
                scene.Get(step.label).transform->SetLocalPosition(step.position);
                break;
            case Step::kSetLayer:
                scene.Get(step.label).gameObject->SetLayer(step.mask);
                break;
            }
            std::vector<std::string> heard = scene.log;
            std::vector<std::string> expected = story.messagesPerStep[i];
            std::sort(heard.begin(), heard.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(heard, expected) << story.what << ", step " << i;
        }
        Renderer* nearRenderer = nullptr;
        // A story that destroys "near" must not look it up afterwards, so the pointer stays null
        // and the hold count below becomes 0.
        if (story.steps.end() == std::find_if(story.steps.begin(), story.steps.end(),
                                              [](const Step& step)
                                              { return step.kind == Step::kDestroy && step.label == "near"; }))
            nearRenderer = scene.Get("near").renderer;
        const SceneNode* node = nearRenderer != nullptr ? nearRenderer->GetSceneNode() : nullptr;
        // No renderer, no node and no slot all count as zero holds, since a renderer that nobody
        // holds has no slot to ask.
        const int holds = node != nullptr && node->slot != nullptr ? node->slot->holdCount : 0;
        EXPECT_EQ(holds, story.nearHolds) << story.what;
        // Whatever the cameras still hold goes with them.
    }
    // Slots still held at the end of a story, such as the two holds on "near" in the eighth one,
    // must be gone once the cullers and the scene are.
    EXPECT_EQ(GetLiveSceneSlotCount(), slotsBefore);
}

INSTANTIATE_TEST_SUITE_P(Culler, HoldTest, testing::ValuesIn(kHoldCases));

class CullerTest : public testing::Test
{
protected:
    SceneFixture scene;
};

TEST_F(CullerTest, WillRenderMessagesComeAfterEveryVisibilityMessageOfTheCull)
{
    for (const char* label : {"first", "second", "third"})
    {
        SceneFixture::Shown& shown = scene.Add(label, {0.0f, 0.0f, 0.0f});
        shown.probe->wantsWillRender = true;
        // The probe asks for WillRender only after Add has set the object up, so the feature mask
        // is refreshed to take the change in.
        shown.gameObject->RefreshFeatureMask();
    }
    Renderer::UpdateAllSceneNodes();
    Culler culler;
    VisibleSlotList visible;
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    // Three Visible messages and three WillRender messages. The check must stop the test on
    // failure, because the ranges below step three entries into the log.
    ASSERT_EQ(scene.log.size(), 6u);
    // The drain meets the newest renderer first and the scene walks its
    // newest node first: together, creation order.
    EXPECT_EQ(std::vector<std::string>(scene.log.begin(), scene.log.begin() + 3),
              (std::vector<std::string>{"first Visible", "second Visible", "third Visible"}));
    // The order among the WillRender messages is left open, so they are sorted before comparing;
    // only their place after the Visible ones matters.
    std::vector<std::string> willRender(scene.log.begin() + 3, scene.log.end());
    std::sort(willRender.begin(), willRender.end());
    EXPECT_EQ(willRender, (std::vector<std::string>{"first WillRender", "second WillRender", "third WillRender"}));

    scene.log.clear();
    visible.clear();
    // The renderers are already held, so the second cull sends no Visible again, but each
    // WillRender is repeated, which leaves three messages.
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    EXPECT_EQ(scene.log.size(), 3u) << "once per render of the camera";
}

// Slots given as places in one array, so their address order is their
// order in it; the result must be every place once, in order.
TEST(SortSlotsByAddressTest, AnyOrderComesOutInAddressOrderWithoutRepeats)
{
    struct SortCase
    {
        const char* what;
        std::vector<int> places;
    };
    // Each list covers a different pattern of rising and falling runs. For example {4, 3, 3, 1, 6}
    // has a falling run with a repeat and must come out as 1, 3, 4, 6.
    const SortCase cases[] = {
        {"empty", {}},
        {"one", {3}},
        {"in order", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"reversed", {7, 6, 5, 4, 3, 2, 1, 0}},
        {"a reversed run before an ordered one", {3, 2, 1, 0, 4, 5, 6, 7}},
        {"ordered runs that interleave", {0, 2, 4, 6, 1, 3, 5, 7}},
        {"a reversed run interleaving an ordered one", {6, 4, 2, 0, 1, 3, 5, 7}},
        {"three runs, the last reversed", {4, 5, 0, 1, 2, 7, 6, 3}},
        {"more runs than are merged", {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 17, 16, 19, 18}},
        {"repeats inside and across runs", {2, 2, 5, 5, 1, 1, 5, 0}},
        {"one slot listed twice in reversed run", {4, 3, 3, 1, 6}},
    };
    // The longest case uses places 0 to 19, so the array needs 20 slots.
    SceneSlot slots[20] = {};
    // One scratch list for every case, as a culler keeps its own.
    std::vector<SceneSlot*> scratch;
    for (const SortCase& sortCase : cases)
    {
        std::vector<SceneSlot*> list;
        for (int place : sortCase.places)
            list.push_back(&slots[place]);
        // The scratch list still carries whatever the previous case left in it, and the result
        // must not depend on that.
        SortSlotsByAddress(list, scratch);
        std::vector<int> places;
        for (SceneSlot* slot : list)
            places.push_back(int(slot - slots));
        std::vector<int> expected = sortCase.places;
        std::sort(expected.begin(), expected.end());
        // std::unique drops only neighbouring repeats, so the sort has to come first.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(places, expected) << sortCase.what;
    }
}

// Renderers leave the view and come back in changing patterns, so their
// slots are freed and made again in orders that differ from the walk's: the
// held list stays exact, each renderer in view is held once and hears only
// its own changes.
TEST_F(CullerTest, HoldsStayExactWhateverOrderSlotsAreMadeAgainIn)
{
    constexpr int kCount = 600;
    const Vector3f inView{0.0f, 0.0f, 0.0f};
    const Vector3f outOfView{50.0f, 0.0f, 0.0f};
    for (int i = 0; i < kCount; ++i)
        scene.Add("r" + std::to_string(i), inView);
    Renderer::UpdateAllSceneNodes();
    Culler culler;
    // Starts as all hidden, so round 0 expects a Visible from each of the 600 renderers.
    std::vector<bool> wasShown(kCount, false);
    // Every renderer is hidden in round 1, so all the slots go back at once
    // and come back in round 2 in the pool's order; round 3 only hides some,
    // so the order of the slots still held is kept; then patterns vary.
    const auto hidden = [](int i, int round)
    {
        switch (round)
        {
        case 0:
        case 2:
            return false;
        case 1:
            return true;
        case 3:
            return i % 3 == 0;
        default:
            // From round 4 on, between one and four of every seven renderers are hidden. In round
            // 4 the limit is 1: i = 1 gives 37 + 404 = 441, which leaves 0 modulo 7, so it is
            // hidden along with 8, 15 and so on.
            return (i * 37 + round * 101) % 7 < round % 4 + 1;
        }
    };
    for (int round = 0; round < 9; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<std::string> expected;
        size_t shownCount = 0;
        for (int i = 0; i < kCount; ++i)
        {
            const bool shown = !hidden(i, round);
            const std::string label = "r" + std::to_string(i);
            scene.Get(label).transform->SetLocalPosition(shown ? inView : outOfView);
            // A message is expected only when the state differs from the previous round, so the
            // old state is compared before it is overwritten below.
            if (shown != wasShown[size_t(i)])
                expected.push_back(label + (shown ? " Visible" : " Invisible"));
            wasShown[size_t(i)] = shown;
            shownCount += shown;
        }
        // Cleared after the moves, so what is compared are the messages of the cull itself.
        scene.log.clear();
        VisibleSlotList visible;
        culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
        std::vector<std::string> heard = scene.log;
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
        EXPECT_EQ(visible.size(), shownCount);
        EXPECT_EQ(culler.GetHeldSlots().size(), shownCount);
        int wrongHolds = 0;
        for (int i = 0; i < kCount; ++i)
        {
            const SceneSlot* slot = scene.Get("r" + std::to_string(i)).renderer->GetSceneNode()->slot;
            // A renderer in view needs a slot with exactly one hold, and a hidden one must have no
            // slot at all. Mismatches are added up so that a broken round gives one failure
            // instead of hundreds.
            wrongHolds += wasShown[size_t(i)] ? slot == nullptr || slot->holdCount != 1 : slot != nullptr;
        }
        EXPECT_EQ(wrongHolds, 0);
    }
}

TEST_F(CullerTest, AStaleSlotIsRefreshedEvenWhenTheMaskSkipsIt)
{
    scene.Add("other", {0.0f, 0.0f, 0.0f}, 3);
    Renderer::UpdateAllSceneNodes();
    Culler holder;
    Culler skipper;
    VisibleSlotList visible;
    // This cull gives the renderer its slot; the move after it then marks that slot as stale.
    holder.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    scene.Get("other").transform->SetLocalPosition({4.0f, 0.0f, 0.0f});
    SceneSlot* slot = scene.Get("other").renderer->GetSceneNode()->slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->flags & kSceneSlotStale, kSceneSlotStale);

    VisibleSlotList skipped;
    // The mask has only layer 0 and the renderer is on layer 3, so this culler must not list it.
    // It still has to refresh the slot, which the other culler is holding.
    skipper.Cull(MakeBoxCullMatrix(), 1u << 0, nullptr, skipped);
    EXPECT_TRUE(skipped.empty());
    EXPECT_EQ(slot->flags & kSceneSlotStale, 0);
    EXPECT_EQ(slot->worldMatrix.Get(0, 3), 4.0f);
    // The one hold is the first culler's; refreshing a slot does not take another.
    EXPECT_EQ(slot->holdCount, 1);
}

TEST_F(CullerTest, OneFrameRenderersInsideTheMaskComeFirstAndAreNeverHeld)
{
    scene.Add("near", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    const AABB inside{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    auto* sceneQueued = new FakeIntermediateRenderer(inside, 1u << 0);
    auto* masked = new FakeIntermediateRenderer(inside, 1u << 5);
    auto* outside = new FakeIntermediateRenderer({{50.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, 1u << 0);
    // Of the scene's three, the mask drops the one on bit 5 and the box drops the one at x = 50,
    // so a single one is left.
    scene.GetScene().AddIntermediateRenderer(*sceneQueued);
    scene.GetScene().AddIntermediateRenderer(*masked);
    scene.GetScene().AddIntermediateRenderer(*outside);
    IntermediateRendererList cameraQueued{new FakeIntermediateRenderer(inside, 1u << 0)};

    Culler culler;
    VisibleSlotList visible;
    culler.Cull(MakeBoxCullMatrix(), 1u << 0, &cameraQueued, visible);
    // The expected order is the scene's queue, then the camera's own queue, then the renderers
    // held through scene nodes.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[0], &sceneQueued->GetSlot());
    EXPECT_EQ(visible[1], &static_cast<FakeIntermediateRenderer*>(cameraQueued[0])->GetSlot());
    EXPECT_EQ(visible[2], scene.Get("near").renderer->GetSceneNode()->slot);
    EXPECT_EQ(sceneQueued->GetSlot().holdCount, 0);
    // Only "near" is held. One-frame renderers can therefore be deleted below while the culler is
    // still alive.
    EXPECT_EQ(culler.GetHeldSlots().size(), 1u);

    delete cameraQueued[0];
    scene.GetScene().ClearIntermediateRenderers();
    EXPECT_TRUE(scene.GetScene().GetIntermediateRenderers().empty());
}

TEST_F(CullerTest, CullingFromInsideItsOwnCullIsRefused)
{
    SceneFixture::Shown& shown = scene.Add("near", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    Culler culler;
    VisibleSlotList visible;
    VisibleSlotList nested;
    // Visible is sent while the cull is still running, so this call re-enters the same culler. It
    // must log the error and leave `nested` empty, and the outer cull must finish as usual.
    shown.probe->onEvent = [&](const std::string& event)
    {
        if (event == "Visible")
            culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, nested);
    };
    LogCapture capture;
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    EXPECT_TRUE(capture.Contains("Recursive culling with the same camera is not possible"));
    EXPECT_TRUE(nested.empty());
    EXPECT_EQ(visible.size(), 1u);
    EXPECT_EQ(culler.GetHeldSlots().size(), 1u);
}

TEST_F(CullerTest, AFlushDuringRenderingWaitsUntilRenderingEnds)
{
    scene.Add("near", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    Culler culler;
    VisibleSlotList visible;
    // From here on the code counts as rendering, so the flush below may only be noted, not carried
    // out.
    ChangeRenderDepth(true);
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    // Drops the Visible message, so that the log shows only what the flush and the end of
    // rendering send.
    scene.log.clear();
    {
        LogCapture capture;
        Culler::FlushAllCullers();
        EXPECT_TRUE(capture.Contains("Flushing Culler but we havent completed rendering. Are you setting "
                                     "material.shader inside of a Render call?"));
    }
    // The render loop still draws from these slots.
    EXPECT_TRUE(scene.log.empty());
    EXPECT_EQ(visible.size(), 1u);
    EXPECT_EQ(culler.GetHeldSlots().size(), 1u);

    // Leaving the render carries out the waiting flush. It releases the holds and also empties the
    // list that was passed to Cull, so no caller keeps slots that are gone.
    ChangeRenderDepth(false);
    EXPECT_EQ(scene.log, (EventLog{"near Invisible"}));
    EXPECT_TRUE(visible.empty());
    EXPECT_TRUE(culler.GetHeldSlots().empty());
}

TEST_F(CullerTest, AFlushOutsideRenderingReleasesAtOnceWithoutWarning)
{
    scene.Add("near", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    Culler culler;
    VisibleSlotList visible;
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    // Capturing starts after the cull, so the empty text speaks for the flush alone.
    LogCapture capture;
    culler.Flush();
    EXPECT_EQ(capture.GetText(), "");
    EXPECT_EQ(scene.log, (EventLog{"near Visible", "near Invisible"}));
    EXPECT_TRUE(visible.empty());
}

TEST_F(CullerTest, ARendererDestroyedByAVisibilityMessageDuringTheWalkIsSkipped)
{
    // The reference is used again after the second Add, so the fixture has to keep its entries in
    // place when it grows.
    SceneFixture::Shown& killer = scene.Add("killer", {0.0f, 0.0f, 0.0f});
    scene.Add("victim", {0.0f, 0.0f, 0.0f});
    Renderer::UpdateAllSceneNodes();
    // The walk meets "killer" first, which destroys the next node.
    killer.probe->onEvent = [&](const std::string& event)
    {
        if (event == "Visible")
            scene.Destroy("victim");
    };
    Culler culler;
    VisibleSlotList visible;
    culler.Cull(MakeBoxCullMatrix(), kAllLayers, nullptr, visible);
    // The victim hears neither Visible nor Invisible: it is gone before the walk reaches it and
    // was never held.
    EXPECT_EQ(scene.log, (EventLog{"killer Visible"}));
    EXPECT_EQ(visible.size(), 1u);
    EXPECT_EQ(scene.GetScene().GetNodeCount(), 1);
}

TEST(ScenePlaneTest, ABoxIsOutsideOnlyWhenFullyBehindAPlane)
{
    // The plane is x = 0 facing +x, so a box is outside when its centre plus its extent stays
    // below 0. A centre of -2 reaches -1 and is outside, while a centre of -1 reaches exactly 0
    // and is kept.
    const Plane planes[] = {{{1.0f, 0.0f, 0.0f}, 0.0f}};
    struct Case
    {
        AABB box;
        bool outside;
    } cases[] = {
        {{{-2.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, true},
        {{{-1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, false}, // touching counts as inside
        {{{-0.5f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, false},
        {{{3.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAABBOutsidePlanes(c.box, planes, 1), c.outside) << c.box.m_Center.x;
}

// A cull by a view's six planes takes its own path through the walk: it
// must keep every box that the general test keeps, also boxes just touching
// or just past a plane, and boxes holding a NaN or an infinity.
TEST(ScenePlaneTest, ACullBySixPlanesKeepsWhatTheGeneralTestKeeps)
{
    // The faces of this box lie 10 from the origin. With an extent of 1, a centre at 11 just
    // touches a face, and one at 11.01 leaves a gap of 0.01.
    const FrustumPlanes planes = ExtractProjectionPlanes(MakeBoxCullMatrix());
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f unit{1.0f, 1.0f, 1.0f};
    struct Case
    {
        const char* what;
        AABB box;
        // Comparisons with a NaN are false, so such a box is not found to be outside and is kept.
        // An infinite extent reaches into the view from anywhere, but an infinite centre with a
        // finite extent lies wholly past the right face.
        bool kept;
    } cases[] = {
        {"inside", {{0.0f, 0.0f, 0.0f}, unit}, true},
        {"touching the right face", {{11.0f, 0.0f, 0.0f}, unit}, true},
        {"just past the right face", {{11.01f, 0.0f, 0.0f}, unit}, false},
        {"just past the left face", {{-11.01f, 0.0f, 0.0f}, unit}, false},
        {"just past the bottom face", {{0.0f, -11.01f, 0.0f}, unit}, false},
        {"just past the top face", {{0.0f, 11.01f, 0.0f}, unit}, false},
        {"just past the near face", {{0.0f, 0.0f, 11.01f}, unit}, false},
        {"just past the far face", {{0.0f, 0.0f, -11.01f}, unit}, false},
        {"past two faces at once", {{30.0f, 30.0f, 0.0f}, unit}, false},
        {"a NaN centre", {{nan, 0.0f, 0.0f}, unit}, true},
        {"an infinite extent far off", {{100.0f, 0.0f, 0.0f}, {inf, 1.0f, 1.0f}}, true},
        {"an infinite centre", {{inf, 0.0f, 0.0f}, unit}, false},
    };
    std::vector<std::unique_ptr<FakeIntermediateRenderer>> renderers;
    IntermediateRendererList list;
    for (const Case& c : cases)
    {
        // The general test is checked against the table first, so a failure further down points at
        // the cull's own path.
        EXPECT_EQ(!IsAABBOutsidePlanes(c.box, planes.data(), kFrustumPlaneCount), c.kept) << c.what;
        renderers.push_back(std::make_unique<FakeIntermediateRenderer>(c.box, 1u));
        // The list only borrows the renderers; the vector of unique_ptrs owns them until the test
        // ends.
        list.push_back(renderers.back().get());
    }
    SceneFixture fixture;
    std::vector<const SceneNode*> kept;
    // The fixture has no renderers of its own, so each node that reaches the callback comes from
    // the list. The cast must name the exact type of `kept`, since the pointer travels as void*.
    fixture.GetScene().CullRenderers([](void* userData, SceneNode& node, bool)
                                     { static_cast<std::vector<const SceneNode*>*>(userData)->push_back(&node); },
                                     &kept, planes.data(), kFrustumPlaneCount, &list);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // Kept nodes are looked up by address because their order does not matter; renderers[i]
        // was built from cases[i].
        const bool found = std::find(kept.begin(), kept.end(), renderers[i]->GetSceneNode()) != kept.end();
        EXPECT_EQ(found, cases[i].kept) << cases[i].what;
    }
}

TEST(ExtractNearPlaneTest, TheNearPlaneOfAPerspectiveFacesIntoTheView)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    const Plane plane = ExtractNearPlane(projection);
    // Camera space looks down -z: the near plane holds z = -0.5 and faces -z.
    EXPECT_NEAR(plane.normal.z, -1.0f, 1e-6f);
    EXPECT_NEAR(plane.GetDistanceToPoint({0.0f, 0.0f, -0.5f}), 0.0f, 1e-5f);
    // With a normal of -z and the plane at z = -0.5, the point at z = -2 lies 2 - 0.5 = 1.5 in
    // front. A positive distance therefore means inside the view.
    EXPECT_GT(plane.GetDistanceToPoint({0.0f, 0.0f, -2.0f}), 0.0f);
}
} // namespace
