/*
 * Turns texture names into what the property sheets hold for them, either as the TexEnv a stage
 * applies or as its dimension and texgen mode alone.
 */
#include "Runtime/GfxDevice/ShaderTextureStage.h"

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"

TexEnv& GetTexEnvForStage(const ShaderTextureStage& stage)
{
    TexEnv& texEnv = PropertySheet::FindTextureInScopes(stage.texture);
    if (stage.matrix.IsValid())
        texEnv.SetMatrixProperty(stage.matrix);
    return texEnv;
}

TexturePropertyInfo GetTexturePropertyInfo(FastPropertyName name)
{
    // The first sheet holding the name wins: the current sheet hides global scope 1, which hides
    // scope 0.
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
