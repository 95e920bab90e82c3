#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/TexEnv.h"

#include <array>
#include <map>
#include <memory>

class Texture;

// Per-object and per-light values the render loop writes through cached
// entry positions instead of by name. Rows of the five matrices come first
// (four per matrix, in matrix order), then the plain vectors.
enum LightMatrixSlot
{
    kLightMatrixObject2World = 0,
    kLightMatrixWorld2Object,
    kLightMatrixObject2Light0,
    kLightMatrixSpotlightProjection0,
    kLightMatrixSpotlightProjectionB0,
    kLightMatrixCount
};

enum LightVectorSlot
{
    kLightVectorObjectSpaceCameraPos = 20,
    kLightVectorLightColor0,
    kLightVectorLightHackedDiffuse0,
    kLightVectorModelLightColor0,
    kLightVectorSpecularLightColor0,
    kLightVectorObjectSpaceLightPos0,
    kLightVectorObjectCenterModelLightColor0,
    kLightVectorPPLAmbient,
    kLightVectorSceneAmbient,
    kLightVectorMultiModelAmbient,
    kLightVectorMultiAmbient,
    kLightVectorModelAmbient,
    kLightVectorAddFog,
    kLightVectorMultiplyFog,
    kLightVectorCount
};

FastPropertyName GetLightMatrixName(int slot);
FastPropertyName GetLightVectorName(int slot);
// Whether the name is one of the light matrices or light vectors (matrix
// rows included): the values written for each drawn object and light.
bool IsPerObjectPropertyName(FastPropertyName name);

// Shader property values by interned name, in four typed maps: floats,
// vectors (colours too), matrices and textures. Sheets exist per shader, per
// material and in two global scopes (0 engine-wide, 1 per rendering); a
// property reference resolves in the current sheet, then scope 1, then
// scope 0 (the Find...InScopes functions).
//
// Entries keep their address for the sheet's life (node-based maps): the
// light caches and each rectangle texture's "_TexelSize" link point into
// them. Setters insert a missing entry and overwrite an existing one; lookups
// never fail. Main thread only.
class PropertySheet
{
public:
    struct TextureEntry
    {
        std::unique_ptr<TexEnv> texEnv;
        // The sheet's "<name>_TexelSize" vector, for rectangle textures.
        Vector4f* texelSize = nullptr;
    };

    using Floats = std::map<FastPropertyName, float>;
    using Vectors = std::map<FastPropertyName, Vector4f>;
    using Matrices = std::map<FastPropertyName, Matrix4x4f>;
    using Textures = std::map<FastPropertyName, TextureEntry>;

    PropertySheet();
    // Deep copies; the light caches are not copied.
    PropertySheet(const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet& other);
    ~PropertySheet();

    float& SetFloat(FastPropertyName name, float value);
    void SetVector(FastPropertyName name, const Vector4f& value);
    void SetVectorComponents(FastPropertyName name, float x, float y, float z, float w)
    {
        SetVector(name, Vector4f{x, y, z, w});
    }
    // A missing entry starts as (0, 0, 0, 0).
    void SetVectorComponent(FastPropertyName name, int component, float value);
    // Also stores the rows as the vectors "<name>_0" to "<name>_3".
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);
    // Take out a value of that kind (a matrix with its rows); nothing when
    // there is none. Never for a light cache's entry.
    void RemoveFloat(FastPropertyName name);
    void RemoveVector(FastPropertyName name);
    void RemoveMatrix(FastPropertyName name);

    // Make sure the light vector of that slot exists ((1, 0, 0, 0) when new)
    // and remember its position.
    void CacheLightVectors(int slot);
    // The same for a light matrix (identity when new) and its four rows.
    void CacheLightTextures(int matrixSlot);
    // Writes a cached matrix and its rows without lookups; its caches must exist.
    void SetMatrixRows(int matrixSlot, const Matrix4x4f& value);
    // A cached light vector; CacheLightVectors must have run for the slot.
    Vector4f& GetCachedLightVector(int slot) { return *(*m_LightVectors)[slot]; }

    // Assigns a texture (or with null, the property's default texture). A
    // rectangle texture also sets "<name>_TexelSize" to (texel width, texel
    // height, device width, device height). A texture whose dimension the
    // property does not declare is reported and still assigned.
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX,
                                   float offsetY);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    TexEnv& GetOrCreateTexEnv(FastPropertyName name);
    // The entry holds this TexEnv from now on, with no texel-size link.
    void ReplaceTexEnv(FastPropertyName name, std::unique_ptr<TexEnv> texEnv);

    const float* FindFloat(FastPropertyName name) const;
    const Vector4f* FindVector(FastPropertyName name) const;
    const Matrix4x4f* FindMatrix(FastPropertyName name) const;
    TexEnv* FindTexEnv(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;

    // Whether a pass reading this sheet would set what it sets reading
    // other: the same names with equal values, textures shown the same way.
    bool HoldsTheSameAs(const PropertySheet& other) const;

    // Copies every entry of other: with overwrite, replacing what this sheet
    // has; without, only adding what it lacks.
    void AddFrom(const PropertySheet& other, bool overwrite);
    // This sheet's floats and vectors become a's blended towards b by t; a
    // value missing in b counts as 0. Matrices and textures stay.
    void Lerp(const PropertySheet& a, const PropertySheet& b, float t);
    void Clear();

    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const Matrices& GetMatrices() const { return m_Matrices; }
    const Textures& GetTextures() const { return m_Textures; }

    // Lookups through the current sheet, global scope 1 and global scope 0.
    // Found nowhere: 0, (0, 0, 0, 0), the identity and a shared default
    // TexEnv. A texture entry of the current sheet that shows no texture
    // resolves to the scope-0 TexEnv of its default texture name.
    static float FindFloatInScopes(FastPropertyName name);
    static Vector4f FindVectorInScopes(FastPropertyName name);
    static const Matrix4x4f& FindMatrixInScopes(FastPropertyName name);
    static TexEnv& FindTextureInScopes(FastPropertyName name);

private:
    TextureEntry& GetOrCreateTextureEntry(FastPropertyName name);
    // scaleOffset null keeps the TexEnv's own.
    void AssignTexture(FastPropertyName name, Texture* texture, const float* scaleOffset);
    Vector4f& LinkTexelSize(FastPropertyName name, TextureEntry& entry);
    void CopyTextureEntry(FastPropertyName name, const TextureEntry& source, TextureEntry& target);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    Textures m_Textures;
    std::unique_ptr<std::array<Vector4f*, kLightVectorCount>> m_LightVectors;
    std::unique_ptr<std::array<Matrix4x4f*, kLightMatrixCount>> m_LightMatrices;
};

// The global scopes; a slot does not own its sheet. Scope 0 is engine-wide,
// scope 1 installed by the render loop for each rendering.
PropertySheet* GetGlobalPropertySheet(int scope);
void SetGlobalPropertySheet(int scope, PropertySheet* sheet);
// Shows the texture under that texture property of the scope-0 sheet, with an
// identity texture matrix; nothing while there is no scope-0 sheet.
void SetGlobalShaderTexture(FastPropertyName name, Texture& texture);

// The sheet of the shader being set up (null: no shader is current). The
// parsed shader installs its current sheet when it is made current.
PropertySheet* GetCurrentPropertySheet();
void SetCurrentPropertySheet(PropertySheet* sheet);

// The bind dimension and texgen mode of a texture property in the current
// sheet, global scope 1 or global scope 0.
TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName name);

// "2D", "cubemap", "2D rectangle", ... for messages.
const char* GetTextureDimensionName(TextureDimension dimension);
