/*
 * Keeps a shader's declared properties in order and turns them into a PropertySheet of default
 * values. The typed Add methods append through one private Add and then fill in the value. Merge
 * brings in definitions from another list, and BuildSheet writes each definition into a new sheet
 * that the caller owns.
 */
#include "Runtime/Shaders/PropertyDefinition.h"

#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

// The reference points into the vector and goes stale at the next append, so callers fill in the
// value at once. Names are not checked for duplicates here.
PropertyDefinition& PropertyDefinitionList::Add(FastPropertyName name, std::string description, PropertyKind kind)
{
    PropertyDefinition& definition = m_Definitions.emplace_back();
    definition.name = name;
    definition.description = std::move(description);
    definition.kind = kind;
    return definition;
}

void PropertyDefinitionList::AddColor(FastPropertyName name, std::string description, const float value[4])
{
    std::copy(value, value + 4, Add(name, std::move(description), kPropertyColor).value);
}

void PropertyDefinitionList::AddVector(FastPropertyName name, std::string description, const float value[4])
{
    std::copy(value, value + 4, Add(name, std::move(description), kPropertyVector).value);
}

void PropertyDefinitionList::AddFloat(FastPropertyName name, std::string description, float value)
{
    Add(name, std::move(description), kPropertyFloat).value[0] = value;
}

void PropertyDefinitionList::AddRange(FastPropertyName name, std::string description, float value, float minimum,
                                      float maximum)
{
    PropertyDefinition& definition = Add(name, std::move(description), kPropertyRange);
    // The value sits in [0], as for a plain float, so BuildSheet can treat both kinds alike. It is
    // not clamped to the limits.
    definition.value[0] = value;
    definition.value[1] = minimum;
    definition.value[2] = maximum;
}

void PropertyDefinitionList::AddTexture(FastPropertyName name, std::string description,
                                        const TexturePropertyDefault& initial)
{
    Add(name, std::move(description), kPropertyTexture).texture = initial;
}

const PropertyDefinition* PropertyDefinitionList::Find(FastPropertyName name) const
{
    // The first definition of a name wins here, whereas BuildSheet lets the last one win. The
    // pointer is good only until the list changes.
    auto it = std::find_if(m_Definitions.begin(), m_Definitions.end(),
                           [name](const PropertyDefinition& definition) { return definition.name == name; });
    return it != m_Definitions.end() ? &*it : nullptr;
}

void PropertyDefinitionList::Merge(const PropertyDefinitionList& other)
{
    for (const PropertyDefinition& definition : other.m_Definitions)
    {
        if (const PropertyDefinition* existing = Find(definition.name))
        {
            // Float against texture prints the message, and so does float against range; colour
            // against vector passes silently. In each case the existing definition stays.
            if (existing->kind != definition.kind && existing->kind != kPropertyVector &&
                definition.kind != kPropertyVector)
                PrintToConsole("Global type mismatch on %s\n", definition.name.GetName());
            continue;
        }
        m_Definitions.push_back(definition);
    }
}

std::unique_ptr<PropertySheet> PropertyDefinitionList::BuildSheet() const
{
    auto sheet = std::make_unique<PropertySheet>();
    for (const PropertyDefinition& definition : m_Definitions)
    {
        switch (definition.kind)
        {
        case kPropertyColor:
        case kPropertyVector:
            sheet->SetVector(definition.name, Vector4f{definition.value[0], definition.value[1], definition.value[2],
                                                       definition.value[3]});
            break;
        case kPropertyFloat:
        case kPropertyRange:
            sheet->SetFloat(definition.name, definition.value[0]);
            break;
        case kPropertyTexture:
            // The optional is read unchecked: a texture definition must have come through
            // AddTexture, which fills it.
            sheet->ReplaceTexEnv(definition.name, std::make_unique<TexEnv>(*definition.texture));
            break;
        }
    }
    return sheet;
}
