// Writes the scene fuzzer's seed corpus into the folder named on the command
// line: small levels of game objects, transforms and components, sound ones
// and ones with every kind of bad link the loader cuts, a mesh with every
// channel, stored sound and with an index past its vertices, a level a
// frame draws: a camera, a light and a mesh renderer with its mesh and
// material, a skinned tentacle with its bones, its animation and a mesh
// renderer it takes over, a mesh in the first layout with levels of detail,
// an animation clip with curves of every kind and events, and a terrain
// with heights, details, trees and two splats.
#include "Player/EngineSubsystems.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/SceneFileWriter/SceneFileWriter.h"
#include "Tests/Support/Serialize/LegacyMeshTree.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Five vertices with normals, tangents, both uv sets, colours and skin, a
// list and a strip over 16-bit indices, two bind poses.
bool WriteMeshFile(const std::string& path, bool indexPastVertices)
{
    Mesh* mesh = CreateObject<Mesh>(0, kCreateObjectUnregistered);
    mesh->SetName("seed");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}, {2, 0, -1}};
    mesh->SetVertices(vertices, 5);
    mesh->SetSubMeshCount(2);
    const uint32_t list[] = {0, 1, 2, 2, 1, 3};
    const uint32_t strip[] = {1, 3, 4, 4, 2};
    mesh->SetIndices(list, 6, 0, kMeshIndicesRebuildCollision);
    mesh->SetIndices(strip, 5, 1, kMeshIndicesStrip | kMeshIndicesRebuildCollision);
    const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
    mesh->SetNormals(normals, 5);
    const float tangents[] = {1, 0, 0, 1, 1, 0, 0, -1, 0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1};
    mesh->SetTangents(tangents, 5);
    const Vector2f uv[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.5f, 0.5f}};
    mesh->SetUV(uv, 5);
    mesh->SetUV1(uv, 5);
    const ColorRGBA32 colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}, {1, 2, 3, 4}};
    mesh->SetColors32(colors, 5);
    BoneInfluence skin[5];
    for (int i = 0; i < 5; ++i)
        skin[i] = {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}};
    mesh->SetBoneWeights(skin, 5);
    const Matrix4x4f poses[] = {kIdentityMatrix4x4f, kIdentityMatrix4x4f};
    mesh->SetBindposes(poses, 2);
    if (indexPastVertices)
        mesh->GetIndexBuffer()[2] = 200;

    SerializedFileWriter writer(6, false);
    writer.AddEngineObject(1, *mesh);
    DestroyObject(mesh);
    return writer.WriteFile(path);
}
// A 33-sample terrain with hills, one detail layer in two patches, two
// trees and two splats with their alpha texture beside it.
bool WriteTerrainFile(const std::string& path)
{
    TerrainData* terrain = CreateObject<TerrainData>(0, kCreateObjectUnregistered);
    terrain->SetName("seed");
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(33);
    heightmap.SetSize({64.0f, 10.0f, 64.0f});
    std::vector<float> heights(33 * 33);
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = float(i % 29) / 29.0f;
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetDetailResolution(32);
    details.SetDetailPrototypes(std::vector<DetailPrototype>(1));
    const int densities[] = {1, 2, 3, 4};
    details.SetDetailLayer(7, 7, 2, 2, 0, densities);
    details.SetTreePrototypes(std::vector<TreePrototype>(1));
    TreeInstance tree;
    tree.position = {0.5f, 0.0f, 0.25f};
    details.SetTreeInstances({tree, tree});
    SplatDatabase& splats = terrain->GetSplatDatabase();
    splats.SetAlphamapResolution(16);
    splats.SetBaseMapResolution(16);
    splats.SetSplatPrototypes(std::vector<SplatPrototype>(2));

    SerializedFileWriter writer(6, false);
    writer.AddEngineObject(1, *terrain);
    Texture2D* alpha = splats.GetAlphamapTexture(0);
    writer.AddEngineObject(2, *alpha);
    DestroyObject(alpha);
    DestroyObject(terrain);
    return writer.WriteFile(path);
}

// A quad of the first layout: two levels of detail, the first with a part of
// faces and a part of one strip, the second with faces.
bool WriteLegacyMeshFile(const std::string& path)
{
    Mesh* mesh = CreateObject<Mesh>(0, kCreateObjectUnregistered);
    mesh->SetName("legacy");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(vertices, 4);
    std::vector<uint8_t> bytes = WriteObjectBytes(*mesh, {});
    TypeTree tree;
    BuildObjectTypeTree(*mesh, tree, kTransferBuildingForFile);
    DestroyObject(mesh);
    tree.m_Version = 1;
    tree.AddChild() = LegacyMeshLevelsTree();
    const auto add = [&bytes](std::initializer_list<int32_t> ints, std::initializer_list<uint16_t> shorts)
    {
        for (int32_t value : ints)
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(uint8_t(uint32_t(value) >> shift));
        for (uint16_t value : shorts)
            bytes.insert(bytes.end(), {uint8_t(value & 0xFF), uint8_t(value >> 8)});
    };
    add({2, 2, 1}, {0, 1, 2}); // two levels; the first of two parts, one face
    add({4}, {1, 3, 2, 0});    // and a strip of four
    add({1, 0, 0}, {});        // the second part: no face, no strip
    add({1, 1}, {2, 1, 3});    // the second level: one part of one face
    add({0, 1}, {});           // no strip, its triangle count
    SerializedFileWriter writer(6, false);
    writer.AddObject(1, Mesh::kClassID, Mesh::kClassID, tree, bytes);
    return writer.WriteFile(path);
}

// Rotation, position, scale and float curves over 2 seconds at 30 frames a
// second, with every wrap mode and a stepped key, and three events.
bool WriteClipFile(const std::string& path)
{
    AnimationClip* clip = CreateObject<AnimationClip>(0, kCreateObjectUnregistered);
    clip->SetName("wave");
    clip->SetSampleRate(30.0f);
    AnimationCurve<float> curve;
    curve.AddKeySmooth(0.0f, 0.0f);
    curve.AddKeySmooth(0.5f, 1.0f);
    curve.AddKeySmooth(1.25f, -0.5f);
    curve.AddKey({2.0f, 0.25f, 0.0f, std::numeric_limits<float>::infinity()});
    curve.SetPreWrapMode(kWrapModePingPong);
    curve.SetPostWrapMode(kWrapModeLoop);
    for (const char* property : {"m_LocalRotation.x", "m_LocalRotation.w", "m_LocalPosition.y", "m_LocalScale.z"})
        clip->SetCurve("Arm/Hand", Transform::kClassID, 0, property, &curve);
    clip->SetCurve("", ClassIDs::kLight, 0, "m_Intensity", &curve);
    for (float time : {1.5f, 0.0f, 1.5f})
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "OnStep";
        event.data = "left";
        clip->AddEvent(event);
    }
    SerializedFileWriter writer(6, false);
    writer.AddEngineObject(1, *clip);
    DestroyObject(clip);
    return writer.WriteFile(path);
}

// Writes the game objects with their components, then the assets, each under
// the next local id with its links mapped to them, and destroys them all.
// Game objects below another of the list go with it.
bool WriteLevel(const std::string& path, const std::vector<GameObject*>& gameObjects,
                const std::vector<Object*>& assets)
{
    std::vector<Object*> objects;
    for (GameObject* gameObject : gameObjects)
    {
        objects.push_back(gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            objects.push_back(gameObject->GetComponentAtIndex(i));
    }
    objects.insert(objects.end(), assets.begin(), assets.end());
    SerializedFileWriter writer(6, false);
    for (size_t i = 0; i < objects.size(); ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, static_cast<int32_t>(i + 1)});
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddEngineObject(static_cast<int32_t>(i + 1), *objects[i]);
    std::vector<InstanceID> ids;
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    for (InstanceID id : ids)
        DestroyObject(FindObjectByInstanceID(id));
    return writer.WriteFile(path);
}

bool WriteFrameLevel(const std::string& path)
{
    GameObject& camera = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    camera.GetComponent<Transform>()->SetLocalPosition(Vector3f{0.0f, 1.0f, -5.0f});
    GameObject& sun = CreateGameObjectWithComponents("Sun", {"Transform", "Light"});
    GameObject& pedestal = CreateGameObjectWithComponents("Pedestal", {"Transform", "MeshFilter", "MeshRenderer"});
    GameObject& moon = CreateGameObjectWithComponents("Moon", {"Transform"});
    moon.GetComponent<Transform>()->SetParent(pedestal.GetComponent<Transform>());
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("quad");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(vertices, 4);
    const uint32_t triangles[] = {0, 1, 2, 2, 1, 3};
    mesh->SetIndices(triangles, 6, 0, kMeshIndicesRebuildCollision);
    mesh->RecalculateBounds();
    Material* material = CreateObject<Material>();
    material->SetName("plain");
    pedestal.GetComponent<MeshFilter>()->SetMesh(mesh);
    pedestal.GetComponent<Renderer>()->SetMaterial(material->GetInstanceID(), 0);

    return WriteLevel(path, {&camera, &sun, &pedestal, &moon}, {mesh, material});
}
// A tentacle of two bones whose skinned renderer culls its animation and
// takes over the mesh renderer beside it.
bool WriteSkinnedLevel(const std::string& path)
{
    GameObject& tentacle = CreateGameObjectWithComponents(
        "Tentacle", {"Transform", "MeshFilter", "MeshRenderer", "SkinnedMeshRenderer", "Animation"});
    GameObject& base = CreateGameObjectWithComponents("Base", {"Transform"});
    GameObject& tip = CreateGameObjectWithComponents("Tip", {"Transform"});
    base.GetComponent<Transform>()->SetParent(tentacle.GetComponent<Transform>());
    tip.GetComponent<Transform>()->SetParent(base.GetComponent<Transform>());
    tip.GetComponent<Transform>()->SetLocalPosition(Vector3f{0.0f, 1.0f, 0.0f});
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("tentacle");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 2, 0}, {1, 2, 0}};
    mesh->SetVertices(vertices, 6);
    const uint32_t triangles[] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
    mesh->SetIndices(triangles, 12, 0, 0);
    BoneInfluence skin[6];
    for (int i = 0; i < 6; ++i)
        skin[i] = {{0.5f, 0.5f, 0, 0}, {i < 2 ? 0 : 1, i < 4 ? 0 : 1, 0, 0}};
    mesh->SetBoneWeights(skin, 6);
    Matrix4x4f poses[2];
    poses[0].SetIdentity();
    poses[1].SetTranslate(Vector3f{0.0f, -1.0f, 0.0f});
    mesh->SetBindposes(poses, 2);
    SkinnedMeshRenderer& skinned = *tentacle.GetComponent<SkinnedMeshRenderer>();
    skinned.SetSharedMesh(mesh);
    skinned.SetBones({PPtr<Transform>(base.GetComponent<Transform>()), PPtr<Transform>(tip.GetComponent<Transform>())});
    skinned.SetQuality(2);
    skinned.SetAnimationToCull(tentacle.GetComponentOfClass(ClassIDs::kAnimation)->GetInstanceID());

    return WriteLevel(path, {&tentacle, &base, &tip}, {mesh});
}
// A body with a constant force and colliders of every primitive kind (one a
// trigger, one on a child) above a static floor with its own material.
bool WritePhysicsLevel(const std::string& path)
{
    GameObject& floor = CreateGameObjectWithComponents("Floor", {"Transform", "BoxCollider"});
    floor.GetComponent<Transform>()->SetLocalScale(Vector3f{10.0f, 1.0f, 10.0f});
    PhysicMaterial* rubber = CreateObject<PhysicMaterial>();
    rubber->SetName("rubber");
    rubber->SetBouncyness(0.6f);
    rubber->SetFrictionDirection2(Vector3f{0.0f, 0.0f, 2.0f});
    floor.GetComponent<BoxCollider>()->SetSharedMaterial(PPtr<PhysicMaterial>(rubber));
    GameObject& body =
        CreateGameObjectWithComponents("Body", {"Transform", "Rigidbody", "SphereCollider", "ConstantForce"});
    body.GetComponent<Transform>()->SetLocalPosition(Vector3f{0.0f, 2.0f, 0.0f});
    body.GetComponent<Rigidbody>()->SetInterpolation(kRigidbodyInterpolate);
    body.GetComponent<ConstantForce>()->SetRelativeTorque(Vector3f{0.0f, 1.0f, 0.0f});
    GameObject& arm = CreateGameObjectWithComponents("Arm", {"Transform", "CapsuleCollider", "RaycastCollider"});
    arm.GetComponent<Transform>()->SetParent(body.GetComponent<Transform>());
    arm.GetComponent<CapsuleCollider>()->SetDirection(0);
    arm.GetComponent<RaycastCollider>()->SetIsTrigger(true);

    return WriteLevel(path, {&floor, &body, &arm}, {rubber});
}
// Two particle systems before a camera: one-shot bursts from an ellipsoid,
// drawn as tiled stretched quads with a width curve, and from a strip
// mesh's triangles, bouncing off a floor.
bool WriteParticleLevel(const std::string& path)
{
    GameObject& camera = CreateGameObjectWithComponents("Camera", {"Transform", "Camera"});
    camera.GetComponent<Transform>()->SetLocalPosition(Vector3f{0.0f, 1.0f, -5.0f});
    GameObject& floor = CreateGameObjectWithComponents("Floor", {"Transform", "BoxCollider"});
    floor.GetComponent<Transform>()->SetLocalScale(Vector3f{10.0f, 1.0f, 10.0f});
    GameObject& smoke = CreateGameObjectWithComponents(
        "Smoke", {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator", "ParticleRenderer"});
    auto& smokeEmitter = *smoke.GetComponent<EllipsoidParticleEmitter>();
    smokeEmitter.SetOneShot(true);
    smokeEmitter.SetUseWorldSpace(false);
    smokeEmitter.tangentVelocity = Vector3f{1.0f, 0.5f, 0.0f};
    auto& smokeRenderer = *smoke.GetComponent<ParticleRenderer>();
    smokeRenderer.renderMode = ParticleRenderer::kStretchedBackward;
    smokeRenderer.uvAnimation = {4, 2, 1.5f};
    AnimationCurve<float> width;
    width.AddKeySmooth(0.0f, 0.5f);
    width.AddKeySmooth(1.0f, 2.0f);
    smokeRenderer.SetWidthCurve(width);
    smoke.GetComponent<ParticleAnimator>()->SetAutodestruct(true);

    GameObject& sparks = CreateGameObjectWithComponents(
        "Sparks", {"Transform", "MeshFilter", "MeshParticleEmitter", "WorldParticleCollider", "ParticleRenderer"});
    sparks.GetComponent<Transform>()->SetLocalPosition(Vector3f{0.0f, 1.0f, 0.0f});
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("strip");
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh->SetVertices(vertices, 4);
    const uint32_t strip[] = {0, 0, 1, 2, 3};
    mesh->SetIndices(strip, 5, 0, kMeshIndicesStrip);
    sparks.GetComponent<MeshFilter>()->SetMesh(mesh);
    auto& sparksEmitter = *sparks.GetComponent<MeshParticleEmitter>();
    sparksEmitter.SetOneShot(true);
    sparksEmitter.interpolateTriangles = true;
    sparksEmitter.worldVelocity = Vector3f{0.0f, -20.0f, 0.0f};
    sparks.GetComponent<ParticleRenderer>()->renderMode = ParticleRenderer::kSortedBillboard;

    return WriteLevel(path, {&camera, &floor, &smoke, &sparks}, {mesh});
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SceneFuzzSeeds <existing folder>\n");
        return 2;
    }
    RegisterEngineClasses();
    InitializeEngineClasses();
    // Colliders and bodies run on Bullet, as in the player.
    GetEngineSubsystem(EngineLink::kPhysicsWorld).install();
    const std::string folder = argv[1];
    bool written = true;
    auto write = [&](const char* name, const SceneFileWriter& writer)
    { written = writer.WriteFile(folder + "/" + name) && written; };

    SceneFileWriter hierarchy;
    hierarchy.AddGameObject(1, "Root", {{Transform::kClassID, 2}, {Component::kClassID, 7}});
    hierarchy.AddTransform(2, 1, 0, {4, 6}, Vector3f{1.0f, 0.0f, 0.0f});
    hierarchy.AddGameObject(3, "Arm", {{Transform::kClassID, 4}});
    hierarchy.AddTransform(4, 3, 2, {}, Vector3f{0.0f, 2.0f, 0.0f});
    hierarchy.AddGameObject(5, "Leg", {{Transform::kClassID, 6}});
    hierarchy.AddTransform(6, 5, 2, {}, Vector3f{0.0f, 0.0f, 3.0f});
    hierarchy.AddComponent(7, Component::kClassID, 1);
    write("hierarchy", hierarchy);

    SceneFileWriter wrongClass;
    wrongClass.AddGameObject(1, "Holder", {{Transform::kClassID, 2}});
    wrongClass.AddComponent(2, Component::kClassID, 1);
    write("wrong-class", wrongClass);

    SceneFileWriter shared;
    shared.AddGameObject(1, "Owner", {{Transform::kClassID, 3}});
    shared.AddGameObject(2, "Stranger", {{Transform::kClassID, 3}, {Transform::kClassID, 3}});
    shared.AddTransform(3, 1, 0, {});
    write("shared", shared);

    SceneFileWriter cycle;
    cycle.AddGameObject(1, "A", {{Transform::kClassID, 2}});
    cycle.AddTransform(2, 1, 4, {2, 4});
    cycle.AddGameObject(3, "B", {{Transform::kClassID, 4}});
    cycle.AddTransform(4, 3, 2, {2});
    write("cycle", cycle);

    write("chain", WriteTransformChain(40, false));
    written = WriteMeshFile(folder + "/mesh", false) && written;
    written = WriteMeshFile(folder + "/mesh-index-past-vertices", true) && written;
    written = WriteLegacyMeshFile(folder + "/mesh-first-layout") && written;
    written = WriteSkinnedLevel(folder + "/skinned") && written;
    written = WriteFrameLevel(folder + "/frame") && written;
    written = WriteClipFile(folder + "/clip") && written;
    written = WritePhysicsLevel(folder + "/physics") && written;
    written = WriteTerrainFile(folder + "/terrain") && written;
    written = WriteParticleLevel(folder + "/particles") && written;
    return written ? 0 : 1;
}
