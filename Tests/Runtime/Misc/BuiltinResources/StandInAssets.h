#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// An asset class registered under the id and name of an engine class that
// is not built yet (fonts), so the built-in resources can be looked up by the
// classes they name. It exists only in this test program and stores only its
// name. Textures, shaders, materials and meshes are the engine's.
namespace StandIn
{
using Texture = ::Texture;
using Texture2D = ::Texture2D;
using Shader = ::Shader;
using Material = ::Material;

class Font : public NamedObject
{
    KORVA_CLASS(Font, NamedObject)
};

using Mesh = ::Mesh;
} // namespace StandIn
