#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"

#include <string>

// The base of every asset: an object with a stored name.
class NamedObject : public EditorExtension
{
    KORVA_SERIALIZED_CLASS(NamedObject, EditorExtension)
public:
    const std::string& GetName() const override { return m_Name; }
    // Marks the object changed only when the name really changes.
    void SetName(std::string_view name) override;

protected:
    std::string m_Name;
};
