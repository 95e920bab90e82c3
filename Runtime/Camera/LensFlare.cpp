/*
 * Mirrors a component's flare asset, colour, brightness and placement into one record of the flare
 * manager. The handle ties the two together: AddToManager obtains it, RemoveFromManager gives it
 * up, and 0 means there is no record. UpdateFlare is the one place that writes the record. It is
 * reached from AddToManager, three of the setters, transform messages and in-memory loads, and
 * returns quietly without a handle or a transform.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

KORVA_IMPLEMENT_CLASS(LensFlare, &LensFlare::InitClass);

template <class TransferFunction> void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kFieldFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kFieldFlagSetting);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_Directional, "m_Directional");
}
KORVA_IMPLEMENT_TRANSFER(LensFlare);

void LensFlare::InitClass()
{
    RegisterMessage<&LensFlare::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

LensFlare::~LensFlare()
{
    if (IsAddedToManager())
        RemoveFromManager();
}

void LensFlare::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Flare.SetInstanceID(0);
    m_Color = {1.0f, 1.0f, 1.0f, 0.0f};
    m_Brightness = 1.0f;
    m_Directional = false;
}

void LensFlare::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A flare read from a file registered with its loaded values; one
    // changed in memory refreshes its record.
    if ((mode & kAfterLoadFromFile) == 0)
        UpdateFlare();
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare.Dereference();
}

void LensFlare::SetFlare(InstanceID flare)
{
    m_Flare.SetInstanceID(flare);
    SetDirty();
    UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    SetDirty();
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    SetDirty();
}

void LensFlare::SetDirectional(bool directional)
{
    m_Directional = directional;
    SetDirty();
    UpdateFlare();
}

void LensFlare::AddToManager()
{
    // The handle has to be stored before UpdateFlare runs, which returns at once while it is 0.
    m_Handle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    GetFlareManager().DeleteFlare(m_Handle);
    // With the handle back at 0, a later setter or transform message cannot reach the deleted
    // record.
    m_Handle = 0;
}

void LensFlare::OnTransformChanged(int /*changeFlags*/)
{
    UpdateFlare();
}

void LensFlare::UpdateFlare()
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (m_Handle == 0 || transform == nullptr)
        return;
    const Vector3f place = m_Directional ? transform->TransformDirection({0.0f, 0.0f, 1.0f}) : transform->GetPosition();
    // The layer becomes a one-bit mask, so layer 5 gives 32; the & 31 keeps the shift below the
    // width of the type.
    GetFlareManager().UpdateFlare(m_Handle, m_Flare.Dereference(), place, m_Directional, m_Brightness,
                                  1u << (gameObject->GetLayer() & 31), m_Color);
}
