#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/TexEnv.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PropertySheet;

enum PropertyKind : int32_t
{
    kPropertyColor = 0,
    kPropertyVector = 1,
    kPropertyFloat = 2,
    // A float with a minimum and a maximum.
    kPropertyRange = 3,
    kPropertyTexture = 4,
};

// One entry of a shader's Properties block.
struct PropertyDefinition
{
    FastPropertyName name;
    std::string description;
    PropertyKind kind = kPropertyFloat;
    // Colour and vector: the four components; float: [0]; range: value,
    // minimum, maximum.
    float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Texture properties only.
    std::optional<TexturePropertyDefault> texture;
};

// The definitions of one Properties block, in order. A shader keeps two:
// the normal ones and the "Static" ones.
class PropertyDefinitionList
{
public:
    void AddColor(FastPropertyName name, std::string description, const float value[4]);
    void AddVector(FastPropertyName name, std::string description, const float value[4]);
    void AddFloat(FastPropertyName name, std::string description, float value);
    void AddRange(FastPropertyName name, std::string description, float value, float minimum, float maximum);
    void AddTexture(FastPropertyName name, std::string description, const TexturePropertyDefault& initial);

    // Appends copies of the other list's definitions whose names this list
    // lacks. A name defined here with another kind (vectors excepted) prints
    // "Global type mismatch on <name>" to the console and keeps this one.
    void Merge(const PropertyDefinitionList& other);
    // A sheet holding every definition's value; a later definition of a name
    // overwrites an earlier one.
    std::unique_ptr<PropertySheet> BuildSheet() const;

    const std::vector<PropertyDefinition>& GetDefinitions() const { return m_Definitions; }
    const PropertyDefinition* Find(FastPropertyName name) const;
    bool IsEmpty() const { return m_Definitions.empty(); }
    void Clear() { m_Definitions.clear(); }

private:
    PropertyDefinition& Add(FastPropertyName name, std::string description, PropertyKind kind);

    std::vector<PropertyDefinition> m_Definitions;
};
