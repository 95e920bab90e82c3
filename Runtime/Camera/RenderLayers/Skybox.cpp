/*
 * Keeps a camera's own sky material as a serialized reference: setting it stores an instance id
 * and marks the component dirty, and reading it resolves the reference, possibly to null.
 */
#include "Runtime/Camera/RenderLayers/Skybox.h"

#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Shaders/Material.h"

KORVA_IMPLEMENT_CLASS(Skybox);

template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(Skybox);

void Skybox::SetMaterial(InstanceID material)
{
    m_CustomSkybox.SetInstanceID(material);
    SetDirty();
}

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Dereference();
}
