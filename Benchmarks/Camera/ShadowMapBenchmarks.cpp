// One spot light's shadow pass over 2 000 cubes in its cone: the map's size
// worked out, a depth map borrowed from the pool, the casters collected from
// the scene (their slots held and released) and drawn depth-only with the
// caster pass, each with its own bias. Beside it a raw OpenGL loop drawing
// the same cubes into the same depth map with the same caster pass, set up
// once, then one matrix load and one indexed draw per cube. Goal: within
// 1.5 on llvmpipe.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/RawGLMeshFromMesh.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/ShadowMaps.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BuiltinResources/PrimitiveMeshes.h"
#include "Tools/BuiltinResources/ShadowShaders.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kCasterCount = 2000;
constexpr int kColumns = 50;
constexpr int kFrameSize = 512;

// Where cube i stands: a floor of 50 x 40 cubes one unit apart, all inside
// the cone of a spot light 30 units above its middle.
Vector3f CubePosition(int i)
{
    return {float(i % kColumns) - 24.5f, 0.0f, float(i / kColumns) - 19.5f};
}

// A render manager and a scene in their slots, a camera looking down at the
// floor, the spot light straight above it, and the cubes, sharing one cube
// mesh and one material whose shader has the built-in caster pass.
class CasterLevel
{
public:
    CasterLevel()
    {
        m_Manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = m_Manager;
        m_Scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = m_Scene;
        m_Manager->SetWindowRect(Rectf{0, 0, float(kFrameSize), float(kFrameSize)});

        const std::string shader =
            "Shader \"Caster\" { SubShader { Pass { Color (1,1,1,1) }\n" + GetShadowCasterPassText() + "} }";
        m_Material = Material::CreateMaterialFromShaderText(shader.c_str(), 0);
        m_Mesh = CreateObject<Mesh>();
        BuildPrimitiveMesh(PrimitiveShape::kCube, *m_Mesh);

        // Down the y axis: +z turned onto -y.
        const Quaternionf down = AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, 1.5707964f);
        m_LightObject = MakeGameObject({0.0f, 30.0f, 0.0f}, down);
        m_Light = CreateObject<Light>();
        m_Light->ResetToDefaults();
        m_Light->SetType(Light::kSpot);
        m_Light->SetSpotAngle(90.0f);
        m_Light->SetRange(40.0f);
        ShadowSettings shadows = m_Light->GetShadows();
        shadows.m_Type = ShadowSettings::kHardShadows;
        m_Light->SetShadows(shadows);
        m_LightObject->AttachComponent(*m_Light);

        m_CameraObject = MakeGameObject({0.0f, 40.0f, -40.0f}, AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, 0.785398f));
        m_Camera = CreateObject<Camera>();
        m_Camera->ResetToDefaults();
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->SetAspect(1.0f);

        for (int i = 0; i < kCasterCount; ++i)
        {
            GameObject* cube = MakeGameObject(CubePosition(i), {0.0f, 0.0f, 0.0f, 1.0f});
            auto* filter = CreateObject<MeshFilter>();
            filter->SetMesh(m_Mesh);
            cube->AttachComponent(*filter);
            auto* renderer = CreateObject<MeshRenderer>();
            cube->AttachComponent(*renderer);
            renderer->SetMaterial(m_Material->GetInstanceID(), 0);
            m_Cubes.push_back(cube);
        }
        Renderer::UpdateAllSceneNodes();

        // What the forward loop hands the shadow pass for this camera.
        m_Data.camera = m_Camera;
        m_Data.worldToClip = m_Camera->GetWorldToClipMatrix();
        m_Data.clipToWorld = m_Camera->GetClipToWorldMatrix();
        m_Data.cameraPosition = m_Camera->GetPosition();
        m_Data.nearClip = m_Camera->GetNear();
        m_Data.farClip = m_Camera->GetFar();
        m_Data.shadowDistance = 150.0f;
        const Rectf viewport = m_Camera->GetScreenViewportRect();
        m_Data.viewportWidth = viewport.width;
        m_Data.viewportHeight = viewport.height;
        m_Data.cullingMask = m_Camera->GetCullingMask();
    }

    ~CasterLevel()
    {
        for (GameObject* cube : m_Cubes)
            DestroyObject(cube);
        DestroyObject(m_CameraObject);
        DestroyObject(m_LightObject);
        Renderer::UpdateAllSceneNodes();
        GetManagerTable().managers[kSceneSlot] = nullptr;
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(m_Scene);
        DestroyObject(m_Manager);
        DestroyObject(m_Mesh);
        Shader* shader = m_Material->GetShader();
        DestroyObject(m_Material);
        DestroyObject(shader);
    }

    // The light's shadow pass as the forward loop runs it; the map goes
    // back to the pool. Null when no map was drawn.
    RenderTexture* RenderMap()
    {
        Matrix4x4f matrices[kMaxShadowCascades];
        RenderTexture* map = RenderShadowMap(m_Data, BoundsMinMax::Empty(), *m_Light, matrices);
        if (map != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(map);
        return map;
    }

    Mesh& GetMesh() { return *m_Mesh; }
    Material& GetMaterial() { return *m_Material; }
    Light& GetLight() { return *m_Light; }

private:
    static GameObject* MakeGameObject(const Vector3f& position, const Quaternionf& rotation)
    {
        auto* gameObject = CreateObject<GameObject>();
        auto* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        transform->SetLocalPosition(position);
        transform->SetLocalRotation(rotation);
        gameObject->AttachComponent(*transform);
        return gameObject;
    }

    RenderManager* m_Manager = nullptr;
    Scene* m_Scene = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_LightObject = nullptr;
    Light* m_Light = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<GameObject*> m_Cubes;
    ShadowCameraData m_Data;
};

void BM_SpotShadowPassOf2000Casters(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        CasterLevel level;
        int mapSize = 0;
        for (auto _ : state)
        {
            device->GetStats().ResetFrame();
            RenderTexture* map = level.RenderMap();
            RenderTexture::SetActive(nullptr);
            device->FinishRendering();
            mapSize = map != nullptr ? map->GetDataWidth() : 0;
        }
        // Every caster was drawn into a map of this size.
        state.counters["draws"] = double(device->GetStats().GetFrame().drawCalls);
        state.counters["map"] = double(mapSize);
        state.SetItemsProcessed(int64_t(state.iterations()) * kCasterCount);
    }
    device->InvalidateState();
}
BENCHMARK(BM_SpotShadowPassOf2000Casters)->Unit(benchmark::kMillisecond);

// Reference: the map the shadow pass draws, borrowed from the pool at the
// same size; the cube in one buffer, the caster pass and the light's
// projection set up once with colour writes off, then per cube its
// light-space matrix and one draw.
void BM_RawGLDepthOnlyLoopOfTheSameCasters(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        CasterLevel level;
        RenderTexture* first = level.RenderMap();
        if (first == nullptr)
        {
            state.SkipWithError("the shadow pass drew no map");
            return;
        }
        const int size = first->GetDataWidth();
        RenderBufferManager& pool = GetRenderBufferManager();
        const GLFunctions& gl = GetGLFunctions();
        RawGLMesh buffers = CreateRawGLMeshFromMesh(level.GetMesh());
        const ShadowProjection projection = CalculateSpotShadowMatrix(level.GetLight());
        Material& material = level.GetMaterial();
        static const FastPropertyName directionBias("_LightDirectionBias");
        // Unrotated cubes of one size share the light's direction and bias.
        const Vector3f direction = level.GetLight().GetForward();
        GetGlobalPropertySheet(0)->SetVector(directionBias, {direction.x, direction.y, direction.z, 0.0f});
        for (auto _ : state)
        {
            RenderTexture* map = pool.GetTempBuffer(size, size, kRTDepth24, kRTFormatDepth, false, true);
            if (!map->IsCreated())
                map->Create();
            RenderTexture::SetActive(map);
            device->SetColorMask(0);
            device->Clear(false, true, ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f}, 1.0f);
            device->SetProjectionMatrix(projection.projection);
            material.GetShader()->SetShadowCasterPass(&material.GetProperties());
            device->SetColorMask(0);
            BindRawGLMeshArrays(buffers);
            gl.MatrixMode(GL_MODELVIEW);
            for (int i = 0; i < kCasterCount; ++i)
            {
                Matrix4x4f modelView = projection.view;
                modelView.Translate(CubePosition(i));
                gl.LoadMatrixf(modelView.data);
                DrawRawGLMesh(buffers);
            }
            pool.ReleaseTempBuffer(map);
            RenderTexture::SetActive(nullptr);
            gl.Finish();
        }
        state.counters["map"] = double(size);
        state.SetItemsProcessed(int64_t(state.iterations()) * kCasterCount);
        UnbindRawGLMeshArrays();
        DeleteRawGLMesh(buffers);
        device->SetColorMask(15);
    }
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDepthOnlyLoopOfTheSameCasters)->Unit(benchmark::kMillisecond);
} // namespace
