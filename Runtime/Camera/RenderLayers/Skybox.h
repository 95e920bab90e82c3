#pragma once

#include "Runtime/Camera/RenderLayers/RenderLayer.h"
#include "Runtime/Objects/PPtr.h"

#include <string>

class CameraSkyboxHooks;

class Material;
class Shader;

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

    // Draws the sky with the material (null: nothing) as a cube around the
    // current camera, in place of a colour clear. With depthWrite the sky
    // is drawn over everything and writes depth (the depth was not
    // cleared); otherwise it is drawn behind what is there without writing
    // depth. A replacement shader whose tag the sky's shader lacks draws no
    // sky. A material whose shader has six passes draws one face a pass
    // (+z, -z, +x, -x, +y, -y); any other shader draws the whole cube with
    // each pass, with the directions as texture coordinates for a cube map.
    static void RenderSkybox(Material* material, bool depthWrite, Shader* replacementShader,
                             const std::string& replacementTag);

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    PPtr<Material> m_CustomSkybox;
};

// Lets cameras clear to a skybox: the material of the camera's enabled
// skybox component, else the level's. The wiring table installs them with
// SetCameraSkyboxHooks.
CameraSkyboxHooks& GetSkyboxRenderingHooks();
