/*
 * Resolves shader state numbers and vectors at the moment they are needed, returning literals
 * directly and looking properties up in the current scopes.
 */
#include "Runtime/GfxDevice/FloatOrProperty.h"

#include "Runtime/GfxDevice/ShaderPropertyScopes.h"

float FloatOrProperty::Evaluate() const
{
    if (!IsProperty())
        return m_Value;
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    if (!scopes.HasCurrentSheet())
        return 0.0f;
    return scopes.FindFloat(m_Property);
}

void VectorOrProperty::SetValues(float x, float y, float z, float w)
{
    m_Components[0].SetValue(x);
    m_Components[1].SetValue(y);
    m_Components[2].SetValue(z);
    m_Components[3].SetValue(w);
    // Evaluate prefers the vector property, so leaving it set would hide the new literals.
    m_VectorProperty = FastPropertyName();
}

Vector4f VectorOrProperty::Evaluate() const
{
    if (m_VectorProperty.IsValid())
    {
        const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
        if (!scopes.HasCurrentSheet())
            return Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
        return scopes.FindVector(m_VectorProperty);
    }
    // Each component resolves separately, so literals and properties can be mixed.
    return Vector4f{m_Components[0].Evaluate(), m_Components[1].Evaluate(), m_Components[2].Evaluate(),
                    m_Components[3].Evaluate()};
}
