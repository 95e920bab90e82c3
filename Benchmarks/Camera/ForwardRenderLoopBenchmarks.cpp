// One frame of 2 000 lit objects drawn by a camera through the forward
// render loop (light choice, sorting, per-object properties, pass set-up,
// the draws), beside a raw OpenGL loop drawing the same buffers with the
// same per-object state changes: the object's matrix, the light, the
// material colour. Runs headless through SDL's offscreen driver.
// Run: build/release/Benchmarks/Camera/CameraBenchmarks --benchmark_filter=Lit
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/LoadedHeap.h"
#include "Benchmarks/Support/RawGLMesh.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Draws 2000 lit quads per iteration, once through the engine's render manager and once with
// direct OpenGL calls. LitLevel builds the engine side: it fills the manager slots, uploads one
// quad to a shared VBO and hangs a QuadBufferRenderer on each object, so RenderCameras can reach
// them all. The raw side takes its quad and positions from the same helpers, MakeQuad and
// ObjectPosition. Both run on a shared device, whose remembered state is invalidated once OpenGL
// has been used directly.
constexpr int kObjectsPerRow = 50;
constexpr int kObjectCount = 2000;
constexpr int kFrameSize = 256;

// A small quad facing the camera, with normals.
struct LitQuad
{
    float positions[4][3];
    float normals[4][3];
};
// Two triangles that share the diagonal from corner 0 to corner 2.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

LitQuad MakeQuad()
{
    LitQuad quad = {{{-0.4f, -0.4f, 0}, {0.4f, -0.4f, 0}, {0.4f, 0.4f, 0}, {-0.4f, 0.4f, 0}}, {}};
    for (auto& normal : quad.normals)
    {
        normal[0] = 0.0f;
        normal[1] = 0.0f;
        // Towards the camera, which looks down +z.
        normal[2] = -1.0f;
    }
    return quad;
}

VertexStreams MakeStreams(LitQuad& quad)
{
    VertexStreams streams;
    // The streams only point into the quad, so it has to stay alive until the vertex and index
    // updates are done.
    streams.channels[kVertexChannelPosition] = quad.positions;
    streams.channels[kVertexChannelNormal] = quad.normals;
    streams.vertexCount = 4;
    streams.indices = const_cast<uint16_t*>(kQuadIndices);
    streams.indexCount = 6;
    return streams;
}

ChannelBinding MakeBinding()
{
    ChannelBinding binding;
    binding.Bind(kChannelSourceVertex, kBindTargetVertex);
    binding.Bind(kChannelSourceNormal, kBindTargetNormal);
    return binding;
}

// Where object i stands: a grid in front of a camera at the origin looking
// down +z.
Vector3f ObjectPosition(int i)
{
    // 40 rows of 50. Object 1234 has column 34 and row 24, so it stands at (9, 4, 60).
    return {float(i % kObjectsPerRow) - 25.0f, float(i / kObjectsPerRow) - 20.0f, 60.0f};
}

// A renderer drawing one shared buffer.
class QuadBufferRenderer : public Renderer
{
    KORVA_CLASS(QuadBufferRenderer, Renderer, 1991)
public:
    // The counts describe the one quad of MakeStreams: 6 indices, 2 triangles and 4 vertices.
    // Changing the mesh means changing them here too.
    void Render(int /*subMeshIndex*/) override { vbo->Draw(*binding, 0, 6, false, 2, 4, 0); }
    // Matches the quad's half size of 0.4, with a little depth because the quad itself is flat.
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {0.4f, 0.4f, 0.01f}}; }

    // Both pointers are borrowed from LitLevel and have to be set before the first draw.
    VBO* vbo = nullptr;
    const ChannelBinding* binding = nullptr;
};

KORVA_IMPLEMENT_CLASS(QuadBufferRenderer);

RenderQuality OnePixelLight()
{
    RenderQuality quality;
    quality.pixelLightCount = 1;
    return quality;
}

// The level: render manager, scene, settings, a directional light, a
// camera and the lit objects.
struct LitLevel
{
    explicit LitLevel(GfxDevice& device)
    {
        InitializeEngineForBenchmarks();
        manager = CreateObject<RenderManager>();
        // Each manager goes into its slot as soon as it exists, ahead of the lights, cameras and
        // renderers that are attached further down.
        GetManagerTable().managers[kRenderManagerSlot] = manager;
        manager->SetWindowRect({0.0f, 0.0f, float(kFrameSize), float(kFrameSize)});
        scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = scene;
        material = Material::CreateMaterialFromShaderText(
            "Shader \"Lit\" { SubShader { Pass { Lighting On Material { Diffuse (1,1,1,1) Ambient (1,1,1,1) } } } }",
            0);
        settings = CreateObject<RenderSettings>();
        settings->ResetToDefaults();
        GetManagerTable().managers[kRenderSettingsSlot] = settings;
        settings->AfterLoad(kAfterLoadDefault);
        SetLightingHooks({&OnePixelLight, nullptr});

        // The quad is local to the constructor; both uploads finish before it goes away.
        LitQuad quad = MakeQuad();
        vbo = device.CreateVBO();
        const VertexStreams streams = MakeStreams(quad);
        vbo->UpdateVertexData(streams);
        vbo->UpdateIndexData(streams);

        light = AddObject({0.0f, 0.0f, 0.0f});
        Light* sun = CreateObject<Light>();
        sun->ResetToDefaults();
        sun->SetType(Light::kDirectional);
        // Keeps the light per vertex, like the single fixed-function light of the raw loop,
        // although the quality hook allows one pixel light.
        sun->SetRenderMode(Light::kRenderModeForceVertex);
        light->AttachComponent(*sun);

        GameObject* cameraObject = AddObject({0.0f, 0.0f, 0.0f});
        camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        // A plain colour clear, as the raw loop does at the start of its frame.
        camera->SetClearFlags(Camera::kClearSolidColor);
        cameraObject->AttachComponent(*camera);

        for (int i = 0; i < kObjectCount; ++i)
        {
            GameObject* gameObject = AddObject(ObjectPosition(i));
            QuadBufferRenderer* renderer = CreateObject<QuadBufferRenderer>();
            renderer->vbo = vbo;
            // The address of a member, so the level must not be moved or copied while its
            // renderers exist.
            renderer->binding = &binding;
            // All the objects share one material and refer to it by its instance ID.
            renderer->SetMaterial(material->GetInstanceID(), 0);
            gameObject->AttachComponent(*renderer);
        }
        Renderer::UpdateAllSceneNodes();
    }

    ~LitLevel()
    {
        for (GameObject* gameObject : objects)
            DestroyObject(gameObject);
        // Runs again once the renderers are gone, while the scene is still in its slot and the VBO
        // they drew still exists.
        Renderer::UpdateAllSceneNodes();
        GetGfxDevice().DeleteVBO(vbo);
        // The shader is reached through the material, so it has to be destroyed first.
        DestroyObject(material->GetShader());
        DestroyObject(material);
        SetLightingHooks({});
        // Each slot is cleared before its manager is destroyed, in the reverse of the order in
        // which they were filled.
        GetManagerTable().managers[kRenderSettingsSlot] = nullptr;
        DestroyObject(settings);
        GetManagerTable().managers[kSceneSlot] = nullptr;
        DestroyObject(scene);
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(manager);
    }

    GameObject* AddObject(const Vector3f& position)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        gameObject->AttachComponent(*transform);
        // The list is what the destructor works through; callers get a pointer they must not
        // destroy themselves.
        objects.push_back(gameObject);
        return gameObject;
    }

    RenderManager* manager = nullptr;
    Scene* scene = nullptr;
    RenderSettings* settings = nullptr;
    Material* material = nullptr;
    GameObject* light = nullptr;
    Camera* camera = nullptr;
    VBO* vbo = nullptr;
    // Initialised before the constructor body runs, which hands its address to the renderers.
    ChannelBinding binding = MakeBinding();
    std::vector<GameObject*> objects;
};

void BM_ForwardLoopDrawsLitObjects(benchmark::State& state)
{
    // Without a device the benchmark ends here, before anything has been built that would need
    // clearing up.
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    FreeABlockAsLoadingDoes();
    LitLevel level(*device);
    for (auto _ : state)
    {
        level.manager->RenderCameras();
        // Inside the timed part in both benchmarks, because OpenGL may only queue the draws and
        // the cost of finishing them has to count.
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
    device->InvalidateState();
}
BENCHMARK(BM_ForwardLoopDrawsLitObjects)->Unit(benchmark::kMillisecond);

// Reference: the same objects culled by nothing, sorted by nothing, drawn
// from the same buffer with one light and one material colour per object.
void BM_RawGLDrawsLitObjects(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    FreeABlockAsLoadingDoes();
    const GLFunctions& gl = GetGLFunctions();
    LitQuad quad = MakeQuad();
    uint8_t interleaved[4 * 24];
    for (int v = 0; v < 4; ++v)
    {
        // Position and normal take 12 bytes each, so a vertex is 24 bytes long: vertex 2 has its
        // position at byte 48 and its normal at byte 60.
        std::memcpy(interleaved + v * 24, quad.positions[v], 12);
        std::memcpy(interleaved + v * 24 + 12, quad.normals[v], 12);
    }
    RawGLMesh mesh = CreateRawGLMesh(interleaved, sizeof(interleaved), kQuadIndices, 6);

    Matrix4x4f projection;
    // At distance 60 this view reaches about 34.6 to each side, while the grid ends at 25.4, so
    // every quad is on screen.
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat lightDirection[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    std::vector<Matrix4x4f> modelViews(kObjectCount);
    Matrix4x4f flipZ;
    flipZ.SetScale({1.0f, 1.0f, -1.0f});
    for (int i = 0; i < kObjectCount; ++i)
    {
        Matrix4x4f model;
        model.SetTranslate(ObjectPosition(i));
        // Worked out before timing starts. The flip takes an object from z = 60 to z = -60, in
        // front of OpenGL's camera.
        modelViews[size_t(i)] = MultiplyMatrices4x4(flipZ, model);
    }
    device->InvalidateState();
    for (auto _ : state)
    {
        gl.Viewport(0, 0, kFrameSize, kFrameSize);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadMatrixf(projection.data);
        gl.MatrixMode(GL_MODELVIEW);
        gl.Enable(GL_DEPTH_TEST);
        gl.Enable(GL_LIGHTING);
        gl.LoadMatrixf(flipZ.data);
        // OpenGL transforms a light's position by the matrix loaded at the time of the call, so
        // the view matrix has to be loaded first. The fourth component of 0 makes the light
        // directional.
        gl.Lightfv(GL_LIGHT0, GL_POSITION, lightDirection);
        gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, white);
        gl.Enable(GL_LIGHT0);
        gl.EnableClientState(GL_VERTEX_ARRAY);
        gl.EnableClientState(GL_NORMAL_ARRAY);
        for (int i = 0; i < kObjectCount; ++i)
        {
            // The values never change but are sent again for each object, to match the state
            // changes the forward loop makes per object.
            gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            gl.Materialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
            gl.LoadMatrixf(modelViews[size_t(i)].data);
            // The mesh has to be bound before the pointers are set: with a buffer bound they are
            // byte offsets into it, 0 for positions and 12 for normals.
            BindRawGLMesh(mesh);
            gl.VertexPointer(3, GL_FLOAT, 24, nullptr);
            gl.NormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            DrawRawGLMesh(mesh);
        }
        gl.DisableClientState(GL_VERTEX_ARRAY);
        gl.DisableClientState(GL_NORMAL_ARRAY);
        device->FinishRendering();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjectCount);
    DeleteRawGLMesh(mesh);
    // The calls above went past the device, so it must forget the state it remembers before
    // another benchmark uses it.
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDrawsLitObjects)->Unit(benchmark::kMillisecond);
} // namespace
