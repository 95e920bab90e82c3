// 1 000 meshes a script queues for one frame (a cube each, one unlit
// material), culled and drawn by a camera through the render manager and
// the forward render loop and deleted at the frame's end, beside a raw
// OpenGL loop drawing the same cubes from one buffer with the same pass
// state, one matrix load and one indexed draw per cube. Goal: within 1.5.
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/RawGLMeshFromMesh.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BuiltinResources/PrimitiveMeshes.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kMeshCount = 1000;
constexpr int kColumns = 50;
constexpr int kFrameSize = 256;

// Where mesh i stands: a wall of 50 x 20 cubes facing a camera at the
// origin, every cube inside its frustum.
Vector3f MeshPosition(int i)
{
    return {float(i % kColumns) - 24.5f, float(i / kColumns) - 9.5f, 45.0f};
}

// A render manager and a scene in their slots, a camera, one cube mesh and
// one unlit material.
class QueuedMeshLevel
{
public:
    QueuedMeshLevel()
    {
        m_Manager = CreateObject<RenderManager>();
        GetManagerTable().managers[kRenderManagerSlot] = m_Manager;
        m_Scene = CreateObject<Scene>();
        GetManagerTable().managers[kSceneSlot] = m_Scene;
        m_Manager->SetWindowRect(Rectf{0, 0, float(kFrameSize), float(kFrameSize)});
        m_Material = Material::CreateMaterialFromShaderText(
            "Shader \"Unlit\" { SubShader { Pass { Color (0.9,0.45,0.2,1) } } }", 0);
        m_Mesh = CreateObject<Mesh>();
        BuildPrimitiveMesh(PrimitiveShape::kCube, *m_Mesh);
        m_CameraObject = CreateObject<GameObject>();
        auto* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        m_CameraObject->AttachComponent(*transform);
        m_Camera = CreateObject<Camera>();
        m_Camera->ResetToDefaults();
        m_CameraObject->AttachComponent(*m_Camera);
        m_Camera->SetAspect(1.0f);
    }

    ~QueuedMeshLevel()
    {
        DestroyObject(m_CameraObject);
        GetManagerTable().managers[kSceneSlot] = nullptr;
        GetManagerTable().managers[kRenderManagerSlot] = nullptr;
        DestroyObject(m_Scene);
        DestroyObject(m_Manager);
        DestroyObject(m_Mesh);
        Shader* shader = m_Material->GetShader();
        DestroyObject(m_Material);
        DestroyObject(shader);
    }

    // A script's frame: every mesh queued for every camera, the cameras
    // drawn, the queue emptied at the end.
    void RenderFrame()
    {
        for (int i = 0; i < kMeshCount; ++i)
        {
            Matrix4x4f matrix = kIdentityMatrix4x4f;
            matrix.SetTranslate(MeshPosition(i));
            auto* renderer = new IntermediateRenderer(matrix, m_Mesh, m_Material->GetInstanceID(), 1u, false, false, 0);
            QueueIntermediateRenderer(*renderer, nullptr);
        }
        m_Manager->RenderCameras();
        m_Scene->ClearIntermediateRenderers();
    }

    Mesh& GetMesh() { return *m_Mesh; }
    Camera& GetCamera() { return *m_Camera; }
    Material& GetMaterial() { return *m_Material; }

private:
    RenderManager* m_Manager = nullptr;
    Scene* m_Scene = nullptr;
    Material* m_Material = nullptr;
    Mesh* m_Mesh = nullptr;
    GameObject* m_CameraObject = nullptr;
    Camera* m_Camera = nullptr;
};

void BM_QueuedMeshesDrawnForOneFrame(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        QueuedMeshLevel level;
        for (auto _ : state)
        {
            device->GetStats().ResetFrame();
            level.RenderFrame();
            device->FinishRendering();
        }
        // Every queued mesh passed the cull and was drawn.
        state.counters["draws"] = double(device->GetStats().GetFrame().drawCalls);
        state.SetItemsProcessed(int64_t(state.iterations()) * kMeshCount);
    }
    device->InvalidateState();
}
BENCHMARK(BM_QueuedMeshesDrawnForOneFrame)->Unit(benchmark::kMillisecond);

// Reference: the cube's positions, normals and texture coordinates in one buffer, the pass set up
// once, then per cube its world-to-camera matrix and one draw.
void BM_RawGLDrawsTheSameMeshes(benchmark::State& state)
{
    GfxDevice* device = StartEngineWithDevice(state);
    if (device == nullptr)
        return;
    {
        QueuedMeshLevel level;
        const GLFunctions& gl = GetGLFunctions();
        RawGLMesh buffers = CreateRawGLMeshFromMesh(level.GetMesh());
        Camera& camera = level.GetCamera();
        const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
        const Matrix4x4f projection = camera.GetProjectionMatrix();
        for (auto _ : state)
        {
            device->SetViewport(0, 0, kFrameSize, kFrameSize);
            device->Clear(true, true, camera.GetBackgroundColor(), 1.0f);
            device->SetProjectionMatrix(projection);
            level.GetMaterial().SetPass(0);
            BindRawGLMeshArrays(buffers);
            gl.MatrixMode(GL_MODELVIEW);
            for (int i = 0; i < kMeshCount; ++i)
            {
                Matrix4x4f modelView = worldToCamera;
                modelView.Translate(MeshPosition(i));
                gl.LoadMatrixf(modelView.data);
                DrawRawGLMesh(buffers);
            }
            gl.Finish();
        }
        state.SetItemsProcessed(int64_t(state.iterations()) * kMeshCount);
        UnbindRawGLMeshArrays();
        DeleteRawGLMesh(buffers);
    }
    device->InvalidateState();
}
BENCHMARK(BM_RawGLDrawsTheSameMeshes)->Unit(benchmark::kMillisecond);
} // namespace
