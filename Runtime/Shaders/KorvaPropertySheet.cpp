/*
 * Moves property values between the stored maps and a runtime PropertySheet. The two Add methods
 * fill gaps and never overwrite, so the source added first wins; ApplyTo goes the other way and
 * writes stored values over declared ones. RemoveTexEnvsNotIn and ClearMismatchedTextures trim the
 * stored textures to fit a runtime sheet.
 */
#include "Runtime/Shaders/KorvaPropertySheet.h"

#include "Runtime/Shaders/PropertySheet.h"

void KorvaPropertySheet::AddMissingFrom(const KorvaPropertySheet& other)
{
    // A map's insert skips a key already present: a stored 0.5 stays when other holds 0.8 under
    // the same name.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void KorvaPropertySheet::AddFromPropertySheet(const PropertySheet& sheet)
{
    for (const auto& [name, value] : sheet.GetFloats())
        m_Floats.try_emplace(name, value);
    for (const auto& [name, value] : sheet.GetVectors())
        m_Colors.try_emplace(name, ColorRGBA{value.x, value.y, value.z, value.w});
    for (const auto& [name, entry] : sheet.GetTextures())
    {
        const Matrix4x4f& matrix = entry.texEnv->GetMatrix();
        KorvaTexEnv texEnv;
        texEnv.m_Texture.SetInstanceID(entry.texEnv->GetTextureInstance());
        // Scale sits on the matrix diagonal and offset in its last column: tiling 2 and offset
        // 0.25 along x are 2 at (0, 0) and 0.25 at (0, 3).
        texEnv.m_Scale = Vector2f{matrix.Get(0, 0), matrix.Get(1, 1)};
        texEnv.m_Offset = Vector2f{matrix.Get(0, 3), matrix.Get(1, 3)};
        m_TexEnvs.try_emplace(name, texEnv);
    }
}

void KorvaPropertySheet::RemoveTexEnvsNotIn(const PropertySheet& sheet)
{
    // Stored floats and colours stay, even those the runtime sheet lacks.
    std::erase_if(m_TexEnvs, [&sheet](const auto& entry) { return sheet.GetTextures().count(entry.first) == 0; });
}

void KorvaPropertySheet::ApplyTo(PropertySheet& sheet) const
{
    for (const auto& [name, value] : m_Floats)
    {
        if (sheet.FindFloat(name) != nullptr)
            sheet.SetFloat(name, value);
    }
    for (const auto& [name, color] : m_Colors)
    {
        if (sheet.FindVector(name) != nullptr)
            sheet.SetVector(name, Vector4f{color.r, color.g, color.b, color.a});
    }
    for (const auto& [name, texEnv] : m_TexEnvs)
    {
        if (sheet.FindTexEnv(name) != nullptr)
            sheet.SetTextureWithScaleOffset(name, texEnv.m_Texture.Dereference(), texEnv.m_Scale.x, texEnv.m_Scale.y,
                                            texEnv.m_Offset.x, texEnv.m_Offset.y);
    }
}

bool KorvaPropertySheet::ClearMismatchedTextures(const PropertySheet& sheet)
{
    bool cleared = false;
    for (const auto& [name, entry] : sheet.GetTextures())
    {
        const TextureDimension bound = entry.texEnv->GetBindDimension();
        if (bound == kTexDimAny)
            continue;
        auto stored = m_TexEnvs.find(name);
        if (stored == m_TexEnvs.end())
            continue;
        const Texture* texture = stored->second.m_Texture.Dereference();
        // A reference that yields no texture is kept, since there is no dimension to compare.
        if (texture != nullptr && texture->GetDimension() != bound)
        {
            // Drops just the reference; the entry keeps its scale and offset.
            stored->second.m_Texture.SetInstanceID(0);
            cleared = true;
        }
    }
    return cleared;
}

void KorvaPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}
