#pragma once

#include "Runtime/Utilities/IntrusiveList.h"

// Something that shows a texture and follows its sampling: the texture keeps
// its users in a list (Texture::GetTextureUsers) and tells each of them when
// its mip bias or UV scale changes. Users link and unlink themselves.
class TextureUser
{
public:
    virtual void OnTextureMipBiasChanged(float mipBias) = 0;
    virtual void OnTextureUVScaleChanged(float x, float y) = 0;

protected:
    TextureUser() = default;
    TextureUser(const TextureUser&) = default;
    TextureUser& operator=(const TextureUser&) = default;
    ~TextureUser() = default;
};
