#pragma once

#include <btBulletDynamicsCommon.h>

// Keeps the distance between a point of each body within a range: one
// solver row along the line between the points, only while the distance is
// out of range. The two points are the origins of the frames, relative to
// each body's centre of mass.
class BulletDistanceConstraint final : public btTypedConstraint
{
public:
    BulletDistanceConstraint(btRigidBody& bodyA, btRigidBody& bodyB, const btVector3& pointInA,
                             const btVector3& pointInB);

    // A limit that is off is left out; with both off the bodies are free.
    void SetRange(bool minEnabled, float minDistance, bool maxEnabled, float maxDistance);
    // The world points and the distance between them, as the solver sees it.
    float GetDistance(btVector3& outPointA, btVector3& outPointB) const;

    void buildJacobian() override {}
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.0f; }

private:
    btVector3 m_PointInA;
    btVector3 m_PointInB;
    bool m_MinEnabled = false;
    bool m_MaxEnabled = false;
    float m_MinDistance = 0.0f;
    float m_MaxDistance = 0.0f;
};
