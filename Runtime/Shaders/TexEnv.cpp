/*
 * Keeps the state of a texture property and sends it to a device texture unit. The setters here
 * store values, fold scale, offset and rotation into the own matrix and raise the version.
 * ApplyToUnit compares identity and version with the unit's cache and, on a mismatch, works out
 * the final transform from the own or named matrix, the UV scale and the lightmap override. That
 * override and the default textures are file-wide state. A new setter that skips Changed would
 * leave units showing old values.
 */
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
// Identities start at 1: 0 marks an empty unit cache entry.
uint32_t s_NextIdentity = 1;

// Starts neutral (scale 1, offset 0, no texture), so lightmap-mode TexEnvs show their own values
// until it is set.
TextureScaleOffsetOverride s_Override;

TextureID s_DefaultTextures[kTexDimAny + 1] = {};

constexpr float kSnapEpsilon = 0.000001f;

bool IsNear(float value, float target)
{
    return std::fabs(value - target) < kSnapEpsilon;
}
} // namespace

TexEnv::TexEnv()
    : m_Identity(s_NextIdentity++)
{
    Reset();
}

// The version is not copied and starts at 0; the new identity alone keeps a unit cache entry of
// the source from matching the copy.
TexEnv::TexEnv(const TexEnv& other)
    : m_BindDimension(other.m_BindDimension)
    , m_DeclaredDimension(other.m_DeclaredDimension)
    , m_TextureInstance(other.m_TextureInstance)
    , m_DeviceTexture(other.m_DeviceTexture)
    , m_MipBias(other.m_MipBias)
    , m_MatrixProperty(other.m_MatrixProperty)
    , m_Matrix(other.m_Matrix)
    , m_Rotation(other.m_Rotation)
    , m_MatrixIsIdentity(other.m_MatrixIsIdentity)
    , m_LightmapMode(other.m_LightmapMode)
    , m_TexGen(other.m_TexGen)
    , m_DefaultTextureName(other.m_DefaultTextureName)
    , m_Identity(s_NextIdentity++)
{
    std::copy(other.m_UVScale, other.m_UVScale + 2, m_UVScale);
    std::copy(other.m_ScaleOffset, other.m_ScaleOffset + 4, m_ScaleOffset);
    std::copy(other.m_LastScaleOffset, other.m_LastScaleOffset + 4, m_LastScaleOffset);
    // Into the source's texture's user list, right after the source.
    m_UserNode.LinkAfter(const_cast<ListNode<TextureUser>&>(other.m_UserNode));
}

TexEnv::TexEnv(const TexturePropertyDefault& initial)
    : m_Identity(s_NextIdentity++)
{
    SetFields(initial);
}

// Does not raise the version, which is left to the caller: Reset does it, and the constructor
// needs no change because its identity is new to every cache.
void TexEnv::SetFields(const TexturePropertyDefault& initial)
{
    m_UserNode.RemoveFromList();
    m_BindDimension = initial.bindDimension;
    m_DeclaredDimension = initial.declaredDimension;
    m_TextureInstance = 0;
    m_DeviceTexture = TextureID{};
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    m_MatrixProperty = initial.matrixProperty;
    m_Matrix = initial.matrix;
    m_Rotation = 0.0f;
    m_ScaleOffset[0] = m_ScaleOffset[1] = 1.0f;
    m_ScaleOffset[2] = m_ScaleOffset[3] = 0.0f;
    m_MatrixIsIdentity = !initial.matrixSet;
    m_LightmapMode = initial.lightmapMode;
    m_TexGen = initial.texGen;
    m_DefaultTextureName = initial.defaultTextureName;
}

void TexEnv::Reset()
{
    TexturePropertyDefault fresh;
    fresh.bindDimension = kTexDimNone;
    SetFields(fresh);
    Changed(2);
}

// The default texture is looked up by name now, not at apply, so a default published later does
// not reach this TexEnv until the next assignment.
void TexEnv::AssignTexture(InstanceID instance, TextureID deviceTexture, TextureDimension dimension)
{
    if (!deviceTexture.IsValid())
        deviceTexture = GetDefaultTextureID(m_DefaultTextureName);
    m_DeviceTexture = deviceTexture;
    // Set back before the lookup: an instance that resolves to no texture ends with UV scale 1 but
    // keeps the earlier mip bias and list link.
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_TextureInstance = instance;
    m_BindDimension = dimension;
    if (Texture* texture = FindTextureByInstanceID(instance))
    {
        m_UVScale[0] = texture->GetUVScaleX();
        m_UVScale[1] = texture->GetUVScaleY();
        m_MipBias = texture->GetMipMapBias();
        texture->GetTextureUsers().PushBack(m_UserNode);
    }
    Changed();
}

void TexEnv::SetTexture(TextureID deviceTexture, float uvScaleX, float uvScaleY)
{
    m_MipBias = 0.0f;
    m_DeviceTexture = deviceTexture;
    // Once unlinked, the former texture can no longer push its UV scale or mip bias over the
    // values given here.
    m_UserNode.RemoveFromList();
    m_UVScale[0] = uvScaleX;
    m_UVScale[1] = uvScaleY;
    Changed();
}

void TexEnv::SetTexGenMode(TexGenMode mode)
{
    m_TexGen = mode;
    Changed();
}

void TexEnv::SetLightmapMode(bool lightmapMode)
{
    m_LightmapMode = lightmapMode;
    Changed();
}

// Scale, offset and rotation keep their stored values, so a later scale or offset call writes them
// into this matrix. The identity flag is cleared even when the matrix passed is the identity.
void TexEnv::SetMatrix(const Matrix4x4f& matrix)
{
    m_Matrix = matrix;
    m_MatrixProperty = FastPropertyName();
    m_MatrixIsIdentity = false;
    Changed();
}

void TexEnv::ResetMatrix()
{
    m_Matrix = kIdentityMatrix4x4f;
    m_ScaleOffset[0] = m_ScaleOffset[1] = 1.0f;
    m_ScaleOffset[2] = m_ScaleOffset[3] = 0.0f;
    m_Rotation = 0.0f;
    m_MatrixProperty = FastPropertyName();
    m_MatrixIsIdentity = true;
    Changed();
}

void TexEnv::SetTextureScale(float x, float y)
{
    // Both values must be near for the snap: (1.0000005, 1) is stored as (1, 1), but (1.0000005,
    // 2) stays as given. Snapping does not set the identity flag again, since offset, rotation or
    // an own matrix may still matter; ResetMatrix does that.
    if (IsNear(x, 1.0f) && IsNear(y, 1.0f))
    {
        m_ScaleOffset[0] = m_ScaleOffset[1] = 1.0f;
    }
    else
    {
        m_ScaleOffset[0] = x;
        m_ScaleOffset[1] = y;
        m_MatrixIsIdentity = false;
    }
    UpdateMatrixFromScaleOffset();
    Changed();
}

void TexEnv::SetTextureOffset(float x, float y)
{
    if (IsNear(x, 0.0f) && IsNear(y, 0.0f))
    {
        m_ScaleOffset[2] = m_ScaleOffset[3] = 0.0f;
    }
    else
    {
        m_ScaleOffset[2] = x;
        m_ScaleOffset[3] = y;
        m_MatrixIsIdentity = false;
    }
    UpdateMatrixFromScaleOffset();
    Changed();
}

void TexEnv::SetScaleOffsetComponent(int component, float value)
{
    // Other indices are ignored without a version change. Unlike the paired setters, a valid one
    // stores its value without snapping.
    if (component < 0 || component > 3)
        return;
    m_ScaleOffset[component] = value;
    m_MatrixIsIdentity = false;
    UpdateMatrixFromScaleOffset();
    Changed();
}

void TexEnv::SetRotation(float degrees)
{
    m_Rotation = degrees;
    m_MatrixIsIdentity = false;
    BuildMatrix();
    Changed();
}

void TexEnv::UpdateMatrixFromScaleOffset()
{
    if (m_Rotation != 0.0f)
    {
        BuildMatrix();
        return;
    }
    // Elements 0 and 5 are the scale, 12 and 13 the translation. The rest, apart from 14, stays as
    // it was, including whatever SetMatrix put there.
    m_Matrix.data[0] = m_ScaleOffset[0];
    m_Matrix.data[5] = m_ScaleOffset[1];
    m_Matrix.data[12] = m_ScaleOffset[2];
    m_Matrix.data[13] = m_ScaleOffset[3];
    m_Matrix.data[14] = 0.0f;
}

void TexEnv::BuildMatrix()
{
    constexpr float kPi = 3.1415927f;
    const float radians = m_Rotation / 360.0f * 2.0f * kPi;
    const float s = std::sin(radians);
    const float c = std::cos(radians);

    // Rebuilt from the stored scale and offset, with the off-diagonal elements cleared, so a new
    // rotation replaces the previous one instead of adding to it.
    m_Matrix.data[0] = m_ScaleOffset[0];
    m_Matrix.data[5] = m_ScaleOffset[1];
    m_Matrix.data[1] = 0.0f;
    m_Matrix.data[4] = 0.0f;
    m_Matrix.data[12] = m_ScaleOffset[2];
    m_Matrix.data[13] = m_ScaleOffset[3];

    // With scale (2, 2), no offset and 90 degrees, s is 1 and c about 0: elements 0 and 5 become
    // about 0, element 1 becomes -2 and element 4 becomes 2.
    Matrix4x4f rotation = kIdentityMatrix4x4f;
    rotation.data[0] = c;
    rotation.data[1] = -s;
    rotation.data[4] = s;
    rotation.data[5] = c;
    m_Matrix = MultiplyMatrices4x4(rotation, m_Matrix);
}

// Floats are compared exactly. The last applied scale and offset are left out too, as they record
// a past apply and not a setting.
bool TexEnv::ShowsTheSameAs(const TexEnv& other) const
{
    auto same = [](const float* a, const float* b, int count) { return std::equal(a, a + count, b); };
    return m_BindDimension == other.m_BindDimension && m_DeclaredDimension == other.m_DeclaredDimension &&
           m_TextureInstance == other.m_TextureInstance && m_DeviceTexture == other.m_DeviceTexture &&
           same(m_UVScale, other.m_UVScale, 2) && m_MipBias == other.m_MipBias &&
           m_MatrixProperty == other.m_MatrixProperty && m_Matrix == other.m_Matrix && m_Rotation == other.m_Rotation &&
           same(m_ScaleOffset, other.m_ScaleOffset, 4) && m_MatrixIsIdentity == other.m_MatrixIsIdentity &&
           m_LightmapMode == other.m_LightmapMode && m_TexGen == other.m_TexGen &&
           m_DefaultTextureName == other.m_DefaultTextureName;
}

void TexEnv::OnTextureMipBiasChanged(float mipBias)
{
    m_MipBias = mipBias;
    Changed();
}

void TexEnv::OnTextureUVScaleChanged(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    Changed();
}

void TexEnv::ApplyToUnit(int unit, int builtinID)
{
    GfxDevice& device = GetGfxDevice();
    // Has to come before the cache test: filling in the default raises the version, so a unit that
    // cached the earlier state is sent the new texture.
    if (!m_DeviceTexture.IsValid())
    {
        m_DeviceTexture = GetDefaultTextureForDimension(m_DeclaredDimension);
        Changed();
    }
    // A raw device texture or a default carries no dimension of its own.
    if (m_BindDimension == kTexDimNone || m_BindDimension == kTexDimAny)
        m_BindDimension = kTexDim2D;

    TexEnvUnitCacheEntry& cached = device.GetTexEnvUnitCache().Get(unit);
    if (cached.texEnvIdentity == m_Identity && cached.version == m_Version)
    {
        // Even on a hit the unit is made active and the parameter written again, since another
        // TexEnv may have used the same builtinID in between.
        device.ActivateTextureUnit(unit);
        device.GetBuiltinParamTable().SetVector(builtinID, m_LastScaleOffset);
        return;
    }
    // Stored before the Changed calls below on purpose. If version 7 is cached here and a matrix
    // property or lightmap mode then raises it to 8, the next apply misses and reads those outside
    // values again.
    cached.texEnvIdentity = m_Identity;
    cached.version = m_Version;

    // Worked on as a copy, so the factors below do not pile up in m_Matrix from one apply to the
    // next.
    Matrix4x4f matrix = m_Matrix;
    bool identity = m_MatrixIsIdentity;
    if (m_MatrixProperty.IsValid())
    {
        matrix = PropertySheet::FindMatrixInScopes(m_MatrixProperty);
        identity = false;
        // Read again at every apply.
        Changed();
    }

    float scaleOffset[4] = {m_ScaleOffset[0], m_ScaleOffset[1], m_ScaleOffset[2], m_ScaleOffset[3]};
    const float u = m_UVScale[0];
    const float v = m_UVScale[1];
    if (u != 1.0f || v != 1.0f)
    {
        // u scales the whole first row, translation included, and v the second: with u 0.5,
        // elements 0 and 12 holding 2 and 0.25 become 1 and 0.125.
        for (int i : {0, 4, 8, 12})
            matrix.data[i] *= u;
        for (int i : {1, 5, 9, 13})
            matrix.data[i] *= v;
        scaleOffset[0] *= u;
        scaleOffset[1] *= v;
        identity = false;
    }

    TextureID texture = m_DeviceTexture;
    if (m_LightmapMode)
    {
        const float a = s_Override.scaleOffset[0];
        const float b = s_Override.scaleOffset[1];
        const float c = s_Override.scaleOffset[2];
        const float d = s_Override.scaleOffset[3];
        if (a != 1.0f || b != 1.0f || c != 0.0f || d != 0.0f)
        {
            for (int i : {0, 4, 8})
                matrix.data[i] *= a;
            for (int i : {1, 5, 9})
                matrix.data[i] *= b;
            // The override is applied after the own transform, so the own translation is scaled
            // before the offset is added: a 0.5, c 0.25 and element 12 at 0.5 give 0.25 + 0.25 =
            // 0.5.
            matrix.data[12] = c + a * matrix.data[12];
            matrix.data[13] = d + b * matrix.data[13];
            scaleOffset[0] *= a;
            scaleOffset[1] *= b;
            scaleOffset[2] += c;
            scaleOffset[3] += d;
            identity = false;
        }
        if (s_Override.texture.IsValid())
            texture = s_Override.texture;
        // The override may change before the next apply.
        Changed();
    }

    device.SetTexture(unit, texture, m_BindDimension, true);
    device.SetTextureTransform(unit, m_BindDimension, m_TexGen, identity, matrix, builtinID, scaleOffset);
    // Kept for the cache-hit path above, which sends these values without computing them again.
    std::copy(scaleOffset, scaleOffset + 4, m_LastScaleOffset);
    device.SetTextureBias(unit, m_MipBias);
}

TextureID GetDefaultTextureID(FastPropertyName name)
{
    const PropertySheet* scope0 = GetGlobalPropertySheet(0);
    // An invalid id is also the answer when the name is not published, so callers have to test the
    // result.
    if (scope0 == nullptr || !name.IsValid())
        return TextureID{};
    const TexEnv* texEnv = scope0->FindTexEnv(name);
    return texEnv != nullptr ? texEnv->GetDeviceTexture() : TextureID{};
}

Texture* FindTextureByInstanceID(InstanceID instance)
{
    if (instance == 0)
        return nullptr;
    return ObjectCast<Texture>(LoadObjectByInstanceID(instance));
}

void SetDefaultTextureForDimension(TextureDimension dimension, TextureID texture)
{
    // Both ends are valid indices, which is why the table has kTexDimAny + 1 slots; values outside
    // are ignored.
    if (dimension >= kTexDimNone && dimension <= kTexDimAny)
        s_DefaultTextures[dimension] = texture;
}

TextureID GetDefaultTextureForDimension(TextureDimension dimension)
{
    if (dimension < kTexDimNone || dimension > kTexDimAny)
        return TextureID{};
    return s_DefaultTextures[dimension];
}

void SetTextureScaleOffsetOverride(const float scaleOffset[4], TextureID texture)
{
    // Set for every drawn object, mostly to what it already is.
    if (std::equal(scaleOffset, scaleOffset + 4, s_Override.scaleOffset) && s_Override.texture == texture)
        return;
    std::copy(scaleOffset, scaleOffset + 4, s_Override.scaleOffset);
    s_Override.texture = texture;
    // Only the shader input version moves here. Lightmap-mode TexEnvs raise their own version at
    // each full apply, so their cached entries are already out of date.
    NoteShaderInputChange();
}

void ResetTextureScaleOffsetOverride()
{
    const TextureScaleOffsetOverride none;
    // Going through the setter means that resetting an already neutral override counts as no
    // change.
    SetTextureScaleOffsetOverride(none.scaleOffset, none.texture);
}

const TextureScaleOffsetOverride& GetTextureScaleOffsetOverride()
{
    return s_Override;
}
