// A frame of 500 GUI textures drawn by a camera's GUI layer (element set,
// depth order, each element's screen rectangle and mesh of nine cells, the
// runs of elements that draw alike sharing a draw), beside a raw OpenGL loop
// drawing the same 500 textured quads from client arrays with the same
// blending and texture combiner, one draw each, in a 256 x 256 window
// (goal: within 1.5x). Runs headless through SDL's offscreen driver.
// Run: build/release/Benchmarks/Camera/CameraBenchmarks --benchmark_filter=GUITexture
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kElementCount = 500;
constexpr int kFrameSize = 256;
constexpr int kTextureSize = 16;
constexpr int kQuadSize = 10;

// Where element i's square starts, in pixels: a grid over the window.
int QuadX(int i)
{
    return (i % 25) * kQuadSize;
}
int QuadY(int i)
{
    return (i / 25) * kQuadSize;
}

std::vector<uint8_t> TextureBytes()
{
    std::vector<uint8_t> bytes(kTextureSize * kTextureSize * 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 37);
    return bytes;
}

// A render manager and scene in their slots, a camera with a GUI layer that
// is the current one, and the elements, each on a game object of its own.
struct GUILevel
{
    GUILevel()
    {
        manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = manager;
        manager->SetWindowRect({0.0f, 0.0f, float(kFrameSize), float(kFrameSize)});
        scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = scene;
        texture = CreateObject<Texture2D>();
        texture->InitTexture(kTextureSize, kTextureSize, kTexFormatARGB32, false, 1);
        const std::vector<uint8_t> bytes = TextureBytes();
        for (int y = 0; y < kTextureSize; ++y)
        {
            for (int x = 0; x < kTextureSize; ++x)
            {
                const uint8_t* p = &bytes[size_t((y * kTextureSize + x) * 4)];
                texture->SetPixel(0, x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f});
            }
        }
        texture->Apply();

        GameObject* cameraObject = AddObject({0.0f, 0.0f, 0.0f});
        camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        cameraObject->AttachComponent(*camera);
        layer = CreateObject<GUILayer>();
        cameraObject->AttachComponent(*layer);
        manager->SetCurrentCamera(camera);
        for (int i = 0; i < kElementCount; ++i)
        {
            // Each square at its own depth, so the layer sorts them.
            GameObject* gameObject = AddObject({0.0f, 0.0f, float((i * 7) % kElementCount)});
            gameObject->GetComponent<Transform>()->SetLocalScale({0.0f, 0.0f, 0.0f});
            GUITexture* element = CreateObject<GUITexture>();
            element->ResetToDefaults();
            element->SetPixelInset({float(QuadX(i)), float(QuadY(i)), float(kQuadSize), float(kQuadSize)});
            gameObject->AttachComponent(*element);
            element->SetTexture(texture);
        }
    }

    ~GUILevel()
    {
        manager->SetCurrentCamera(nullptr);
        for (GameObject* gameObject : objects)
            DestroyObject(gameObject);
        GetGUIElementSet().ApplyPending();
        DestroyObject(texture);
        ReleaseGUIMaterials();
        GetManagerTable().managers[kSceneSlot] = nullptr;
        DestroyObject(scene);
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(manager);
    }

    GameObject* AddObject(const Vector3f& position)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("");
        gameObject->GetComponent<Transform>()->SetLocalPosition(position);
        objects.push_back(gameObject);
        return gameObject;
    }

    RenderManager* manager = nullptr;
    Scene* scene = nullptr;
    Texture2D* texture = nullptr;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    std::vector<GameObject*> objects;
};

void BM_GUILayerDraws500GUITextures(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    GUILevel level;
    device->SetViewport(0, 0, kFrameSize, kFrameSize);
    for (auto _ : state)
    {
        level.layer->RenderGUIElements(nullptr, "");
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElementCount);
    device->InvalidateState();
}
BENCHMARK(BM_GUILayerDraws500GUITextures)->Unit(benchmark::kMicrosecond);

struct RawGUIVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};

// Reference: the squares in the same places with the same texture, in a
// pixel projection, each sent from a client array and drawn on its own.
void BM_RawGLDraws500TexturedQuads(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    const GLFunctions& gl = GetGLFunctions();
    GLuint texture = 0;
    gl.GenTextures(1, &texture);
    gl.BindTexture(GL_TEXTURE_2D, texture);
    const std::vector<uint8_t> bytes = TextureBytes();
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTextureSize, kTextureSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    std::vector<RawGUIVertex> vertices(size_t(kElementCount) * 4);
    const float projection[16] = {2.0f / kFrameSize, 0, 0, 0, 0, 2.0f / kFrameSize, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    device->InvalidateState();
    for (auto _ : state)
    {
        gl.Viewport(0, 0, kFrameSize, kFrameSize);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection);
        gl.MatrixMode(GL_MODELVIEW);
        gl.LoadIdentity();
        gl.Disable(GL_LIGHTING);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_CULL_FACE);
        gl.DepthMask(GL_FALSE);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_TEXTURE_2D);
        gl.BindTexture(GL_TEXTURE_2D, texture);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gl.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0f);
        gl.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2.0f);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_COLOR_ARRAY);
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        for (int i = 0; i < kElementCount; ++i)
        {
            const float x0 = float(QuadX(i)), y0 = float(QuadY(i));
            const float x1 = x0 + kQuadSize, y1 = y0 + kQuadSize;
            RawGUIVertex* quad = &vertices[size_t(i) * 4];
            quad[0] = {x0, y0, 0, {128, 128, 128, 128}, 0, 0};
            quad[1] = {x1, y0, 0, {128, 128, 128, 128}, 1, 0};
            quad[2] = {x1, y1, 0, {128, 128, 128, 128}, 1, 1};
            quad[3] = {x0, y1, 0, {128, 128, 128, 128}, 0, 1};
            gl.VertexPointer(3, GL_FLOAT, sizeof(RawGUIVertex), &quad->x);
            gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(RawGUIVertex), quad->color);
            gl.TexCoordPointer(2, GL_FLOAT, sizeof(RawGUIVertex), &quad->u);
            gl.DrawArrays(GL_TRIANGLE_FAN, 0, 4);
        }
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_COLOR_ARRAY);
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElementCount);
    gl.DeleteTextures(1, &texture);
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDraws500TexturedQuads)->Unit(benchmark::kMicrosecond);
} // namespace
