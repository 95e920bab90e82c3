/*
 * Draws one texture as a bordered rectangle whose place follows the game object's transform.
 * Loading, SetTexture and SetColor build m_Sheet from the GUI shader for the texture, and
 * RenderInto builds it again when the cached size or mip limit no longer matches. RenderInto then
 * resolves the shader, works out the screen rectangle and hands grid, colour and sheet to the
 * batch, which does the drawing; Render takes the same path with a batch of its own. Colour, inset
 * and borders go into the vertices on each draw, not into the sheet.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SubShader.h"

KORVA_IMPLEMENT_CLASS(GUITexture);

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kFieldFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kFieldFlagSetting);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
KORVA_IMPLEMENT_TRANSFER(GUITexture);

namespace
{
const FastPropertyName& MainTex()
{
    static const FastPropertyName name("_MainTex");
    return name;
}

// Zero for a texture without mips, so a change of the master limit makes only mipmapped textures
// rebuild their sheets.
int TextureLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

GUITexture::~GUITexture() = default;

void GUITexture::ResetToDefaults()
{
    m_Texture.SetInstanceID(0);
    m_Color = {0.5f, 0.5f, 0.5f, 0.5f};
    m_PixelInset = {0, 0, 0, 0};
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

// The size is cached before the sheet is built, so a first draw with an unchanged texture does not
// build the sheet a second time.
void GUITexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (const Texture* texture = GetTexture())
        UpdateCachedSize(*texture);
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Dereference();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture.AssignObject(texture);
    if (texture != nullptr)
        UpdateCachedSize(*texture);
    BuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    BuildPropertySheet();
    SetDirty();
}

void GUITexture::SetBorders(int left, int right, int top, int bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

bool GUITexture::UpdateCachedSize(const Texture& texture)
{
    const int limit = TextureLimitOf(texture);
    // Compared before the cache is overwritten below. The limit counts as well as the size because
    // FixNonPowerOfTwoUVScale shifts both sizes by it, which can alter the scale kept in the
    // sheet.
    const bool changed =
        texture.GetDataWidth() != m_CachedWidth || texture.GetDataHeight() != m_CachedHeight || limit != m_CachedLimit;
    m_CachedWidth = texture.GetDataWidth();
    m_CachedHeight = texture.GetDataHeight();
    m_CachedLimit = limit;
    return changed;
}

// A null texture leaves the previous sheet in place; RenderInto stops on a null texture too, so
// that sheet is not drawn.
void GUITexture::BuildPropertySheet()
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    Shader* shader = GetGUIShaderFor(*texture);
    if (shader == nullptr)
        return;
    m_Sheet = shader->MakeProperties();
    if (m_Sheet == nullptr)
        return;
    // The texture goes in first: the scale fix looks up the sheet's _MainTex entry and does
    // nothing when there is none.
    m_Sheet->SetTexture(MainTex(), texture);
    FixNonPowerOfTwoUVScale(*m_Sheet, *texture);
}

// Only the size of pixelRect is used, so the result is relative to its corner. At position 0.5 and
// scale 0.5 in a width of 800 with no inset, x runs from 200 to 600; at scale 0 with inset x -32
// and width 64 it runs from 368 to 432, a fixed pixel size. Without a transform the rectangle is
// empty.
Rectf GUITexture::CalculateScreenRect(const Rectf& pixelRect)
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return {0, 0, 0, 0};
    const Vector3f p = transform->GetPosition();
    const Vector3f s = transform->GetWorldScale();
    const Rectf& inset = m_PixelInset;
    const float x0 = (p.x - s.x * 0.5f) * pixelRect.width + inset.x;
    const float x1 = (p.x + s.x * 0.5f) * pixelRect.width + inset.x + inset.width;
    const float y0 = (p.y - s.y * 0.5f) * pixelRect.height + inset.y;
    const float y1 = (p.y + s.y * 0.5f) * pixelRect.height + inset.y + inset.height;
    return {x0, y0, x1 - x0, y1 - y0};
}

Rectf GUITexture::GetScreenRect(Camera* camera)
{
    if (camera != nullptr)
        return CalculateScreenRect(camera->GetScreenViewportRect());
    RenderManager* manager = GetRenderManager();
    // Without a manager the size is zero, so the transform's share vanishes and, given a
    // transform, the result is the pixel inset itself.
    return CalculateScreenRect(manager != nullptr ? manager->GetWindowRect() : Rectf{0, 0, 0, 0});
}

void GUITexture::Render(Shader* replacementShader, const std::string& replacementTag)
{
    GUITextureBatch batch(1);
    RenderInto(batch, replacementShader, replacementTag);
    batch.Flush();
}

void GUITexture::RenderInto(GUITextureBatch& batch, Shader* replacementShader, const std::string& replacementTag)
{
    Texture* texture = GetTexture();
    if (texture == nullptr || batch.GetCamera() == nullptr || !IsGfxDevice())
        return;
    // A new image loaded into the texture changes its size.
    if (UpdateCachedSize(*texture))
        BuildPropertySheet();
    Shader* shader = batch.GetGUIShaderFor(*texture);
    if (shader == nullptr)
        return;
    const ResolvedShader resolved = ResolveReplacementShader(*shader, replacementShader, replacementTag);
    IntShader* parsed = resolved.shader != nullptr ? resolved.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || resolved.subShader < 0 || resolved.subShader >= int(parsed->GetSubShaders().size()))
        return;

    GUITextureBatch::Setup setup;
    setup.shader = resolved.shader;
    setup.subShader = resolved.subShader;
    setup.passCount = parsed->GetSubShaders()[size_t(resolved.subShader)]->GetPassCount();
    // Lent to the batch until it draws, so m_Sheet must not be rebuilt between Add and Flush. The
    // parsed shader's own sheet stands in when MakeProperties gave none.
    setup.sheet = m_Sheet != nullptr ? m_Sheet.get() : &parsed->GetPropertySheet();
    const ColorRGBA32 tint{NormalizedFloatToByte(m_Color.r), NormalizedFloatToByte(m_Color.g),
                           NormalizedFloatToByte(m_Color.b), NormalizedFloatToByte(m_Color.a)};
    // The vertex colour goes in the byte order the device reads.
    const ColorRGBA32 color = GetGraphicsCaps().swapVertexColorBytes ? tint.RedBlueSwapped() : tint;
    const NinePartGrid grid = MakeNinePartGrid(CalculateScreenRect(batch.GetPixelRect()), {0, 0, 1, 1}, *texture,
                                               m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder);
    batch.Add(setup, grid, color);
}
