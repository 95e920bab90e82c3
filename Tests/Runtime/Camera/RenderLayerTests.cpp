/*
 * Tests which render layers a camera lists and in what order it calls them. A layer component
 * joins the list by being attached to the camera's game object, and the tests then call the before
 * and after passes on the camera directly instead of rendering a frame. The last test is separate:
 * it builds a type tree from a skybox and checks the order of the stored fields.
 */
#include "Runtime/Camera/RenderLayers/RenderLayer.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Camera/RenderManagerFixture.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// A layer that writes "<label> before" and "<label> after" into a log.
class LoggingLayer : public RenderLayer
{
    KORVA_CLASS(LoggingLayer, RenderLayer, 1966)
public:
    std::vector<std::string>* log = nullptr;
    std::string label;

protected:
    void RenderBeforeScene(InstanceID /*shader*/, const std::string& /*tag*/) override
    {
        log->push_back(label + " before");
    }
    void RenderAfterScene(InstanceID /*shader*/, const std::string& /*tag*/) override
    {
        log->push_back(label + " after");
    }
};

KORVA_IMPLEMENT_CLASS(LoggingLayer);

class RenderLayerTest : public testing::Test
{
protected:
    RenderLayerTest()
        : shot(fixture.Add("camera"))
    {
    }

    LoggingLayer& Attach(const char* label)
    {
        auto* layer = CreateObject<LoggingLayer>();
        // The log has to be set before any hook runs, because the layer writes through this
        // pointer without a null check.
        layer->log = &log;
        layer->label = label;
        shot.gameObject->AttachComponent(*layer);
        return *layer;
    }

    std::vector<std::string> RunHooks()
    {
        // Clearing first means the returned lines come from this one pair of passes, not from
        // earlier steps.
        log.clear();
        shot.camera->RenderLayersBeforeScene(0, "");
        shot.camera->RenderLayersAfterScene(0, "");
        return log;
    }

    // The fixture is declared before the shot because members are initialised in this order and
    // the shot is a reference into the fixture.
    RenderManagerFixture fixture;
    RenderManagerFixture::Shot& shot;
    std::vector<std::string> log;
};

TEST_F(RenderLayerTest, BeforeTheSceneTheLastAttachedRunsFirstAfterItTheyRunInAttachOrder)
{
    LoggingLayer& a = Attach("A");
    Attach("B");
    using Log = std::vector<std::string>;
    struct Step
    {
        const char* what;
        std::function<void()> change;
        Log expected;
    };
    // The steps build on each other, so their order matters. Disabling A takes it off the list and
    // enabling it puts it at the end, leaving B, A: the pass before the scene walks that backwards
    // (A, B) and the pass after it forwards (B, A).
    const Step steps[] = {
        {"A then B attached", [] {}, {"B before", "A before", "A after", "B after"}},
        {"A disabled", [&] { a.SetEnabled(false); }, {"B before", "B after"}},
        {"A enabled again goes last", [&] { a.SetEnabled(true); }, {"A before", "B before", "B after", "A after"}},
        {"A's game object inactive", [&] { shot.gameObject->Deactivate(); }, {}},
    };
    for (const Step& step : steps)
    {
        step.change();
        EXPECT_EQ(RunHooks(), step.expected) << step.what;
    }
}

TEST_F(RenderLayerTest, TheSkyboxIsNeverListedAndAHaloLayerIsListedButDrawsNothing)
{
    auto* skybox = CreateObject<Skybox>();
    shot.gameObject->AttachComponent(*skybox);
    // Toggling covers the enable path too, which is where an ordinary layer rejoins the list.
    skybox->SetEnabled(false);
    skybox->SetEnabled(true);
    EXPECT_TRUE(shot.camera->GetRenderLayers().empty());

    auto* halo = CreateObject<HaloLayer>();
    shot.gameObject->AttachComponent(*halo);
    ASSERT_EQ(shot.camera->GetRenderLayers().size(), 1u);
    // The list holds the hook the component hands out, not the component, so destroying the
    // component has to take that entry out as well.
    EXPECT_EQ(shot.camera->GetRenderLayers()[0], &halo->GetHook());
    EXPECT_TRUE(RunHooks().empty());
    EXPECT_TRUE(DestroyComponentChecked(*halo));
    EXPECT_TRUE(shot.camera->GetRenderLayers().empty());
}

TEST(RenderLayerWithoutCameraTest, ALayerOnAGameObjectWithoutCameraAttachesNowhere)
{
    RenderManagerFixture fixture;
    // A camera on another object shows that a layer looks only at its own game object.
    Camera& elsewhere = *fixture.Add("elsewhere").camera;
    GameObject* bare = CreateObject<GameObject>();
    auto* layer = CreateObject<HaloLayer>();
    bare->AttachComponent(*layer);
    bare->Activate();
    layer->SetEnabled(false);
    layer->SetEnabled(true);
    EXPECT_TRUE(elsewhere.GetRenderLayers().empty());
    DestroyObject(bare);
}

// A skybox stores its material after the behaviour's fields.
TEST(SkyboxTransfer, TheMaterialIsStoredAfterTheBehavioursFields)
{
    auto* skybox = CreateObject<Skybox>();
    TypeTree tree;
    BuildObjectTypeTree(*skybox, tree, kTransferBuildingForFile);
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->m_Name, "m_GameObject");
    EXPECT_EQ(fields[1]->m_Name, "m_Enabled");
    EXPECT_EQ(fields[2]->m_Name, "m_CustomSkybox");
    EXPECT_EQ(fields[2]->m_Type, "PPtr<Material>");
    // Only this one bit is compared; other bits in the flags may change without failing the test.
    EXPECT_EQ(fields[2]->m_MetaFlag & 0x800u, 0x800u);
    DestroyObject(skybox);
}
} // namespace
