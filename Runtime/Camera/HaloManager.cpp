/*
 * Holds halo records and turns those near enough to matter to the current camera into one triangle
 * strip. Owners add, update and delete records by handle, while the queue hook registered in the
 * constructor leads to RenderHalos. That resolves the shader, reserves vertex space, moves each
 * centre into camera space, drops or fades close halos, writes the fans and draws them under an
 * identity world matrix.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/HandleRecords.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

#include <algorithm>
#include <cstring>

KORVA_IMPLEMENT_CLASS(HaloManager);

// The manager stores nothing: its stored form is the bare root.
template <class TransferFunction> void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(HaloManager);

namespace
{
constexpr int kHaloQueue = 3000;
// Hidden and never saved, like every material the engine makes for itself.
constexpr uint32_t kBuiltinMaterialHideFlags = 13;
constexpr int kVertexSize = 24;
constexpr float kCentreLift = 0.333f;

InstanceID s_HaloMaterial = 0;

struct HaloVertex
{
    float x, y, z;
    uint8_t color[4];
    float u, v;
};
// 12 bytes of position, 4 of colour and 8 of uv make 24, the stride RenderHalos uses to place each
// halo.
static_assert(sizeof(HaloVertex) == kVertexSize);

// The corners of the rim in fan order as multiples of the radius, with their
// uv: left, bottom left, bottom, bottom right, right, top right, top, top
// left and left again.
struct RimPoint
{
    float dx, dy, u, v;
};
constexpr RimPoint kRim[9] = {
    {-1, 0, 0.0f, 0.5f}, {-1, -1, 0.0f, 0.0f}, {0, -1, 0.5f, 0.0f}, {1, -1, 1.0f, 0.0f}, {1, 0, 1.0f, 0.5f},
    {1, 1, 1.0f, 1.0f},  {0, 1, 0.5f, 1.0f},   {-1, 1, 0.0f, 1.0f}, {-1, 0, 0.0f, 0.5f},
};

// The halo's colour between one and two radii in front of the camera, fading
// in linearly in whole byte steps.
ColorRGBA32 FadeByDepth(ColorRGBA32 color, float depth, float size)
{
    // RenderHalos passes no depth above -size, so a size of 0 returns here and does not reach the
    // division.
    if (depth <= -2.0f * size)
        return color;
    // 0 at one radius, 255 at two; a size that is not a number fades to 0.
    const float fade = 255.0f * -depth / size - 255.0f;
    // Size 4 at depth -5 gives 255 * 5 / 4 - 255 = 63.75, so f is 64 and a byte of 128 becomes 128
    // * 64 / 256 = 32.
    const int f = fade > 0.0f ? RoundToInt(std::min(fade, 255.0f)) : 0;
    auto scale = [f](uint8_t byte) { return static_cast<uint8_t>(byte * f / 256); };
    return {scale(color.r), scale(color.g), scale(color.b), scale(color.a)};
}
} // namespace

void WriteHaloVertices(uint8_t* out, const Vector3f& p, float s, const uint8_t colorBytes[4])
{
    // The camera looks down negative z, so adding to z lifts the centre towards the viewer; at the
    // nearest drawn depth, -s, it still lies at about -0.667 * s.
    HaloVertex centre{p.x, p.y, p.z + kCentreLift * s, {}, 0.5f, 0.5f};
    std::memcpy(centre.color, colorBytes, 4);
    HaloVertex vertices[HaloManager::kVerticesPerHalo];
    int count = 0;
    vertices[count++] = centre;
    // A centre before each corner makes the visible triangles corner, centre, corner; those
    // between use the centre twice and have no area. 1 + 9 * 2 + 2 gives the 21 vertices.
    for (const RimPoint& rim : kRim)
    {
        vertices[count++] = centre;
        HaloVertex& corner = vertices[count++];
        corner = {p.x + rim.dx * s, p.y + rim.dy * s, p.z, {}, rim.u, rim.v};
        std::memcpy(corner.color, colorBytes, 4);
    }
    vertices[count++] = centre;
    vertices[count++] = centre;
    std::memcpy(out, vertices, sizeof(vertices));
}

HaloManager* GetHaloManager()
{
    return ObjectCast<HaloManager>(GetManager(kHaloManagerSlot));
}

Material* GetHaloMaterial()
{
    return GetOrMakeEngineMaterial(s_HaloMaterial, kHaloShaderText, kBuiltinMaterialHideFlags);
}

HaloManager::HaloManager(ObjectCreationMode mode)
    : Super(mode)
{
    if (RenderManager* manager = GetRenderManager())
        manager->AddQueueCallback(m_Hook, kHaloQueue);
}

HaloManager::~HaloManager()
{
    // The hook is a member and dies with this object, so it is unregistered first.
    if (RenderManager* manager = GetRenderManager())
        manager->RemoveQueueCallbacks(m_Hook);
}

int32_t HaloManager::AddHalo()
{
    HaloRecord record;
    // Deleting the last record frees its handle for the next halo: when 1, 2, 3 lose 3, the next
    // is 3 again, so an owner must forget a deleted handle.
    record.handle = NextRecordHandle(m_Halos);
    m_Halos.push_back(record);
    return record.handle;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layerBit)
{
    auto it = FindRecordByHandle(m_Halos, handle);
    if (it == m_Halos.end())
        return;
    it->position = position;
    it->color = color;
    it->size = size;
    it->layerBit = layerBit;
}

void HaloManager::DeleteHalo(int32_t handle)
{
    auto it = FindRecordByHandle(m_Halos, handle);
    // Erasing in place keeps handles rising along the list, which NextRecordHandle needs: moving 3
    // into the gap left by 1 would leave 3, 2 and hand out 3 twice.
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

void HaloManager::RenderHalos(InstanceID replacementShader, const std::string& replacementTag)
{
    Material* material = GetHaloMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr || !IsGfxDevice())
        return;
    const ResolvedShader resolved = ResolveReplacementShader(
        *shader, ObjectCast<Shader>(FindObjectByInstanceID(replacementShader)), replacementTag);
    if (resolved.shader == nullptr || m_Halos.empty())
        return;
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (camera == nullptr || vbo == nullptr)
        return;

    const int considered = std::min(static_cast<int>(m_Halos.size()), kMaxDrawnHalos);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Space is taken for all considered halos before culling; ReleaseChunk later passes the number
    // of vertices really written.
    if (!vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, considered * kVerticesPerHalo, 0,
                       kDrawTriangleStrip, &vertices, &indices))
        return;
    const uint32_t cullingMask = camera->GetCullingMask();
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    const bool swapColorBytes = GetGraphicsCaps().swapVertexColorBytes;
    auto* out = static_cast<uint8_t*>(vertices);
    int written = 0;
    for (int i = 0; i < considered; ++i)
    {
        const HaloRecord& halo = m_Halos[i];
        const Vector3f p = worldToCamera.TransformPoint(halo.position);
        const float s = halo.size;
        // Skips a halo whose centre is nearer than one radius: size 5 at z -4 goes, as -4 > -5.
        // FadeByDepth reaches 0 at the same limit, so halos fade out before they vanish.
        if (p.z > -s || (halo.layerBit & cullingMask) == 0)
            continue;
        const ColorRGBA32 color = FadeByDepth(halo.color, p.z, s);
        const uint8_t bytes[4] = {swapColorBytes ? color.b : color.r, color.g, swapColorBytes ? color.r : color.b,
                                  color.a};
        // Placed by the count written, not by i, so skipped halos leave no gap in the strip.
        WriteHaloVertices(out + written * kVerticesPerHalo * kVertexSize, p, s, bytes);
        ++written;
    }
    vbo->ReleaseChunk(written * kVerticesPerHalo, 0);

    device.PushWorldMatrix();
    device.LoadIdentityWorld();
    // Before the pass is set up, which sends the offsets: halos are drawn
    // where they are, never pulled towards the viewer.
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    if (material->SetPassWithShader(0, *resolved.shader, resolved.subShader))
    {
        if (const ShaderPass* pass = GetCurrentShaderPass())
            vbo->DrawChunk(pass->GetChannels());
    }
    device.PopWorldMatrix();
}
