/*
 * Tests how the render manager orders, runs and tracks cameras, and what one camera does during a
 * render. Cameras are added through a fixture whose probes write each camera message to a shared
 * log, and most tests compare that log with the expected order. Probe actions run code inside a
 * message, which is how the tests change the camera list in the middle of a pass. Texture cameras
 * render in a pass of their own before the screen cameras, so a full frame takes two manager calls
 * in that order. Later tests cover aspect and pixel sizes, queue hooks, render layers, velocity
 * and clear flags.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/RenderLayerHook.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GameCode/FakeGameClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Labels = std::vector<std::string>;

// The cameras that got "OnPreRender", in order.
Labels Rendered(const std::vector<std::string>& log)
{
    Labels rendered;
    for (const std::string& line : log)
    {
        const size_t space = line.find(' ');
        // The first space splits label from message, so camera labels must not contain spaces. For
        // a line without one, find gives npos, npos + 1 wraps to 0 and the whole line is compared.
        if (line.substr(space + 1) == "PreRender")
            rendered.push_back(line.substr(0, space));
    }
    return rendered;
}

class RenderManagerTest : public testing::Test
{
protected:
    // One frame as the player loop runs it.
    Labels RenderFrame()
    {
        fixture.log.clear();
        // The offscreen pass comes first so that textures are drawn before the screen cameras that
        // may show them.
        manager.RenderOffscreenCameras();
        manager.RenderCameras();
        // The depth must be back at zero after a frame; anything else means that a render was
        // entered and not left.
        EXPECT_EQ(GetRenderDepth(), 0);
        return Rendered(fixture.log);
    }

    RenderManagerFixture fixture;
    // This must stay below the fixture it refers to, since members are initialised in declaration
    // order.
    RenderManager& manager = fixture.manager;
};

TEST(RenderManagerOrderTest, CamerasRenderByAscendingDepthInAddOrder)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, float>> cameras;
        Labels expected;
    };
    // In the first case b has the lowest depth and goes first, while a and c tie at 1 and keep the
    // order they were added in.
    const Case cases[] = {
        {"equal depths in add order", {{"a", 1.0f}, {"b", -1.0f}, {"c", 1.0f}}, {"b", "a", "c"}},
        {"ascending", {{"a", 3.0f}, {"b", 2.0f}, {"c", -5.0f}}, {"c", "b", "a"}},
        {"all equal", {{"a", 0.0f}, {"b", 0.0f}, {"c", 0.0f}}, {"a", "b", "c"}},
    };
    for (const Case& c : cases)
    {
        // A fresh fixture for each case keeps the cameras of one case out of the next.
        RenderManagerFixture local;
        for (const auto& [label, depth] : c.cameras)
            local.Add(label, depth);
        local.manager.RenderOffscreenCameras();
        local.manager.RenderCameras();
        EXPECT_EQ(Rendered(local.log), c.expected) << c.what;
        EXPECT_EQ(local.Labels(local.manager.GetScreenCameras()), c.expected) << c.what;
    }
}

TEST_F(RenderManagerTest, TargetTextureCamerasRenderBeforeScreenCameras)
{
    // A deep camera given a target texture moves to the list that renders
    // before every screen camera; taking it away moves it back.
    fixture.Add("front", -10.0f);
    // By depth alone this camera renders last, so seeing it first shows that the target texture
    // decides, not the depth.
    fixture.Add("back", 10.0f);
    RenderTexture& texture = fixture.MakeRenderTexture(32, 32);
    fixture.CameraOf("back").SetTargetTexture(texture.GetInstanceID());
    EXPECT_EQ(fixture.Labels(manager.GetOffscreenCameras()), Labels{"back"});
    EXPECT_EQ(RenderFrame(), (Labels{"back", "front"}));
    // An instance ID of 0 means no target texture.
    fixture.CameraOf("back").SetTargetTexture(0);
    EXPECT_EQ(RenderFrame(), (Labels{"front", "back"}));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());
}

TEST_F(RenderManagerTest, EachCameraCullsThenRendersAndNothingRunsForDisabledCameras)
{
    fixture.Add("a", 0.0f);
    fixture.Add("off", 1.0f, false);
    fixture.Add("b", 2.0f);
    // The returned labels are dropped because the whole log is compared below, which also catches
    // a stray message from the disabled camera.
    RenderFrame();
    EXPECT_EQ(fixture.log,
              (Labels{"a PreCull", "a PreRender", "a PostRender", "b PreCull", "b PreRender", "b PostRender"}));
    // The last camera rendered stays current after the pass ends.
    EXPECT_EQ(manager.GetCurrentCamera(), &fixture.CameraOf("b"));
}

TEST(RenderManagerPassTest, ChangesDuringAPassTakeEffectWhenThePassEnds)
{
    struct Case
    {
        const char* what;
        // Runs in "a"'s "OnPreCull".
        std::function<void(RenderManagerFixture&)> action;
        Labels thisFrame;
        Labels nextFrame;
    };
    // Camera "late" starts disabled at depth 1, between a at 0 and b at 2. A camera enabled during
    // the pass waits for the next frame, but one disabled before its turn is skipped at once. A
    // new depth also waits: b at -5 still renders after a in this frame and before it in the next.
    // When a destroys itself while culling, it gets no "OnPreRender" and b still renders.
    const Case cases[] = {
        {"enabled by another camera",
         [](RenderManagerFixture& f) { f.CameraOf("late").SetEnabled(true); },
         {"a", "b"},
         {"a", "late", "b"}},
        {"disabled by another camera before its turn",
         [](RenderManagerFixture& f) { f.CameraOf("b").SetEnabled(false); },
         {"a"},
         {"a"}},
        {"switched off and on again",
         [](RenderManagerFixture& f)
         {
             // Off and on again must cancel out: b keeps its turn in this pass and appears once,
             // not twice, in the next.
             f.CameraOf("b").SetEnabled(false);
             f.CameraOf("b").SetEnabled(true);
         },
         {"a", "b"},
         {"a", "b"}},
        {"switched on and off again",
         [](RenderManagerFixture& f)
         {
             f.CameraOf("late").SetEnabled(true);
             f.CameraOf("late").SetEnabled(false);
         },
         {"a", "b"},
         {"a", "b"}},
        {"moved in front by its depth",
         [](RenderManagerFixture& f) { f.CameraOf("b").SetDepth(-5.0f); },
         {"a", "b"},
         {"b", "a"}},
        {"destroying itself",
         [](RenderManagerFixture& f) { DestroyComponentChecked(*f.Get("a").camera); },
         {"b"},
         {"b"}},
    };
    for (const Case& c : cases)
    {
        RenderManagerFixture local;
        local.Add("a", 0.0f);
        local.Add("late", 1.0f, false);
        local.Add("b", 2.0f);
        bool once = true;
        local.Get("a").probe->actions["PreCull"] = [&]
        {
            // The flag is cleared on the first call, so the action runs in the first frame only
            // and the second frame shows its settled result.
            if (std::exchange(once, false))
                c.action(local);
        };
        // The manager is called directly, since no camera here has a target texture and the
        // offscreen pass would have nothing to draw.
        local.manager.RenderCameras();
        EXPECT_EQ(Rendered(local.log), c.thisFrame) << c.what;
        local.log.clear();
        local.manager.RenderCameras();
        EXPECT_EQ(Rendered(local.log), c.nextFrame) << c.what;
        EXPECT_EQ(GetRenderDepth(), 0) << c.what;
    }
}

TEST_F(RenderManagerTest, ACameraLeavingWhileItRendersStaysCurrentUntilThePassEnds)
{
    fixture.Add("a", 0.0f);
    fixture.Add("b", 1.0f);
    fixture.Add("c", 2.0f);
    Camera& b = fixture.CameraOf("b");
    Camera* currentInPostRender = nullptr;
    // Disabling b in the middle of its own render must not cut that render short: its
    // "OnPostRender" still arrives, and b is still the current camera there.
    fixture.Get("b").probe->actions["PreRender"] = [&] { b.SetEnabled(false); };
    fixture.Get("b").probe->actions["PostRender"] = [&] { currentInPostRender = manager.GetCurrentCamera(); };
    EXPECT_EQ(RenderFrame(), (Labels{"a", "b", "c"}));
    EXPECT_EQ(currentInPostRender, &b);
    // The removal has been applied by the time the pass is over, so b is gone from the list.
    EXPECT_EQ(fixture.Labels(manager.GetScreenCameras()), (Labels{"a", "c"}));

    // Outside a pass the current camera hands over to the first screen
    // camera when it leaves, and to none when the list is empty.
    manager.SetCurrentCamera(&fixture.CameraOf("c"));
    fixture.CameraOf("c").SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), &fixture.CameraOf("a"));
    fixture.CameraOf("a").SetEnabled(false);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
}

TEST_F(RenderManagerTest, AWindowResizeRefreshesTheAspectOfScreenCamerasOnly)
{
    fixture.Add("screen");
    fixture.Add("target");
    RenderTexture& texture = fixture.MakeRenderTexture(64, 64);
    fixture.CameraOf("target").SetTargetTexture(texture.GetInstanceID());
    fixture.CameraOf("target").SetNormalizedViewportRect({0.0f, 0.0f, 0.5f, 1.0f});
    // Half the width of a 64 x 64 texture is 32 x 64, an aspect of 0.5. The resize below must
    // leave it alone, because this camera's shape comes from its texture and not from the window.
    EXPECT_FLOAT_EQ(fixture.CameraOf("target").GetAspect(), 0.5f);

    manager.SetWindowRect({0.0f, 0.0f, 300.0f, 100.0f});
    EXPECT_EQ(manager.GetWindowSizeRect(), (Rectf{0.0f, 0.0f, 300.0f, 100.0f}));
    EXPECT_FLOAT_EQ(fixture.CameraOf("screen").GetAspect(), 3.0f);
    EXPECT_FLOAT_EQ(fixture.CameraOf("target").GetAspect(), 0.5f);
    // Cameras reach the manager as their host when no other is installed.
    EXPECT_EQ(GetCameraHost(), &manager);
    EXPECT_EQ(fixture.CameraOf("screen").GetWindowRect(), (Rectf{0.0f, 0.0f, 300.0f, 100.0f}));
}

// A texture of the camera's size is what the camera's picture fills, pixel
// for pixel: the size the render manager gives for it is the camera's
// viewport, also where the camera's rectangle ends half way through a pixel.
TEST_F(RenderManagerTest, TheCurrentCameraSizeIsItsViewportInWholePixels)
{
    struct Case
    {
        Rectf window;
        Rectf normalized;
    };
    // The first windows are chosen to give fractions: half of 729 is 364.5, and the middle half of
    // 301 runs from 75.25 to 225.75. The last case has whole numbers throughout as a plain check.
    const Case cases[] = {
        {{0.0f, 0.0f, 972.0f, 729.0f}, {0.5f, 0.0f, 0.5f, 0.5f}},
        {{0.0f, 0.0f, 972.0f, 729.0f}, {0.0f, 0.5f, 0.5f, 0.5f}},
        {{0.0f, 0.0f, 301.0f, 101.0f}, {0.25f, 0.25f, 0.5f, 0.5f}},
        {{0.0f, 0.0f, 640.0f, 480.0f}, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    fixture.Add("quarter");
    Camera& camera = fixture.CameraOf("quarter");
    std::optional<Rectf> sized;
    RectInt viewport{};
    // Both values are read inside "OnPreRender" because the pixel rectangle exists only while a
    // camera renders.
    fixture.Get("quarter").probe->actions["PreRender"] = [&]
    {
        sized = manager.GetCurrentCameraPixelRect();
        viewport = manager.GetCurrentViewport();
    };
    for (const Case& c : cases)
    {
        manager.SetWindowRect(c.window);
        camera.SetNormalizedViewportRect(c.normalized);
        // Without the reset, a camera that failed to render would pass on the value from the
        // previous case.
        sized.reset();
        RenderFrame();
        // This has to be an ASSERT, since the lines below dereference the optional.
        ASSERT_TRUE(sized.has_value());
        EXPECT_EQ(sized->width, static_cast<float>(viewport.width)) << c.window.width << " x " << c.normalized.width;
        EXPECT_EQ(sized->height, static_cast<float>(viewport.height))
            << c.window.height << " x " << c.normalized.height;
    }
    // Outside a render there is no current camera to size by.
    EXPECT_FALSE(manager.GetCurrentCameraPixelRect().has_value());
}

// A texture made again at another size between frames: the camera drawing
// into it takes the new shape before it draws the next one.
TEST_F(RenderManagerTest, ACameraFollowsTheSizeOfItsTextureFromFrameToFrame)
{
    fixture.Add("feed");
    Camera& camera = fixture.CameraOf("feed");
    RenderTexture& texture = fixture.MakeRenderTexture(64, 64);
    camera.SetTargetTexture(texture.GetInstanceID());
    float aspectInPreRender = 0.0f;
    // The aspect is taken inside the message, so it shows what the camera draws with and not what
    // it computes when asked later.
    fixture.Get("feed").probe->actions["PreRender"] = [&] { aspectInPreRender = camera.GetAspect(); };
    RenderFrame();
    EXPECT_EQ(aspectInPreRender, 1.0f);

    texture.Release();
    // The target is not assigned again after the change, so the camera has to notice the new size
    // by itself. The aspect goes from 64 / 64 = 1 to 256 / 64 = 4.
    texture.SetWidth(256);
    texture.SetHeight(64);
    RenderFrame();
    EXPECT_EQ(aspectInPreRender, 4.0f);
}

// Queue hook that logs its name with each call. The callback runs after the line is written, so a
// hook can change the registrations while the manager is still walking them. The log is held by
// reference and must outlive the hook.
class RecordingHook : public RenderQueueHook
{
public:
    RecordingHook(std::string name, std::vector<std::string>& log)
        : m_Name(std::move(name))
        , m_Log(log)
    {
    }
    void RenderQueue(int /*queue*/, InstanceID /*shader*/, const std::string& /*tag*/) override
    {
        m_Log.push_back(m_Name + " render");
    }
    void PreCull() override
    {
        m_Log.push_back(m_Name + " precull");
        if (onPreCull)
            onPreCull();
    }
    std::function<void()> onPreCull;

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

TEST_F(RenderManagerTest, QueueHooksKeepRegistrationOrderAndRunBeforeEveryCull)
{
    std::vector<std::string> hookLog;
    RecordingHook halos("halos", hookLog);
    RecordingHook projector("projector", hookLog);
    RecordingHook script("script", hookLog);
    manager.AddQueueCallback(projector, 2501);
    manager.AddQueueCallback(halos, 3000);
    manager.AddQueueCallback(script, 2501);
    // The same hook may be registered for several queues and is then called once for each. This
    // entry is added last but sorts first, because the queue number decides and the order of
    // adding only breaks ties, as for the two entries at 2501.
    manager.AddQueueCallback(script, 1000);

    std::vector<std::pair<int, RenderQueueHook*>> entries(manager.GetQueueCallbacks().begin(),
                                                          manager.GetQueueCallbacks().end());
    const std::vector<std::pair<int, RenderQueueHook*>> expected = {
        {1000, &script}, {2501, &projector}, {2501, &script}, {3000, &halos}};
    EXPECT_EQ(entries, expected);

    // A hook that takes another out during the walk: the other is not called.
    projector.onPreCull = [&] { manager.RemoveQueueCallbacks(halos); };
    // The halos entry at 3000 comes after the projector at 2501, so it is removed before its turn
    // and leaves no "halos precull" line.
    fixture.Add("a");
    // Sharing one log between the hooks and the camera's probe shows that the hooks run before the
    // camera's own "OnPreCull".
    fixture.Get("a").probe->log = &hookLog;
    RenderFrame();
    EXPECT_EQ(hookLog, (Labels{"script precull", "projector precull", "script precull", "a PreCull", "a PreRender",
                               "a PostRender"}));

    // One call removes both of the script's entries, at 1000 and at 2501, leaving only the
    // projector.
    manager.RemoveQueueCallbacks(script);
    ASSERT_EQ(manager.GetQueueCallbacks().size(), 1u);
    EXPECT_EQ(manager.GetQueueCallbacks().begin()->second, &projector);
}

// Render layer that logs its name, the side of the scene, and the shader and tag it was given.
// Shader and tag are joined without a space, so shader 7 with tag "Own" reads "sky before 7Own".
class RecordingLayer : public RenderLayerHook
{
public:
    RecordingLayer(std::string name, std::vector<std::string>& log)
        : m_Name(std::move(name))
        , m_Log(log)
    {
    }
    void BeforeScene(InstanceID shader, const std::string& tag) override { Record("before", shader, tag); }
    void AfterScene(InstanceID shader, const std::string& tag) override { Record("after", shader, tag); }

private:
    void Record(const char* when, InstanceID shader, const std::string& tag)
    {
        m_Log.push_back(m_Name + " " + when + " " + std::to_string(shader) + tag);
    }
    std::string m_Name;
    std::vector<std::string>& m_Log;
};

TEST(CameraRenderTest, ExplicitRendersSkipTheMessagesAndLayersRunAroundTheScene)
{
    struct Case
    {
        const char* what;
        bool enabled;
        int flags;
        InstanceID passedShader;
        Labels expected;
    };
    // The camera's own replacement shader is 7 with tag "Own".
    const Case cases[] = {
        {"own replacement shader",
         true,
         Camera::kRenderFlagSetupTarget,
         0,
         {"flare before 7Own", "sky before 7Own", "c PreRender", "c PostRender", "sky after 7Own", "flare after 7Own"}},
        {"explicit shader",
         true,
         Camera::kRenderFlagSetupTarget,
         9,
         {"flare before 9Tag", "sky before 9Tag", "sky after 9Tag", "flare after 9Tag"}},
        {"disabled camera", false, 0, 0, {"flare before 7Own", "sky before 7Own", "c PreRender", "c PostRender"}},
        {"disabled camera rendered anyway",
         false,
         Camera::kRenderFlagEvenIfDisabled,
         0,
         {"flare before 7Own", "sky before 7Own", "c PreRender", "c PostRender", "sky after 7Own", "flare after 7Own"}},
    };
    // A passed shader of 0 means the camera uses its own shader and tag, and the "Tag" argument is
    // ignored. Shader 9 is used with the passed tag, and the camera messages are left out. A
    // disabled camera without the flag stops after "OnPostRender", so the layers after the scene
    // do not run.
    for (const Case& c : cases)
    {
        RenderManagerFixture local;
        Camera& camera = *local.Add("c").camera;
        camera.SetReplacementShader(7, "Own");
        RecordingLayer sky("sky", local.log);
        RecordingLayer flare("flare", local.log);
        camera.AddRenderLayer(sky);
        // Flare is added after sky, so it runs first before the scene and last after it; the two
        // wrap the scene like nested brackets.
        camera.AddRenderLayer(flare);
        camera.SetEnabled(c.enabled);
        camera.Render(c.flags, c.passedShader, "Tag");
        EXPECT_EQ(local.log, c.expected) << c.what;
        EXPECT_EQ(GetRenderDepth(), 0) << c.what;
        // A direct render also makes its camera the current one and leaves it so, even if the
        // camera is disabled.
        EXPECT_EQ(local.manager.GetCurrentCamera(), &camera) << c.what;
    }
}

TEST_F(RenderManagerTest, VelocityIsTheMoveOverTheFrameTime)
{
    FakeGameClock clock;
    Camera& camera = *fixture.Add("c").camera;
    Transform& transform = *fixture.Get("c").transform;
    clock.SetDeltaTime(0.5f);
    transform.SetPosition({1.0f, 2.0f, 3.0f});
    camera.Render(0, 0, "");
    // The camera moved from the origin to (1, 2, 3) in half a second, so each component doubles.
    EXPECT_EQ(camera.GetVelocity(), (Vector3f{2.0f, 4.0f, 6.0f}));
    // A frame that did not advance the clock gives no velocity rather than
    // an infinite one.
    clock.SetDeltaTime(0.0f);
    transform.SetPosition({2.0f, 2.0f, 3.0f});
    camera.Render(0, 0, "");
    EXPECT_EQ(camera.GetVelocity(), (Vector3f{0.0f, 0.0f, 0.0f}));
    clock.SetDeltaTime(1.0f);
    // The frame without clock time must still have stored its position. The move is then from (2,
    // 2, 3) to (2, 3, 3), or (0, 1, 0); measured from the older (1, 2, 3) it would be (1, 1, 0).
    transform.SetPosition({2.0f, 3.0f, 3.0f});
    camera.Render(0, 0, "");
    EXPECT_EQ(camera.GetVelocity(), (Vector3f{0.0f, 1.0f, 0.0f}));
}

TEST(CameraClearTest, ClearFlagsMapToDeviceBuffers)
{
    struct Case
    {
        uint32_t flags;
        bool color;
        bool depth;
    };
    // Flag 2 clears colour and depth and 3 clears depth only. The others clear neither, including
    // 0, so an unset value wipes nothing.
    const Case cases[] = {{1, false, false}, {2, true, true}, {3, false, true}, {4, false, false}, {0, false, false}};
    for (const Case& c : cases)
    {
        const Camera::ClearBuffersFlags buffers = Camera::GetClearDeviceFlags(c.flags);
        EXPECT_EQ(buffers.color, c.color) << c.flags;
        EXPECT_EQ(buffers.depth, c.depth) << c.flags;
    }
}
} // namespace
