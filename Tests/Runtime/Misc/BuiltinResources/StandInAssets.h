#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TextAsset.h"

// Asset classes registered under the ids and names of engine classes that
// are not built yet (textures, materials, fonts, meshes, shaders, script
// assets), so the built-in resources can be looked up by the classes they
// name. They exist only in this test program and store only their names.
namespace StandIn
{
class Texture : public NamedObject
{
    KORVA_CLASS(Texture, NamedObject, 27)
public:
    using NamedObject::NamedObject;
};

class Texture2D : public Texture
{
    KORVA_CLASS(Texture2D, Texture, 28)
public:
    using Texture::Texture;
};

class Material : public NamedObject
{
    KORVA_CLASS(Material, NamedObject, 21)
public:
    using NamedObject::NamedObject;
};

class Font : public NamedObject
{
    KORVA_CLASS(Font, NamedObject, 128)
public:
    using NamedObject::NamedObject;
};

class Mesh : public NamedObject
{
    KORVA_CLASS(Mesh, NamedObject, 43)
public:
    using NamedObject::NamedObject;
};

class Shader : public TextAsset
{
    KORVA_CLASS(Shader, TextAsset, 48)
public:
    using TextAsset::TextAsset;
};

class MonoScript : public TextAsset
{
    KORVA_CLASS(MonoScript, TextAsset, 115)
public:
    using TextAsset::TextAsset;
};
} // namespace StandIn
