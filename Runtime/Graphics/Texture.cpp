/*
 * Holds what all textures share: the sampling settings and their setters, the passing on of mip
 * bias and UV scale to a texture's users, and two process-wide settings. A setter stores its
 * value, applies the settings to the device and marks the object changed, while a process-wide
 * change is carried to every loaded texture.
 */
#include "Runtime/Graphics/Texture.h"

#include <vector>

KORVA_IMPLEMENT_ABSTRACT_CLASS(Texture);

namespace
{
int s_MasterTextureLimit = 0;
int s_AnisotropicFilteringMode = 1;

// Every loaded texture, resolved through the object lookup (loading where
// needed), in instance id order.
template <class Function> void ForEachLoadedTexture(Function&& function)
{
    // The ids are gathered up front, so loading an object inside the loop cannot disturb the walk.
    // An id that does not resolve to a texture is skipped.
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(Texture::kClassID, &ids);
    for (InstanceID id : ids)
    {
        if (Texture* texture = ObjectCast<Texture>(LoadObjectByInstanceID(id)))
            function(*texture);
    }
}
} // namespace

Texture::Texture(ObjectCreationMode mode)
    : NamedObject(mode)
{
}

Texture::~Texture() = default;

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(TextureID{GetInstanceID()}, GetDimension(), HasMipMap(), false);
    const float mipBias = m_TextureSettings.m_MipBias;
    m_TextureUsers.ForEach([mipBias](TextureUser& user) { user.OnTextureMipBiasChanged(mipBias); });
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
    SetDirty();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
    SetDirty();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
    SetDirty();
}

void Texture::SetMipMapBias(float bias)
{
    m_TextureSettings.m_MipBias = bias;
    ApplySettings();
    SetDirty();
}

void Texture::NotifyUVScaleChanged()
{
    const float x = m_UVScaleX;
    const float y = m_UVScaleY;
    m_TextureUsers.ForEach([x, y](TextureUser& user) { user.OnTextureUVScaleChanged(x, y); });
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

void Texture::SetMasterTextureLimit(int limit)
{
    if (s_MasterTextureLimit == limit)
        return;
    // Stored before the reload, because the uploads it triggers read the limit, as Texture2D does
    // in UploadToGfxDevice.
    s_MasterTextureLimit = limit;
    ReloadAllTextures();
}

void Texture::ReloadAllTextures()
{
    ForEachLoadedTexture([](Texture& texture) { texture.Reload(); });
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

void Texture::SetAnisotropicFilteringMode(int mode)
{
    if (s_AnisotropicFilteringMode == mode)
        return;
    s_AnisotropicFilteringMode = mode;
    // The limits have to be in place before the settings are applied again below. A mode other
    // than 0 and 2 is handled as 1.
    if (mode == 0)
        TextureSettings::SetUserAnisoLimits(1, 1);
    else if (mode == 2)
        TextureSettings::SetUserAnisoLimits(9, 16);
    else
        TextureSettings::SetUserAnisoLimits(1, 16);

    std::vector<Object*> textures;
    Object::FindAllDerivedObjectPointers(kClassID, &textures);
    for (Object* object : textures)
        static_cast<Texture*>(object)->ApplySettings();
}
