/*
 * Checks a camera's settings, matrices, aspect, viewport rectangles, clear flags and point
 * conversions against values worked out by hand. The camera tests share a fixture class that gives
 * each test a new camera, transform and host; the host supplies the window, starting at 200 x 100,
 * and records when the camera leaves or joins the manager. Tests steer the camera through its
 * setters or by changing the host's window, then read the derived values back. Many run a table of
 * cases over one camera, so each pass sets again what its case depends on. The last two tests call
 * the conversion helpers directly, without a camera.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CameraConversions.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Camera/CameraFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Compares each component on its own, so one failure shows all the components that are off. A
// failure is reported at these lines and not at the caller's, which is why the caller passes a
// text to tell its checks apart.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class CameraTest : public testing::Test
{
protected:
    CameraFixture fixture;
    // Must stay declared after the fixture: members are initialised in order, and this reference
    // is taken from the finished fixture.
    Camera& camera = *fixture.camera;
};

TEST_F(CameraTest, ResetGivesTheDefaultsAndKeepsTheCullingMask)
{
    // The mask, clear flags and field of view are moved off their defaults first; otherwise a
    // reset that did nothing to them would go unnoticed.
    camera.SetCullingMask(0x5u);
    camera.SetClearFlags(Camera::kClearNothing);
    camera.SetFieldOfView(10.0f);
    camera.ResetToDefaults();
    EXPECT_EQ(camera.GetCullingMask(), 0x5u);
    EXPECT_EQ(camera.GetNormalizedViewportRect(), (Rectf{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(camera.GetBackgroundColor(), (ColorRGBA{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f}));
    EXPECT_EQ(camera.GetClearFlags(), uint32_t(Camera::kClearSkybox));
    EXPECT_FALSE(camera.GetOrthographic());
    EXPECT_EQ(camera.GetDepth(), 0.0f);
    EXPECT_EQ(camera.GetNear(), 0.3f);
    EXPECT_EQ(camera.GetFar(), 1000.0f);
    EXPECT_EQ(camera.GetAspect(), 1.0f);
    EXPECT_EQ(camera.GetOrthographicSize(), 100.0f);
    EXPECT_EQ(camera.GetFieldOfView(), 60.0f);
}

TEST_F(CameraTest, ProjectionsFollowTheSettings)
{
    struct Case
    {
        const char* what;
        bool orthographic;
        float m00, m11, m22, m23, m32, m33;
    } cases[] = {
        // field of view 90, aspect 2, near 1, far 101
        {"perspective", false, 0.5f, 1.0f, -1.02f, -2.02f, -1.0f, 0.0f},
        // half height 5, aspect 2, near 1, far 11
        {"orthographic", true, 0.1f, 0.2f, -0.2f, -1.2f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        camera.SetFieldOfView(90.0f);
        camera.SetAspect(2.0f);
        camera.SetNear(1.0f);
        camera.SetFar(c.orthographic ? 11.0f : 101.0f);
        camera.SetOrthographicSize(5.0f);
        const Matrix4x4f& m = camera.GetProjectionMatrix();
        EXPECT_NEAR(m.Get(0, 0), c.m00, 1e-6f) << c.what;
        EXPECT_NEAR(m.Get(1, 1), c.m11, 1e-6f) << c.what;
        EXPECT_NEAR(m.Get(2, 2), c.m22, 1e-6f) << c.what;
        EXPECT_NEAR(m.Get(2, 3), c.m23, 1e-6f) << c.what;
        EXPECT_NEAR(m.Get(3, 2), c.m32, 1e-6f) << c.what;
        EXPECT_NEAR(m.Get(3, 3), c.m33, 1e-6f) << c.what;
    }
}

TEST_F(CameraTest, TheCameraLooksDownItsTransformsForwardAxis)
{
    fixture.transform->SetLocalPosition({1.0f, 2.0f, 3.0f});
    // A quarter turn about y: forward (+z) becomes +x.
    fixture.transform->SetLocalRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 1.5707963f));
    const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
    // Camera space looks down -z, unlike the transform's +z forward. The point lies 5 units along
    // +x from the camera, which is straight ahead after the turn, so it lands at z = -5.
    ExpectNear(worldToCamera.TransformPoint({6.0f, 2.0f, 3.0f}), {0.0f, 0.0f, -5.0f}, 1e-5f, "in front");
    ExpectNear(worldToCamera.TransformPoint({1.0f, 4.0f, 3.0f}), {0.0f, 2.0f, 0.0f}, 1e-5f, "above");
    // Held by value, so it keeps the old product for the comparison after the move.
    const Matrix4x4f expectedClip = MultiplyMatrices4x4(camera.GetProjectionMatrix(), worldToCamera);
    EXPECT_EQ(camera.GetWorldToClipMatrix(), expectedClip);

    // Moving the transform dirties both.
    fixture.transform->SetLocalPosition({0.0f, 0.0f, 0.0f});
    // The rotation is kept, so +x is still forward and (5, 0, 0) is again 5 units ahead of the
    // camera, now at the origin.
    ExpectNear(camera.GetWorldToCameraMatrix().TransformPoint({5.0f, 0.0f, 0.0f}), {0.0f, 0.0f, -5.0f}, 1e-5f,
               "after the move");
    EXPECT_NE(camera.GetWorldToClipMatrix(), expectedClip);
}

TEST_F(CameraTest, AScriptSetProjectionHoldsUntilResetAndIsCopied)
{
    Matrix4x4f custom = kIdentityMatrix4x4f;
    custom.Get(0, 0) = 3.0f;
    camera.SetProjectionMatrix(custom);
    // While a custom matrix is set, a new field of view must not replace it.
    // CalculateProjectionMatrix still works from the settings, which is why it differs from the
    // matrix in use.
    camera.SetFieldOfView(20.0f);
    EXPECT_EQ(camera.GetProjectionMatrix(), custom);
    EXPECT_EQ(camera.GetWorldToClipMatrix(), MultiplyMatrices4x4(custom, camera.GetWorldToCameraMatrix()));
    EXPECT_NE(camera.CalculateProjectionMatrix(), custom);

    CameraFixture other;
    other.camera->CopyFrom(camera);
    // Shows that the copy took over the override and not just the matrix values: otherwise this
    // change would rebuild the projection.
    other.camera->SetFieldOfView(30.0f);
    EXPECT_EQ(other.camera->GetProjectionMatrix(), custom);

    camera.ResetProjectionMatrix();
    EXPECT_EQ(camera.GetProjectionMatrix(), camera.CalculateProjectionMatrix());
}

TEST_F(CameraTest, ViewportRectanglesAreClampedIntoTheTarget)
{
    // 0.5 + 0.6 would end at 1.1, past the right edge, so the width is cut to 0.5. On a 200 pixel
    // window that gives x = 100 and width 100.
    camera.SetNormalizedViewportRect({0.5f, 0.0f, 0.6f, 1.0f});
    EXPECT_EQ(camera.GetNormalizedViewportRect(), (Rectf{0.5f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(camera.GetScreenViewportRect(), (Rectf{100.0f, 0.0f, 100.0f, 100.0f}));

    fixture.host.window = {10.0f, 20.0f, 200.0f, 100.0f};
    EXPECT_EQ(camera.GetRenderRect(), (Rectf{110.0f, 20.0f, 100.0f, 100.0f})) << "offset by the window";

    // The screen rectangle is relative to the window and does not include its offset: 50 / 200 =
    // 0.25 although the window now starts at x = 10.
    camera.SetScreenViewportRect({50.0f, 25.0f, 100.0f, 50.0f});
    EXPECT_EQ(camera.GetNormalizedViewportRect(), (Rectf{0.25f, 0.25f, 0.5f, 0.5f}));
}

TEST_F(CameraTest, ASetAspectIgnoresTheWindowUntilReset)
{
    EXPECT_EQ(camera.GetAspect(), 2.0f) << "joining the manager follows the window";
    camera.SetAspect(3.0f);
    fixture.host.window = {0.0f, 0.0f, 400.0f, 100.0f};
    camera.UpdateAspectFromWindow();
    EXPECT_EQ(camera.GetAspect(), 3.0f);
    // The reset takes the aspect from the current window at once, 400 / 100 = 4, and lets later
    // window updates through again.
    camera.ResetAspect();
    EXPECT_EQ(camera.GetAspect(), 4.0f);
    fixture.host.window = {0.0f, 0.0f, 100.0f, 100.0f};
    camera.UpdateAspectFromWindow();
    EXPECT_EQ(camera.GetAspect(), 1.0f);
}

// A camera takes the shape of what it draws into: a texture it is given, the
// window again when it goes; an aspect a script set stays through both.
TEST_F(CameraTest, ATargetTextureGivesTheAspectOfItsSize)
{
    ObjectPtr<RenderTexture> texture = CreateOwnedObject<RenderTexture>();
    texture->SetWidth(64);
    texture->SetHeight(128);
    EXPECT_EQ(camera.GetAspect(), 2.0f);
    camera.SetTargetTexture(texture->GetInstanceID());
    EXPECT_EQ(camera.GetAspect(), 0.5f);
    // Id 0 means no texture, so the aspect returns to that of the window, 200 / 100.
    camera.SetTargetTexture(0);
    EXPECT_EQ(camera.GetAspect(), 2.0f);

    camera.SetAspect(3.0f);
    camera.SetTargetTexture(texture->GetInstanceID());
    EXPECT_EQ(camera.GetAspect(), 3.0f);
}

TEST_F(CameraTest, DepthChangesResortOnlyACameraInTheManager)
{
    camera.SetDepth(2.0f);
    // A depth change takes the camera out and adds it again, so that the manager can place it by
    // its new depth; the order of the two calls matters.
    EXPECT_EQ(fixture.host.calls, (std::vector<std::string>{"remove", "add"}));
    camera.SetEnabled(false);
    // Disabling the camera reaches the host too, so the log is emptied to leave only what the next
    // depth change causes.
    fixture.host.calls.clear();
    camera.SetDepth(3.0f);
    EXPECT_TRUE(fixture.host.calls.empty());
    EXPECT_EQ(camera.GetDepth(), 3.0f);
}

TEST_F(CameraTest, OnlyCamerasWithASensibleViewCanRender)
{
    struct Case
    {
        const char* what;
        Rectf viewport;
        float nearClip, farClip;
        bool orthographic;
        bool valid;
    } cases[] = {
        {"defaults", {0, 0, 1, 1}, 0.3f, 1000.0f, false, true},
        {"no width", {0, 0, 0, 1}, 0.3f, 1000.0f, false, false},
        {"no height", {0, 0, 1, 0.000005f}, 0.3f, 1000.0f, false, false},
        {"near at 0 in perspective", {0, 0, 1, 1}, 0.0f, 1000.0f, false, false},
        {"near at 0 orthographic", {0, 0, 1, 1}, 0.0f, 1000.0f, true, true},
        {"near beyond far", {0, 0, 1, 1}, 10.0f, 5.0f, true, false},
        {"near equal to far", {0, 0, 1, 1}, 5.0f, 5.0f, false, false},
    };
    for (const Case& c : cases)
    {
        camera.SetNormalizedViewportRect(c.viewport);
        camera.SetNear(c.nearClip);
        camera.SetFar(c.farClip);
        camera.SetOrthographic(c.orthographic);
        EXPECT_EQ(camera.IsValidToRender(), c.valid) << c.what;
    }
}

TEST_F(CameraTest, StoredClearFlagsOfOlderFilesMapOntoTheFourKinds)
{
    const struct
    {
        uint32_t stored;
        // The values 1 to 4 stay as they are. 16640 is 16384 + 256 and maps like 16384 alone,
        // while 5 and 512 match no known value and become 1.
        uint32_t expected;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {256, 3}, {16384, 2}, {16640, 2}, {0, 4}, {5, 1}, {512, 1}};
    for (const auto& c : cases)
    {
        camera.SetClearFlags(c.stored);
        camera.ConvertClearFlags();
        EXPECT_EQ(camera.GetClearFlags(), c.expected) << c.stored;
    }
}

TEST_F(CameraTest, WithASkyboxEveryOldClearFlagMeansSkyboxForPerspectiveCameras)
{
    Skybox* skybox = CreateObject<Skybox>();
    fixture.gameObject->AttachComponent(*skybox);
    fixture.host.skyboxMaterial = true;
    // 256 becomes 1 only when all three conditions hold. Each later row breaks one of them and
    // falls back to 3, the plain mapping of 256.
    const struct
    {
        const char* what;
        bool orthographic, skyboxEnabled, material;
        uint32_t expected;
    } cases[] = {
        {"skybox, material, perspective", false, true, true, 1},
        {"orthographic", true, true, true, 3},
        {"skybox disabled", false, false, true, 3},
        {"no material", false, true, false, 3},
    };
    for (const auto& c : cases)
    {
        camera.SetOrthographic(c.orthographic);
        skybox->SetEnabled(c.skyboxEnabled);
        fixture.host.skyboxMaterial = c.material;
        // Stored again on each pass, because the conversion overwrites it with its result.
        camera.SetClearFlags(256);
        camera.ConvertClearFlags();
        EXPECT_EQ(camera.GetClearFlags(), c.expected) << c.what;
    }
}

// The window is 200 x 100 pixels; the camera sits at the origin looking down
// +z with a field of view of 90 and an aspect of 2, so the point (10, 5, 5)
// is the top right corner of the view at distance 5.
TEST_F(CameraTest, PointsConvertBetweenWorldViewportAndScreen)
{
    camera.SetFieldOfView(90.0f);
    camera.ResetAspect();
    struct Case
    {
        const char* what;
        Vector3f world;
        Vector3f screen;
    } cases[] = {
        {"centre", {0.0f, 0.0f, 5.0f}, {100.0f, 50.0f, 5.0f}},
        {"top right", {10.0f, 5.0f, 5.0f}, {200.0f, 100.0f, 5.0f}},
        {"bottom left, farther", {-20.0f, -10.0f, 10.0f}, {0.0f, 0.0f, 10.0f}},
    };
    for (const Case& c : cases)
    {
        ExpectNear(camera.WorldToScreenPoint(c.world), c.screen, 1e-3f, c.what);
        ExpectNear(camera.ScreenToWorldPoint(c.screen), c.world, 1e-3f, c.what);
        const Vector3f viewport{c.screen.x / 200.0f, c.screen.y / 100.0f, c.screen.z};
        ExpectNear(camera.WorldToViewportPoint(c.world), viewport, 1e-5f, c.what);
        ExpectNear(camera.ViewportToWorldPoint(viewport), c.world, 1e-3f, c.what);
    }

    bool ok = false;
    const Vector3f behind = camera.WorldToScreenPoint({0.0f, 0.0f, -5.0f}, &ok);
    // The flag does not tell front from back; a caller has to look at the sign of z for that.
    EXPECT_TRUE(ok) << "a point behind still projects";
    EXPECT_NEAR(behind.z, -5.0f, 1e-5f);

    const Ray ray = camera.ScreenPointToRay({100.0f, 50.0f, 0.0f});
    ExpectNear(ray.origin, {0.0f, 0.0f, 0.3f}, 1e-4f, "ray origin on the near plane");
    ExpectNear(ray.direction, {0.0f, 0.0f, 1.0f}, 1e-5f, "ray direction");
    // At distance 1000 the half height is 1000 * tan(45) = 1000, so the full width is 2000 * 2 =
    // 4000.
    EXPECT_NEAR(camera.GetFarPlaneWorldWidth(), 4000.0f, 0.5f);
}

TEST_F(CameraTest, OrthographicPointsKeepTheirDistance)
{
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(5.0f);
    camera.ResetAspect();
    // The half height is 5 and the half width 10 at every distance, so the corner pixel gives (10,
    // 5) and z passes through as 3.
    ExpectNear(camera.ScreenToWorldPoint({200.0f, 100.0f, 3.0f}), {10.0f, 5.0f, 3.0f}, 1e-4f, "corner");
    ExpectNear(camera.WorldToScreenPoint({10.0f, 5.0f, 3.0f}), {200.0f, 100.0f, 3.0f}, 1e-3f, "back");
    const Ray ray = camera.ViewportPointToRay({0.5f, 0.5f, 0.0f});
    ExpectNear(ray.direction, {0.0f, 0.0f, 1.0f}, 1e-5f, "parallel rays");
}

// 205 pixels wide with a viewport from 0.1 to 0.6: the pixel rectangle
// starts at 20.5 and is 102.5 wide, which rounds to 21 and 103.
TEST_F(CameraTest, WorldAndScreenUseTheRoundedRectangleViewportAndScreenTheExactOne)
{
    fixture.host.window = {0.0f, 0.0f, 205.0f, 100.0f};
    camera.SetNormalizedViewportRect({0.1f, 0.0f, 0.5f, 1.0f});
    EXPECT_EQ(RoundRectToInt(camera.GetScreenViewportRect()), (Rectf{21.0f, 0.0f, 103.0f, 100.0f}));
    ExpectNear(camera.ViewportToScreenPoint({0.0f, 0.0f, 1.0f}), {20.5f, 0.0f, 1.0f}, 1e-4f, "exact");
    // 71.75 is 20.5 + 102.5 / 2, the middle of the exact rectangle.
    ExpectNear(camera.ScreenToViewportPoint({71.75f, 50.0f, 1.0f}), {0.5f, 0.5f, 1.0f}, 1e-5f, "exact back");
    // The middle of the rounded rectangle is 21 + 103 / 2 = 72.5; the exact one would give 71.75,
    // far outside the tolerance.
    ExpectNear(camera.WorldToScreenPoint({0.0f, 0.0f, 5.0f}), {72.5f, 50.0f, 5.0f}, 1e-3f, "rounded");
}

// A level can hold any rectangle; the device still gets whole pixels it can
// take: no number becomes 0, a number past any screen the nearest that fits.
TEST_F(CameraTest, AWindowOfNoNumberOrPastAnyScreenGivesTheDeviceAViewportThatFits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float far = 1e20f;
    struct Case
    {
        const char* what;
        Rectf window;
        const char* viewport;
    } cases[] = {
        {"not a number", {nan, nan, nan, nan}, "SetViewport 0 0 0 0"},
        {"wider and higher than any screen", {0.0f, 0.0f, far, far}, "SetViewport 0 0 1073741824 1073741824"},
        {"left of and below any screen", {-far, -far, 100.0f, 100.0f}, "SetViewport -1073741824 -1073741824 100 100"},
    };
    for (const Case& c : cases)
    {
        // A new device for each case keeps calls of an earlier pass out of the list. Comparing the
        // whole list also requires exactly one viewport call.
        ScopedRecordingDevice device;
        fixture.host.window = c.window;
        camera.SetupRender(Camera::kRenderFlagSetupTarget);
        std::vector<std::string> viewports;
        for (const std::string& call : device->GetCalls())
        {
            if (call.starts_with("SetViewport"))
                viewports.push_back(call);
        }
        EXPECT_EQ(viewports, std::vector<std::string>{c.viewport}) << c.what;
    }
}

TEST(RoundRectToIntTest, HalvesRoundAwayFromZero)
{
    // 2.5 becomes 3, where rounding to even would give 2, and -0.5 becomes -1, where adding a half
    // and rounding down would give 0.
    EXPECT_EQ(RoundRectToInt({0.5f, -0.5f, 1.49f, 2.5f}), (Rectf{1.0f, -1.0f, 1.0f, 3.0f}));
}

TEST(ScreenToWorldTest, APixelOnTheCameraPlaneHasNoWorldPoint)
{
    // A clip-to-world matrix that maps every point onto the camera's own plane.
    Matrix4x4f flat = kIdentityMatrix4x4f;
    // With the z row cleared, every unprojected point has z = 0, the plane of a camera at the
    // origin. No scaling can bring such a point to the requested distance of 3, so the result must
    // be a failure with a zero point, not a division by zero.
    flat.Get(2, 2) = 0.0f;
    const ScreenPoint result =
        ScreenToWorldWithMatrices(flat, kIdentityMatrix4x4f, {0.0f, 0.0f, 0.0f}, {0, 0, 100, 100}, {50, 50, 3});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.point, (Vector3f{0.0f, 0.0f, 0.0f}));
}
} // namespace
