/*
 * Draws a projector's receivers once more with the projector's material. Render, reached through
 * the queue hook, resolves the shader and folds the settings and the transform into one
 * ProjectorDraw. The scene is then culled against the projector's planes, and DrawReceiver
 * combines the matrices with each receiver's world matrix and draws its sub-meshes. The receivers
 * share one material, so its matrices are written anew for each before a pass is set. The rest
 * transfers the settings and keeps the hook registered.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ObjectLighting.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/StoredViewport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"

KORVA_IMPLEMENT_CLASS(Projector, &Projector::InitClass);

template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    if constexpr (TransferFunction::IsReadingByName())
    {
        // Data read by name in another version goes to the old layout, which reads the material
        // and the ignored layers as well, so the fields below are skipped. The constexpr test
        // keeps that path out of other kinds of transfer.
        if (!transfer.StoredVersionIs(2))
        {
            TransferOldLayout(transfer);
            return;
        }
    }
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kFieldFlagSetting);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kFieldFlagSetting);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kFieldFlagSetting);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.AlignTo4();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kFieldFlagSetting);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}
KORVA_IMPLEMENT_TRANSFER(Projector);

// The first layout kept the frustum in one record, read from its own
// defaults when the record is missing.
template <class TransferFunction> void Projector::TransferOldLayout(TransferFunction& transfer)
{
    StoredViewport viewport;
    transfer.Transfer(viewport, "m_Viewport");
    m_NearClipPlane = viewport.nearClip;
    m_FarClipPlane = viewport.farClip;
    m_FieldOfView = viewport.fov;
    m_AspectRatio = viewport.aspect;
    m_Orthographic = viewport.orthographic;
    m_OrthographicSize = viewport.orthographicSize;
    transfer.Transfer(m_Material, "m_Material", kFieldFlagSetting);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

namespace
{
Matrix4x4f Scaling(const Vector3f& scale)
{
    Matrix4x4f m;
    m.SetScale(scale);
    return m;
}

Matrix4x4f Translation(const Vector3f& offset)
{
    Matrix4x4f m;
    m.SetTranslate(offset);
    return m;
}

// Products read right to left.
Matrix4x4f Product(std::initializer_list<Matrix4x4f> factors)
{
    // Each factor is multiplied onto the right of the running product, so Product({A, B}) is A
    // times B and B acts on a point first. An empty list gives the identity.
    Matrix4x4f result = kIdentityMatrix4x4f;
    for (const Matrix4x4f& factor : factors)
        result = MultiplyMatrices4x4(result, factor);
    return result;
}

// The identity with its first row taken from the third: x becomes the
// projector-space depth.
Matrix4x4f DepthToX()
{
    // Only the first row changes: the point (3, 4, 7) becomes (7, 4, 7).
    Matrix4x4f m = kIdentityMatrix4x4f;
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

struct ProjectorNames
{
    FastPropertyName projector{"_Projector"};
    FastPropertyName distance{"_ProjectorDistance"};
    FastPropertyName clip{"_ProjectorClip"};
};

const ProjectorNames& GetProjectorNames()
{
    static const ProjectorNames names;
    return names;
}

// What one projector draw needs for every receiver.
struct ProjectorDraw
{
    Material* material;
    Shader* shader;
    int subShader;
    int passCount;
    uint32_t ignoreLayers;
    FrustumPlanes cameraPlanes;
    // These three start from world space. DrawReceiver multiplies the receiver's world matrix onto
    // their right, so the shader can feed them object-space vertices.
    Matrix4x4f textureBase;
    Matrix4x4f distanceBase;
    Matrix4x4f clipBase;
};

// A sub-mesh whose own shader asks projectors to leave it alone.
bool IgnoresProjector(InstanceID materialID)
{
    // The id is that of the receiver's material, not the projector's. A missing material, shader
    // or parsed shader answers false, so the sub-mesh is still drawn.
    const Material* material = PPtr<Material>(materialID).Dereference();
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr && parsed->IgnoresProjector();
}

void DrawReceiver(void* userData, SceneNode& node, bool intermediate)
{
    const ProjectorDraw& draw = *static_cast<const ProjectorDraw*>(userData);
    BaseRenderer* renderer = node.renderer;
    // Culling has already tested the projector's planes; this adds the camera's. 63 has its low
    // six bits set, one for each plane.
    if (renderer == nullptr || !IntersectAABBPlaneMask(node.worldAABB, draw.cameraPlanes.data(), 63))
        return;
    if ((renderer->GetLayerMask() & draw.ignoreLayers) != 0)
        return;
    const Matrix4x4f world = renderer->GetWorldMatrix();
    PropertySheet& properties = draw.material->GetProperties();
    const ProjectorNames& names = GetProjectorNames();
    properties.SetMatrix(names.projector, MultiplyMatrices4x4(draw.textureBase, world));
    properties.SetMatrix(names.distance, MultiplyMatrices4x4(draw.distanceBase, world));
    properties.SetMatrix(names.clip, MultiplyMatrices4x4(draw.clipBase, world));

    GfxDevice& device = GetGfxDevice();
    device.PushWorldMatrix();
    // A renderer no camera saw becomes visible for the draw: the projector
    // holds it. One-frame renderers carry their own slot.
    SceneSlot* slot = node.slot;
    // The hold taken here is given back after the passes under a matching condition; changing one
    // test alone would unbalance holdCount.
    if (!intermediate)
    {
        if (slot != nullptr)
            RefreshSceneSlot(*slot);
        else
            slot = CreateSceneSlot(node);
        ++slot->holdCount;
    }
    SetupObjectMatrix(device, world, slot != nullptr ? slot->scaleFlag : 0);
    const int materialCount = renderer->GetMaterialCount();
    // Passes form the outer loop so that one state setup serves all sub-meshes: two passes over
    // three sub-meshes take two setups for up to six draws. A pass that cannot be set is skipped
    // and the next one is still tried.
    for (int pass = 0; pass < draw.passCount; ++pass)
    {
        if (!draw.material->SetPassWithShader(pass, *draw.shader, draw.subShader))
            continue;
        for (int subMesh = 0; subMesh < materialCount; ++subMesh)
        {
            if (!IgnoresProjector(renderer->GetMaterial(subMesh)))
                renderer->Render(subMesh);
        }
    }
    if (!intermediate && slot != nullptr)
        ReleaseSceneSlot(*slot);
    device.PopWorldMatrix();
}
} // namespace

void Projector::InitClass()
{
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

Projector::~Projector()
{
    // The manager was given m_Hook, a member of this object, so it has to let go before that
    // member is destroyed.
    if (IsAddedToManager())
        RemoveFromManager();
}

void Projector::ResetToDefaults()
{
    Super::ResetToDefaults();
    // The member initialisers in the class repeat these values, so change both together. m_Hook is
    // not touched: a registered projector stays registered.
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_Material.SetInstanceID(0);
    m_IgnoreLayers.m_Bits = 0;
}

Material* Projector::GetMaterial() const
{
    return m_Material.Dereference();
}

void Projector::SetNearClipPlane(float value)
{
    m_NearClipPlane = value;
    SetDirty();
}

void Projector::SetFarClipPlane(float value)
{
    m_FarClipPlane = value;
    SetDirty();
}

void Projector::SetFieldOfView(float value)
{
    m_FieldOfView = value;
    SetDirty();
}

void Projector::SetAspectRatio(float value)
{
    m_AspectRatio = value;
    SetDirty();
}

void Projector::SetOrthographic(bool value)
{
    m_Orthographic = value;
    SetDirty();
}

void Projector::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    SetDirty();
}

void Projector::SetIgnoreLayers(uint32_t layers)
{
    m_IgnoreLayers.m_Bits = layers;
    SetDirty();
}

void Projector::SetMaterial(InstanceID material)
{
    m_Material.SetInstanceID(material);
}

void Projector::AddToManager()
{
    if (RenderManager* manager = GetRenderManager())
    {
        // Removing first keeps a repeated call from registering the hook twice, which would draw
        // the receivers twice.
        manager->RemoveQueueCallbacks(m_Hook);
        manager->AddQueueCallback(m_Hook, kRenderQueue);
    }
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveQueueCallbacks(m_Hook);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 1.5 spans -15 to 15 across and -10 to
        // 10 upwards. The field of view plays no part here.
        const float height = m_OrthographicSize;
        const float width = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-width, width, -height, height, m_NearClipPlane, m_FarClipPlane);
    }
    else
    {
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    }
    return projection;
}

void Projector::Render(InstanceID replacementShader, const std::string& replacementTag)
{
    Material* material = m_Material.Dereference();
    Shader* materialShader = material != nullptr ? material->GetShader() : nullptr;
    if (materialShader == nullptr || !IsGfxDevice())
        return;
    const ResolvedShader resolved = ResolveReplacementShader(
        *materialShader, ObjectCast<Shader>(FindObjectByInstanceID(replacementShader)), replacementTag);
    const IntShader* parsed = resolved.shader != nullptr ? resolved.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || resolved.subShader < 0 || resolved.subShader >= int(parsed->GetSubShaders().size()))
        return;
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    Scene* scene = GetScene();
    if (camera == nullptr || transform == nullptr || scene == nullptr)
        return;
    // This tests the projector's own layer against the camera; the receivers' layers are tested
    // against the ignored ones in DrawReceiver. The & 31 keeps the shift within 32 bits.
    if ((camera->GetCullingMask() & (1u << (gameObject->GetLayer() & 31))) == 0)
        return;

    const Matrix4x4f projection = GetProjectionMatrix();
    const Matrix4x4f flipZ = Scaling({1.0f, 1.0f, -1.0f});
    // Taken without scale, so scaling the game object changes neither the frustum nor the depths
    // measured from it.
    const Matrix4x4f worldToProjector = transform->GetWorldToLocalMatrixNoScale();
    const float nearPlane = m_NearClipPlane, farPlane = m_FarClipPlane;
    // The texture matrix halves x and y before the projection and adds half of w after it, so the
    // frustum edges at -1 and 1 land on 0 and 1 once divided by w. The other two put a depth ratio
    // in x: depth / far, and (depth - near) / (far - near). With near 0.1 and far 100, a depth of
    // 50.05 gives 0.5005 and 0.5.
    ProjectorDraw draw{
        material,
        resolved.shader,
        resolved.subShader,
        parsed->GetSubShaders()[resolved.subShader]->GetPassCount(),
        m_IgnoreLayers.m_Bits,
        ExtractProjectionPlanes(camera->GetWorldToClipMatrix()),
        Product({Translation({0.5f, 0.5f, 0.0f}), projection, flipZ, Scaling({0.5f, 0.5f, 1.0f}), worldToProjector}),
        Product({DepthToX(), Scaling({1.0f / farPlane, 1.0f / farPlane, 1.0f / farPlane}), worldToProjector}),
        Product({DepthToX(),
                 Scaling({1.0f / (farPlane - nearPlane), 1.0f / (farPlane - nearPlane), 1.0f / (farPlane - nearPlane)}),
                 Translation({-nearPlane, -nearPlane, -nearPlane}), worldToProjector}),
    };
    // The same chain without the halving and the shift, so the side planes enclose just what maps
    // to 0..1 in the texture.
    const FrustumPlanes projectorPlanes = ExtractProjectionPlanes(Product({projection, flipZ, worldToProjector}));

    // Vertex lights left on by earlier draws could otherwise light the receivers in fixed-function
    // passes; DrawReceiver programs none itself.
    DisableVertexLights();
    scene->CullRenderers(&DrawReceiver, &draw, projectorPlanes.data(), kFrustumPlaneCount,
                         &camera->GetIntermediateRenderers());
}
