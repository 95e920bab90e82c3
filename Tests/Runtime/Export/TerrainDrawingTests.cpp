#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Export/RecordingGraphicsScene.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The engine's own Terrain script as the render loop calls it
// (Scripts/TerrainDrawingTests.cs), on a recording graphics device.
namespace
{
// The patch grid's vertex index i x 17 + j lies on which of the patch's
// sides: bit 0 x low, 1 x high, 2 z low, 3 z high.
int SidesOf(uint32_t index)
{
    const uint32_t i = index / 17;
    const uint32_t j = index % 17;
    return (i == 0 ? 1 : 0) | (i == 16 ? 2 : 0) | (j == 0 ? 4 : 0) | (j == 16 ? 8 : 0);
}

// Where the triangles leave holes: edges that only one triangle has.
// Those on a side of the patch are its outline, as segments per side;
// any other one is a crack inside the patch.
std::string DescribeOutline(const std::vector<uint32_t>& triangles)
{
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        for (int e = 0; e < 3; ++e)
        {
            const uint32_t a = triangles[t + size_t(e)];
            const uint32_t b = triangles[t + size_t((e + 1) % 3)];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    int sides[4] = {};
    int cracks = 0;
    for (const auto& [edge, uses] : edges)
    {
        if (uses != 1)
            continue;
        const int shared = SidesOf(edge.first) & SidesOf(edge.second);
        if (shared == 0)
            ++cracks;
        for (int side = 0; side < 4; ++side)
            sides[side] += (shared >> side) & 1;
    }
    return std::to_string(sides[0]) + "/" + std::to_string(sides[1]) + "/" + std::to_string(sides[2]) + "/" +
           std::to_string(sides[3]) + " " + std::to_string(cracks);
}

bool IsPatchGrid(const Mesh* mesh)
{
    return mesh != nullptr && mesh->GetVertexCount() == 17 * 17;
}

// Each mesh queued for the camera, then forgotten: its corner's x and z,
// its width along x, its height, its triangles that have an area and how
// many of those face up, the outline's segments on its four sides (x low,
// x high, z low, z high) and its cracks.
MonoString* TakeQueuedPatches(MonoObject* cameraWrapper)
{
    Camera* camera = GetWrappedObjectOrNull<Camera>(cameraWrapper);
    if (camera == nullptr)
        return ToScriptingString("no camera");
    IntermediateRendererList& renderers = camera->GetIntermediateRenderers();
    std::string text;
    for (BaseRenderer* queued : renderers)
    {
        auto& renderer = static_cast<IntermediateRenderer&>(*queued);
        const Matrix4x4f matrix = renderer.GetWorldMatrix();
        const Mesh* mesh = ObjectCast<Mesh>(FindObjectByInstanceID(renderer.GetMesh()));
        int triangles = 0;
        int up = 0;
        float width = 0.0f;
        float height = 0.0f;
        std::vector<uint32_t> kept;
        if (mesh != nullptr)
        {
            const std::vector<Vector3f>& vertices = mesh->GetVertices();
            std::vector<uint32_t> list;
            mesh->GetTrianglesOfSubMesh(0, list);
            for (size_t t = 0; t + 2 < list.size(); t += 3)
            {
                const Vector3f a = vertices[list[t]];
                const Vector3f b = vertices[list[t + 1]];
                const Vector3f c = vertices[list[t + 2]];
                const Vector3f normal = CrossProduct(b - a, c - a);
                if (Magnitude(normal) < 1e-6f)
                    continue;
                ++triangles;
                up += normal.y > 0.0f ? 1 : 0;
                kept.insert(kept.end(), {list[t], list[t + 1], list[t + 2]});
            }
            for (const Vector3f& v : vertices)
            {
                width = std::max(width, v.x);
                height = std::max(height, v.y);
            }
        }
        text += (text.empty() ? "" : "\n") + std::to_string(int(std::lround(matrix.Get(0, 3)))) + " " +
                std::to_string(int(std::lround(matrix.Get(2, 3)))) + " " + std::to_string(int(std::lround(width))) +
                " " + std::to_string(int(std::lround(height))) + " " + std::to_string(triangles) + " " +
                std::to_string(up) + (IsPatchGrid(mesh) ? " " + DescribeOutline(kept) : std::string());
    }
    for (BaseRenderer* queued : renderers)
        delete queued;
    renderers.clear();
    return ToScriptingString(text);
}

// How many meshes queued for the camera are drawn with a material whose
// shader has a shadow caster pass, and so cast shadows.
int CountQueuedShadowCasters(MonoObject* cameraWrapper)
{
    Camera* camera = GetWrappedObjectOrNull<Camera>(cameraWrapper);
    int casters = 0;
    for (BaseRenderer* queued : camera != nullptr ? camera->GetIntermediateRenderers() : IntermediateRendererList{})
    {
        const Material* material = ObjectCast<Material>(FindObjectByInstanceID(queued->GetMaterial(0)));
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        casters += shader != nullptr && shader->GetShadowCasterPass() != nullptr ? 1 : 0;
    }
    return casters;
}

TEST(TerrainBindings, TheTerrainScriptDrawsPatchesTreesAndDetails)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            const char* const suites[] = {"TerrainDrawing"};
            RecordingGraphicsScene graphics(suites);
            ManagersInSlots level{{Scene::kClassID, kSceneSlot}};
            // The engine's own script, as a level that uses terrains lists it.
            MonoManager* manager = GetMonoManager();
            MonoScript* script = CreateObject<MonoScript>();
            script->Init("", "Terrain", "Korva Engine Special", false);
            script->Rebuild(script->FindStoredClass(manager), manager);
            manager->AddScript(script->GetInstanceID());
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.TerrainDrawing::TakeQueuedPatches", ToBindingFunction(&TakeQueuedPatches)},
                {"KorvaEngine.Tests.TerrainDrawing::CountQueuedShadowCasters",
                 ToBindingFunction(&CountQueuedShadowCasters)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.TerrainDrawing");
            for (ClassID classID : {ClassIDs::kGameObject, ClassIDs::kTerrainData, ClassIDs::kMesh, ClassIDs::kMaterial,
                                    ClassIDs::kShader, ClassIDs::kTexture})
            {
                std::vector<Object*> objects;
                Object::FindAllDerivedObjectPointers(classID, &objects);
                for (Object* object : objects)
                    DestroyObject(object);
            }
            DestroyObject(script);
        });
}
} // namespace
