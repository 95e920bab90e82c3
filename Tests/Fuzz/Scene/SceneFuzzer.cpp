// Loads arbitrary bytes as a level through the player's file manager: every
// object read, its pointers resolved and its load steps run; then what a
// game does with a scene (world values of every transform, a message to
// every game object and to each hierarchy, every sub-mesh of every mesh
// drawn with all channels through the recording device), what the first
// frame does with it (renderers placed in the scene, skinned meshes skinned,
// one behaviour pass, every camera culling and rendering on the recording
// device), what playing an animation does with every clip (each curve
// evaluated in and out of its keys, the range, a crop with a loop key as
// adding a clip makes) and the unload, which destroys everything. Nothing of it may crash, hang or leak.
#include "Player/EngineSubsystems.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/SerializedFileSize.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr const char* kLevelPath = "fuzzlevel";

// The process's graphics device for the whole run.
ScopedRecordingDevice* g_Device = nullptr;

void DiscardConsole(const char* /*text*/, size_t /*length*/)
{
}

std::vector<InstanceID> LiveObjects(ClassID classID)
{
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(classID, &ids);
    return ids;
}

void QueryScene()
{
    for (InstanceID id : LiveObjects(Transform::kClassID))
    {
        Transform* transform = ObjectCast<Transform>(FindObjectByInstanceID(id));
        if (transform == nullptr)
            continue;
        (void)transform->GetPosition();
        (void)transform->GetLocalToWorldMatrix();
        (void)transform->GetWorldToLocalMatrix();
        (void)transform->InverseTransformPoint(Vector3f{1.0f, 2.0f, 3.0f});
        if (transform->GetFather() == nullptr)
        {
            transform->SetLocalPosition(Vector3f{0.0f, 1.0f, 0.0f});
            transform->BroadcastMessage(EngineMessages::kOnLayersChanged);
        }
    }
    for (InstanceID id : LiveObjects(GameObject::kClassID))
    {
        if (GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id)))
            (void)gameObject->GetComponent<Transform>();
    }
    SendMessageToAllGameObjects(EngineMessages::kOnLayersChanged);
}

// What drawing and skinning read of a mesh: every channel interleaved into
// the device buffer, each sub-mesh's range and one past the last, the
// triangles and the reduced skin forms.
void UseMeshes(ScopedRecordingDevice& device)
{
    ChannelBinding binding;
    binding.Bind(kChannelSourceVertex, kBindTargetVertex);
    binding.Bind(kChannelSourceNormal, kBindTargetNormal);
    for (InstanceID id : LiveObjects(Mesh::kClassID))
    {
        Mesh* mesh = ObjectCast<Mesh>(FindObjectByInstanceID(id));
        if (mesh == nullptr)
            continue;
        for (int subMesh = 0; subMesh <= mesh->GetSubMeshCount(); ++subMesh)
            mesh->DrawSubMesh(binding, kVertexMaskAll, subMesh);
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        for (int bones : {1, 2, 4})
            (void)mesh->GetSkinInfluences(bones);
        mesh->RecalculateBounds();
    }
    // The device's call log would otherwise grow over the whole run.
    device->ClearCalls();
}

// Every query and builder of a loaded terrain, at its corners and beyond.
void UseTerrains()
{
    for (InstanceID id : LiveObjects(TerrainData::kClassID))
    {
        TerrainData* terrain = ObjectCast<TerrainData>(FindObjectByInstanceID(id));
        if (terrain == nullptr)
            continue;
        Heightmap& heightmap = terrain->GetHeightmap();
        for (float n : {-0.5f, 0.0f, 0.37f, 1.0f, 2.0f})
        {
            (void)heightmap.GetInterpolatedHeight(n, 1.0f - n);
            (void)heightmap.GetSteepness(n, n);
        }
        const int levels = heightmap.GetLevels();
        for (int level : {0, levels, levels + 1})
        {
            (void)heightmap.GetPatchBounds(0, 0, level);
            (void)heightmap.GetMaximumHeightError(1, 0, level);
        }
        Mesh* patch = CreateObject<Mesh>();
        heightmap.UpdatePatchMesh(*patch, 0, 0, std::max(levels - 1, 0), true, nullptr, 0);
        DestroyObject(patch);
        const float height = 0.75f;
        heightmap.SetHeights(heightmap.GetWidth() - 1, 0, 1, 1, &height, false);
        std::vector<int> patches;
        heightmap.SetHeights(0, heightmap.GetLength() - 1, 1, 1, &height, true);
        heightmap.ComputeDelayedLod(patches);
        DetailDatabase& details = terrain->GetDetailDatabase();
        const int resolution = details.GetResolution();
        std::vector<int> densities(64, 0);
        for (int layer : details.GetSupportedLayers(0, 0, resolution, resolution))
            details.GetDetailLayer(resolution > 8 ? resolution - 8 : 0, 0, std::min(resolution, 8), 1, layer,
                                   densities.data());
        details.RecalculateTreePositions();
        float weights[8];
        const SplatDatabase& splats = terrain->GetSplatDatabase();
        if (splats.GetSplatCount() <= 8)
            splats.GetAlphamaps(0, 0, 1, 1, weights);
    }
}

template <class Curve> void EvaluateAround(Curve curve)
{
    const CurveTimeRange range = curve.GetRange();
    for (float time : {range.start - 1.5f, range.start, 0.25f, range.end, range.end + 2.75f, 1.0e9f})
    {
        (void)curve.Evaluate(time);
        (void)curve.EvaluateClamped(time);
    }
}

void UseClips()
{
    for (InstanceID id : LiveObjects(AnimationClip::kClassID))
    {
        AnimationClip* clip = ObjectCast<AnimationClip>(FindObjectByInstanceID(id));
        if (clip == nullptr)
            continue;
        for (const AnimationClip::QuaternionCurve& entry : clip->GetRotationCurves())
            EvaluateAround(entry.curve);
        for (const AnimationClip::Vector3Curve& entry : clip->GetPositionCurves())
            EvaluateAround(entry.curve);
        for (const AnimationClip::Vector3Curve& entry : clip->GetScaleCurves())
            EvaluateAround(entry.curve);
        for (const AnimationClip::FloatCurve& entry : clip->GetFloatCurves())
            EvaluateAround(entry.curve);
        (void)clip->GetWrappedRange();
        const CurveTimeRange range = clip->GetRange();
        const float rate = clip->GetSampleRate();
        clip->EnsureQuaternionContinuity();
        if (std::isfinite(range.start * rate) && std::isfinite(range.end * rate) &&
            std::fabs(range.start * rate) < 1.0e6f && std::fabs(range.end * rate) < 1.0e6f)
            clip->Crop(static_cast<int>(range.start * rate) + 1, static_cast<int>(range.end * rate) - 1, true);
    }
}

// The managers a frame reaches through their slots, made before the load so
// the level's cameras and behaviours join them as they activate.
void InstallFrameManagers()
{
    ManagerTable& table = GetManagerTable();
    table.managers[kRenderManagerSlot] = CreateObject<RenderManager>();
    table.managers[kSceneSlot] = CreateObject<Scene>();
    table.managers[kBehaviourManagerSlot] = CreateObject<BehaviourManager>();
    table.managers[kPhysicsManagerSlot] = CreateObject<PhysicsManager>();
}

// The steps of the player's frame that work on a loaded level.
void RunFrame(ScopedRecordingDevice& device)
{
    if (PhysicsManager* physics = GetPhysicsManager())
    {
        physics->SyncRigidbodyTransforms();
        physics->FixedUpdate(0.02f);
        physics->InterpolateBodies(0.01f, 0.02f);
    }
    ParticleEmitter::UpdateAllParticleEmitters();
    Renderer::UpdateAllSceneNodes();
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    if (BaseBehaviourManager* behaviours = GetBehaviourManager())
        behaviours->Update();
    if (RenderManager* renderManager = GetRenderManager())
    {
        renderManager->RenderOffscreenCameras();
        renderManager->RenderCameras();
    }
    if (Scene* scene = GetScene())
        scene->ClearIntermediateRenderers();
    device->ClearCalls();
}

// Game objects first, each taking its components and its subtree along,
// then whatever is left (the frame's managers too, which leave their slots).
void DestroyEverything()
{
    for (ClassID classID : {GameObject::kClassID, Object::kClassID})
    {
        for (InstanceID id : LiveObjects(classID))
            DestroyObject(FindObjectByInstanceID(id));
    }
}

void LoadLevel(const uint8_t* data, size_t size)
{
    InstalledFileManager fileManager;
    if (!fileManager.AddMemoryFile(kLevelPath, data, static_cast<int>(size)))
        return;
    InstallFrameManagers();
    fileManager.LoadObjectsOfFile(kLevelPath, nullptr);
    // A loaded level's objects are scene objects: no longer bound to the
    // file, so destroying a game object destroys what it owns.
    for (InstanceID id : fileManager.CollectInstanceIDsOfFile(kLevelPath))
        fileManager.ForgetObject(id, 0);
    QueryScene();
    UseMeshes(*g_Device);
    UseClips();
    UseTerrains();
    RunFrame(*g_Device);
    DestroyEverything();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    // Colliders and bodies run on Bullet, as in the player.
    GetEngineSubsystem(EngineLink::kPhysicsWorld).install();
    g_Device = new ScopedRecordingDevice;
    // Passes read the materials' properties, as in the player.
    static const ScopedPropertySheetScopes s_Scopes;
    // Hostile files log a great deal; the messages are not what is tested.
    SetConsoleWriter(DiscardConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Real levels are larger, but the fuzzer's gains come from small ones.
    if (size < 12 || size > (1u << 20))
        return 0;
    const std::vector<uint8_t> fixed = WithHeaderFileSize(data, size);
    LoadLevel(fixed.data(), fixed.size());
    return 0;
}
