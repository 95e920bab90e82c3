// World matrices of deep hierarchies and change notification of large
// subtrees. Run: build/release/Benchmarks/Graphics/GraphicsBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Graphics/Transform.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
Transform* MakeTransform(Transform* father)
{
    GameObject* gameObject = CreateObject<GameObject>();
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    transform->SetLocalPosition({1.0f, 0.5f, 0.25f});
    transform->SetLocalRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 0.1f));
    if (father != nullptr)
        transform->SetParent(father, false);
    return transform;
}

// 10 000 leaves, each at the given depth below its own chain.
struct Forest
{
    explicit Forest(int depth)
    {
        constexpr int kLeafCount = 10000;
        for (int leaf = 0; leaf < kLeafCount; ++leaf)
        {
            Transform* father = nullptr;
            for (int level = 0; level <= depth; ++level)
            {
                Transform* transform = MakeTransform(father);
                if (father == nullptr)
                    roots.push_back(transform);
                father = transform;
            }
            leaves.push_back(father);
        }
    }
    ~Forest()
    {
        for (Transform* root : roots)
            DestroyObject(&root->GetGameObject());
    }
    std::vector<Transform*> roots;
    std::vector<Transform*> leaves;
};

// Goal: within 2x of the plain chain of distinct matrices below.
void BM_LocalToWorldMatrix(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    Forest forest(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        for (Transform* leaf : forest.leaves)
        {
            Matrix4x4f matrix;
            benchmark::DoNotOptimize(leaf->GetLocalToWorldMatrixAndFlags(matrix));
            benchmark::DoNotOptimize(matrix);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(forest.leaves.size()));
}
BENCHMARK(BM_LocalToWorldMatrix)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Reference: the same products over a plain array of local matrices, one
// matrix shared by every level of every leaf (it stays in the cache).
void BM_PlainMatrixChain(benchmark::State& state)
{
    const int depth = static_cast<int>(state.range(0));
    Matrix4x4f local;
    local.SetTR({1.0f, 0.5f, 0.25f}, AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 0.1f));
    const std::vector<Matrix4x4f> chain(static_cast<size_t>(depth + 1), local);
    for (auto _ : state)
    {
        for (int leaf = 0; leaf < 10000; ++leaf)
        {
            Matrix4x4f result = chain[0];
            for (int level = 1; level <= depth; ++level)
                result = MultiplyMatrices4x4(result, chain[static_cast<size_t>(level)]);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainMatrixChain)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// Fair reference: every leaf has a chain of its own distinct local matrices,
// root first, as the hierarchy has; the products are the same, so only the
// walk over the engine's objects makes the difference.
void BM_PlainDistinctMatrixChains(benchmark::State& state)
{
    constexpr int kLeafCount = 10000;
    const size_t levels = static_cast<size_t>(state.range(0)) + 1;
    std::vector<Matrix4x4f> chains(levels * kLeafCount);
    for (size_t i = 0; i < chains.size(); ++i)
        chains[i].SetTR({1.0f, 0.5f, 0.25f + static_cast<float>(i % 97) * 0.01f},
                        AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 0.1f + static_cast<float>(i % 89) * 0.001f));
    for (auto _ : state)
    {
        for (size_t leaf = 0; leaf < kLeafCount; ++leaf)
        {
            const Matrix4x4f* chain = &chains[leaf * levels];
            Matrix4x4f result = chain[0];
            for (size_t level = 1; level < levels; ++level)
                result = MultiplyMatrices4x4(result, chain[level]);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLeafCount);
}
BENCHMARK(BM_PlainDistinctMatrixChains)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

// One change at the root of a 10 000-node subtree (100 x 100).
void BM_SubtreeNotification(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    Transform* root = MakeTransform(nullptr);
    for (int i = 0; i < 100; ++i)
    {
        Transform* branch = MakeTransform(root);
        for (int j = 0; j < 99; ++j)
            MakeTransform(branch);
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        root->SetLocalPosition({x, 0.0f, 0.0f});
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    DestroyObject(&root->GetGameObject());
}
BENCHMARK(BM_SubtreeNotification)->Unit(benchmark::kMicrosecond);

// Reference: a plain recursive walk over the same shape.
struct PlainNode
{
    std::vector<PlainNode> children;
    int flags = 0;
};

void Visit(PlainNode& node, int flags)
{
    node.flags = flags;
    for (PlainNode& child : node.children)
        Visit(child, flags | 1);
}

void BM_PlainTreeWalk(benchmark::State& state)
{
    PlainNode root;
    root.children.resize(100);
    for (PlainNode& branch : root.children)
        branch.children.resize(99);
    for (auto _ : state)
    {
        Visit(root, 1);
        benchmark::DoNotOptimize(root.flags);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PlainTreeWalk)->Unit(benchmark::kMicrosecond);
} // namespace
