// Drawing the sky around the current camera, and the hooks through which
// cameras find it when they clear.
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderHooks.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"

#include <cmath>
#include <cstring>

namespace
{
// The cube's half side as a part of the far plane's distance: its corners
// (at sqrt(3) times that) stay inside the far plane.
constexpr float kSkyScale = 0.576f;
// A script projection is taken as the camera's own kind when its far
// corners lie this close (relative to their depth) to one depth.
constexpr float kFarPlaneFlatness = 1e-6f;
constexpr int kFacePassCount = 6;

struct SkyVertex
{
    Vector3f position;
    float u, v;
};

// Four corners a face: +z, -z, +x, -x, +y, -y.
const SkyVertex kSkyFaces[6][4] = {
    {{{-1, 1, 1}, 0, 1}, {{1, 1, 1}, 1, 1}, {{1, -1, 1}, 1, 0}, {{-1, -1, 1}, 0, 0}},
    {{{1, 1, -1}, 0, 1}, {{-1, 1, -1}, 1, 1}, {{-1, -1, -1}, 1, 0}, {{1, -1, -1}, 0, 0}},
    {{{1, 1, 1}, 0, 1}, {{1, 1, -1}, 1, 1}, {{1, -1, -1}, 1, 0}, {{1, -1, 1}, 0, 0}},
    {{{-1, 1, -1}, 0, 1}, {{-1, 1, 1}, 1, 1}, {{-1, -1, 1}, 1, 0}, {{-1, -1, -1}, 0, 0}},
    {{{-1, 1, -1}, 0, 1}, {{1, 1, -1}, 1, 1}, {{1, 1, 1}, 1, 0}, {{-1, 1, 1}, 0, 0}},
    {{{-1, -1, 1}, 0, 1}, {{1, -1, 1}, 1, 1}, {{1, -1, -1}, 1, 0}, {{-1, -1, -1}, 0, 0}},
};

// Whether the projection's far plane faces the camera straight on, as a
// projection built from the fields does; an oblique one would cut the sky.
bool HasStraightFarPlane(const Matrix4x4f& projection)
{
    Matrix4x4f inverse;
    if (!InvertMatrix4x4(projection, inverse))
        return false;
    float depths[4];
    int corner = 0;
    for (const float y : {-1.0f, 1.0f})
    {
        for (const float x : {-1.0f, 1.0f})
        {
            const float* m = inverse.data;
            const float z = m[2] * x + m[6] * y + m[10] + m[14];
            const float w = m[3] * x + m[7] * y + m[11] + m[15];
            depths[corner++] = z / w;
        }
    }
    const float average = (depths[0] + depths[1] + depths[2] + depths[3]) / 4.0f;
    return std::fabs(average - depths[0]) <= kFarPlaneFlatness * std::fabs(depths[0]);
}

void DrawFace(GfxDevice& device, int face)
{
    const ShaderPass* pass = GetCurrentShaderPass();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (pass == nullptr || vbo == nullptr)
        return;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo->GetChunk(kVertexMaskPosition | kVertexMaskUV, 4, 0, kDrawQuads, &vertices, &indices))
        return;
    std::memcpy(vertices, kSkyFaces[face], sizeof(kSkyFaces[face]));
    vbo->ReleaseChunk(4, 0);
    vbo->DrawChunk(pass->GetChannels());
}

void DrawCube(GfxDevice& device)
{
    device.ImmediateBegin(kPrimitiveQuads);
    for (const auto& face : kSkyFaces)
    {
        for (const SkyVertex& corner : face)
        {
            const Vector3f& p = corner.position;
            device.ImmediateTexCoordAll(p.x, p.y, p.z);
            device.ImmediateVertex(p.x, p.y, p.z);
        }
    }
    device.ImmediateEnd();
}

class SkyboxHooks final : public CameraSkyboxHooks
{
public:
    InstanceID GetSkyboxMaterial(Camera& camera) override
    {
        GameObject* gameObject = camera.GetGameObjectOrNull();
        const Skybox* skybox = gameObject != nullptr ? gameObject->GetComponent<Skybox>() : nullptr;
        if (skybox != nullptr && skybox->GetEnabled() && skybox->GetMaterial() != nullptr)
            return skybox->GetMaterialID();
        const RenderSettings* settings = GetRenderSettings();
        return settings != nullptr && settings->GetSkyboxMaterial() != nullptr ? settings->GetSkyboxMaterialID() : 0;
    }

    void RenderSkybox(InstanceID material, bool depthWrite, InstanceID replacementShader,
                      const std::string& replacementTag) override
    {
        Skybox::RenderSkybox(ObjectCast<Material>(FindObjectByInstanceID(material)), depthWrite,
                             ObjectCast<Shader>(FindObjectByInstanceID(replacementShader)), replacementTag);
    }
};

SkyboxHooks s_SkyboxHooks;
} // namespace

void Skybox::RenderSkybox(Material* material, bool depthWrite, Shader* replacementShader,
                          const std::string& replacementTag)
{
    Shader* materialShader = material != nullptr ? material->GetShader() : nullptr;
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (materialShader == nullptr || camera == nullptr || !IsGfxDevice())
        return;
    const ResolvedShader resolved = ResolveReplacementShader(*materialShader, replacementShader, replacementTag);
    const IntShader* parsed = resolved.shader != nullptr ? resolved.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || resolved.subShader < 0 || resolved.subShader >= int(parsed->GetSubShaders().size()))
        return;
    const int passCount = parsed->GetSubShaders()[resolved.subShader]->GetPassCount();
    if (passCount <= 0)
        return;

    GfxDevice& device = GetGfxDevice();
    const float size = kSkyScale * camera->GetFar();
    // A script projection with an oblique far plane would cut the sky off:
    // the sky alone is drawn with the projection of the camera's fields.
    const bool ownProjection = camera->IsProjectionSetByScript() && !HasStraightFarPlane(camera->GetProjectionMatrix());
    if (ownProjection)
    {
        device.PushMatrices();
        device.SetProjectionMatrix(camera->CalculateProjectionMatrix());
    }
    else
    {
        device.PushWorldMatrix();
    }
    Matrix4x4f placement;
    placement.SetScale({size, size, size});
    const Vector3f position = camera->GetPosition();
    placement.Get(0, 3) = position.x;
    placement.Get(1, 3) = position.y;
    placement.Get(2, 3) = position.z;
    device.MultWorldMatrix(placement);
    // The sky is a first pass: no offset towards the viewer.
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    device.SetEngineDepthWrite(depthWrite);

    if (passCount == kFacePassCount)
    {
        for (int face = 0; face < kFacePassCount; ++face)
        {
            if (!material->SetPassWithShader(face, *resolved.shader, resolved.subShader))
                continue;
            // For this draw only: the next pass set up sends its own state.
            device.SetDepthState(depthWrite ? kFuncAlways : kFuncLEqual, depthWrite ? kDepthWriteOn : kDepthWriteOff);
            DrawFace(device, face);
        }
    }
    else
    {
        for (int pass = 0; pass < passCount; ++pass)
        {
            if (material->SetPassWithShader(pass, *resolved.shader, resolved.subShader))
                DrawCube(device);
        }
    }

    if (ownProjection)
        device.PopMatrices();
    else
        device.PopWorldMatrix();
}

CameraSkyboxHooks& GetSkyboxRenderingHooks()
{
    return s_SkyboxHooks;
}
