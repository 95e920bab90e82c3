/*
 * Builds and takes down the global state that lighting needs: an engine-wide property sheet in
 * slot 0 and render settings in their manager slot. An already installed sheet is borrowed and
 * left in place; otherwise the fixture makes one and owns it. Each light is tracked through its
 * game object, which the destructor destroys while the settings are still in their slot.
 */
#include "Tests/Runtime/Camera/LightingFixture.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Support/SceneTestSupport.h"

LightingFixture::LightingFixture()
{
    // m_OwnGlobals stays null when a sheet is already there, and the destructor reads that as
    // "leave slot 0 alone".
    if (GetGlobalPropertySheet(0) == nullptr)
    {
        m_OwnGlobals = std::make_unique<PropertySheet>();
        // The slots the engine-wide sheet keeps for the render loop.
        for (int slot :
             {kLightVectorSceneAmbient, kLightVectorMultiModelAmbient, kLightVectorPPLAmbient, kLightVectorModelAmbient,
              kLightVectorMultiAmbient, kLightVectorAddFog, kLightVectorMultiplyFog, kLightVectorObjectSpaceCameraPos})
            m_OwnGlobals->CacheLightVectors(slot);
        m_OwnGlobals->CacheLightTextures(kLightMatrixObject2World);
        m_OwnGlobals->CacheLightTextures(kLightMatrixWorld2Object);
        SetGlobalPropertySheet(0, m_OwnGlobals.get());
    }
    globals = GetGlobalPropertySheet(0);
    settings = CreateObject<RenderSettings>();
    settings->ResetToDefaults();
    GetManagerTable().managers[kRenderSettingsSlot] = settings;
    settings->AfterLoad(kAfterLoadDefault);
}

LightingFixture::~LightingFixture()
{
    for (GameObject* gameObject : m_Objects)
        DestroyObject(gameObject);
    GetManagerTable().managers[kRenderSettingsSlot] = nullptr;
    DestroyObject(settings);
    // The slot is emptied here because m_OwnGlobals frees the sheet only after this body ends;
    // otherwise the slot would keep a dangling pointer.
    if (m_OwnGlobals != nullptr)
        SetGlobalPropertySheet(0, nullptr);
}

Light& LightingFixture::AddLight(int32_t type, const Vector3f& position, const ColorRGBA& color, float range,
                                 const Quaternionf& rotation)
{
    GameObject* gameObject = MakeGameObjectWithTransform("Light");
    Transform& transform = *gameObject->GetComponent<Transform>();
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    Light* light = CreateObject<Light>();
    light->ResetToDefaults();
    light->SetType(type);
    light->SetColor(color);
    light->SetRange(range);
    gameObject->AttachComponent(*light);
    m_Objects.push_back(gameObject);
    return *light;
}

Transform& LightingFixture::GetTransform(Light& light)
{
    return *light.GetGameObject().GetComponent<Transform>();
}
