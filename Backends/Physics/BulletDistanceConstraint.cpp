/*
 * Holds two body points within a distance range by handing Bullet's solver one velocity row while
 * a limit is broken. The solver asks getInfo1 for the row count and then getInfo2 for the row, and
 * both measure through GetDistance. The row pulls or pushes but never both, so the bodies can move
 * back into range freely.
 */
#include "Backends/Physics/BulletDistanceConstraint.h"

#include <limits>

BulletDistanceConstraint::BulletDistanceConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btVector3& pointInA,
                                                   const btVector3& pointInB)
    : btTypedConstraint(POINT2POINT_CONSTRAINT_TYPE, bodyA, bodyB)
    , m_PointInA(pointInA)
    , m_PointInB(pointInB)
{
}

void BulletDistanceConstraint::SetRange(bool minEnabled, float minDistance, bool maxEnabled, float maxDistance)
{
    m_MinEnabled = minEnabled;
    m_MaxEnabled = maxEnabled;
    m_MinDistance = minDistance;
    m_MaxDistance = maxDistance;
}

float BulletDistanceConstraint::GetDistance(btVector3& outPointA, btVector3& outPointB) const
{
    outPointA = m_rbA.getCenterOfMassTransform() * m_PointInA;
    outPointB = m_rbB.getCenterOfMassTransform() * m_PointInB;
    return (outPointA - outPointB).length();
}

void BulletDistanceConstraint::getInfo1(btConstraintInfo1* info)
{
    btVector3 pointA, pointB;
    const float distance = GetDistance(pointA, pointB);
    const bool outOfRange = (m_MaxEnabled && distance > m_MaxDistance) || (m_MinEnabled && distance < m_MinDistance);
    info->m_numConstraintRows = outOfRange ? 1 : 0;
    info->nub = outOfRange ? 5 : 6;
}

void BulletDistanceConstraint::getInfo2(btConstraintInfo2* info)
{
    btVector3 pointA, pointB;
    const float distance = GetDistance(pointA, pointB);
    // Points on top of each other have no line between them: any direction
    // pushes them apart.
    const btVector3 direction = distance > 1e-6f ? (pointA - pointB) / distance : btVector3(0.0f, 1.0f, 0.0f);
    // The row measures how fast the distance grows. A point's speed along the direction is v·d +
    // w·(arm × d), hence the cross products, and body B enters with the opposite sign.
    const btVector3 armA = pointA - m_rbA.getCenterOfMassPosition();
    const btVector3 armB = pointB - m_rbB.getCenterOfMassPosition();
    const btVector3 angularA = armA.cross(direction);
    const btVector3 angularB = armB.cross(direction);
    for (int i = 0; i < 3; ++i)
    {
        info->m_J1linearAxis[i] = direction[i];
        info->m_J1angularAxis[i] = angularA[i];
        info->m_J2linearAxis[i] = -direction[i];
        info->m_J2angularAxis[i] = -angularB[i];
    }
    // Steps per second times the share of the error to mend per step: 60 and 0.2 give 12, so 0.5
    // too far asks for a closing speed of 6, or 0.1 within the step.
    const float gain = info->fps * info->erp;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (m_MaxEnabled && distance > m_MaxDistance)
    {
        // Too far: the row may only pull the points together.
        info->m_constraintError[0] = gain * (m_MaxDistance - distance);
        info->m_lowerLimit[0] = -kInfinity;
        info->m_upperLimit[0] = 0.0f;
    }
    else
    {
        // A row exists only out of range, so with the maximum kept it is the minimum that is
        // broken.
        info->m_constraintError[0] = gain * (m_MinDistance - distance);
        info->m_lowerLimit[0] = 0.0f;
        info->m_upperLimit[0] = kInfinity;
    }
}
