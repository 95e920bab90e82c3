/*
 * Lays a text out and draws it over the current camera's view, placed either on whole pixels or in
 * fractions of the screen. Render settles font, material and shader first, lets the shared
 * generator write its quads straight into a chunk of the dynamic vertex buffer, then draws that
 * chunk once per shader pass. GetScreenRect runs the same generator setup but only measures the
 * result. No layout is kept between frames, so the setters here just store a value and mark the
 * object dirty.
 */
#include "Runtime/Filters/Misc/GUIText.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextGenerator.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

KORVA_IMPLEMENT_CLASS(GUIText);

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(3);
    transfer.Transfer(m_Text, "m_Text", kFieldFlagSetting);
    // The text can end at any byte, so the stream is padded to a multiple of 4 before the fields
    // that follow.
    transfer.AlignTo4();
    transfer.Transfer(m_Anchor, "m_Anchor", kFieldFlagSetting);
    transfer.Transfer(m_Alignment, "m_Alignment", kFieldFlagSetting);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    if constexpr (TransferFunction::IsReadingByName())
    {
        // The first layout had no pixel-correct mode; the first two stored
        // the line spacing as an addition in font units.
        if (transfer.StoredVersionIs(1))
            m_PixelCorrect = false;
        // Only noted here: the conversion needs the font's own line spacing, so it waits for
        // AfterLoad, when the font can be asked.
        m_LineSpacingIsStoredAddition = transfer.StoredVersionIs(1) || transfer.StoredVersionIs(2);
    }
}
KORVA_IMPLEMENT_TRANSFER(GUIText);

namespace
{
// Turns text in pixels into fractions of the screen when not pixel correct.
constexpr float kScreenScale = 0.05f;
constexpr float kPerCharacterFontScale = 0.1f;

float RoundToPixel(float value)
{
    // An int ends near 2.147e9, so larger values skip the conversion; floats of that size have no
    // fraction to round anyway. NaN fails the comparison and also comes back unchanged.
    return std::fabs(value) < 2.0e9f ? static_cast<float>(RoundToInt(value)) : value;
}
// Every GUI text lays its text out again each frame it draws: one generator
// serves them all and keeps its text buffer's room. SetupTextGenerator sets
// each of its inputs, and nothing that uses it calls another user.
TextGenerator& GetSharedTextGenerator()
{
    static TextGenerator s_Generator;
    return s_Generator;
}
} // namespace

void GUIText::ResetToDefaults()
{
    m_Text.clear();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = {0, 0};
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_Font.SetInstanceID(0);
    m_Material.SetInstanceID(0);
    m_PixelCorrect = true;
}

void GUIText::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_LineSpacingIsStoredAddition)
    {
        // Cleared first, so a later AfterLoad doesn't convert a value that is already a factor.
        m_LineSpacingIsStoredAddition = false;
        if (const Font* font = GetFont())
            m_LineSpacing = LineSpacingFactorFromAddition(m_LineSpacing, font->GetLineSpacing());
    }
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetDefaultFont();
}

void GUIText::SetFont(InstanceID font)
{
    m_Font.SetInstanceID(font);
    SetDirty();
}

void GUIText::SetMaterial(InstanceID material)
{
    m_Material.SetInstanceID(material);
    SetDirty();
}

void GUIText::SetAnchor(int anchor)
{
    m_Anchor = static_cast<int16_t>(anchor);
    SetDirty();
}

void GUIText::SetAlignment(int alignment)
{
    m_Alignment = static_cast<int16_t>(alignment);
    SetDirty();
}

void GUIText::SetLineSpacing(float spacing)
{
    m_LineSpacing = spacing;
    SetDirty();
}

void GUIText::SetTabSize(float size)
{
    m_TabSize = size;
    SetDirty();
}

void GUIText::SetPixelOffset(const Vector2f& offset)
{
    m_PixelOffset = offset;
    SetDirty();
}

void GUIText::SetPixelCorrect(bool pixelCorrect)
{
    m_PixelCorrect = pixelCorrect;
    SetDirty();
}

// Returns both a font and a material or neither. The text's own material comes first, then its
// font's, then the default font's; a font without a material is thus drawn with its own glyphs and
// the default font's material. The default font is asked for only when one of the two is still
// absent, and if it can't supply its part, whatever was found is dropped as well.
GUIText::FontAndMaterial GUIText::GetFontAndMaterial() const
{
    FontAndMaterial result;
    result.font = m_Font.Dereference();
    result.material = m_Material.Dereference();
    if (result.material == nullptr && result.font != nullptr)
        result.material = result.font->GetMaterial();
    if (result.font != nullptr && result.material != nullptr)
        return result;
    Font* defaultFont = GetDefaultFont();
    if (defaultFont == nullptr)
    {
        LogString("Couldn't load default font!");
        return {};
    }
    Material* defaultMaterial = defaultFont->GetMaterial();
    if (defaultMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        return {};
    }
    if (result.font == nullptr)
        result.font = defaultFont;
    if (result.material == nullptr)
        result.material = defaultMaterial;
    return result;
}

// The fallback is called only when the text has no material of its own to start from.
Material* GUIText::GetInstantiatedMaterial(Material* (*fallback)())
{
    Material* shared = GetMaterial();
    if (shared == nullptr && fallback != nullptr)
        shared = fallback();
    Material* instance = Material::GetInstantiatedMaterial(shared, this);
    // Storing the instance's id makes Render draw with it, since GetFontAndMaterial looks at
    // m_Material first. The comparison avoids marking the object dirty when that instance is
    // already set.
    if (instance != nullptr && instance->GetInstanceID() != m_Material.GetInstanceID())
        SetMaterial(instance->GetInstanceID());
    return instance;
}

// The generator still holds the previous text's values on entry. An input added to it later has to
// be set here too, or one text would be laid out with another's setting.
void GUIText::SetupTextGenerator(TextGenerator& generator, Font& font) const
{
    generator.SetFont(&font);
    generator.SetText(m_Text);
    generator.SetOffsetZ(0.0f);
    generator.SetAlignment(m_Alignment);
    generator.SetAnchor(m_Anchor);
    float size = 1.0f;
    if (!m_PixelCorrect && !font.IsGridFont())
        size *= kPerCharacterFontScale;
    generator.SetCharacterSize(size);
    generator.SetLineSpacing(m_LineSpacing);
    // A tab is measured in spaces of this font: a space 0.5 wide and a tab size of 4 give 2 font
    // units.
    generator.SetTabWidth(font.GetSpaceWidth() * m_TabSize);
    generator.SetPixelCorrect(m_PixelCorrect);
}

Vector3f GUIText::GetPosition() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f{0, 0, 0};
}

// Without a transform the scale is zero, which shrinks text that isn't pixel correct to nothing.
Vector3f GUIText::GetWorldScale() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetWorldScale() : Vector3f{0, 0, 0};
}

// Each early return comes before PushMatrices and before a chunk has been obtained, so neither is
// left open. Keep new checks above those calls.
void GUIText::Render(Shader* replacementShader, const std::string& replacementTag)
{
    if (m_Text.empty() || !IsGfxDevice())
        return;
    const FontAndMaterial drawn = GetFontAndMaterial();
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Shader* materialShader = drawn.material != nullptr ? drawn.material->GetShader() : nullptr;
    if (drawn.font == nullptr || materialShader == nullptr || camera == nullptr)
        return;
    const ResolvedShader resolved = ResolveReplacementShader(*materialShader, replacementShader, replacementTag);
    const IntShader* parsed = resolved.shader != nullptr ? resolved.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || resolved.subShader < 0 || resolved.subShader >= int(parsed->GetSubShaders().size()))
        return;

    TextGenerator& generator = GetSharedTextGenerator();
    SetupTextGenerator(generator, *drawn.font);
    const size_t length = generator.GetText().size();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Asks for the most the text can need: one quad per character, with 4 vertices and 6 indices
    // for its two triangles. Two characters reserve 8 vertices and 12 indices.
    if (length == 0 || vbo == nullptr ||
        !vbo->GetChunk(kVertexMaskPosition | kVertexMaskUV, static_cast<int>(length * 4), static_cast<int>(length * 6),
                       kDrawIndexedTriangles, &vertices, &indices))
        return;
    const TextGenerator::Generated generated = generator.GenerateMesh(static_cast<TextVertex*>(vertices), indices);
    // Hands back the counts really written, which may be below the reserved ones. The chunk has to
    // be released before the passes draw it.
    vbo->ReleaseChunk(generated.vertexCount, generated.indexCount);

    device.PushMatrices();
    const Vector3f position = GetPosition();
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        const Rectf pixels = camera->GetScreenViewportRect();
        LoadPixelMatrix({0, 0, pixels.width, pixels.height}, device, true, false);
        // Undoes the pixel scale: for a grid font k is the cell width in pixels, so with 16 pixel
        // cells a quad one unit wide covers 16 pixels. A per-character font gets k = 1.
        const float k = 1.0f / drawn.font->GetGridPixelScale();
        world.SetScale({k, k, 1.0f});
        // The position is a fraction of the viewport and the offset is in pixels: 800 * 0.5 + 3.4
        // = 403.4 becomes 403. Starting on a whole pixel keeps the glyphs' texels in line with the
        // screen's pixels.
        world.Get(0, 3) = RoundToPixel(pixels.width * position.x + m_PixelOffset.x);
        world.Get(1, 3) = RoundToPixel(pixels.height * position.y + m_PixelOffset.y);
    }
    else
    {
        Matrix4x4f projection;
        // The view spans 0 to 1 in both directions, so the position serves directly as a fraction
        // of the viewport.
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection);
        const Vector3f scale = GetWorldScale();
        world.SetScale({kScreenScale * scale.x, kScreenScale * scale.y, 1.0f});
        world.Get(0, 3) = position.x;
        world.Get(1, 3) = position.y;
    }
    device.SetWorldMatrix(world);
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    const int passCount = parsed->GetSubShaders()[resolved.subShader]->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
    {
        // A pass that can't be set is skipped and the remaining ones still draw.
        if (!drawn.material->SetPassWithShader(pass, *resolved.shader, resolved.subShader))
            continue;
        // The channels belong to the pass just made current, so they are read after
        // SetPassWithShader and again for each pass.
        if (const ShaderPass* current = GetCurrentShaderPass())
            vbo->DrawChunk(current->GetChannels());
    }
    device.PopMatrices();
}

Rectf GUIText::GetScreenRect(Camera* camera)
{
    // Measuring needs a font but no material, so GetFont is enough here.
    Font* font = GetFont();
    if (m_Text.empty() || font == nullptr)
        return {0, 0, 0, 0};
    TextGenerator& generator = GetSharedTextGenerator();
    SetupTextGenerator(generator, *font);
    const AABB bounds = generator.GetBounds();
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    RenderManager* manager = GetRenderManager();
    // Without a render manager the window is an empty box.
    const Rectf window = manager != nullptr ? manager->GetWindowRect() : Rectf{0, 0, 0, 0};
    const Vector3f position = GetPosition();
    if (m_PixelCorrect)
    {
        const float k = 1.0f / font->GetGridPixelScale();
        const float px = RoundToPixel(window.width * position.x + m_PixelOffset.x);
        const float py = RoundToPixel(window.height * position.y + m_PixelOffset.y);
        // Extents are half sizes, so the corner is centre minus extent and the size twice the
        // extent. With k = 1, px = 403 and both c.x and e.x at 20, the rectangle starts at 403 and
        // is 40 wide.
        return {px + k * c.x - k * e.x, py + k * c.y - k * e.y, 2 * k * e.x, 2 * k * e.y};
    }
    const Rectf pixels = camera != nullptr ? camera->GetScreenViewportRect() : window;
    const Vector3f scale = GetWorldScale();
    const float fx = kScreenScale * scale.x;
    const float fy = kScreenScale * scale.y;
    const float offsetX = pixels.width != 0 ? m_PixelOffset.x / pixels.width : 0.0f;
    const float offsetY = pixels.height != 0 ? m_PixelOffset.y / pixels.height : 0.0f;
    const float x0 = position.x + offsetX + fx * c.x - fx * e.x;
    const float y0 = position.y + offsetY + fy * c.y - fy * e.y;
    // Everything up to here is in fractions of the screen; the window's size turns it into pixels,
    // so x0 = 0.25 in an 800 pixel wide window gives 200.
    return {x0 * window.width, y0 * window.height, 2 * fx * e.x * window.width, 2 * fy * e.y * window.height};
}
