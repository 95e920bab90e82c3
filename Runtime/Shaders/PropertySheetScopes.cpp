/*
 * Answers the device's property reads from the current sheet and the two global ones while a pass
 * is set up. Single values go straight to the static scope lookups of PropertySheet; a texture is
 * looked up, given its matrix property and then bound to its unit. One stateless object serves all
 * callers, so the answers depend on which sheets are installed at the time.
 */
#include "Runtime/Shaders/PropertySheetScopes.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName name)
{
    const PropertySheet* scopes[] = {GetCurrentPropertySheet(), GetGlobalPropertySheet(1), GetGlobalPropertySheet(0)};
    for (const PropertySheet* sheet : scopes)
    {
        if (sheet == nullptr)
            continue;
        if (const TexEnv* texEnv = sheet->FindTexEnv(name))
            return {texEnv->GetBindDimension(), texEnv->GetTexGenMode()};
    }
    return {};
}

// The device's view of the property scopes: the sheets' own lookups.
namespace
{
class PropertySheetScopes final : public ShaderPropertyScopes
{
public:
    constexpr PropertySheetScopes() = default;

    bool HasCurrentSheet() const override { return GetCurrentPropertySheet() != nullptr; }
    float FindFloat(FastPropertyName name) const override { return PropertySheet::FindFloatInScopes(name); }
    Vector4f FindVector(FastPropertyName name) const override { return PropertySheet::FindVectorInScopes(name); }
    const Matrix4x4f& FindMatrix(FastPropertyName name) const override
    {
        return PropertySheet::FindMatrixInScopes(name);
    }
    void ApplyTexture(FastPropertyName texture, FastPropertyName matrix, int unit) const override
    {
        TexEnv& texEnv = PropertySheet::FindTextureInScopes(texture);
        // Without a valid matrix name the TexEnv keeps the matrix property it already has.
        if (matrix.IsValid())
            texEnv.SetMatrixProperty(matrix);
        texEnv.ApplyToUnit(unit, texture.index);
    }
    TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName name) const override
    {
        // The leading :: reaches the free function; the bare name would call this method again
        // without end.
        return ::GetTexturePropertyInfo(name);
    }
};

constinit const PropertySheetScopes s_Scopes;

} // namespace

const ShaderPropertyScopes& GetPropertySheetScopes()
{
    return s_Scopes;
}
