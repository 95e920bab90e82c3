/*
 * Puts a render manager in the global manager table and supplies it with cameras whose game
 * objects each carry a probe. Camera messages reach the probe through the handlers InitClass
 * registers, and Record logs them in the fixture's shared list before running the test's action.
 * Teardown destroys the game objects and textures while the manager is still in its slot, then the
 * manager itself.
 */
#include "Tests/Support/Camera/RenderManagerFixture.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

KORVA_IMPLEMENT_CLASS(CameraProbe, &CameraProbe::InitClass);

void CameraProbe::InitClass()
{
    RegisterMessage<&CameraProbe::OnPreCull>(EngineMessages::kOnPreCull);
    RegisterMessage<&CameraProbe::OnPreRender>(EngineMessages::kOnPreRender);
    RegisterMessage<&CameraProbe::OnPostRender>(EngineMessages::kOnPostRender);
}

void CameraProbe::Record(const char* event)
{
    // Written before the action runs, so whatever the action causes to be logged comes after it. A
    // probe labelled "main" writes "main PreCull".
    if (log != nullptr)
        log->push_back(label + " " + event);
    // A copy: the action may destroy this probe's game object.
    const auto found = actions.find(event);
    // An empty function counts as no action, since calling one would throw.
    if (found == actions.end() || !found->second)
        return;
    const std::function<void()> action = found->second;
    action();
}

RenderManagerFixture::RenderManagerFixture()
    : manager(*CreateObject<RenderManager>())
{
    // The slot is filled before the hosts are installed and emptied after they are uninstalled, so
    // it holds the manager for as long as they are in place.
    GetManagerTable().managers[kRenderManagerSlot] = &manager;
    GetEngineSubsystem(EngineLink::kRenderManagerHosts).install();
}

RenderManagerFixture::~RenderManagerFixture()
{
    for (auto& [label, shot] : m_Shots)
        DestroyObject(shot.gameObject);
    for (RenderTexture* texture : m_Textures)
        DestroyObject(texture);
    GetEngineSubsystem(EngineLink::kRenderManagerHosts).uninstall();
    GetManagerTable().managers[kRenderManagerSlot] = nullptr;
    DestroyObject(&manager);
}

RenderManagerFixture::Shot& RenderManagerFixture::Add(const std::string& label, float depth, bool enabled)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName(label);
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    CameraProbe* probe = CreateObject<CameraProbe>();
    probe->log = &log;
    probe->label = label;
    gameObject->AttachComponent(*probe);
    Camera* camera = CreateObject<Camera>();
    camera->ResetToDefaults();
    camera->SetDepth(depth);
    // Switched off before it is attached, so the camera joins its game object already disabled.
    if (!enabled)
        camera->SetEnabled(false);
    gameObject->AttachComponent(*camera);
    // Labels must be unique: a repeated one replaces the entry, and the destructor no longer
    // reaches the first game object. The returned reference stays valid while others are added, as
    // a map does not move its elements.
    return m_Shots[label] = {gameObject, transform, camera, probe, camera->GetInstanceID()};
}

RenderTexture& RenderManagerFixture::MakeRenderTexture(int width, int height, bool cubeMap)
{
    RenderTexture* texture = CreateObject<RenderTexture>();
    texture->ResetToDefaults();
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetIsPowerOfTwo(true);
    texture->SetIsCubemap(cubeMap);
    m_Textures.push_back(texture);
    return *texture;
}

void RenderManagerFixture::Destroy(const std::string& label)
{
    // An unknown label throws here. The entry is erased afterwards so that the destructor does not
    // destroy the object again.
    DestroyObject(m_Shots.at(label).gameObject);
    m_Shots.erase(label);
}

std::vector<std::string> RenderManagerFixture::Labels(const std::vector<InstanceID>& ids) const
{
    std::vector<std::string> labels;
    for (InstanceID id : ids)
    {
        // Stays "?" for a camera the fixture does not hold, such as a destroyed one, so the result
        // has one label per id in the same order.
        std::string label = "?";
        for (const auto& [name, shot] : m_Shots)
        {
            if (shot.cameraID == id)
                label = name;
        }
        labels.push_back(label);
    }
    return labels;
}
