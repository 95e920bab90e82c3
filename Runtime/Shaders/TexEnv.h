#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureUser.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Shaders/ShaderInputVersion.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>

class Texture;

// What a texture property of a Properties block starts with.
struct TexturePropertyDefault
{
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    // When valid, the texture matrix is this matrix property.
    FastPropertyName matrixProperty;
    // The texture shown while none is assigned ("white", ...).
    FastPropertyName defaultTextureName;
    TextureDimension declaredDimension = kTexDimAny;
    TextureDimension bindDimension = kTexDimAny;
    TexGenMode texGen = kTexGenNone;
    bool matrixSet = false;
    // Follow the global texture scale and offset override.
    bool lightmapMode = false;
};

// The value of one texture property: the texture shown and its dimension,
// the texture matrix (built from scale, offset and rotation, or read from a
// matrix property), the texgen mode and the texture's UV scale and mip bias.
//
// Every TexEnv has a process-unique identity and a version that grows with
// each change; the device's TexEnvUnitCache keeps the pair last applied to a
// unit, so re-applying an unchanged TexEnv costs one comparison. A TexEnv
// showing a Texture is linked into that texture's user list, through which
// the texture pushes its UV scale and mip bias. Main thread only.
class TexEnv final : public TextureUser
{
public:
    TexEnv();
    // A new identity; linked into the same texture's user list as the source.
    TexEnv(const TexEnv& other);
    explicit TexEnv(const TexturePropertyDefault& initial);
    TexEnv& operator=(const TexEnv&) = delete;

    // Every field back to a fresh TexEnv's, unlinked; the version grows by 2.
    void Reset();

    // Shows a texture asset (or, with instance 0, the device texture given,
    // and with device texture 0 the default texture's). A texture instance
    // links this TexEnv into its user list and gives it its UV scale and mip
    // bias; an id that names no texture leaves those and the link as they are.
    void AssignTexture(InstanceID instance, TextureID deviceTexture, TextureDimension dimension);
    // Shows a raw device texture that is no texture asset (render targets).
    void SetTexture(TextureID deviceTexture, float uvScaleX, float uvScaleY);
    void SetTexGenMode(TexGenMode mode);
    // Follow the global texture scale and offset override from now on.
    void SetLightmapMode(bool lightmapMode);
    // The own matrix; drops a matrix property.
    void SetMatrix(const Matrix4x4f& matrix);
    // The texture matrix is read from this matrix property from now on.
    void SetMatrixProperty(FastPropertyName name)
    {
        m_MatrixProperty = name;
        m_MatrixIsIdentity = false;
        Changed();
    }
    // Identity matrix, unit scale, no offset, no rotation, no matrix property.
    void ResetMatrix();
    // Values within 1e-6 of (1, 1) snap to exactly (1, 1).
    void SetTextureScale(float x, float y);
    // Values within 1e-6 of (0, 0) snap to exactly (0, 0).
    void SetTextureOffset(float x, float y);
    // Component 0..3 of (scale x, scale y, offset x, offset y).
    void SetScaleOffsetComponent(int component, float value);
    void SetRotation(float degrees);

    // Binds this value on a device texture unit and sends its texture
    // transform; builtinID is the property index under which GPU programs
    // receive the applied scale and offset.
    void ApplyToUnit(int unit, int builtinID);

    // Whether applying other would bind and transform exactly as applying
    // this: every field equal but the identity, the version and the link to
    // the texture.
    bool ShowsTheSameAs(const TexEnv& other) const;

    // Called by the shown texture.
    void OnTextureMipBiasChanged(float mipBias) override;
    void OnTextureUVScaleChanged(float x, float y) override;

    uint32_t GetIdentity() const { return m_Identity; }
    uint32_t GetVersion() const { return m_Version; }
    InstanceID GetTextureInstance() const { return m_TextureInstance; }
    TextureID GetDeviceTexture() const { return m_DeviceTexture; }
    TextureDimension GetBindDimension() const { return m_BindDimension; }
    TextureDimension GetDeclaredDimension() const { return m_DeclaredDimension; }
    void SetDeclaredDimension(TextureDimension dimension) { m_DeclaredDimension = dimension; }
    TexGenMode GetTexGenMode() const { return m_TexGen; }
    bool IsLightmapMode() const { return m_LightmapMode; }
    FastPropertyName GetDefaultTextureName() const { return m_DefaultTextureName; }
    FastPropertyName GetMatrixProperty() const { return m_MatrixProperty; }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    bool IsMatrixIdentity() const { return m_MatrixIsIdentity; }
    float GetRotation() const { return m_Rotation; }
    // (scale x, scale y, offset x, offset y).
    const float* GetScaleOffset() const { return m_ScaleOffset; }
    // What the last apply sent, in the same order.
    const float* GetLastScaleOffset() const { return m_LastScaleOffset; }
    float GetUVScaleX() const { return m_UVScale[0]; }
    float GetUVScaleY() const { return m_UVScale[1]; }
    float GetMipBias() const { return m_MipBias; }
    bool IsLinkedToTexture() const { return m_UserNode.IsInList(); }

private:
    // Every change shows in this TexEnv's version (the device's unit cache)
    // and in the shader input version (passes already set up).
    void Changed(uint32_t step = 1)
    {
        m_Version += step;
        NoteShaderInputChange();
    }
    void SetFields(const TexturePropertyDefault& initial);
    // Scale, offset and rotation into the own matrix.
    void BuildMatrix();
    // After a scale or offset change: rebuild with rotation, else poke the
    // matrix elements directly.
    void UpdateMatrixFromScaleOffset();

    TextureDimension m_BindDimension = kTexDimNone;
    TextureDimension m_DeclaredDimension = kTexDimAny;
    InstanceID m_TextureInstance = 0;
    TextureID m_DeviceTexture;
    ListNode<TextureUser> m_UserNode{this};
    float m_UVScale[2] = {1.0f, 1.0f};
    float m_MipBias = 0.0f;
    FastPropertyName m_MatrixProperty;
    Matrix4x4f m_Matrix = kIdentityMatrix4x4f;
    float m_Rotation = 0.0f;
    float m_ScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float m_LastScaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    bool m_MatrixIsIdentity = true;
    bool m_LightmapMode = false;
    TexGenMode m_TexGen = kTexGenNone;
    FastPropertyName m_DefaultTextureName;
    uint32_t m_Identity;
    uint32_t m_Version = 0;
};

// The device texture of the TexEnv published under name in global scope 0
// (where the built-in textures live), or 0.
TextureID GetDefaultTextureID(FastPropertyName name);
// The texture of that id, in memory or loaded; null for 0 or a non-texture.
Texture* FindTextureByInstanceID(InstanceID instance);

// The texture a TexEnv binds when it has none, per dimension. Set by the
// built-in textures; 0 until then.
void SetDefaultTextureForDimension(TextureDimension dimension, TextureID texture);
TextureID GetDefaultTextureForDimension(TextureDimension dimension);

// What lightmap-mode TexEnvs apply on top of their own transform, and the
// texture they bind instead of their own (0: their own). Set by the render
// loop while it draws lightmapped objects.
struct TextureScaleOffsetOverride
{
    float scaleOffset[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    TextureID texture;
};
void SetTextureScaleOffsetOverride(const float scaleOffset[4], TextureID texture);
void ResetTextureScaleOffsetOverride();
// The override as it stands; valid until the next change.
const TextureScaleOffsetOverride& GetTextureScaleOffsetOverride();
