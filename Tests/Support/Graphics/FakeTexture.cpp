/*
 * Registers the texture class and creates instances with a chosen dimension.
 */
#include "Tests/Support/Graphics/FakeTexture.h"

KORVA_IMPLEMENT_CLASS(FakeTexture);

FakeTexture* MakeFakeTexture(TextureDimension dimension)
{
    auto* texture = CreateObject<FakeTexture>();
    texture->SetDimension(dimension);
    return texture;
}
