#pragma once

#include "Runtime/Objects/BaseObject.h"

// Tells whether an object was destroyed while the code it called ran: a
// script may destroy anything it can name, the caller included. The watch
// keeps the object's instance id, and its address only to compare, so it
// never reaches into a destroyed object. An object that was not registered
// under its id when the watch began cannot be named by scripts and counts as
// never destroyed. Main thread only.
class DestructionWatch
{
public:
    explicit DestructionWatch(const Object& object)
        : DestructionWatch(&object)
    {
    }
    // Null is never destroyed.
    explicit DestructionWatch(const Object* object)
        : m_Object(object)
        , m_ID(object != nullptr ? object->GetInstanceID() : 0)
        , m_Registered(object != nullptr && FindObjectByInstanceID(m_ID) == object)
    {
    }

    // One id look-up.
    bool IsDestroyed() const { return m_Registered && FindObjectByInstanceID(m_ID) != m_Object; }

private:
    const Object* m_Object;
    InstanceID m_ID;
    bool m_Registered;
};
