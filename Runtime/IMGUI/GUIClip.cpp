/*
 * Clips GUI drawing through a small alpha texture whose opaque middle is stretched over the clip
 * rectangle by a matrix. Both live in the global property sheet under fixed names. Changing the
 * rectangle only rewrites the matrix, while the texture is made on demand and put back whenever
 * the sheet no longer shows it. The texture is held by instance id and looked up on each use.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/BuiltinTextureFill.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Shaders/BuiltinShaderTexts.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
constexpr int kClipTextureSize = 16;
// The opaque texels span 1/16 to 15/16 of the texture.
constexpr float kInnerScale = 0.875f;
// One border texel of 16 is 1/16 = 0.0625, and the 14 opaque ones between are 14/16 = 0.875. Both
// values must change together with kClipTextureSize.
constexpr float kInnerOffset = 0.0625f;

// Remembered so that InitializeClipTexture can write the matrix again into a new sheet. The empty
// rectangle it starts with maps every point to the transparent border.
Rectf s_ClipRect{0, 0, 0, 0};
InstanceID s_ClipTexture = 0;
InstanceID s_ImageMaterial = 0;
InstanceID s_TextMaterial = 0;

const FastPropertyName& ClipTextureName()
{
    static const FastPropertyName name("_GUIClipTexture");
    return name;
}

const FastPropertyName& ClipMatrixName()
{
    static const FastPropertyName name("_GUIClipTextureMatrix");
    return name;
}

void FillClipTexel(uint8_t* texel, int x, int y, int, int width, int height, int)
{
    *texel = x > 0 && x < width - 1 && y > 0 && y < height - 1 ? 255 : 0;
}

} // namespace

namespace GUIClip
{
Matrix4x4f MakeClipTextureMatrix(const Rectf& rect)
{
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    matrix.Get(2, 2) = 0.0f;
    matrix.Get(2, 3) = 1.0f;
    // Negated comparisons catch NaN sizes as well as zero and negative ones, and keep the
    // divisions below from dividing by zero.
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f))
    {
        // Every point lands on texel (0, 0) of the transparent border.
        matrix.Get(0, 0) = 0.0f;
        matrix.Get(1, 1) = 0.0f;
        return matrix;
    }
    matrix.Get(0, 0) = kInnerScale / rect.width;
    matrix.Get(1, 1) = kInnerScale / rect.height;
    matrix.Get(0, 3) = kInnerOffset - rect.x * kInnerScale / rect.width;
    matrix.Get(1, 3) = kInnerOffset - rect.y * kInnerScale / rect.height;
    return matrix;
}

void SetClipRect(const Rectf& rect)
{
    // Stored before the sheet is looked up, so the rectangle is kept even when there is no sheet
    // yet.
    s_ClipRect = rect;
    if (PropertySheet* global = GetGlobalPropertySheet(0))
        global->SetMatrix(ClipMatrixName(), MakeClipTextureMatrix(rect));
}

Rectf GetClipRect()
{
    return s_ClipRect;
}

Texture2D* GetClipTexture()
{
    return ObjectCast<Texture2D>(FindObjectByInstanceID(s_ClipTexture));
}

void InitializeClipTexture()
{
    Texture2D* texture = GetClipTexture();
    if (texture == nullptr)
    {
        texture = CreateBuiltinTexture2D(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, FillClipTexel);
        if (texture == nullptr)
            return;
        // Point filtering keeps the clip edge hard, without blending opaque and border texels.
        // Clamping makes coordinates beyond the texture read its transparent border instead of
        // repeating the opaque middle.
        texture->SetFilterMode(kTexFilterPoint);
        texture->SetWrapMode(kTexWrapClamp);
        s_ClipTexture = texture->GetInstanceID();
    }
    // The global sheet may have been emptied or replaced since (the shader
    // system starting up again): the texture is shown again then.
    PropertySheet* global = GetGlobalPropertySheet(0);
    if (global == nullptr)
        return;
    const TexEnv* shown = global->FindTexEnv(ClipTextureName());
    // The usual case on repeated draws; the matrix is then left as SetClipRect last wrote it.
    if (shown != nullptr && shown->GetTextureInstance() == s_ClipTexture)
        return;
    global->SetTexture(ClipTextureName(), texture);
    TexEnv& env = global->GetOrCreateTexEnv(ClipTextureName());
    // Texture coordinates are generated from the position through the matrix of that name, so a
    // later SetClipRect takes effect without touching this entry.
    env.SetTexGenMode(kTexGenEyeLinear);
    env.SetMatrixProperty(ClipMatrixName());
    global->SetMatrix(ClipMatrixName(), MakeClipTextureMatrix(s_ClipRect));
}

Material* GetImageClipMaterial()
{
    return FindOrMakeBuiltinMaterial(s_ImageMaterial, kGUIClipTextureShaderText);
}

Material* GetTextClipMaterial()
{
    return FindOrMakeBuiltinMaterial(s_TextMaterial, kGUIClipTextShaderText);
}

void DrawTextureClipped(const ColorRGBA& color, const Rectf& rect, Texture* texture, float left, float right, float top,
                        float bottom)
{
    Material* material = GetImageClipMaterial();
    // Checked on each draw, so that a sheet emptied since the last one has the texture back before
    // the material is used.
    InitializeClipTexture();
    if (material == nullptr)
        return;
    const ColorRGBA32 bytes{NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g),
                            NormalizedFloatToByte(color.b), NormalizedFloatToByte(color.a)};
    // The casts cut the borders to whole numbers towards zero: 3.9 becomes 3.
    DrawGUITexture(rect, texture, static_cast<int>(left), static_cast<int>(right), static_cast<int>(top),
                   static_cast<int>(bottom), bytes, material);
}

void Release()
{
    DestroyBuiltinMaterial(s_ImageMaterial);
    DestroyBuiltinMaterial(s_TextMaterial);
    DestroyObject(GetClipTexture());
    // Cleared along with the texture, so the next InitializeClipTexture builds a new one.
    s_ClipTexture = 0;
    s_ClipRect = {0, 0, 0, 0};
}
} // namespace GUIClip
