#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Graphics/TextureUser.h"
#include "Runtime/Utilities/IntrusiveList.h"

class ImageReference;

// The abstract base of every texture asset. It owns the sampling settings,
// the UV scale and texel size of the device texture, and the list of users
// (the shader's texture property values) that show the texture, so that a
// change of the texture reaches them. Also the home of the process-wide texture settings:
// the master texture limit and the anisotropic filtering mode.
//
// The device texture is named by the instance id (GetTextureID); a subclass
// that needs a second device texture uses instance id + 1 (ids are even).
// The base stores no field of its own: each subclass transfers
// m_TextureSettings at its place in its stored layout.
class Texture : public NamedObject
{
    KORVA_CLASS(Texture, NamedObject)
public:
    explicit Texture(ObjectCreationMode mode);
    // Unlinks every user still showing the texture; subclasses delete
    // their device textures first.
    ~Texture() override;

    // The device dimension: kTexDim2D, kTexDim3D, kTexDimCube or kTexDimRect.
    virtual TextureDimension GetDimension() const = 0;
    // Converts the pixels into the caller's image; false without pixels.
    virtual bool ExtractImage(ImageReference& image, int imageIndex) const = 0;
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual TextureID GetTextureID() const { return TextureID{GetInstanceID()}; }
    // The device texture's size, larger than the data where it is padded.
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    // Sends the sampling settings to the device texture and the mip bias to
    // every user showing the texture.
    virtual void ApplySettings();
    virtual bool HasMipMap() const { return false; }
    // Deletes and uploads the device texture again.
    virtual void Reload() = 0;

    // Each stores a changed value, applies the settings and marks the texture
    // changed; an equal value changes nothing.
    void SetFilterMode(int mode);
    void SetWrapMode(int mode);
    void SetAnisoLevel(int level);
    // Applies and marks the texture changed even for an equal value.
    void SetMipMapBias(float bias);

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    int GetFilterMode() const { return m_TextureSettings.m_FilterMode; }
    int GetWrapMode() const { return m_TextureSettings.m_WrapMode; }
    int GetAnisoLevel() const { return m_TextureSettings.m_Aniso; }
    float GetMipMapBias() const { return m_TextureSettings.m_MipBias; }

    // By how much texture coordinates are multiplied where the device texture
    // is larger than the picture in it.
    float GetUVScaleX() const { return m_UVScaleX; }
    float GetUVScaleY() const { return m_UVScaleY; }
    // 1 / device size, or 1 where the device addresses the texture in texels.
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }

    // The users showing this texture; each links and unlinks itself.
    IntrusiveList<TextureUser>& GetTextureUsers() { return m_TextureUsers; }
    // Copies the UV scale into every user and bumps its version.
    void NotifyUVScaleChanged();

    // Mip levels every upload skips. Changing it reloads every loaded texture.
    static int GetMasterTextureLimit();
    static void SetMasterTextureLimit(int limit);
    // Reloads every loaded texture (after a change of resolution).
    static void ReloadAllTextures();
    // 0 off, 1 per texture, 2 forced. Changing it sets the user limits and
    // re-applies the settings of every loaded texture.
    static int GetAnisotropicFilteringMode();
    static void SetAnisotropicFilteringMode(int mode);

protected:
    // Subclasses set these when they (re)create their device texture; a UV
    // scale change is followed by NotifyUVScaleChanged.
    void SetUVScale(float x, float y)
    {
        m_UVScaleX = x;
        m_UVScaleY = y;
    }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }

    GLTextureSettings m_TextureSettings;

private:
    float m_UVScaleX = 1.0f;
    float m_UVScaleY = 1.0f;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    IntrusiveList<TextureUser> m_TextureUsers;
};
