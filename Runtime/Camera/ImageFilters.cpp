#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>

namespace
{
constexpr int kFinalCopyOrder = 100000;
// Temporaries: the camera's full size, rectangle textures of the default
// colour format, with or without a depth buffer.
constexpr int kCameraSize = -1;
constexpr int kNoDepth = 0;
constexpr int kDepth = 2;
constexpr int kDefaultColor = 0;
constexpr uint32_t kNeverSaved = 4;

bool CanRunFilters()
{
    return RenderTexture::IsSupported() && GetGraphicsCaps().hasRenderToRectTexture;
}

bool IsRectangleTexture(const RenderTexture* texture)
{
    return texture != nullptr && !texture->GetIsPowerOfTwo();
}

InstanceID TakeTemporary(int depthFormat)
{
    RenderTexture* texture =
        GetRenderBufferManager().GetTempBuffer(kCameraSize, kCameraSize, depthFormat, kDefaultColor, false, false);
    return texture != nullptr ? texture->GetInstanceID() : 0;
}

class FinalCopyFilter final : public ImageFilter
{
public:
    void RenderImage(RenderTexture* source, RenderTexture* destination) override
    {
        Material* material = GetMaterial();
        if (material == nullptr || !IsGfxDevice())
            return;
        RenderTexture::SetActive(destination, -1);
        if (PropertySheet* sheet = GetGlobalPropertySheet(0))
        {
            static const FastPropertyName copyTexture("_CopyTex");
            sheet->SetTexture(copyTexture, source);
        }
        GfxDevice& device = GetGfxDevice();
        device.PushMatrices();
        LoadOrthoMatrix(device);
        material->SetPass(0);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& corner : corners)
        {
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.0f);
        }
        device.ImmediateEnd();
        device.PopMatrices();
    }
    int GetFilterOrder() const override { return kFinalCopyOrder; }

    void ReleaseMaterial()
    {
        if (auto* material = ObjectCast<Material>(FindObjectByInstanceID(m_Material)))
        {
            DestroyObject(material->GetShader());
            DestroyObject(material);
        }
        m_Material = 0;
    }

private:
    // Made on first use; made again when something destroyed it.
    Material* GetMaterial() { return GetOrMakeEngineMaterial(m_Material, kBlitCopyShaderText, kNeverSaved); }

    InstanceID m_Material = 0;
};

FinalCopyFilter& GetCopyFilter()
{
    static FinalCopyFilter filter;
    return filter;
}
} // namespace

ImageFilter& GetFinalCopyFilter()
{
    return GetCopyFilter();
}

void ReleaseFinalCopyMaterial()
{
    GetCopyFilter().ReleaseMaterial();
}

ImageFilters::~ImageFilters()
{
    ReleaseTemporaries();
}

void ImageFilters::AddFilter(ImageFilter& filter)
{
    const int order = filter.GetFilterOrder();
    auto position = std::find_if(m_Filters.rbegin(), m_Filters.rend(),
                                 [order](const ImageFilter* other) { return other->GetFilterOrder() <= order; });
    m_Filters.insert(position.base(), &filter);
}

void ImageFilters::RemoveFilter(ImageFilter& filter)
{
    auto found = std::find(m_Filters.begin(), m_Filters.end(), &filter);
    if (found != m_Filters.end())
        m_Filters.erase(found);
}

void ImageFilters::Prepare(RenderTexture* cameraTarget, bool cameraFillsTarget)
{
    if (!CanRunFilters())
        return;
    ReleaseTemporaries();
    // A camera drawing into part of the texture leaves the rest of it as it
    // was: the texture cannot hold a whole step of the chain.
    m_TargetIsTemporary = IsRectangleTexture(cameraTarget) && cameraFillsTarget;
    ImageFilter& finalCopy = GetFinalCopyFilter();
    if (GetImageFilterCopyFlag() && cameraTarget == nullptr)
    {
        if (m_Filters.empty())
            AddFilter(finalCopy);
    }
    else if (m_Filters.size() == 1 && m_Filters.front() == &finalCopy)
    {
        RemoveFilter(finalCopy);
    }
    if (m_Filters.empty())
        return;

    const bool oneTemporary = m_Filters.size() == 1 || m_TargetIsTemporary;
    if (oneTemporary)
    {
        m_Temporaries[0] = TakeTemporary(kDepth);
    }
    else
    {
        const size_t withoutDepth = m_Filters.size() % 2;
        m_Temporaries[withoutDepth] = TakeTemporary(kNoDepth);
        m_Temporaries[1 - withoutDepth] = TakeTemporary(kDepth);
    }
    // A chain that could not get its temporaries does not run: the scene
    // goes straight to the camera's target.
    if (m_Temporaries[0] != 0 && (oneTemporary || m_Temporaries[1] != 0))
        m_PreparedChain = m_Filters;
    else
        ReleaseTemporaries();
}

RenderTexture* ImageFilters::GetTemporary(size_t index) const
{
    return ObjectCast<RenderTexture>(FindObjectByInstanceID(m_Temporaries[index]));
}

RenderTexture* ImageFilters::GetTarget(size_t index, RenderTexture* cameraTarget) const
{
    const size_t count = m_PreparedChain.size();
    if (index >= count)
        return cameraTarget;
    const size_t temporary = 1 - (count + index) % 2;
    if (temporary == 1 && m_TargetIsTemporary)
        return cameraTarget;
    return GetTemporary(temporary);
}

void ImageFilters::Render(RenderTexture* cameraTarget, const RectInt& cameraRect)
{
    if (m_PreparedChain.empty() || !CanRunFilters())
        return;
    // The chain runs as it was prepared: a filter that goes meanwhile is
    // passed over, one added waits for the next render. A filter may render
    // another camera's chain meanwhile.
    static ReusedSnapshot<ImageFilter*> s_Walks;
    ReusedSnapshot<ImageFilter*>::Walk walk(s_Walks);
    std::vector<ImageFilter*>& filters = walk.Items();
    filters.assign(m_PreparedChain.begin(), m_PreparedChain.end());
    for (size_t i = 0; i < filters.size(); ++i)
    {
        if (std::find(m_Filters.begin(), m_Filters.end(), filters[i]) == m_Filters.end())
            continue;
        RenderTexture* destination = GetTarget(i + 1, cameraTarget);
        if (destination != nullptr && i + 1 == filters.size())
        {
            // The last filter draws into the camera's texture: the picture
            // keeps to the camera's rectangle of it, as in the window.
            const ScopedTextureViewport viewport(*destination, cameraRect);
            filters[i]->RenderImage(GetTarget(i, cameraTarget), destination);
            continue;
        }
        if (destination != nullptr)
        {
            filters[i]->RenderImage(GetTarget(i, cameraTarget), destination);
            continue;
        }
        // Other cameras may share the window: this one's picture keeps to
        // its own rectangle.
        const ScopedScreenViewport viewport(FlipViewportRectForDevice(GetGfxDevice(), cameraRect));
        filters[i]->RenderImage(GetTarget(i, cameraTarget), nullptr);
    }
}

void ImageFilters::ReleaseTemporaries()
{
    for (size_t i = 0; i < m_Temporaries.size(); ++i)
    {
        // Null when the pool was emptied meanwhile.
        GetRenderBufferManager().ReleaseTempBuffer(GetTemporary(i));
        m_Temporaries[i] = 0;
    }
    m_PreparedChain.clear();
    m_TargetIsTemporary = false;
}
