#pragma once

#include "Runtime/Camera/RenderLayers/RenderLayer.h"
#include "Runtime/Objects/PPtr.h"

#include <string>

class Material;

// The sky a camera on the same game object clears to, in place of the
// level's: only a material. The camera looks it up when it clears, so it
// never joins the camera's list of layers. Main thread only.
class Skybox : public RenderLayer
{
    KORVA_SERIALIZED_CLASS(Skybox, RenderLayer)
public:
    void SetMaterial(InstanceID material);
    Material* GetMaterial() const;
    InstanceID GetMaterialID() const { return m_CustomSkybox.GetInstanceID(); }

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    PPtr<Material> m_CustomSkybox;
};
