#include "Tests/Support/Graphics/FakeTexture.h"

KORVA_IMPLEMENT_CLASS(FakeTexture);

FakeTexture* MakeFakeTexture(TextureDimension dimension)
{
    auto* texture = static_cast<FakeTexture*>(CreateObjectOfClass(FakeTexture::kClassID));
    texture->SetDimension(dimension);
    return texture;
}
