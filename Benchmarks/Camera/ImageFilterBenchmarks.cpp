// A camera's chain of three image filters at 640 x 480, each copying the
// picture on as the built-in final copy does, through the chain's two
// rectangle temporaries from the pool into the window; beside a raw OpenGL
// ping-pong between two framebuffer objects with rectangle textures doing
// the same three copies. Goal: within 1.2.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderDepth.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Rect.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFilterCount = 3;

class CopyFilter final : public ImageFilter
{
public:
    explicit CopyFilter(int order)
        : m_Order(order)
    {
    }
    void RenderImage(RenderTexture* source, RenderTexture* destination) override
    {
        GetFinalCopyFilter().RenderImage(source, destination);
    }
    int GetFilterOrder() const override { return m_Order; }

private:
    int m_Order;
};

// A render manager in its slot, hosting render textures, with a window of
// 640 x 480 and a current camera covering it.
class FilteredCamera
{
public:
    FilteredCamera()
    {
        m_Manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = m_Manager;
        SetRenderTextureHost(m_Manager);
        m_Manager->SetWindowRect(Rectf{0, 0, float(kWidth), float(kHeight)});
        m_CameraObject = CreateObject<GameObject>();
        auto* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        m_CameraObject->AttachComponent(*transform);
        auto* camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        m_CameraObject->AttachComponent(*camera);
        m_Manager->SetCurrentCamera(camera);
    }
    ~FilteredCamera()
    {
        DestroyObject(m_CameraObject);
        SetRenderTextureHost(nullptr);
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(m_Manager);
        GetRenderBufferManager().Cleanup();
        ReleaseFinalCopyMaterial();
    }

private:
    RenderManager* m_Manager = nullptr;
    GameObject* m_CameraObject = nullptr;
};

void BM_ThreeFilterChain(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        FilteredCamera camera;
        CopyFilter filters[kFilterCount] = {CopyFilter(0), CopyFilter(1), CopyFilter(2)};
        ImageFilters chain;
        for (CopyFilter& filter : filters)
            chain.AddFilter(filter);
        // Inside a camera's render, where the temporaries take its size.
        ChangeRenderDepth(true);
        chain.Prepare(nullptr);
        if (chain.GetTarget(0, nullptr) == nullptr)
            state.SkipWithError("the chain got no temporaries");
        chain.ReleaseTemporaries();
        for (auto _ : state)
        {
            chain.Prepare(nullptr);
            chain.Render(nullptr, RectInt{0, 0, kWidth, kHeight});
            chain.ReleaseTemporaries();
            device->FinishRendering();
        }
        ChangeRenderDepth(false);
        state.SetItemsProcessed(int64_t(state.iterations()) * kFilterCount);
    }
    device->InvalidateState();
}
BENCHMARK(BM_ThreeFilterChain)->Unit(benchmark::kMillisecond);

// A rectangle texture of the chain's size drawn into through its own
// framebuffer object, the first with a depth buffer as the scene's target.
struct RawTarget
{
    GLuint texture = 0;
    GLuint framebuffer = 0;
    GLuint depth = 0;
};

RawTarget CreateRawTarget(bool withDepth)
{
    const GLFunctions& gl = GetGLFunctions();
    RawTarget target;
    gl.GenTextures(1, &target.texture);
    gl.BindTexture(GL_TEXTURE_RECTANGLE_ARB, target.texture);
    gl.TexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_RECTANGLE_ARB, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexImage2D(GL_TEXTURE_RECTANGLE_ARB, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.GenFramebuffersEXT(1, &target.framebuffer);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, target.framebuffer);
    gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_RECTANGLE_ARB, target.texture,
                               0);
    if (withDepth)
    {
        gl.GenRenderbuffersEXT(1, &target.depth);
        gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, target.depth);
        gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, target.depth);
    }
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return target;
}

void DeleteRawTarget(RawTarget& target)
{
    const GLFunctions& gl = GetGLFunctions();
    gl.DeleteFramebuffersEXT(1, &target.framebuffer);
    if (target.depth != 0)
        gl.DeleteRenderbuffersEXT(1, &target.depth);
    gl.DeleteTextures(1, &target.texture);
}

// One full-target quad reading the source texture, in texels.
void RawCopy(GLuint source, GLuint destinationFramebuffer)
{
    const GLFunctions& gl = GetGLFunctions();
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, destinationFramebuffer);
    gl.Viewport(0, 0, kWidth, kHeight);
    gl.BindTexture(GL_TEXTURE_RECTANGLE_ARB, source);
    gl.Begin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : corners)
    {
        gl.TexCoord3f(corner[0] * kWidth, corner[1] * kHeight, 0.0f);
        gl.Vertex3f(corner[0], corner[1], 0.0f);
    }
    gl.End();
}

// Reference: the same three copies, scene target to the other target, back,
// then to the window, with the copy's state set once.
void BM_RawGLPingPong(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        const GLFunctions& gl = GetGLFunctions();
        RawTarget scene = CreateRawTarget(true);
        RawTarget other = CreateRawTarget(false);
        gl.MatrixMode(GL_PROJECTION);
        // The unit square onto the whole target, as the copy's orthographic
        // matrix does (near -1, far 100).
        const GLfloat ortho[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2.0f / 101.0f, 0, -1, -1, -99.0f / 101.0f, 1};
        gl.LoadMatrixf(ortho);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.DepthMask(GL_FALSE);
        gl.Disable(GL_BLEND);
        gl.Enable(GL_TEXTURE_RECTANGLE_ARB);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        for (auto _ : state)
        {
            RawCopy(scene.texture, other.framebuffer);
            RawCopy(other.texture, scene.framebuffer);
            RawCopy(scene.texture, 0);
            gl.Finish();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kFilterCount);
        gl.Disable(GL_TEXTURE_RECTANGLE_ARB);
        gl.DepthMask(GL_TRUE);
        DeleteRawTarget(scene);
        DeleteRawTarget(other);
    }
    device->InvalidateState();
}
BENCHMARK(BM_RawGLPingPong)->Unit(benchmark::kMillisecond);
} // namespace
