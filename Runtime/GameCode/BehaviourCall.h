#pragma once

#include <type_traits>

class Behaviour;

// The per-frame operations the update managers call.
enum class BehaviourOperation
{
    kUpdate,
    kFixedUpdate,
    kLateUpdate,
};

// One operation of one behaviour class as a plain function: a manager keeps
// it beside the member's id and calls it without reading the behaviour first.
using BehaviourCall = void (*)(Behaviour& behaviour);

// The operations of a final behaviour class bound to its own overrides, so
// the call needs no lookup in the object's virtual table.
template <class T> struct DirectBehaviourCalls
{
    static_assert(std::is_final_v<T>, "only a final class's overrides are sure to be the last ones");

    static BehaviourCall Get(BehaviourOperation operation)
    {
        switch (operation)
        {
        case BehaviourOperation::kFixedUpdate:
            return [](Behaviour& behaviour) { static_cast<T&>(behaviour).T::FixedUpdate(); };
        case BehaviourOperation::kLateUpdate:
            return [](Behaviour& behaviour) { static_cast<T&>(behaviour).T::LateUpdate(); };
        case BehaviourOperation::kUpdate:
            break;
        }
        return [](Behaviour& behaviour) { static_cast<T&>(behaviour).T::Update(); };
    }
};
