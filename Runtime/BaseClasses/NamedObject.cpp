#include "Runtime/BaseClasses/NamedObject.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(NamedObject);

void NamedObject::SetName(std::string_view name)
{
    if (m_Name == name)
        return;
    m_Name = name;
    SetDirty();
}
