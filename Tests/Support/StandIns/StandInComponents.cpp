#include "Tests/Support/StandIns/StandInComponents.h"

namespace StandIn
{
KORVA_IMPLEMENT_CLASS(Rigidbody);
KORVA_IMPLEMENT_ABSTRACT_CLASS(Collider);
KORVA_IMPLEMENT_CLASS(BoxCollider);
KORVA_IMPLEMENT_CLASS(SphereCollider);
KORVA_IMPLEMENT_ABSTRACT_CLASS(Joint);
KORVA_IMPLEMENT_CLASS(HingeJoint);
KORVA_IMPLEMENT_CLASS(FixedJoint);
KORVA_IMPLEMENT_CLASS(SpringJoint);
} // namespace StandIn
