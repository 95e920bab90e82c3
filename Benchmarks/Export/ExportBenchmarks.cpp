// The cost of one binding call from a script: a Transform's position getter
// (wrapper resolution, the engine's world-position computation and a 12-byte
// result), beside an internal call with no body and no arguments (the
// runtime's own transition cost) and beside the same getter called from C++.
// Each benchmark makes kCallsPerLoop calls per iteration; the items/s column
// compares them per call. No goal ratio is set for these.
//
// A script's round trip of a mesh's 65 000 positions (Mesh.vertices read
// into a new array and written back) beside the same two copies made from
// C++ (into a vector and back through Mesh::SetVertices); goal: the script
// within 1.2 times the C++ time.
//
// 10 000 GL.Vertex3 calls from a script in one immediate batch, beside the
// same loop of empty internal calls plus the same batch of device calls
// from C++ (on the OpenGL device, headless); goal: the script within 1.2
// times the sum of the two.
//
// 1 000 Graphics.DrawMesh calls from a script, each queueing a mesh for the
// frame's cameras, beside the same queueing from C++ (BM_EmptyInternalCall
// gives the 1 000 empty internal calls to add to it); both empty the level's
// queue after each 1 000. Goal: the script within 1.2 times the sum. A second
// C++ side builds each call's matrix from a position and rotation, as the
// script's operation must; the first builds it once.
//
// One million Quaternion.Slerp calls from a script beside as many internal
// calls taking the same arguments and returning the first (no body); goal:
// the script within 1.2 times the empty calls.
//
// 100 000 Physics.Raycast calls from a script, each hitting a box 10 m
// ahead in the physics world the benchmark installs, beside the physics
// manager's ray cast of the same rays from C++ plus as many empty internal
// calls; goal: the script within 1.2 times the sum of the two. As many empty
// calls taking the ray cast's arguments and hit record show the runtime's
// passing of them apart.
//
// One million AnimationCurve.Evaluate calls from a script, sweeping an
// eleven-key curve, beside the same evaluations of the same keys from C++
// plus as many empty internal calls; goal: the script within 1.2 times the
// sum of the two.
//
// A script's read of an emitter's 16 250 particles (ParticleEmitter.particles
// into a new array) and its write of them back, each beside the same
// conversion from C++ (the emitter's records into a vector of script
// particles, and a vector of them into the emitter's records); goal: each
// script side within 1.2 times its C++ side. The read is also measured
// from C++ into a new managed array, as the binding makes it, which shows
// the runtime's allocation of a 780 KB array apart from the binding.
// Run: build/release/Benchmarks/Export/ExportBenchmarks
#include "Benchmarks/GfxDevice/BenchmarkDevice.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Benchmarks/Support/BenchmarkPhysicsWorld.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Export/ScriptAnimationCurve.h"
#include "Runtime/Export/ScriptBindingTypes.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptPhysicsRecords.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using namespace MonoAPI;

constexpr int kCallsPerLoop = 1000;
constexpr size_t kMeshVertexCount = 65000;
constexpr int kImmediateVertexCount = 10000;
constexpr int kSlerpCount = 1000000;
constexpr int kRaycastCount = 100000;
constexpr int kCurveEvaluationCount = 1000000;

void EmptyInternalCall()
{
}

Quaternionf EmptySlerpShapedCall(Quaternionf from, Quaternionf /*to*/, float /*t*/)
{
    return from;
}

// A hit 10 m ahead, as the box gives, without casting anything.
ScriptingBool EmptyRaycastShapedCall(Vector3f /*origin*/, Vector3f /*direction*/, ScriptRaycastHit* hitInfo,
                                     float /*distance*/, int /*layerMask*/)
{
    hitInfo->distance = 9.5f;
    return 1;
}

// The runtime starts once per process, with the binding tables registered.
MonoClass* GetLoopClass()
{
    static MonoClass* loops = []() -> MonoClass*
    {
        InitializeEngineForBenchmarks();
        if (!StartScriptTestRuntime({"ExportBenchmarkScripts.dll"}))
            return nullptr;
        mono_add_internal_call("KorvaEngine.Benchmarks.BindingCallLoops::EmptyInternalCall",
                               reinterpret_cast<const void*>(&EmptyInternalCall));
        mono_add_internal_call("KorvaEngine.Benchmarks.BindingCallLoops::EmptySlerpShapedCall",
                               reinterpret_cast<const void*>(&EmptySlerpShapedCall));
        mono_add_internal_call("KorvaEngine.Benchmarks.BindingCallLoops::EmptyRaycastShapedCall",
                               reinterpret_cast<const void*>(&EmptyRaycastShapedCall));
        return GetMonoManager()->FindClass("BindingCallLoops", "KorvaEngine.Benchmarks");
    }();
    return loops;
}

// A transform two levels below a root, so the world position is computed;
// made once and shared by the benchmarks.
Transform& GetNestedTransform()
{
    static Transform& leaf = []() -> Transform&
    {
        InitializeEngineForBenchmarks();
        Transform& root = *MakeGameObjectWithTransform("Root")->GetComponent<Transform>();
        Transform& middle = *MakeGameObjectWithTransform("Middle")->GetComponent<Transform>();
        Transform& nested = *MakeGameObjectWithTransform("Leaf")->GetComponent<Transform>();
        middle.SetParent(&root);
        nested.SetParent(&middle);
        root.SetLocalPosition({1, 2, 3});
        middle.SetLocalPosition({4, 5, 6});
        return nested;
    }();
    return leaf;
}

// A mesh of 65 000 positions, made once.
Mesh& GetLargeMesh()
{
    static Mesh& mesh = []() -> Mesh&
    {
        InitializeEngineForBenchmarks();
        Mesh* made = CreateObject<Mesh>();
        std::vector<Vector3f> positions(kMeshVertexCount);
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = Vector3f{float(i), float(i % 7), float(i % 13)};
        made->SetVertices(positions.data(), positions.size());
        return *made;
    }();
    return mesh;
}

// The physics manager in its slot and a box 10 m ahead of the origin, made
// once and kept for the process.
PhysicsManager& GetRayScene()
{
    static PhysicsManager& scene = []() -> PhysicsManager&
    {
        InitializeEngineForBenchmarks();
        static const BenchmarkPhysicsWorld world;
        PhysicsManager* manager = CreateObject<PhysicsManager>();
        GetManagerTable().managers[kPhysicsManagerSlot] = manager;
        GameObject* box = MakeGameObjectWithTransform("Box");
        box->GetComponent<Transform>()->SetPosition({0.0f, 0.0f, 10.0f});
        BoxCollider* collider = CreateObject<BoxCollider>();
        collider->ResetToDefaults();
        box->AttachComponent(*collider);
        return *manager;
    }();
    return scene;
}

// An emitter holding the most particles an emitter keeps, each alive for
// long enough, made once.
ParticleEmitter& GetFullEmitter()
{
    static ParticleEmitter& emitter = []() -> ParticleEmitter&
    {
        InitializeEngineForBenchmarks();
        GameObject* holder = MakeGameObjectWithTransform("Emitter");
        auto* made = CreateObject<EllipsoidParticleEmitter>();
        made->ResetToDefaults();
        holder->AttachComponent(*made);
        std::vector<ScriptParticle> particles(kMaxParticleCount);
        for (size_t i = 0; i < particles.size(); ++i)
        {
            const float f = float(i);
            particles[i] = {
                {f * 0.01f, 1.0f, -f * 0.001f}, {0.5f, 2.0f, 0.0f}, 0.2f, 100.0f, {1.0f, 0.5f, 0.25f, 1.0f}};
        }
        made->SetParticles(particles.data(), int(particles.size()));
        return *made;
    }();
    return emitter;
}

// Runs a script loop of callsPerLoop calls each iteration. A loop that
// returns a sum or a count of what its calls did is checked: none is no work
// measured (a scene that is not there, calls that found nothing), reported as
// the error noWork instead of a time.
void RunLoop(benchmark::State& state, const char* method, void* instanceArgument, int callsPerLoop = kCallsPerLoop,
             const char* noWork = nullptr)
{
    MonoClass* loops = GetLoopClass();
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, method, -1) : nullptr;
    if (loop == nullptr)
    {
        state.SkipWithError("the benchmark scripts did not load");
        return;
    }
    int count = callsPerLoop;
    void* withInstance[] = {instanceArgument, &count};
    void* countOnly[] = {&count};
    MonoObject* result = nullptr;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        result = mono_runtime_invoke(loop, nullptr, instanceArgument != nullptr ? withInstance : countOnly, &exception);
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * callsPerLoop);
    // The loops return a float sum or an int count: zero has all bits clear
    // in either.
    uint32_t bits = 0;
    if (noWork != nullptr && result != nullptr)
        std::memcpy(&bits, mono_object_unbox(result), sizeof(bits));
    if (noWork != nullptr && bits == 0)
        state.SkipWithError(noWork);
}

void BM_TransformPositionBinding(benchmark::State& state)
{
    if (GetLoopClass() == nullptr)
    {
        state.SkipWithError("the scripting runtime did not start");
        return;
    }
    RunLoop(state, "ReadTransformPosition", GetOrCreateManagedWrapper(&GetNestedTransform()));
}
BENCHMARK(BM_TransformPositionBinding);

void BM_EmptyInternalCall(benchmark::State& state)
{
    RunLoop(state, "CallEmptyInternalCall", nullptr);
}
BENCHMARK(BM_EmptyInternalCall);

void BM_TransformPositionFromCpp(benchmark::State& state)
{
    Transform& transform = GetNestedTransform();
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            benchmark::DoNotOptimize(&transform);
            sum += transform.GetPosition().x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_TransformPositionFromCpp);
void BM_MeshVerticesFromScript(benchmark::State& state)
{
    if (GetLoopClass() == nullptr)
    {
        state.SkipWithError("the scripting runtime did not start");
        return;
    }
    RunLoop(state, "CopyMeshVertices", GetOrCreateManagedWrapper(&GetLargeMesh()), 1, "the mesh read no positions");
}
BENCHMARK(BM_MeshVerticesFromScript);

void BM_MeshVerticesFromCpp(benchmark::State& state)
{
    Mesh& mesh = GetLargeMesh();
    for (auto _ : state)
    {
        std::vector<Vector3f> vertices(mesh.GetVertices());
        mesh.SetVertices(vertices.data(), vertices.size());
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeshVerticesFromCpp);

void BM_ImmediateVerticesFromScript(benchmark::State& state)
{
    if (GetBenchmarkDevice(state) == nullptr)
        return;
    RunLoop(state, "DrawImmediateVertices", nullptr, kImmediateVertexCount);
}
BENCHMARK(BM_ImmediateVerticesFromScript);

void BM_EmptyInternalCallsForImmediateVertices(benchmark::State& state)
{
    RunLoop(state, "CallEmptyInternalCall", nullptr, kImmediateVertexCount);
}
BENCHMARK(BM_EmptyInternalCallsForImmediateVertices);

void BM_ImmediateVerticesFromCpp(benchmark::State& state)
{
    GfxDevice* device = GetBenchmarkDevice(state);
    if (device == nullptr)
        return;
    for (auto _ : state)
    {
        device->ImmediateBegin(kPrimitiveQuads);
        for (int i = 0; i < kImmediateVertexCount; ++i)
            device->ImmediateVertex(1, 2, 3);
        device->ImmediateEnd();
    }
    state.SetItemsProcessed(state.iterations() * kImmediateVertexCount);
}
BENCHMARK(BM_ImmediateVerticesFromCpp);

// The level's scene, which takes meshes queued for every camera, made once.
Scene* GetBenchmarkScene()
{
    static ManagersInSlots* level = []
    {
        InitializeEngineForBenchmarks();
        return new ManagersInSlots{{Scene::kClassID, kSceneSlot}};
    }();
    (void)level;
    return GetScene();
}

void BM_DrawMeshFromScript(benchmark::State& state)
{
    MonoClass* loops = GetLoopClass();
    MonoMethod* loop = loops != nullptr ? mono_class_get_method_from_name(loops, "DrawMeshes", -1) : nullptr;
    Scene* scene = GetBenchmarkScene();
    if (loop == nullptr || scene == nullptr)
    {
        state.SkipWithError("the benchmark scripts or the scene did not load");
        return;
    }
    int count = kCallsPerLoop;
    void* arguments[] = {GetOrCreateManagedWrapper(&GetLargeMesh()), &count};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        mono_runtime_invoke(loop, nullptr, arguments, &exception);
        scene->ClearIntermediateRenderers();
        if (exception != nullptr)
        {
            state.SkipWithError("the loop threw");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
BENCHMARK(BM_DrawMeshFromScript);

// The C++ side of the DrawMesh benchmarks: kCallsPerLoop meshes queued as
// the script's operation queues them, each with the matrix matrixOfCall()
// gives, then the queue emptied.
template <class MatrixOfCall> void QueueMeshesFromCpp(benchmark::State& state, MatrixOfCall matrixOfCall)
{
    Scene* scene = GetBenchmarkScene();
    Mesh& mesh = GetLargeMesh();
    if (scene == nullptr)
    {
        state.SkipWithError("the scene did not load");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kCallsPerLoop; ++i)
        {
            auto* renderer = new IntermediateRenderer(matrixOfCall(), &mesh, 0, GetLayerMaskOfLayer(0), true, true, 0);
            QueueIntermediateRenderer(*renderer, nullptr);
        }
        scene->ClearIntermediateRenderers();
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_DrawMeshFromCpp(benchmark::State& state)
{
    Matrix4x4f matrix;
    matrix.SetTR(Vector3f{1, 2, 3}, Quaternionf{0, 0, 0, 1});
    QueueMeshesFromCpp(state, [&]() -> const Matrix4x4f& { return matrix; });
}
BENCHMARK(BM_DrawMeshFromCpp);

void BM_DrawMeshTRFromCpp(benchmark::State& state)
{
    Vector3f position{1, 2, 3};
    Quaternionf rotation{0, 0, 0, 1};
    QueueMeshesFromCpp(state,
                       [&]
                       {
                           // As if a new position and rotation came with each call.
                           benchmark::DoNotOptimize(position);
                           benchmark::DoNotOptimize(rotation);
                           Matrix4x4f matrix;
                           matrix.SetTR(position, rotation);
                           return matrix;
                       });
}
BENCHMARK(BM_DrawMeshTRFromCpp);

void BM_QuaternionSlerpFromScript(benchmark::State& state)
{
    RunLoop(state, "SlerpQuaternions", nullptr, kSlerpCount, "the rotations came out empty");
}
BENCHMARK(BM_QuaternionSlerpFromScript)->Unit(benchmark::kMillisecond);

void BM_EmptySlerpShapedCalls(benchmark::State& state)
{
    RunLoop(state, "CallEmptySlerpShapedCall", nullptr, kSlerpCount);
}
BENCHMARK(BM_EmptySlerpShapedCalls)->Unit(benchmark::kMillisecond);

void BM_PhysicsRaycastFromScript(benchmark::State& state)
{
    GetRayScene();
    RunLoop(state, "CastRays", nullptr, kRaycastCount, "no ray hit the box");
}
BENCHMARK(BM_PhysicsRaycastFromScript)->Unit(benchmark::kMillisecond);

void BM_ManagerRaycastFromCpp(benchmark::State& state)
{
    const PhysicsManager& manager = GetRayScene();
    const Ray ray{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    float sum = 0;
    for (auto _ : state)
    {
        sum = 0;
        for (int i = 0; i < kRaycastCount; ++i)
        {
            RaycastHit hit;
            if (manager.Raycast(ray, 100.0f, hit, ~0u))
                sum += hit.distance;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRaycastCount);
    if (sum == 0.0f)
        state.SkipWithError("no ray hit the box");
}
BENCHMARK(BM_ManagerRaycastFromCpp)->Unit(benchmark::kMillisecond);

void BM_EmptyInternalCallsForRaycasts(benchmark::State& state)
{
    RunLoop(state, "CallEmptyInternalCall", nullptr, kRaycastCount);
}
BENCHMARK(BM_EmptyInternalCallsForRaycasts)->Unit(benchmark::kMillisecond);

// The same number of calls taking the ray cast's arguments and its hit
// record: what the runtime's passing of them adds to an empty call.
void BM_EmptyRaycastShapedCalls(benchmark::State& state)
{
    RunLoop(state, "CallEmptyRaycastShapedCall", nullptr, kRaycastCount, "the empty calls answered no hit");
}
BENCHMARK(BM_EmptyRaycastShapedCalls)->Unit(benchmark::kMillisecond);

void BM_GetParticlesFromScript(benchmark::State& state)
{
    if (GetLoopClass() == nullptr)
    {
        state.SkipWithError("the scripting runtime did not start");
        return;
    }
    RunLoop(state, "ReadParticles", GetOrCreateManagedWrapper(&GetFullEmitter()), 1, "the emitter read no particles");
}
BENCHMARK(BM_GetParticlesFromScript)->Unit(benchmark::kMicrosecond);

void BM_GetParticlesFromCpp(benchmark::State& state)
{
    ParticleEmitter& emitter = GetFullEmitter();
    for (auto _ : state)
    {
        std::vector<ScriptParticle> particles(size_t(emitter.GetParticleCount()));
        emitter.GetParticles(particles.data(), 0, emitter.GetParticleCount());
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetParticlesFromCpp)->Unit(benchmark::kMicrosecond);

// The C++ conversion into a new managed array, as the binding makes it:
// what the script's read costs beyond BM_GetParticlesFromCpp is mostly the
// runtime's allocation of that array.
void BM_GetParticlesIntoManagedArrayFromCpp(benchmark::State& state)
{
    MonoClass* particleClass = GetLoopClass() != nullptr ? GetMonoManager()->GetCommonClasses().particle : nullptr;
    if (particleClass == nullptr)
    {
        state.SkipWithError("the scripting runtime did not start");
        return;
    }
    ParticleEmitter& emitter = GetFullEmitter();
    for (auto _ : state)
    {
        std::vector<ScriptParticle> particles(size_t(emitter.GetParticleCount()));
        emitter.GetParticles(particles.data(), 0, emitter.GetParticleCount());
        benchmark::DoNotOptimize(NewManagedArrayFromData(particles.data(), particles.size(), particleClass));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetParticlesIntoManagedArrayFromCpp)->Unit(benchmark::kMicrosecond);

void BM_SetParticlesFromScript(benchmark::State& state)
{
    MonoClass* loops = GetLoopClass();
    MonoMethod* keep = loops != nullptr ? mono_class_get_method_from_name(loops, "KeepParticles", 1) : nullptr;
    if (keep == nullptr)
    {
        state.SkipWithError("the benchmark scripts did not load");
        return;
    }
    void* arguments[] = {GetOrCreateManagedWrapper(&GetFullEmitter())};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(keep, nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        state.SkipWithError("reading the particles threw");
        return;
    }
    RunLoop(state, "WriteKeptParticles", arguments[0], 1);
}
BENCHMARK(BM_SetParticlesFromScript)->Unit(benchmark::kMicrosecond);

void BM_SetParticlesFromCpp(benchmark::State& state)
{
    ParticleEmitter& emitter = GetFullEmitter();
    std::vector<ScriptParticle> particles(size_t(emitter.GetParticleCount()));
    emitter.GetParticles(particles.data(), 0, emitter.GetParticleCount());
    for (auto _ : state)
    {
        emitter.SetParticles(particles.data(), int(particles.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetParticlesFromCpp)->Unit(benchmark::kMicrosecond);

// Keys at whole seconds 0 to 10 on a wave.
AnimationCurve<float> MakeBenchmarkCurve()
{
    std::vector<Keyframe<float>> keys;
    for (int i = 0; i <= 10; ++i)
        keys.push_back({float(i), float(i % 3) - 1.0f, 0.5f, -0.5f});
    AnimationCurve<float> curve;
    curve.SetKeys(keys);
    return curve;
}

void BM_CurveEvaluateFromScript(benchmark::State& state)
{
    if (GetLoopClass() == nullptr)
    {
        state.SkipWithError("the scripting runtime did not start");
        return;
    }
    static MonoObject* curve = []
    {
        MonoObject* wrapper = CurveToScriptAnimationCurve(MakeBenchmarkCurve());
        // Kept for the process: the loop's argument must not be collected.
        mono_gchandle_new(wrapper, 1);
        return wrapper;
    }();
    RunLoop(state, "EvaluateCurve", curve, kCurveEvaluationCount, "the curve evaluated to nothing");
}
BENCHMARK(BM_CurveEvaluateFromScript)->Unit(benchmark::kMillisecond);

void BM_CurveEvaluateFromCpp(benchmark::State& state)
{
    AnimationCurve<float> curve = MakeBenchmarkCurve();
    for (auto _ : state)
    {
        float sum = 0;
        for (int i = 0; i < kCurveEvaluationCount; ++i)
        {
            benchmark::DoNotOptimize(&curve);
            sum += curve.Evaluate(float(i % 1000) * 0.01f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurveEvaluationCount);
}
BENCHMARK(BM_CurveEvaluateFromCpp)->Unit(benchmark::kMillisecond);

void BM_EmptyInternalCallsForCurveEvaluations(benchmark::State& state)
{
    RunLoop(state, "CallEmptyInternalCall", nullptr, kCurveEvaluationCount);
}
BENCHMARK(BM_EmptyInternalCallsForCurveEvaluations)->Unit(benchmark::kMillisecond);
} // namespace
