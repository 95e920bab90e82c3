/*
 * Mirrors a component's colour, size, position and layer into one record of the halo manager,
 * reached by an integer handle. AddToManager obtains the handle and fills the record; the setters,
 * transform messages and in-memory reloads then go through UpdateHalo, which rewrites the whole
 * record. While the handle is 0 that call does nothing, so values may change with no record
 * present.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

KORVA_IMPLEMENT_CLASS(Halo, &Halo::InitClass);

template <class TransferFunction> void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kFieldFlagSetting);
    transfer.Transfer(m_Size, "m_Size", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(Halo);

void Halo::InitClass()
{
    RegisterMessage<&Halo::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

Halo::~Halo()
{
    // Done here because once this destructor has ended, a virtual call from a base destructor no
    // longer reaches this class's RemoveFromManager.
    if (IsAddedToManager())
        RemoveFromManager();
}

void Halo::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = {128, 128, 128, 255};
    m_Size = 5.0f;
}

void Halo::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A halo read from a file registered with its loaded values; one
    // changed in memory refreshes its record.
    if ((mode & kAfterLoadFromFile) == 0)
        UpdateHalo();
}

void Halo::SetColor(ColorRGBA32 color)
{
    m_Color = color;
    SetDirty();
    UpdateHalo();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    SetDirty();
    UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManager(); manager != nullptr && m_Handle != 0)
        manager->DeleteHalo(m_Handle);
    // Cleared even when the manager is already gone, so later UpdateHalo calls stop early.
    m_Handle = 0;
}

void Halo::OnTransformChanged(int /*changeFlags*/)
{
    UpdateHalo();
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (manager == nullptr || m_Handle == 0 || transform == nullptr)
        return;
    // The mask keeps the shift below 32; layer 8 gives the bit value 256.
    manager->UpdateHalo(m_Handle, transform->GetPosition(), m_Color, m_Size, 1u << (gameObject->GetLayer() & 31));
}
