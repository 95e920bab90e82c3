#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

// The asset classes the built-in resources are looked up by, under the names
// the tests give them.
namespace StandIn
{
using Texture = ::Texture;
using Texture2D = ::Texture2D;
using Shader = ::Shader;
using Material = ::Material;

using Font = ::Font;
using Mesh = ::Mesh;
} // namespace StandIn
