#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"

#include <vector>

// Small classes registered under the ids and names of engine components that
// are not built yet (physics), so rules that name them
// (requirements, clear flags) can be tested. They carry no behaviour of the
// real ones. Any test program may link them; a class that gets built takes
// its stand-in's place here, never beside it: two classes under one id leave
// which one a program creates to the link order.
namespace StandIn
{
class Rigidbody : public Component
{
    KORVA_CLASS(Rigidbody, Component)
};

class Collider : public Component
{
    KORVA_CLASS(Collider, Component)
};

// Remembers each reset and whether it had a game object then.
class BoxCollider : public Collider
{
    KORVA_CLASS(BoxCollider, Collider)
public:
    void ResetToDefaults() override { resetsWithGameObject.push_back(GetGameObjectOrNull() != nullptr); }
    std::vector<bool> resetsWithGameObject;
};

class SphereCollider : public Collider
{
    KORVA_CLASS(SphereCollider, Collider)
};

class Joint : public Component
{
    KORVA_CLASS(Joint, Component)
};

class HingeJoint : public Joint
{
    KORVA_CLASS(HingeJoint, Joint)
};

class FixedJoint : public Joint
{
    KORVA_CLASS(FixedJoint, Joint)
};

class SpringJoint : public Joint
{
    KORVA_CLASS(SpringJoint, Joint)
};

} // namespace StandIn
