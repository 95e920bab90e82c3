#pragma once

#include "Runtime/Objects/BaseObject.h"

// The base of every persistent engine class; adds nothing of its own.
class EditorExtension : public Object
{
    KORVA_CLASS(EditorExtension, Object)
};
