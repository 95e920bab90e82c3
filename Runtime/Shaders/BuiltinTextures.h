#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/BaseObject.h"

#include <vector>

class PropertySheet;
class Texture;
class Texture2D;

// The small textures the engine makes from formulas: "white", "black",
// "bump", the ramps and falloffs of the light code, the normalization cube
// and the texture each dimension binds when a property has none. Textures
// the device cannot hold (cube maps, volumes, rectangles) are skipped and
// their entries stay empty. Main thread only.
class BuiltinTextures
{
public:
    BuiltinTextures() = default;
    BuiltinTextures(const BuiltinTextures&) = delete;
    BuiltinTextures& operator=(const BuiltinTextures&) = delete;
    // Destroys the textures it made and clears the default-texture entries
    // that name them.
    ~BuiltinTextures();

    // Makes every texture, always in the same order (which fixes their
    // instance ids), publishes them under their property names in globals
    // (none when null) and installs the default texture of each dimension.
    // A second call does nothing.
    void Create(PropertySheet* globals);
    bool IsCreated() const { return m_Created; }

    Texture2D* GetWhite() const;
    // The attenuation ramp (0) and the step ramp (1); null when not made.
    Texture* GetA(int index) const;
    // The linear falloff (0), the circle falloff (1) and the attenuation
    // volume (2); null when not made.
    Texture* GetB(int index) const;
    // Every texture made, in creation order.
    const std::vector<InstanceID>& GetCreated() const { return m_Textures; }

private:
    template <class T> T* Keep(T* texture);

    bool m_Created = false;
    std::vector<InstanceID> m_Textures;
    InstanceID m_White = 0;
    InstanceID m_TableA[2] = {};
    InstanceID m_TableB[3] = {};
};

// Makes the engine's built-in textures once, published into the global
// property sheet of scope 0; called at start-up once the graphics device
// and the shader globals exist. Does nothing while there is no scope-0
// sheet.
void InitializeBuiltinTextures();
// Null before InitializeBuiltinTextures.
Texture2D* GetWhiteTexture();
Texture* GetBuiltinTextureA(int index);
Texture* GetBuiltinTextureB(int index);
