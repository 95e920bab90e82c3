// A frame of the sample game's level grown to 5 000 cubes under its
// directional sun: mesh renderers culled, lit and drawn by a camera through
// the render manager and the forward render loop, beside a raw OpenGL loop
// drawing the same cubes from one buffer with the same pass state and the
// same light, one matrix load and one indexed draw per cube.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/LoadedHeap.h"
#include "Benchmarks/Support/RawGLMeshFromMesh.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BuiltinResources/DiffuseShader.h"
#include "Tools/BuiltinResources/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kCubeCount = 5000;
constexpr int kColumns = 100;
constexpr int kFrameSize = 256;

// Where cube i stands: a wall of 100 x 50 cubes side by side facing a
// camera at the origin, every cube inside its frustum.
Vector3f CubePosition(int i)
{
    return {float(i % kColumns) - 49.5f, float(i / kColumns) - 24.5f, 90.0f};
}

// The sample's sun: a white directional light turned down and to the side.
const Vector3f kSunDegrees{50.0f, -30.0f, 0.0f};
constexpr float kDegreesToRadians = 0.017453292f;

// The level: a render manager, a scene and the render settings in their
// slots, the sun, a camera, and the cubes, all sharing one cube mesh and one
// diffuse material.
class CubeLevel
{
public:
    CubeLevel()
    {
        m_Manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = m_Manager;
        m_Scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = m_Scene;
        m_Manager->SetWindowRect(Rectf{0, 0, float(kFrameSize), float(kFrameSize)});
        m_Settings = CreateObject<RenderSettings>();
        m_Settings->ResetToDefaults();
        GetManagerTable().managers[kRenderSettingsSlot] = m_Settings;
        m_Settings->AfterLoad(kAfterLoadDefault);

        m_Material = Material::CreateMaterialFromShaderText(kBuiltinDiffuseShaderText, 0);
        m_Material->SetColor(FastPropertyName("_Color"), ColorRGBA{0.9f, 0.45f, 0.2f, 1.0f});
        m_Mesh = CreateObject<Mesh>();
        BuildPrimitiveMesh(PrimitiveShape::kCube, *m_Mesh);

        m_SunObject = MakeGameObject({0, 10, 0});
        m_SunObject->GetComponent<Transform>()->SetLocalRotation(EulerToQuaternion(kSunDegrees * kDegreesToRadians));
        m_Sun = CreateObject<Light>();
        m_Sun->ResetToDefaults();
        m_Sun->SetType(Light::kDirectional);
        m_SunObject->AttachComponent(*m_Sun);

        m_CameraObject = MakeGameObject({0, 0, 0});
        auto* camera = CreateObject<Camera>();
        camera->ResetToDefaults();
        m_CameraObject->AttachComponent(*camera);
        m_Camera = camera;

        for (int i = 0; i < kCubeCount; ++i)
        {
            GameObject* cube = MakeGameObject(CubePosition(i));
            auto* filter = CreateObject<MeshFilter>();
            filter->SetMesh(m_Mesh);
            cube->AttachComponent(*filter);
            auto* renderer = CreateObject<MeshRenderer>();
            cube->AttachComponent(*renderer);
            renderer->SetMaterial(m_Material->GetInstanceID(), 0);
            m_Cubes.push_back(cube);
        }
        Renderer::UpdateAllSceneNodes();
    }

    ~CubeLevel()
    {
        for (GameObject* cube : m_Cubes)
            DestroyObject(cube);
        DestroyObject(m_CameraObject);
        DestroyObject(m_SunObject);
        Renderer::UpdateAllSceneNodes();
        GetManagerTable().managers[kRenderSettingsSlot] = nullptr;
        DestroyObject(m_Settings);
        GetManagerTable().managers[kSceneSlot] = nullptr;
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(m_Scene);
        DestroyObject(m_Manager);
        DestroyObject(m_Mesh);
        Shader* shader = m_Material->GetShader();
        DestroyObject(m_Material);
        DestroyObject(shader);
    }

    // What the player does for the level in one frame: refresh moved
    // renderers, then cull and draw every camera.
    void RenderFrame()
    {
        Renderer::UpdateAllSceneNodes();
        m_Manager->RenderCameras();
    }

    Mesh& GetMesh() { return *m_Mesh; }
    Camera& GetCamera() { return *m_Camera; }
    Material& GetMaterial() { return *m_Material; }
    Light& GetSun() { return *m_Sun; }
    const RenderSettings& GetSettings() const { return *m_Settings; }

private:
    static GameObject* MakeGameObject(const Vector3f& position)
    {
        auto* gameObject = CreateObject<GameObject>();
        auto* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        gameObject->AttachComponent(*transform);
        return gameObject;
    }

    RenderManager* m_Manager = nullptr;
    Scene* m_Scene = nullptr;
    RenderSettings* m_Settings = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_SunObject = nullptr;
    Light* m_Sun = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Cubes;
};

void BM_MeshRenderersDrawTheCubeLevel(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    FreeABlockAsLoadingDoes();
    {
        CubeLevel level;
        for (auto _ : state)
        {
            device->GetStats().ResetFrame();
            level.RenderFrame();
            device->FinishRendering();
        }
        // Every cube passed the cull and was drawn.
        state.counters["draws"] = double(device->GetStats().GetFrame().drawCalls);
        state.SetItemsProcessed(int64_t(state.iterations()) * kCubeCount);
    }
    device->InvalidateState();
}
BENCHMARK(BM_MeshRenderersDrawTheCubeLevel)->Unit(benchmark::kMillisecond);

// Reference: the cube's interleaved positions, normals and texture
// coordinates in one buffer, the pass, the ambient and the sun set up once,
// then per cube its world-to-camera matrix and one draw.
void BM_RawGLDrawsTheCubeLevel(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    FreeABlockAsLoadingDoes();
    {
        CubeLevel level;
        const GLFunctions& gl = GetGLFunctions();
        RawGLMesh buffers = CreateRawGLMeshFromMesh(level.GetMesh());

        // The camera's frame: the same viewport, matrices and clear.
        Camera& camera = level.GetCamera();
        camera.SetAspect(1.0f);
        const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
        const Matrix4x4f projection = camera.GetProjectionMatrix();
        // Towards the sun, in world space (the modelview turns it).
        const Vector3f forward = level.GetSun().GetForward();
        const GLfloat sunDirection[4] = {-forward.x, -forward.y, -forward.z, 0.0f};
        const ColorRGBA& color = level.GetSun().GetColor();
        const float intensity = level.GetSun().GetIntensity();
        const ColorRGBA sunColor{color.r * intensity, color.g * intensity, color.b * intensity, color.a};
        for (auto _ : state)
        {
            device->SetViewport(0, 0, kFrameSize, kFrameSize);
            device->Clear(true, true, camera.GetBackgroundColor(), 1.0f);
            device->SetProjectionMatrix(projection);
            level.GetMaterial().SetPass(0);
            gl.MatrixMode(GL_MODELVIEW);
            gl.LoadMatrixf(worldToCamera.data);
            const ColorRGBA ambient = level.GetSettings().GetAmbientLight();
            gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, &ambient.r);
            gl.Lightfv(GL_LIGHT0, GL_POSITION, sunDirection);
            gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, &sunColor.r);
            gl.Enable(GL_LIGHT0);
            BindRawGLMeshArrays(buffers);
            gl.MatrixMode(GL_MODELVIEW);
            for (int i = 0; i < kCubeCount; ++i)
            {
                Matrix4x4f modelView = worldToCamera;
                modelView.Translate(CubePosition(i));
                gl.LoadMatrixf(modelView.data);
                DrawRawGLMesh(buffers);
            }
            gl.Finish();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kCubeCount);
        UnbindRawGLMeshArrays();
        gl.Disable(GL_LIGHT0);
        DeleteRawGLMesh(buffers);
    }
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDrawsTheCubeLevel)->Unit(benchmark::kMillisecond);
} // namespace
