/*
 * Checks how a mesh filter passes its mesh to the mesh renderer of the same game object, and what
 * that renderer then sends to a device that records calls. The tests build a mesh with MakeRock,
 * put it on a game object with MakeShown, change the filter, the transform or the mesh, and look
 * at the result through DrawAndCount. What they pass to Keep is remembered by instance ID and
 * destroyed with the fixture. The last test needs no fixture: it writes a serialized file under
 * older field names and loads it back.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A recording device with a plain pass set up, as the render loop leaves it
// before it asks a renderer to draw; game objects and meshes made by the
// test go with it.
class MeshRendererTest : public testing::Test
{
protected:
    MeshRendererTest()
    {
        m_Material = Material::CreateMaterialFromShaderText("Shader \"Plain\" { SubShader { Pass { } } }", 0);
        // SetPass has to come before any draw, because Render is called here without choosing a
        // pass of its own. EXPECT is used since the ASSERT macros return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(m_Material->SetPass(0));
    }

    ~MeshRendererTest() override
    {
        // The objects are looked up by ID, not held as pointers, because a test may already have
        // destroyed one itself; the lookup then gives null where a stored pointer would dangle.
        for (InstanceID id : m_Objects)
            DestroyObject(FindObjectByInstanceID(id));
        // The shader can only be reached through the material, so it is fetched before the
        // material is destroyed.
        Shader* shader = m_Material->GetShader();
        DestroyObject(m_Material);
        DestroyObject(shader);
        // No later test may start with the shader just destroyed as the current one.
        SetCurrentShader(nullptr);
        CleanupShaderSystem();
    }

    // Returns the object it was given, so it can wrap the call that creates it. Keeping the same
    // object twice does no harm: the second lookup in the destructor finds nothing.
    template <class T> T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

    // The quad mesh, registered, named "Rock".
    Mesh& MakeRock()
    {
        Mesh* mesh = Keep(CreateObject<Mesh>());
        // Corner 3 at (1, 1, 0) is the one the scale tests read, since both its x and its y change
        // under scale.
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
        const Vector3f normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        mesh->SetVertices(vertices, 4);
        mesh->SetNormals(normals, 4);
        mesh->SetIndices(indices, 6, 0, kMeshIndices16Bit);
        mesh->SetName("Rock");
        return *mesh;
    }

    // Only the game object is passed to Keep. A test that detaches one of the components has to
    // destroy that component itself.
    struct Shown
    {
        GameObject* gameObject;
        MeshFilter* filter;
        MeshRenderer* renderer;
    };
    // A game object with a transform, a mesh filter showing mesh and a mesh
    // renderer, the renderer attached after the filter unless rendererFirst.
    Shown MakeShown(const char* name, Mesh* mesh, bool rendererFirst = false)
    {
        GameObject* gameObject = Keep(MakeGameObjectWithTransform(name));
        MeshFilter* filter = CreateObject<MeshFilter>();
        // The mesh is set before the filter is attached, so with rendererFirst it is the attaching
        // of the filter that has to bring the mesh to the waiting renderer.
        filter->SetMesh(mesh);
        MeshRenderer* renderer = CreateObject<MeshRenderer>();
        if (rendererFirst)
            gameObject->AttachComponent(*renderer);
        gameObject->AttachComponent(*filter);
        if (!rendererFirst)
            gameObject->AttachComponent(*renderer);
        return {gameObject, filter, renderer};
    }

    static Transform& TransformOf(const Shown& shown) { return *shown.gameObject->GetComponent<Transform>(); }

    // Draws and answers the draw calls the device saw.
    int DrawAndCount(MeshRenderer& renderer, int subMesh = 0)
    {
        // Calls from setup or from an earlier draw are dropped first, so the count covers this one
        // Render.
        m_Device->ClearCalls();
        renderer.Render(subMesh);
        return m_Device->CountCalls("Draw ");
    }

    // Declared before the other members, so the device exists when the constructor body creates
    // the material and is still there while the destructor body destroys material and shader.
    ScopedRecordingDevice m_Device;

private:
    Material* m_Material = nullptr;
    std::vector<InstanceID> m_Objects;
};

TEST_F(MeshRendererTest, TheRendererDrawsTheFiltersMeshWhicheverComponentCameFirst)
{
    // Each pass makes its own mesh and game object; those of the first pass stay alive until the
    // fixture goes.
    for (const bool rendererFirst : {false, true})
    {
        SCOPED_TRACE(rendererFirst ? "renderer first" : "filter first");
        Mesh& rock = MakeRock();
        Shown shown = MakeShown("Boulder", &rock, rendererFirst);
        EXPECT_EQ(shown.renderer->GetSharedMesh(), rock.GetInstanceID());
        EXPECT_EQ(shown.renderer->GetCachedMesh(), &rock);
        EXPECT_EQ(shown.renderer->GetLocalAABB(), rock.GetBounds());
        EXPECT_EQ(DrawAndCount(*shown.renderer), 1);
        EXPECT_TRUE(m_Device->HasCall("Draw 0 6 strip 0 2 4 missing 0x0")) << m_Device->GetCalls().back();
        // Later changes of the filter reach the renderer at once.
        shown.filter->SetMesh(nullptr);
        EXPECT_EQ(shown.renderer->GetCachedMesh(), nullptr);
        EXPECT_EQ(DrawAndCount(*shown.renderer), 0);
    }
}

// GetMesh on the filter is more than a read. The first call copies the shared mesh, marks the copy
// with the filter's instance ID as owner and makes the filter, and through it the renderer, use
// the copy. A second call finds that copy in place and returns it.
TEST_F(MeshRendererTest, TheInstanceMeshIsMadeOnceAndTheRendererSwitchesToIt)
{
    Mesh& rock = MakeRock();
    Shown shown = MakeShown("Boulder", &rock);
    std::vector<std::string> log;
    MeshUserPtr watcher = MakeMeshUser("asset", log);
    // The watcher uses the asset, not the copy, so its log stays empty only if neither the copying
    // nor the later change of the copy touches the asset.
    watcher->Use(rock);

    Mesh* instance = Keep(shown.filter->GetMesh());
    ASSERT_NE(instance, &rock);
    EXPECT_EQ(instance->GetName(), "Rock Instance");
    EXPECT_EQ(instance->GetOwner(), shown.filter->GetInstanceID());
    EXPECT_EQ(instance->GetVertices(), rock.GetVertices());
    EXPECT_EQ(instance->GetIndexBuffer(), rock.GetIndexBuffer());
    EXPECT_EQ(shown.filter->GetSharedMeshID(), instance->GetInstanceID());
    EXPECT_EQ(shown.renderer->GetCachedMesh(), instance);
    EXPECT_EQ(shown.filter->GetMesh(), instance) << "the same instance twice";

    // Changing the instance leaves the asset and its other users alone.
    const Vector3f moved[] = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}};
    ASSERT_TRUE(instance->SetVertices(moved, 4));
    EXPECT_EQ(rock.GetName(), "Rock");
    EXPECT_EQ(rock.GetVertices()[0], (Vector3f{0, 0, 0}));
    EXPECT_TRUE(log.empty());

    // A new shared mesh is instantiated afresh.
    Mesh& pebble = MakeRock();
    pebble.SetName("Pebble");
    // This replaces the first instance as the filter's mesh, so the next GetMesh has to copy again
    // and cannot hand out the old instance.
    shown.filter->SetMesh(&pebble);
    Mesh* second = Keep(shown.filter->GetMesh());
    EXPECT_NE(second, instance);
    EXPECT_EQ(second->GetName(), "Pebble Instance");
    EXPECT_EQ(shown.renderer->GetCachedMesh(), second);
}

TEST_F(MeshRendererTest, WithoutAMeshToCopyTheInstanceIsAnEmptyMeshNamedAfterTheGameObject)
{
    Mesh& rock = MakeRock();
    struct Case
    {
        const char* what;
        bool destroyShared;
    } cases[] = {{"no shared mesh", false}, {"a destroyed shared mesh", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh* shared = c.destroyShared ? Keep(CreateObject<Mesh>()) : nullptr;
        Shown shown = MakeShown("Empty Hand", shared);
        // Destroyed only after the filter was pointed at it, so the filter is left with a
        // reference that no longer leads to a mesh.
        if (shared != nullptr)
            DestroyObject(shared);
        Mesh* instance = Keep(shown.filter->GetMesh());
        EXPECT_EQ(instance->GetName(), "Empty Hand");
        EXPECT_EQ(instance->GetVertexCount(), 0);
        EXPECT_EQ(instance->GetOwner(), shown.filter->GetInstanceID());
        EXPECT_EQ(shown.renderer->GetCachedMesh(), instance);
    }
    // This mesh was never given to a filter, so its owner is still 0, unlike the instances above,
    // which carry their filter's ID.
    EXPECT_EQ(rock.GetOwner(), 0);
}

TEST_F(MeshRendererTest, ADestroyedMeshLeavesTheRendererDrawingNothingWithZeroBounds)
{
    Mesh* rock = Keep(&MakeRock());
    Shown shown = MakeShown("Boulder", rock);
    // The scale and the draw below make the renderer build its scaled copy before the mesh goes.
    // Without them the last check would not show that a leftover copy stays undrawn.
    TransformOf(shown).SetLocalScale({2, 2, 2});
    ASSERT_EQ(DrawAndCount(*shown.renderer), 1);
    DestroyObject(rock);
    EXPECT_EQ(shown.renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(shown.renderer->GetLocalAABB(), (AABB{{0, 0, 0}, {0, 0, 0}}));
    // Even the scaled copy it still holds is not drawn.
    EXPECT_EQ(DrawAndCount(*shown.renderer), 0);
}

// Scale changes of the transform and changes of the mesh mark the copy
// stale; the copy is rebuilt or dropped at the next draw, not before.
TEST_F(MeshRendererTest, AScaledGameObjectIsDrawnFromACopyKeptUpToDateAtEachDraw)
{
    Mesh& rock = MakeRock();
    Shown shown = MakeShown("Boulder", &rock);
    EXPECT_EQ(DrawAndCount(*shown.renderer), 1);
    EXPECT_EQ(shown.renderer->GetScaledMesh(), nullptr) << "unscaled: the mesh itself";

    TransformOf(shown).SetLocalScale({2, 1, 0.5f});
    EXPECT_EQ(shown.renderer->GetScaledMesh(), nullptr) << "not before the draw";
    EXPECT_EQ(DrawAndCount(*shown.renderer), 1);
    Mesh* copy = shown.renderer->GetScaledMesh();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 13u);
    // Corner 3 of the rock is (1, 1, 0); times the scale (2, 1, 0.5) that gives (2, 1, 0).
    EXPECT_EQ(copy->GetVertices()[3], (Vector3f{2, 1, 0}));
    // The normal keeps length 1 although z is halved; scaled like a position it would be (0, 0,
    // 0.5).
    EXPECT_EQ(copy->GetTangentSpace()[3].normal, (Vector3f{0, 0, 1}));
    // The copy is what went to the device.
    EXPECT_FALSE(copy->IsVertexDataDirty());
    // The bounds are carried over unscaled, so the copy's vertices, which reach x = 2, extend
    // beyond them.
    EXPECT_EQ(copy->GetBounds(), rock.GetBounds());

    // A change of the mesh reaches the copy at the next draw.
    const Vector3f moved[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 0}};
    ASSERT_TRUE(rock.SetVertices(moved, 4));
    EXPECT_EQ(copy->GetVertices()[3], (Vector3f{2, 1, 0}));
    DrawAndCount(*shown.renderer);
    EXPECT_EQ(shown.renderer->GetScaledMesh(), copy) << "the same copy, refilled";
    // The moved corner (3, 3, 0) times (2, 1, 0.5).
    EXPECT_EQ(copy->GetVertices()[3], (Vector3f{6, 3, 0}));

    // Back to 1: the copy goes at the next draw.
    const InstanceID copyID = copy->GetInstanceID();
    TransformOf(shown).SetLocalScale({1, 1, 1});
    EXPECT_NE(FindObjectByInstanceID(copyID), nullptr);
    EXPECT_EQ(DrawAndCount(*shown.renderer), 1);
    // The check goes by ID because the pointer to the copy is no longer valid after this draw.
    EXPECT_EQ(FindObjectByInstanceID(copyID), nullptr);
    EXPECT_EQ(shown.renderer->GetScaledMesh(), nullptr);
}

TEST_F(MeshRendererTest, AParentsScaleReachesTheCopyAndTheRendererTakesItsCopyAlongWhenDestroyed)
{
    Mesh& rock = MakeRock();
    Shown shown = MakeShown("Boulder", &rock);
    GameObject* parent = Keep(MakeGameObjectWithTransform("Giant"));
    TransformOf(shown).SetParent(parent->GetComponent<Transform>());
    // The parent is scaled after it has taken the child, so the change has to travel down the
    // hierarchy to reach the child's renderer.
    parent->GetComponent<Transform>()->SetLocalScale({3, 3, 3});
    DrawAndCount(*shown.renderer);
    Mesh* copy = shown.renderer->GetScaledMesh();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetVertices()[3], (Vector3f{3, 3, 0}));

    const InstanceID copyID = copy->GetInstanceID();
    // Detached first, so that the game object does not still list a destroyed component when the
    // fixture destroys it.
    shown.gameObject->DetachComponent(*shown.renderer);
    DestroyObject(shown.renderer);
    EXPECT_EQ(FindObjectByInstanceID(copyID), nullptr);
    // The mesh no longer has the renderer among its users.
    const Vector3f moved[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 3, 0}};
    // SetVertices sends a message to the users of the mesh; a renderer still registered would
    // receive it after its destruction.
    EXPECT_TRUE(rock.SetVertices(moved, 4));
}

// An older file names the mesh field "m_LodMesh" with the type
// "PPtr<LodMesh>"; it loads into the mesh field.
TEST(MeshFilterTransfer, AMeshStoredUnderItsOldNamesStillLoads)
{
    ScopedRecordingDevice device;
    // Registered, so the filter can point at it.
    MeshPtr rock = CreateOwnedObject<Mesh>();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    rock->SetVertices(vertices, 3);
    // This filter only supplies the type tree and the bytes for the file. Nothing looks it up by
    // ID, so it can stay unregistered.
    ObjectPtr<MeshFilter> filter = CreateOwnedObject<MeshFilter>(0, kCreateObjectUnregistered);
    filter->SetSharedMesh(rock->GetInstanceID());

    TypeTree tree;
    BuildObjectTypeTree(*filter, tree, kTransferBuildingForFile);
    // The lines below rename the last child of the tree, so the test must stop here if that child
    // is not the mesh field.
    ASSERT_EQ(tree.m_Children.back().m_Name, "m_Mesh");
    EXPECT_EQ(tree.m_Children.back().m_Type, "PPtr<Mesh>");
    EXPECT_EQ(tree.m_Children.back().m_MetaFlag, 0x802u);
    // Only the description of the field changes. The bytes written below keep their layout, so the
    // loader has to match the old names to the present field.
    tree.m_Children.back().m_Name = "m_LodMesh";
    tree.m_Children.back().m_Type = "PPtr<LodMesh>";

    SerializedFileWriter writer(6, false);
    // The mesh's runtime ID is written as a reference to local ID 2 in the same file, the number
    // the mesh gets in the next call.
    writer.AddObject(1, MeshFilter::kClassID, MeshFilter::kClassID, tree,
                     WriteObjectBytes(*filter, {{rock->GetInstanceID(), FileReference{0, 2}}}));
    writer.AddEngineObject(2, *rock);
    const std::vector<uint8_t> file = writer.Build();
    InstalledFileManager manager;
    ASSERT_TRUE(manager.AddMemoryFile("level", file.data(), static_cast<int>(file.size())));
    EXPECT_EQ(manager.LoadObjectsOfFile("level", nullptr), 0);
    const InstanceID filterID = manager.PathAndLocalIDToInstanceID("level", 1);
    const InstanceID meshID = manager.PathAndLocalIDToInstanceID("level", 2);
    auto* loaded = ObjectCast<MeshFilter>(FindObjectByInstanceID(filterID));
    ASSERT_NE(loaded, nullptr);
    // The reference must lead to the mesh loaded from the file, not to rock, which is still alive
    // under its own ID.
    EXPECT_EQ(loaded->GetSharedMeshID(), meshID);
    Mesh* loadedMesh = loaded->GetSharedMesh();
    ASSERT_NE(loadedMesh, nullptr);
    EXPECT_EQ(loadedMesh->GetVertices(), rock->GetVertices());
    for (InstanceID id : {filterID, meshID})
    {
        // No fixture cleans up here. The manager is told to forget each object while it still
        // exists, and then the object is destroyed.
        manager.ForgetObject(id, 0);
        DestroyObject(FindObjectByInstanceID(id));
    }
}
} // namespace
