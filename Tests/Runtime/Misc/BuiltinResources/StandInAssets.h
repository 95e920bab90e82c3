#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// Asset classes registered under the ids and names of engine classes that
// are not built yet (2D textures, fonts), so the built-in resources can be
// looked up by the classes they name. They exist only in this test program
// and store only their names. Shaders, materials and meshes are the
// engine's.
namespace StandIn
{
// The engine's texture base, with a stand-in for its 2D texture.
using Texture = ::Texture;
using Shader = ::Shader;
using Material = ::Material;

class Texture2D : public Texture
{
    KORVA_CLASS(Texture2D, Texture)
public:
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    void Reload() override {}
};

class Font : public NamedObject
{
    KORVA_CLASS(Font, NamedObject)
};

using Mesh = ::Mesh;
} // namespace StandIn
