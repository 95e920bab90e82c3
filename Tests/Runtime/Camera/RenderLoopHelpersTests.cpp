/*
 * Checks the small calculations behind a render loop: which kind of pass a light mode gives, the
 * device state for an object's matrix, sort depths, viewport flipping and the projection helpers.
 * Most tests walk a table of cases and name the failing one in the message. Those that touch the
 * device use a recording device, which they query for its calls and matrices, and the tests that
 * need a window size or a camera take it from the render manager fixture.
 */
#include "Runtime/Camera/RenderLoopHelpers.h"

#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/SceneNode.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
TEST(PassKindTest, EachLightModeDrawsForItsLighting)
{
    // Columns: unlit, vertex lights only, pixel lights only, both.
    struct Case
    {
        int lightMode;
        PassKind unlit, vertex, pixel, both;
    };
    const Case cases[] = {
        {0, kPassSkip, kPassOnce, kPassSkip, kPassOnce},
        {1, kPassOnce, kPassOnce, kPassSkip, kPassSkip},
        {2, kPassSkip, kPassOnce, kPassSkip, kPassSkip},
        {3, kPassSkip, kPassSkip, kPassPerPixelLight, kPassSkip},
        {4, kPassSkip, kPassSkip, kPassPerPixelLight, kPassPerPixelLight},
        {5, kPassSkip, kPassOnce, kPassOnce, kPassOnce},
        {6, kPassSkip, kPassSkip, kPassSkip, kPassOnce},
        {7, kPassOnceUnlit, kPassSkip, kPassOnceUnlit, kPassSkip},
        {8, kPassOnceUnlit, kPassSkip, kPassSkip, kPassSkip},
        {9, kPassOnce, kPassOnce, kPassOnce, kPassOnce},
        {10, kPassSkip, kPassSkip, kPassSkip, kPassSkip},
        {11, kPassSkip, kPassSkip, kPassSkip, kPassSkip},
        {-1, kPassSkip, kPassSkip, kPassSkip, kPassSkip},
    };
    for (const Case& c : cases)
    {
        // The arguments are whether there are vertex lights, the number of pixel lights and the
        // light mode. The pixel column uses two lights and the last column one, so any count above
        // zero is expected to act the same.
        EXPECT_EQ(GetPassKind(false, 0, c.lightMode), c.unlit) << c.lightMode;
        EXPECT_EQ(GetPassKind(true, 0, c.lightMode), c.vertex) << c.lightMode;
        EXPECT_EQ(GetPassKind(false, 2, c.lightMode), c.pixel) << c.lightMode;
        EXPECT_EQ(GetPassKind(true, 1, c.lightMode), c.both) << c.lightMode;
    }
}

TEST(ObjectMatrixTest, TypeFlagsChooseNormalHandlingAndMirroring)
{
    struct Case
    {
        int typeFlags;
        const char* normalization;
        const char* mirror;
    };
    // Bits 2 and 4 choose the normalization mode, and 2 wins when both are set: 2 | 4 gives mode
    // 1, the same as 2 alone. Bit 8 sets only the mirror flag and leaves normalization alone, so 4
    // | 8 gives mode 2 with mirroring.
    const Case cases[] = {
        {0, "SetNormalizationMode 0", "SetOddNegativeScale 0"},
        {2, "SetNormalizationMode 1", "SetOddNegativeScale 0"},
        {2 | 4, "SetNormalizationMode 1", "SetOddNegativeScale 0"},
        {4, "SetNormalizationMode 2", "SetOddNegativeScale 0"},
        {4 | 8, "SetNormalizationMode 2", "SetOddNegativeScale 1"},
        {8, "SetNormalizationMode 0", "SetOddNegativeScale 1"},
    };
    ScopedRecordingDevice device;
    Matrix4x4f view;
    view.SetTranslate({0.0f, 0.0f, -10.0f});
    Matrix4x4f object;
    // The scale must act before the view's shift: (1, 0, 0) becomes (2, 0, 0) and then (2, 0,
    // -10). In the other order z would come out as -20.
    object.SetScale({2.0f, 2.0f, 2.0f});
    for (const Case& c : cases)
    {
        // The call under test changes the world matrix, so the view is set again for each case or
        // the scales would pile up. The recorded calls are cleared afterwards, so a match cannot
        // come from an earlier case.
        device->SetWorldMatrix(view);
        device->ClearCalls();
        SetupObjectMatrix(*device, object, c.typeFlags);
        EXPECT_TRUE(device->HasCall(c.normalization)) << c.typeFlags;
        EXPECT_TRUE(device->HasCall(c.mirror)) << c.typeFlags;
        // The object's matrix is applied after the view.
        EXPECT_EQ(device->GetCurrentWorldMatrix().TransformPoint({1.0f, 0.0f, 0.0f}), (Vector3f{2.0f, 0.0f, -10.0f}));
    }
}

TEST(SortDepthTest, PerspectiveSortsByDistanceOrthographicByDepth)
{
    RenderManagerFixture fixture;
    Camera& camera = *fixture.Add("c").camera;
    fixture.Get("c").transform->SetPosition({1.0f, 0.0f, 0.0f});
    SceneNode node;
    node.worldAABB = {{4.0f, 4.0f, 10.0f}, {1.0f, 1.0f, 1.0f}};
    // The camera looks down +z; camera space looks down -z.
    const SortDepth perspective = CalculateSortDepth(camera, node);
    EXPECT_FLOAT_EQ(perspective.depth, -10.0f);
    // The camera stands at x = 1, so the box centre is (3, 4, 10) away and the key is the negated
    // squared distance, -125. An orthographic camera uses the plain depth, -10, and ignores the
    // sideways offset.
    EXPECT_FLOAT_EQ(perspective.sortKey, -(9.0f + 16.0f + 100.0f));
    camera.SetOrthographic(true);
    const SortDepth orthographic = CalculateSortDepth(camera, node);
    EXPECT_FLOAT_EQ(orthographic.depth, -10.0f);
    EXPECT_FLOAT_EQ(orthographic.sortKey, -10.0f);
}

TEST(DrawingMatricesTest, ViewportsFlipOnlyForTheScreenOfATopLeftDevice)
{
    RenderManagerFixture fixture;
    fixture.manager.SetWindowRect({0.0f, 0.0f, 200.0f, 100.0f});
    ScopedRecordingDevice device;
    int renderTarget = 0;
    struct Case
    {
        const char* what;
        bool invertProjection;
        bool renderTexture;
        RectInt rect;
        RectInt expected;
    };
    // The flip measures y from the other edge of the 100 pixel high window: 100 - 20 - 40 = 40. A
    // height of -40 from y = 20 covers -20 to 20, which flips to 80 to 120 and comes back with a
    // positive height.
    const Case cases[] = {
        {"bottom-left screen", false, false, {10, 20, 30, 40}, {10, 20, 30, 40}},
        {"inverted screen", true, false, {10, 20, 30, 40}, {10, 40, 30, 40}},
        {"inverted screen, negative height", true, false, {10, 20, 30, -40}, {10, 80, 30, 40}},
        {"inverted render texture", true, true, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases)
    {
        device->SetInvertProjectionMatrix(c.invertProjection);
        // The local's address only serves to make a handle that differs from the default one.
        device->SetActiveRenderTexture(c.renderTexture ? RenderTextureHandle{&renderTarget} : RenderTextureHandle{},
                                       -1);
        EXPECT_EQ(FlipViewportRectForDevice(*device, c.rect), c.expected) << c.what;
    }
}

TEST(DrawingMatricesTest, PixelAndUnitMatricesMapTheirBoxToClipSpace)
{
    ScopedRecordingDevice device;
    // Another matrix is put in the world slot first, so the identity found below must come from
    // the load.
    device->SetWorldMatrix(MakePixelOrthoMatrix({0.0f, 0.0f, 1.0f, 1.0f}));
    LoadPixelMatrix({10.0f, 20.0f, 100.0f, 50.0f}, *device, true, false);
    EXPECT_EQ(device->GetCurrentWorldMatrix(), kIdentityMatrix4x4f);
    Vector3f corner;
    // x = 110 is the right edge (10 + 100) and y = 20 the bottom edge, so the corner lands at (1,
    // -1).
    ASSERT_TRUE(device->GetProjectionMatrix().ProjectPointPerspective({110.0f, 20.0f, 0.0f}, corner));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, -1.0f);

    LoadOrthoMatrix(*device);
    ASSERT_TRUE(device->GetProjectionMatrix().ProjectPointPerspective({1.0f, 1.0f, 0.0f}, corner));
    EXPECT_FLOAT_EQ(corner.x, 1.0f);
    EXPECT_FLOAT_EQ(corner.y, 1.0f);
    EXPECT_EQ(device->GetCurrentWorldMatrix(), kIdentityMatrix4x4f);
}
} // namespace
