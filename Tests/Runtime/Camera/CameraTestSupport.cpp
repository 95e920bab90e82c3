/*
 * Builds the scene side of the camera tests: renderers that report what happens to them, and a
 * fixture that puts a scene into its manager slot and fills it with labelled game objects. Every
 * probe made by the fixture writes into the fixture's one log, so a test can compare the order of
 * events across objects. Setup goes from scene to objects, and teardown goes from objects to
 * scene.
 */
#include "Tests/Runtime/Camera/CameraTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

KORVA_IMPLEMENT_CLASS(FakeRenderer);
KORVA_IMPLEMENT_CLASS(VisibilityProbe, &VisibilityProbe::InitClass);

// The log entry, the relink and the callback all come before the base refresh, so the base class
// works with whatever state they leave behind.
void FakeRenderer::UpdateSceneNode()
{
    if (refreshLog != nullptr)
        refreshLog->push_back(GetName());
    if (relinkWhileRefreshed)
        SetInUpdateList(true);
    if (onRefresh)
        onRefresh();
    Renderer::UpdateSceneNode();
}

void VisibilityProbe::InitClass()
{
    RegisterMessage<&VisibilityProbe::OnBecameVisible>(EngineMessages::kOnBecameVisible);
    RegisterMessage<&VisibilityProbe::OnBecameInvisible>(EngineMessages::kOnBecameInvisible);
    RegisterMessage<&VisibilityProbe::OnWillRenderObject>(EngineMessages::kOnWillRenderObject);
}

void VisibilityProbe::Record(const char* event)
{
    if (log != nullptr)
        log->push_back(label + " " + event);
    // Runs after the log entry, so an action that logs something itself appears behind the event
    // that caused it.
    if (onEvent)
        onEvent(event);
}

FakeIntermediateRenderer::FakeIntermediateRenderer(const AABB& bounds, uint32_t layerMask)
    : m_LayerMask(layerMask)
{
    // Node, slot and renderer point at one another inside this object, so a copy would still point
    // into the original.
    m_Node.worldAABB = bounds;
    m_Node.renderer = this;
    m_Node.slot = &m_Slot;
    m_Slot.node = &m_Node;
    m_Slot.worldMatrix = kIdentityMatrix4x4f;
    m_SceneNode = &m_Node;
}

void FakeMaterialHooks::NotifyBecameVisible(InstanceID material)
{
    if (log != nullptr)
        log->push_back("material " + std::to_string(material) + " Visible");
}

void FakeMaterialHooks::NotifyBecameInvisible(InstanceID material)
{
    if (log != nullptr)
        log->push_back("material " + std::to_string(material) + " Invisible");
}

SceneFixture::SceneFixture()
    : m_Scene(CreateObject<Scene>())
{
    GetManagerTable().managers[kSceneSlot] = m_Scene;
}

SceneFixture::~SceneFixture()
{
    for (auto& [label, shown] : m_Shown)
        DestroyObject(shown.gameObject);
    // Nodes queued for a drain that will not come.
    Renderer::UpdateAllSceneNodes();
    GetManagerTable().managers[kSceneSlot] = nullptr;
    DestroyObject(m_Scene);
}

SceneFixture::Shown& SceneFixture::Add(const std::string& label, const Vector3f& position, uint32_t layer, bool enabled)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(label);
    gameObject->SetLayer(layer);
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    transform->SetLocalPosition(position);
    gameObject->AttachComponent(*transform);
    FakeRenderer* renderer = CreateObject<FakeRenderer>();
    // Disabled before it is attached, so the game object never holds this renderer enabled.
    if (!enabled)
        renderer->SetEnabled(false);
    gameObject->AttachComponent(*renderer);
    VisibilityProbe* probe = CreateObject<VisibilityProbe>();
    probe->log = &log;
    probe->label = label;
    gameObject->AttachComponent(*probe);
    // References into a std::map survive later insertions, so the result stays usable until
    // Destroy erases this label.
    return m_Shown[label] = {gameObject, renderer, probe, transform};
}

void SceneFixture::Destroy(const std::string& label)
{
    DestroyObject(m_Shown.at(label).gameObject);
    // Without this the destructor would destroy the same game object again.
    m_Shown.erase(label);
}

Matrix4x4f MakeBoxCullMatrix()
{
    Matrix4x4f matrix;
    matrix.SetOrtho(-10.0f, 10.0f, -10.0f, 10.0f, -10.0f, 10.0f);
    return matrix;
}
