#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

#include <string_view>

// A number of a shader's state: a literal, or a property resolved through
// the current sheet and the global scopes at each evaluation.
class FloatOrProperty
{
public:
    FloatOrProperty() = default;
    explicit FloatOrProperty(float value) { SetValue(value); }

    void SetValue(float value)
    {
        m_Value = value;
        m_Property = FastPropertyName();
    }
    void SetProperty(std::string_view name) { m_Property.Init(name); }

    // A property found nowhere, or any property while no shader is current, is 0.
    float Evaluate() const;

    // An interned name is always valid, so the name tells which it is.
    bool IsProperty() const { return m_Property.IsValid(); }
    float GetValue() const { return m_Value; }
    FastPropertyName GetProperty() const { return m_Property; }

private:
    float m_Value = 0.0f;
    FastPropertyName m_Property;
};

// Four FloatOrProperty components, or one vector property that replaces them.
class VectorOrProperty
{
public:
    VectorOrProperty() = default;
    VectorOrProperty(float x, float y, float z, float w) { SetValues(x, y, z, w); }

    void SetValues(float x, float y, float z, float w);
    FloatOrProperty& Component(int i) { return m_Components[i]; }
    const FloatOrProperty& Component(int i) const { return m_Components[i]; }
    void SetVectorProperty(std::string_view name) { m_VectorProperty.Init(name); }
    void ClearVectorProperty() { m_VectorProperty = FastPropertyName(); }
    FastPropertyName GetVectorProperty() const { return m_VectorProperty; }

    // Each call answers its own value: nothing is shared between results.
    Vector4f Evaluate() const;
    ColorRGBA EvaluateColor() const
    {
        const Vector4f v = Evaluate();
        return ColorRGBA{v.x, v.y, v.z, v.w};
    }

private:
    FloatOrProperty m_Components[4];
    FastPropertyName m_VectorProperty;
};
