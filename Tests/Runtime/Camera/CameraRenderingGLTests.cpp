// Cameras drawing through a real OpenGL device with no display (SDL's
// offscreen driver on Mesa's software renderer), checked by reading pixels
// back.
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/Camera/OffscreenGLTest.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace
{
// An axis-aligned box of one colour, seen from every side; optionally
// textured over each face.
class BoxRenderer : public Renderer
{
    KORVA_CLASS(BoxRenderer, Renderer, 1963)
public:
    void Render(int /*subMeshIndex*/) override
    {
        if (onRender)
            onRender();
        GfxDevice& device = GetGfxDevice();
        device.SetCullMode(kCullOff);
        device.SetDepthState(kFuncLEqual, kDepthWriteOn);
        device.SetBlendFactors(kBlendOne, kBlendZero);
        if (texture.m_ID != 0)
            device.SetTexture(0, texture, kTexDim2D, false);
        else
            device.DisableTextureUnit(0);
        const float h = halfSize;
        // Each face as four corners, with texture coordinates 0..1.
        const float faces[6][4][3] = {
            {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}},
            {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}, {{-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}},
            {{-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
        };
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& face : faces)
        {
            for (int corner = 0; corner < 4; ++corner)
            {
                device.ImmediateColor(color.r, color.g, color.b, color.a);
                device.ImmediateTexCoordAll(uv[corner][0], uv[corner][1], 0.0f);
                device.ImmediateVertex(face[corner][0], face[corner][1], face[corner][2]);
            }
        }
        device.ImmediateEnd();
        if (texture.m_ID != 0)
            device.DisableTextureUnit(0);
    }
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {halfSize, halfSize, halfSize}}; }

    float halfSize = 1.0f;
    ColorRGBA color{1.0f, 1.0f, 1.0f, 1.0f};
    TextureID texture{0};
    std::function<void()> onRender;
};

KORVA_IMPLEMENT_CLASS(BoxRenderer);

const ColorRGBA kRed{1, 0, 0, 1};
const ColorRGBA kGreen{0, 1, 0, 1};
const ColorRGBA kBlue{0, 0, 1, 1};
const ColorRGBA kGrey{0.5f, 0.5f, 0.5f, 1};
const ColorRGBA32 kRed32{255, 0, 0, 255};
const ColorRGBA32 kGreen32{0, 255, 0, 255};
const ColorRGBA32 kBlue32{0, 0, 255, 255};

class CameraGLTest : public OffscreenGLTest
{
protected:
    void TearDown() override
    {
        for (GameObject* box : m_Boxes)
            DestroyObject(box);
        Renderer::UpdateAllSceneNodes();
        if (m_Material != nullptr)
        {
            DestroyObject(m_Material->GetShader());
            DestroyObject(m_Material);
        }
        OffscreenGLTest::TearDown();
    }

    // A camera at the origin looking down +z, clearing to a colour.
    Camera& AddCamera(const std::string& label, float depth, uint32_t clearFlags, const ColorRGBA& background,
                      uint32_t cullingMask = ~0u)
    {
        Camera& camera = *fixture->Add(label, depth).camera;
        camera.SetClearFlags(clearFlags);
        camera.SetBackgroundColor(background);
        camera.SetCullingMask(cullingMask);
        return camera;
    }

    BoxRenderer& AddBox(const Vector3f& position, float halfSize, const ColorRGBA& color, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->SetLayer(layer);
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        gameObject->AttachComponent(*transform);
        BoxRenderer* box = CreateObject<BoxRenderer>();
        // Unlit: the box's vertex colours are what is drawn.
        if (m_Material == nullptr)
            m_Material = Material::CreateMaterialFromShaderText("Shader \"Unlit\" { SubShader { Pass { } } }", 0);
        box->SetMaterial(m_Material->GetInstanceID(), 0);
        box->halfSize = halfSize;
        box->color = color;
        gameObject->AttachComponent(*box);
        m_Boxes.push_back(gameObject);
        return *box;
    }

    RenderTexture& MakeTarget(int size, bool cubeMap) { return fixture->MakeRenderTexture(size, size, cubeMap); }

    ColorRGBA32 ReadTargetPixel(RenderTexture& texture, int face, int x, int y)
    {
        RenderTexture::SetActive(&texture, face);
        ColorRGBA32 pixel{};
        EXPECT_TRUE(GetGfxDevice().ReadPixels(x, y, 1, 1, &pixel));
        return pixel;
    }

    ColorRGBA32 ReadWindowPixel(int x, int y)
    {
        RenderTexture::SetActive(nullptr);
        return ReadPixel(x, y);
    }

private:
    Material* m_Material = nullptr;
    std::vector<GameObject*> m_Boxes;
};

TEST_F(CameraGLTest, SplitViewportCamerasEachClearOnlyTheirHalf)
{
    // Either camera may render last: neither may touch the other's half.
    for (const bool leftFirst : {true, false})
    {
        ResetRenderManager();
        Camera& left = AddCamera("left", leftFirst ? 0.0f : 1.0f, Camera::kClearSolidColor, kRed);
        left.SetNormalizedViewportRect({0.0f, 0.0f, 0.5f, 1.0f});
        Camera& right = AddCamera("right", leftFirst ? 1.0f : 0.0f, Camera::kClearSkybox, kGreen);
        right.SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
        RenderFrame();
        // Without a skybox material the skybox flag clears to the colour.
        EXPECT_EQ(ReadWindowPixel(2, 16), kRed32) << leftFirst;
        EXPECT_EQ(ReadWindowPixel(15, 30), kRed32) << leftFirst;
        EXPECT_EQ(ReadWindowPixel(16, 1), kGreen32) << leftFirst;
        EXPECT_EQ(ReadWindowPixel(30, 16), kGreen32) << leftFirst;
        EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
    }
}

TEST_F(CameraGLTest, AWholeWindowCameraClearsPastAScissorLeftOnAndLeavesItOff)
{
    // A whole-window clear goes without a scissor: one left on with a
    // smaller rectangle must neither clip the clear nor stay on after it.
    AddCamera("screen", 0.0f, Camera::kClearSolidColor, kRed);
    GetGfxDevice().SetScissorEnabled(true);
    GetGfxDevice().SetScissorRect(0, 0, 4, 4);
    RenderFrame();
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{30, 30}, std::pair{1, 30}, std::pair{30, 1}})
        EXPECT_EQ(ReadWindowPixel(x, y), kRed32) << x << ", " << y;
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled());
}

TEST_F(CameraGLTest, ADepthOnlyCameraDrawsOverADeeperClearAndSwappingDepthsChangesTheImage)
{
    Camera& back = AddCamera("back", -1.0f, Camera::kClearSolidColor, kRed, 0u);
    Camera& front = AddCamera("front", 1.0f, Camera::kClearDepthOnly, kBlue);
    AddBox({0.0f, 0.0f, 5.0f}, 1.0f, kGreen);
    RenderFrame();
    EXPECT_EQ(ReadWindowPixel(16, 16), kGreen32);
    EXPECT_EQ(ReadWindowPixel(1, 1), kRed32);

    back.SetDepth(2.0f);
    front.SetDepth(-2.0f);
    RenderFrame();
    EXPECT_EQ(ReadWindowPixel(16, 16), kRed32);
    EXPECT_EQ(ReadWindowPixel(1, 1), kRed32);
}

TEST_F(CameraGLTest, ATargetCamerasPictureShowsOnAScreenObjectInTheSameFrame)
{
    RenderTexture& target = MakeTarget(16, false);
    // The target camera sees nothing on layer 3 and only clears.
    Camera& offscreen = AddCamera("offscreen", 5.0f, Camera::kClearSolidColor, kBlue, 0u);
    offscreen.SetTargetTexture(target.GetInstanceID());
    AddCamera("screen", 0.0f, Camera::kClearSolidColor, kRed, 1u << 3);
    BoxRenderer& screenBox = AddBox({0.0f, 0.0f, 5.0f}, 1.0f, {1, 1, 1, 1}, 3);
    screenBox.texture = target.GetTextureID();

    for (const auto& [background, expected] : {std::pair{kBlue, kBlue32}, std::pair{kGreen, kGreen32}})
    {
        offscreen.SetBackgroundColor(background);
        RenderFrame();
        EXPECT_EQ(ReadWindowPixel(16, 16), expected);
        EXPECT_EQ(ReadWindowPixel(1, 1), kRed32);
    }
    // The target camera drew into its texture only, over all of it.
    EXPECT_EQ(ReadTargetPixel(target, -1, 15, 15), kGreen32);
}

// A pass may leave work for after its object's draw (an offscreen pass gives
// the target back); the loop runs it after each renderer, while the render
// manager still answers for that renderer and camera.
TEST_F(CameraGLTest, WorkAPassLeavesForAfterADrawRunsBeforeTheNextRendererWhileTheObjectIsCurrent)
{
    Camera& camera = AddCamera("screen", 0.0f, Camera::kClearSolidColor, kRed);
    struct Seen
    {
        Object* renderer;
        InstanceID camera;
        bool objectCurrent;
    };
    std::vector<Seen> seen;
    std::vector<BoxRenderer*> boxes = {&AddBox({-2.0f, 0.0f, 5.0f}, 0.5f, kGreen),
                                       &AddBox({2.0f, 0.0f, 5.0f}, 0.5f, kBlue)};
    for (BoxRenderer* box : boxes)
    {
        box->onRender = [this, &seen]
        {
            SetPendingPassCallback(
                [this, &seen]
                {
                    const PassRenderHost& host = fixture->manager;
                    seen.push_back({host.GetDrawnRendererComponent(), host.GetDrawingCamera().value_or(PassCamera{}).id,
                                    host.GetDrawnObjectMatrix().has_value()});
                });
        };
    }
    RenderFrame();
    EXPECT_FALSE(HasPendingPassCallback());
    ASSERT_EQ(2u, seen.size());
    for (const Seen& entry : seen)
    {
        EXPECT_TRUE(entry.renderer == boxes[0] || entry.renderer == boxes[1]);
        EXPECT_EQ(camera.GetInstanceID(), entry.camera);
        EXPECT_TRUE(entry.objectCurrent);
    }
    EXPECT_NE(seen[0].renderer, seen[1].renderer);
    EXPECT_FALSE(fixture->manager.GetDrawnObjectMatrix().has_value()) << "no object outside the draw";
}

TEST_F(CameraGLTest, ACameraEnabledInPreCullDrawsFromTheNextFrame)
{
    AddCamera("first", 0.0f, Camera::kClearSolidColor, kRed);
    Camera& late = AddCamera("late", 1.0f, Camera::kClearSolidColor, kGreen);
    late.SetEnabled(false);
    fixture->Get("first").probe->actions["PreCull"] = [&late] { late.SetEnabled(true); };
    RenderFrame();
    EXPECT_EQ(ReadWindowPixel(16, 16), kRed32);
    RenderFrame();
    EXPECT_EQ(ReadWindowPixel(16, 16), kGreen32);
}

// Per face of a cube map: its axis, the world direction of the sampler's +s
// and of its +t (the first row in memory is t = 0), and the marker colour.
struct CubeFace
{
    Vector3f axis;
    Vector3f plusS;
    Vector3f plusT;
    ColorRGBA32 color;
};
const CubeFace kCubeFaces[6] = {
    {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {255, 0, 0, 255}},  {{-1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {0, 255, 0, 255}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 255, 255}},    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {255, 255, 0, 255}},
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {255, 0, 255, 255}}, {{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, {0, 255, 255, 255}},
};
constexpr int kCubeSize = 16;

class CubeRenderTest : public CameraGLTest
{
protected:
    void TearDown() override
    {
        // Temporaries go while the device exists.
        GetRenderBufferManager().Cleanup();
        CameraGLTest::TearDown();
    }

    // A disabled camera at the origin, and per face a box of the face's
    // colour on its axis with a white marker towards +s and a black one
    // towards +t. The boxes wait for the frame's renderer update, as a
    // level's renderers do when a script renders the cube in Start: the
    // cube render itself gives them their place in the scene.
    Camera& MakeMarkedScene()
    {
        Camera& camera = AddCamera("cube", 0.0f, Camera::kClearSolidColor, kGrey);
        camera.SetEnabled(false);
        for (const CubeFace& face : kCubeFaces)
        {
            const ColorRGBA color{face.color.r / 255.0f, face.color.g / 255.0f, face.color.b / 255.0f, 1.0f};
            AddBox(face.axis * 5.0f, 1.5f, color);
            AddBox(face.axis * 5.0f + face.plusS * 2.5f, 0.5f, {1, 1, 1, 1});
            AddBox(face.axis * 5.0f + face.plusT * 2.5f, 0.5f, {0, 0, 0, 1});
        }
        return camera;
    }

    // The centre, the pixel towards +s and the one towards +t of every face.
    void ExpectMarkedFaces(const std::function<ColorRGBA32(int face, int x, int y)>& readPixel)
    {
        const ColorRGBA32 white{255, 255, 255, 255};
        const ColorRGBA32 black{0, 0, 0, 255};
        for (int face = 0; face < 6; ++face)
        {
            EXPECT_EQ(readPixel(face, kCubeSize / 2, kCubeSize / 2), kCubeFaces[face].color) << "face " << face;
            EXPECT_EQ(readPixel(face, 12, kCubeSize / 2), white) << "face " << face;
            EXPECT_EQ(readPixel(face, kCubeSize / 2, 12), black) << "face " << face;
        }
    }

    // The window is the target again and the camera follows its transform.
    void ExpectStateRestored(Camera& camera)
    {
        EXPECT_EQ(GetRenderDepth(), 0);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        EXPECT_EQ(camera.GetTargetTexture(), 0);
        EXPECT_EQ(camera.GetWorldToCameraMatrix().Get(2, 2), -1.0f);
        EXPECT_EQ(GetGfxDevice().GetViewport(), (RectInt{0, 0, kWindowSize, kWindowSize}));
    }
};

TEST_F(CubeRenderTest, CubeRenderTexturesSeeEachAxisOnItsFaceTheWaySamplersReadIt)
{
    if (!GetGraphicsCaps().hasRenderToCubeMap)
        GTEST_SKIP() << "no rendering into cube maps";
    RenderTexture& cube = MakeTarget(kCubeSize, true);
    Camera& camera = MakeMarkedScene();
    ASSERT_TRUE(camera.RenderToCubemapRT(&cube, 0x3F));
    ExpectStateRestored(camera);
    ExpectMarkedFaces([&](int face, int x, int y) { return ReadTargetPixel(cube, face, x, y); });

    // A texture that is no cube map is refused with an error.
    RenderTexture& flat = MakeTarget(kCubeSize, false);
    LogCapture log;
    EXPECT_FALSE(camera.RenderToCubemapRT(&flat, 0x3F));
    EXPECT_TRUE(log.Contains("Render texture must be a cubemap"));
}

TEST_F(CubeRenderTest, CubeMapTexturesAreFilledThroughOneTemporaryThatGoesBack)
{
    Camera& camera = MakeMarkedScene();
    ObjectPtr<Cubemap> cubemap = CreateOwnedObject<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(kCubeSize, kCubeSize, kTexFormatARGB32, false, 6));
    ASSERT_TRUE(camera.RenderToCubemap(cubemap.get(), 0x3F));
    ExpectStateRestored(camera);
    ExpectMarkedFaces(
        [&](int face, int x, int y)
        {
            const ColorRGBA color = cubemap->GetPixel(face, x, y);
            return ColorRGBA32{uint8_t(color.r * 255.0f + 0.5f), uint8_t(color.g * 255.0f + 0.5f),
                               uint8_t(color.b * 255.0f + 0.5f), uint8_t(color.a * 255.0f + 0.5f)};
        });
    // The temporary was the cube map's size and is free again.
    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(RenderTexture::kClassID, &textures);
    int temporaries = 0;
    for (Object* texture : textures)
    {
        if (!GetRenderBufferManager().IsFree(texture->GetInstanceID()))
            continue;
        ++temporaries;
        EXPECT_EQ(static_cast<RenderTexture*>(texture)->GetDataWidth(), kCubeSize);
        EXPECT_FALSE(GetRenderBufferManager().IsBorrowed(texture->GetInstanceID()));
    }
    EXPECT_EQ(temporaries, 1);

    // Nothing selected: nothing drawn, still true and restored.
    ASSERT_TRUE(cubemap->InitTexture(kCubeSize, kCubeSize, kTexFormatARGB32, false, 6));
    cubemap->SetPixel(0, 8, 8, {0, 0, 0, 0});
    EXPECT_TRUE(camera.RenderToCubemap(cubemap.get(), 0));
    ExpectStateRestored(camera);
    EXPECT_EQ(cubemap->GetPixel(0, 8, 8).a, 0.0f);

    struct Refusal
    {
        const char* what;
        Cubemap* cubemap;
        const char* message;
    };
    ObjectPtr<Cubemap> alpha = CreateOwnedObject<Cubemap>();
    ASSERT_TRUE(alpha->InitTexture(kCubeSize, kCubeSize, kTexFormatAlpha8, false, 6));
    const Refusal refusals[] = {
        {"no cube map", nullptr, "Cubemap is null"},
        {"alpha format", alpha.get(), "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
    };
    for (const Refusal& refusal : refusals)
    {
        LogCapture log;
        EXPECT_FALSE(camera.RenderToCubemap(refusal.cubemap, 0x3F)) << refusal.what;
        EXPECT_TRUE(log.Contains(refusal.message)) << refusal.what;
    }
}
// An image filter that notes what it draws from and into, then copies the
// picture on unchanged.
class CopyingFilter : public ImageFilter
{
public:
    explicit CopyingFilter(int order)
        : m_Order(order)
    {
    }
    void RenderImage(RenderTexture* source, RenderTexture* destination) override
    {
        calls.push_back({source, destination});
        GetFinalCopyFilter().RenderImage(source, destination);
    }
    int GetFilterOrder() const override { return m_Order; }

    std::vector<std::pair<RenderTexture*, RenderTexture*>> calls;

private:
    int m_Order;
};

// Filter tests first make sure the device can run a chain at all: without
// render textures into rectangle textures the chain does nothing and the
// picture would reach the window unfiltered all the same.
void AssertFiltersCanRun()
{
    ASSERT_TRUE(RenderTexture::IsSupported());
    ASSERT_TRUE(GetGraphicsCaps().hasRenderToRectTexture);
}

TEST_F(CameraGLTest, FiltersDrawTheSceneThroughTemporariesIntoTheWindowAndGiveThemBack)
{
    AssertFiltersCanRun();
    if (HasFatalFailure())
        return;
    for (const int filterCount : {1, 2})
    {
        SCOPED_TRACE(filterCount);
        ResetRenderManager();
        Camera& camera = AddCamera("screen", 0.0f, Camera::kClearSolidColor, kRed);
        AddBox({0.0f, 0.0f, 5.0f}, 1.0f, kGreen);
        CopyingFilter second(2);
        CopyingFilter first(1);
        if (filterCount == 2)
            camera.GetImageFilters().AddFilter(second);
        camera.GetImageFilters().AddFilter(first);
        RenderFrame();

        // The picture went through every filter unchanged.
        EXPECT_EQ(ReadWindowPixel(16, 16), kGreen32);
        EXPECT_EQ(ReadWindowPixel(1, 1), kRed32);
        ASSERT_EQ(first.calls.size(), 1u);
        RenderTexture* scene = first.calls[0].first;
        ASSERT_NE(scene, nullptr);
        // The scene's target has the depth buffer, at the camera's size.
        EXPECT_EQ(scene->GetDepthFormat(), 2);
        EXPECT_EQ(scene->GetDataWidth(), kWindowSize);
        if (filterCount == 1)
        {
            EXPECT_EQ(first.calls[0].second, nullptr);
        }
        else
        {
            RenderTexture* between = first.calls[0].second;
            ASSERT_NE(between, nullptr);
            EXPECT_NE(between, scene);
            EXPECT_EQ(between->GetDepthFormat(), 0);
            ASSERT_EQ(second.calls.size(), 1u);
            EXPECT_EQ(second.calls[0].first, between);
            EXPECT_EQ(second.calls[0].second, nullptr);
            EXPECT_TRUE(GetRenderBufferManager().IsFree(between->GetInstanceID()));
        }
        EXPECT_TRUE(GetRenderBufferManager().IsFree(scene->GetInstanceID()));
        camera.GetImageFilters().RemoveFilter(first);
        camera.GetImageFilters().RemoveFilter(second);
    }
}

// A filtered camera on the right half of the window puts its whole picture
// into that half and nowhere else, whichever camera renders first: the
// camera on the left keeps its pixels.
TEST_F(CameraGLTest, AFilteredHalfWindowCameraLeavesTheOtherHalfAlone)
{
    AssertFiltersCanRun();
    if (HasFatalFailure())
        return;
    for (const bool filteredFirst : {false, true})
    {
        SCOPED_TRACE(filteredFirst);
        ResetRenderManager();
        Camera& left = AddCamera("left", filteredFirst ? 1.0f : 0.0f, Camera::kClearSolidColor, kRed, 0u);
        left.SetNormalizedViewportRect({0.0f, 0.0f, 0.5f, 1.0f});
        Camera& right = AddCamera("right", filteredFirst ? 0.0f : 1.0f, Camera::kClearSolidColor, kBlue);
        right.SetNormalizedViewportRect({0.5f, 0.0f, 0.5f, 1.0f});
        AddBox({0.0f, 0.0f, 5.0f}, 1.0f, kGreen);
        CopyingFilter filter(0);
        right.GetImageFilters().AddFilter(filter);
        RenderFrame();
        ASSERT_EQ(filter.calls.size(), 1u);
        EXPECT_EQ(filter.calls[0].second, nullptr);
        for (const auto& [x, y] : {std::pair{1, 16}, std::pair{15, 1}, std::pair{15, 30}, std::pair{8, 24}})
            EXPECT_EQ(ReadWindowPixel(x, y), kRed32) << "left, " << x << ", " << y;
        // The box in the middle of the right camera's view, its clear above
        // and below.
        EXPECT_EQ(ReadWindowPixel(24, 16), kGreen32);
        EXPECT_EQ(ReadWindowPixel(24, 2), kBlue32);
        EXPECT_EQ(ReadWindowPixel(24, 29), kBlue32);
        right.GetImageFilters().RemoveFilter(filter);
    }
}

TEST_F(CameraGLTest, AFilteredCameraWithATargetEndsItsChainInTheTarget)
{
    AssertFiltersCanRun();
    if (HasFatalFailure())
        return;
    RenderTexture& target = MakeTarget(16, false);
    Camera& camera = AddCamera("offscreen", 0.0f, Camera::kClearSolidColor, kBlue);
    camera.SetTargetTexture(target.GetInstanceID());
    CopyingFilter filter(0);
    camera.GetImageFilters().AddFilter(filter);
    RenderFrame();
    ASSERT_EQ(filter.calls.size(), 1u);
    EXPECT_NE(filter.calls[0].first, &target);
    EXPECT_EQ(filter.calls[0].second, &target);
    EXPECT_EQ(ReadTargetPixel(target, -1, 8, 8), kBlue32);
    // Set up outside a render, the camera draws into its own target again.
    camera.SetupCurrent();
    EXPECT_EQ(RenderTexture::GetActive(), &target);
    camera.GetImageFilters().RemoveFilter(filter);
}

TEST_F(CameraGLTest, TheCopyFlagClosesOnlyAWindowCamerasEmptyChainWithTheFinalCopy)
{
    AssertFiltersCanRun();
    if (HasFatalFailure())
        return;
    RenderTexture& target = MakeTarget(16, false);
    Camera& offscreen = AddCamera("offscreen", 0.0f, Camera::kClearSolidColor, kBlue);
    offscreen.SetTargetTexture(target.GetInstanceID());
    Camera& screen = AddCamera("screen", 0.0f, Camera::kClearSolidColor, kRed);
    AddBox({0.0f, 0.0f, 5.0f}, 1.0f, kGreen);
    SetImageFilterCopyFlag(true);
    RenderFrame();
    SetImageFilterCopyFlag(false);
    ASSERT_EQ(screen.GetImageFilters().GetFilters().size(), 1u);
    EXPECT_EQ(screen.GetImageFilters().GetFilters()[0], &GetFinalCopyFilter());
    EXPECT_TRUE(offscreen.GetImageFilters().GetFilters().empty());
    // The picture reached the window through the copy.
    EXPECT_EQ(ReadWindowPixel(16, 16), kGreen32);
    EXPECT_EQ(ReadWindowPixel(1, 1), kRed32);
    // Without the flag the lone copy goes again.
    RenderFrame();
    EXPECT_TRUE(screen.GetImageFilters().GetFilters().empty());
    EXPECT_EQ(ReadWindowPixel(16, 16), kGreen32);
}
} // namespace

namespace
{
// A filter that copies the picture on and adds its own amount to one colour
// channel of every pixel, noting its name in a shared log.
class ChannelAddingFilter : public ImageFilter
{
public:
    ChannelAddingFilter(const char* name, int order, const ColorRGBA& added, std::vector<std::string>& log)
        : m_Name(name)
        , m_Order(order)
        , m_Log(log)
    {
        const std::string text = FormatString("Shader \"Add\" { SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                                              "Blend One One Color (%g,%g,%g,0) } } }",
                                              added.r, added.g, added.b);
        m_Material = Material::CreateMaterialFromShaderText(text, 0);
    }
    ~ChannelAddingFilter() override
    {
        DestroyObject(m_Material->GetShader());
        DestroyObject(m_Material);
    }
    void RenderImage(RenderTexture* source, RenderTexture* destination) override
    {
        m_Log.push_back(m_Name);
        calls.push_back({source, destination});
        GetFinalCopyFilter().RenderImage(source, destination);
        GfxDevice& device = GetGfxDevice();
        device.PushMatrices();
        LoadOrthoMatrix(device);
        m_Material->SetPass(0);
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}})
            device.ImmediateVertex(x, y, 0.0f);
        device.ImmediateEnd();
        device.PopMatrices();
    }
    int GetFilterOrder() const override { return m_Order; }

    std::vector<std::pair<RenderTexture*, RenderTexture*>> calls;

private:
    const char* m_Name;
    int m_Order;
    std::vector<std::string>& m_Log;
    Material* m_Material;
};

// Three filters adding a quarter of red, half of green and three quarters of
// blue to a black picture, run by their order whatever order they came in,
// each reading what the one before wrote; into the window and into a
// rectangle target texture, where the chain needs only one temporary.
TEST_F(CameraGLTest, ThreeFiltersAllShowInTheirOrderIntoTheWindowAndIntoARectangleTarget)
{
    AssertFiltersCanRun();
    if (HasFatalFailure())
        return;
    const ColorRGBA32 expected{64, 128, 191, 255};
    const auto isExpected = [&](const ColorRGBA32& pixel) { return IsNearColor(pixel, expected); };
    for (const bool rectangleTarget : {false, true})
    {
        SCOPED_TRACE(rectangleTarget);
        ResetRenderManager();
        Camera& camera = AddCamera("camera", 0.0f, Camera::kClearSolidColor, {0, 0, 0, 1});
        RenderTexture* target = nullptr;
        if (rectangleTarget)
        {
            target = &fixture->MakeRenderTexture(24, 12);
            target->SetIsPowerOfTwo(false);
            camera.SetTargetTexture(target->GetInstanceID());
        }
        std::vector<std::string> log;
        ChannelAddingFilter blue("blue", 3, {0, 0, 0.75f, 0}, log);
        ChannelAddingFilter red("red", 1, {0.25f, 0, 0, 0}, log);
        ChannelAddingFilter green("green", 2, {0, 0.5f, 0, 0}, log);
        for (ChannelAddingFilter* filter : {&blue, &red, &green})
            camera.GetImageFilters().AddFilter(*filter);
        RenderFrame();

        EXPECT_EQ(log, (std::vector<std::string>{"red", "green", "blue"}));
        ASSERT_EQ(red.calls.size(), 1u);
        ASSERT_EQ(green.calls.size(), 1u);
        ASSERT_EQ(blue.calls.size(), 1u);
        EXPECT_EQ(green.calls[0].first, red.calls[0].second);
        EXPECT_EQ(blue.calls[0].first, green.calls[0].second);
        EXPECT_EQ(blue.calls[0].second, target);
        EXPECT_NE(red.calls[0].first, target);
        if (rectangleTarget)
        {
            // The scene's temporary and the target take turns.
            EXPECT_EQ(red.calls[0].second, target);
            EXPECT_EQ(blue.calls[0].first, red.calls[0].first);
            EXPECT_TRUE(isExpected(ReadTargetPixel(*target, -1, 12, 6)));
            EXPECT_TRUE(isExpected(ReadTargetPixel(*target, -1, 23, 11)));
        }
        else
        {
            EXPECT_TRUE(isExpected(ReadWindowPixel(16, 16)));
            EXPECT_TRUE(isExpected(ReadWindowPixel(0, 31)));
        }
        for (ChannelAddingFilter* filter : {&blue, &red, &green})
            camera.GetImageFilters().RemoveFilter(*filter);
    }
}
} // namespace
