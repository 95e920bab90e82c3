// Projectors on the recording device: which receivers a projector draws in
// the current camera, with which passes and sub-meshes, and its stored
// layouts.
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/Camera/LightingFixture.h"
#include "Tests/Runtime/Camera/MadeObjects.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/Shaders/ScopedPropertySheetScopes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A unit box that writes "<label> <sub-mesh>" into a log for each draw.
class ReceiverRenderer : public Renderer
{
    KORVA_CLASS(ReceiverRenderer, Renderer, 1968)
public:
    // Writes through the log pointer without a check, so a receiver must be given its log before
    // it can be drawn.
    void Render(int subMeshIndex) override { log->push_back(label + " " + std::to_string(subMeshIndex)); }
    AABB GetLocalAABB() override { return {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}}; }

    std::vector<std::string>* log = nullptr;
    std::string label;
};

KORVA_IMPLEMENT_CLASS(ReceiverRenderer);

// The RenderType tag matters only to the replacement test, where a replacement shader with a
// different value must not match.
const char* const kOnePass = "Shader \"One\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
const char* const kTwoPasses = "Shader \"Two\" { SubShader { Pass { } Pass { } } }";
// The tag value is in capitals, so the skip test also covers a spelling other than "True".
const char* const kIgnoring = "Shader \"Ignoring\" { SubShader { Tags { \"IgnoreProjector\" = \"TRUE\" } Pass { } } }";

// A scene, a camera at the origin looking down +z that is the current one,
// and a projector beside it looking the same way.
class ProjectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The render manager must exist before the projector is attached, because an enabled
        // projector registers its queue callback there.
        fixture = std::make_unique<RenderManagerFixture>();
        fixture->manager.SetWindowRect({0.0f, 0.0f, 32.0f, 32.0f});
        camera = fixture->Add("camera").camera;
        fixture->manager.SetCurrentCamera(camera);
        lighting = std::make_unique<LightingFixture>();
        projectorObject = MakeGameObjectWithTransform("projector");
        made.AddGameObject(*projectorObject);
        projector = CreateObject<Projector>();
        projector->ResetToDefaults();
        projector->SetMaterial(made.MakeMaterial(kOnePass).GetInstanceID());
        projectorObject->AttachComponent(*projector);
    }

    void TearDown() override
    {
        // The made objects go first, while the scene, the render manager and the settings are
        // still in place: DestroyAll updates the scene nodes, and the projector has a callback
        // registered with the manager. The shader system is cleaned up last, after the materials
        // that used it.
        made.DestroyAll();
        lighting.reset();
        fixture.reset();
        CleanupShaderSystem();
    }

    // Each entry of `materials` gives the receiver one sub-mesh. The default is a single id 0,
    // which names no material; such a sub-mesh still receives the projection and is logged as
    // "<label> 0".
    ReceiverRenderer& AddReceiver(const std::string& label, const Vector3f& position, uint32_t layer = 0,
                                  std::vector<InstanceID> materials = {0})
    {
        GameObject* gameObject = MakeGameObjectWithTransform(label.c_str());
        gameObject->SetLayer(layer);
        gameObject->GetComponent<Transform>()->SetLocalPosition(position);
        auto* renderer = CreateObject<ReceiverRenderer>();
        renderer->log = &log;
        renderer->label = label;
        renderer->SetMaterialCount(static_cast<int>(materials.size()));
        for (size_t i = 0; i < materials.size(); ++i)
            renderer->SetMaterial(materials[i], static_cast<int>(i));
        gameObject->AttachComponent(*renderer);
        made.AddGameObject(*gameObject);
        return *renderer;
    }

    std::vector<std::string> Render(InstanceID replacementShader = 0, const std::string& tag = std::string())
    {
        // Brings the scene nodes up to date with receivers added or moved since the last call; the
        // log is then cleared, so the result holds the draws of this call alone.
        Renderer::UpdateAllSceneNodes();
        log.clear();
        projector->Render(replacementShader, tag);
        return log;
    }

    ScopedRecordingDevice device;
    ScopedPropertySheetScopes scopes;
    std::unique_ptr<RenderManagerFixture> fixture;
    std::unique_ptr<LightingFixture> lighting;
    Camera* camera = nullptr;
    GameObject* projectorObject = nullptr;
    Projector* projector = nullptr;
    std::vector<std::string> log;
    MadeObjects made;

private:
    ManagersInSlots m_Scene{{Scene::kClassID, kSceneSlot}};
};

TEST_F(ProjectorTest, ItRegistersAtQueue2501WhileEnabled)
{
    // `auto` makes a copy here, so the checks after each change ask the manager again instead of
    // reading this one.
    auto callbacks = fixture->manager.GetQueueCallbacks();
    ASSERT_EQ(callbacks.count(Projector::kRenderQueue), 1u);
    projector->SetEnabled(false);
    EXPECT_EQ(fixture->manager.GetQueueCallbacks().count(Projector::kRenderQueue), 0u);
    projector->SetEnabled(true);
    EXPECT_EQ(fixture->manager.GetQueueCallbacks().count(Projector::kRenderQueue), 1u);
}

// One receiver passes and the others each test one reason to be left out or kept. The one at x =
// 30 is about 80 degrees off the axis at depth 5, outside the projector's view. The camera's
// culling mask lacks layer 4, yet that receiver is drawn: a receiver's layer is checked against
// the projector's ignored layers, not against the camera's mask.
TEST_F(ProjectorTest, OnlyReceiversInBothFrustaAndNotOnAnIgnoredLayerAreDrawn)
{
    AddReceiver("inside", {0.0f, 0.0f, 5.0f});
    AddReceiver("ignored", {0.5f, 0.0f, 5.0f}, 3);
    AddReceiver("beside the projector's view", {30.0f, 0.0f, 5.0f});
    // Inside both frusta although the camera does not see its layer.
    AddReceiver("unseen layer", {-0.5f, 0.0f, 5.0f}, 4);
    camera->SetCullingMask(~(1u << 4));
    projector->SetIgnoreLayers(1u << 3);
    std::vector<std::string> drawn = Render();
    // Sorted because the order of receivers in the scene isn't part of what is tested.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"inside 0", "unseen layer 0"}));

    // Turned round, the projector looks where the camera does not.
    AddReceiver("behind the camera", {0.0f, 0.0f, -5.0f});
    // This quaternion is a half turn about y, so the projector now looks down -z. It sees only the
    // new receiver, which the camera can't see, and the camera sees only receivers the projector
    // has turned away from; no receiver is in both views.
    projectorObject->GetComponent<Transform>()->SetLocalRotation({0.0f, 1.0f, 0.0f, 0.0f});
    EXPECT_EQ(Render(), std::vector<std::string>{});
}

TEST_F(ProjectorTest, NothingIsDrawnWithoutAMaterialUnderARejectingReplacementOrOffTheCamerasMask)
{
    AddReceiver("inside", {0.0f, 0.0f, 5.0f});
    // Shows that the receiver is drawn at first, so that the empty results below come from the one
    // thing changed before each of them.
    ASSERT_EQ(Render().size(), 1u);
    Material& replacement = made.MakeMaterial(
        "Shader \"Replacement\" { SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } }");
    // The projector's shader is tagged Opaque and the replacement offers only Transparent, so no
    // sub-shader matches and nothing is drawn.
    EXPECT_EQ(Render(replacement.GetShader()->GetInstanceID(), "RenderType"), std::vector<std::string>{});

    // The camera's mask does apply to the projector's own layer, unlike the layers of the
    // receivers.
    projectorObject->SetLayer(6);
    camera->SetCullingMask(~(1u << 6));
    EXPECT_EQ(Render(), std::vector<std::string>{});
    // The full mask is restored first, so that only the missing material can explain the last
    // empty result.
    camera->SetCullingMask(~0u);
    projector->SetMaterial(0);
    EXPECT_EQ(Render(), std::vector<std::string>{});
}

TEST_F(ProjectorTest, ASubMeshWhoseShaderIgnoresProjectorsIsSkippedAndEveryPassDrawsAReceiverBeforeTheNext)
{
    const InstanceID plain = made.MakeMaterial(kOnePass).GetInstanceID();
    const InstanceID ignoring = made.MakeMaterial(kIgnoring).GetInstanceID();
    // Sub-mesh 1 has the ignoring material and is left out, while the ones on either side keep
    // their own indices: 0 and 2.
    AddReceiver("a", {0.0f, 0.0f, 5.0f}, 0, {plain, ignoring, plain});
    EXPECT_EQ(Render(), (std::vector<std::string>{"a 0", "a 2"}));

    projector->SetMaterial(made.MakeMaterial(kTwoPasses).GetInstanceID());
    AddReceiver("b", {0.0f, 0.0f, 6.0f});
    const std::vector<std::string> drawn = Render();
    // Two passes over two drawn sub-meshes of "a" make four draws, and two passes over the one
    // sub-mesh of "b" make two.
    ASSERT_EQ(drawn.size(), 6u);
    // Receivers come in scene order; each one's passes follow each other.
    const std::string first = drawn[0].substr(0, 1);
    // Within a receiver the pass is the outer loop and the sub-mesh the inner one: "a 0", "a 2"
    // for the first pass, then the same again for the second. Which receiver comes first is left
    // open, so the first letter drawn picks the list to compare with.
    const std::vector<std::string> aFirst = {"a 0", "a 2", "a 0", "a 2", "b 0", "b 0"};
    const std::vector<std::string> bFirst = {"b 0", "b 0", "a 0", "a 2", "a 0", "a 2"};
    EXPECT_EQ(drawn, first == "a" ? aFirst : bFirst);
}

TEST_F(ProjectorTest, TheReceiverGetsTheProjectorMatricesOfItsOwnPlace)
{
    AddReceiver("a", {0.0f, 0.0f, 5.0f});
    projector->SetNearClipPlane(1.0f);
    projector->SetFarClipPlane(11.0f);
    // The draws themselves don't matter here; rendering is what stores the matrices in the
    // properties of the projector's material, where they are still found afterwards.
    Render();
    PropertySheet& properties = projector->GetMaterial()->GetProperties();
    const Matrix4x4f* distance = properties.FindMatrix(FastPropertyName("_ProjectorDistance"));
    const Matrix4x4f* clip = properties.FindMatrix(FastPropertyName("_ProjectorClip"));
    const Matrix4x4f* texture = properties.FindMatrix(FastPropertyName("_Projector"));
    ASSERT_TRUE(distance != nullptr && clip != nullptr && texture != nullptr);
    // The receiver's origin lies 5 in front of the projector: z / far in x,
    // (z - near) / (far - near) in x, and the middle of the image.
    EXPECT_FLOAT_EQ(distance->TransformPoint({0.0f, 0.0f, 0.0f}).x, 5.0f / 11.0f);
    // The matrices start from the receiver's local space, so the point (0, 0, 0) stands for its
    // origin at depth 5. With near 1 and far 11 that gives 5 / 11, about 0.4545, for the distance
    // and (5 - 1) / (11 - 1) = 0.4 for the clip.
    EXPECT_FLOAT_EQ(clip->TransformPoint({0.0f, 0.0f, 0.0f}).x, 4.0f / 10.0f);
    Vector3f imagePoint;
    ASSERT_TRUE(texture->ProjectPointPerspective({0.0f, 0.0f, 0.0f}, imagePoint));
    EXPECT_FLOAT_EQ(imagePoint.x, 0.5f);
    EXPECT_FLOAT_EQ(imagePoint.y, 0.5f);
}

// Builds a stored layout with just the first four fields and a matching byte stream. The settings
// missing from it must come out at fixed values, such as a field of view of 47 and an orthographic
// size of 100.
TEST(ProjectorTransfer, TheFirstLayoutReadsWithTheViewportsOwnDefaults)
{
    ObjectPtr<Projector> current(CreateObject<Projector>(0, kCreateObjectUnregistered));
    current->ResetToDefaults();
    TypeTree currentTree;
    BuildObjectTypeTree(*current, currentTree, kTransferBuildingForFile);
    // Copies a field's description from the current type tree, so the short layout has the same
    // types as the real one. An unknown name is reported as a failure and gives an empty tree,
    // since a fatal assertion can't be used in a function that returns a value.
    auto field = [&](const char* name)
    {
        for (const TypeTree* child : ChildFields(currentTree))
        {
            if (child->m_Name == name)
                return *child;
        }
        ADD_FAILURE() << name;
        return TypeTree();
    };
    TypeTree tree = Record("Projector", "Base",
                           {field("m_GameObject"), field("m_Enabled"), field("m_Material"), field("m_IgnoreLayers")});
    StoredBytes bytes;
    // The values follow the order of the fields in the record above: a two-int reference to the
    // game object, the enabled flag padded by Align, a two-int reference to the material, and the
    // layer mask 0x10. A change to the field list needs the same change here.
    bytes.Int(0).Int(0).Bool(true).Align();
    bytes.Int(0).Int(0);
    bytes.Int(0x10);
    ObjectPtr<Object> object = LoadStoredObject(Projector::kClassID, tree, bytes.Get(), false);
    const Projector* read = ObjectCast<Projector>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetNearClipPlane(), 0.1f);
    EXPECT_EQ(read->GetFarClipPlane(), 1000.0f);
    EXPECT_EQ(read->GetFieldOfView(), 47.0f);
    EXPECT_EQ(read->GetAspectRatio(), 1.0f);
    EXPECT_FALSE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 100.0f);
    EXPECT_EQ(read->GetIgnoreLayers(), 0x10u);
}

TEST(ProjectorTransfer, EverySettingReadsBackAndTheOldFieldNamesStillRead)
{
    ObjectPtr<Projector> written(CreateObject<Projector>(0, kCreateObjectUnregistered));
    written->ResetToDefaults();
    // Every value differs from what a missing field gives in the test above, for example 0.5
    // against 0.1 for the near plane, so a setting lost on the way can't go unnoticed.
    written->SetNearClipPlane(0.5f);
    written->SetFarClipPlane(50.0f);
    written->SetFieldOfView(30.0f);
    written->SetAspectRatio(2.0f);
    written->SetOrthographic(true);
    written->SetOrthographicSize(4.0f);
    written->SetIgnoreLayers(0x30u);
    for (const StoredReadCase& how : kStoredReadCases)
    {
        SCOPED_TRACE(testing::PrintToString(how));
        ObjectPtr<Object> object = LoadThroughFile(*written, how);
        const Projector* read = ObjectCast<Projector>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetNearClipPlane(), 0.5f);
        EXPECT_EQ(read->GetFarClipPlane(), 50.0f);
        EXPECT_EQ(read->GetFieldOfView(), 30.0f);
        EXPECT_EQ(read->GetAspectRatio(), 2.0f);
        EXPECT_TRUE(read->GetOrthographic());
        EXPECT_EQ(read->GetOrthographicSize(), 4.0f);
        EXPECT_EQ(read->GetIgnoreLayers(), 0x30u);
    }

    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    // Only the names in the tree change; the bytes are written in the present layout. If the old
    // spellings weren't recognised, the two settings would read as missing and not give true and
    // 4.
    for (TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == "m_Orthographic")
            child.m_Name = "m_IsOrthoGraphic";
        if (child.m_Name == "m_OrthographicSize")
            child.m_Name = "m_OrthoGraphicSize";
    }
    ObjectPtr<Object> object =
        LoadStoredObject(Projector::kClassID, tree, WriteObject(*written, kTransferFileReferences), false);
    const Projector* read = ObjectCast<Projector>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_EQ(read->GetOrthographicSize(), 4.0f);
}
} // namespace
