/*
 * Rejects dimensions the hardware lacks first, then the two light textures when projected
 * coordinates are missing; anything else passes.
 */
#include "Runtime/GfxDevice/ShaderTextureStage.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

bool IsTexturePropertySupported(FastPropertyName name, TextureDimension dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (dimension == kTexDim3D && !caps.has3DTextures)
        return false;
    if (dimension == kTexDimCube && !caps.hasCubeMaps)
        return false;
    if (dimension == kTexDimRect && !caps.hasRectTextures)
        return false;
    if (caps.hasProjectedTexcoords)
        return true;
    // Interned on the first call that gets this far; calls that return above never build these
    // names.
    static const FastPropertyName kLightTexture0("_LightTexture0");
    static const FastPropertyName kLightTextureB0("_LightTextureB0");
    return name != kLightTexture0 && name != kLightTextureB0;
}
