#pragma once

#include "Runtime/Dynamics/Joint.h"

// Locks the two bodies together in the pose they have when the joint is
// made. Its anchor and axis are kept in memory but not stored.
class FixedJoint final : public Joint
{
    KORVA_SERIALIZED_CLASS(FixedJoint, Joint)
public:
    void Create() override;
};
