/*
 * Advances the sleep count of each body in a scene by one step and moves its activation state to
 * match. A slow step starts or continues a rest. A fast one continues it only while the body is
 * near the pose saved when that rest began, otherwise the count returns to zero.
 */
#include "Backends/Physics/BulletSleep.h"

#include <cmath>

namespace
{
// How far a resting body may be found from where it came to rest and still
// be resting: as far as the sleep speeds take it in half a second.
constexpr float kRestingReach = 0.5f;

bool StillAtRest(const BulletActor& actor, const btRigidBody& body)
{
    if (!actor.resting)
        return false;
    const btTransform& now = body.getWorldTransform();
    const float moved = (now.getOrigin() - actor.restingPose.getOrigin()).length();
    const btQuaternion turn = now.getRotation() * actor.restingPose.getRotation().inverse();
    // W is the cosine of half the turn. Its sign is dropped because q and -q are the same
    // rotation: W = -1 gives 0, not a full turn. The cap keeps rounding above 1 from making acos
    // return NaN.
    const float turned = 2.0f * std::acos(std::min(1.0f, std::fabs(turn.getW())));
    // With a linear threshold of 0.8, the body may be up to 0.4 away.
    return moved < body.getLinearSleepingThreshold() * kRestingReach &&
           turned < body.getAngularSleepingThreshold() * kRestingReach;
}
} // namespace

void UpdateSleepCounts(BulletScene& scene, float timeStep)
{
    for (BulletActor* actor : scene.bodies)
    {
        btRigidBody& body = *actor->body;
        const int state = body.getActivationState();
        if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION)
        {
            // Forgets the old pose, so a body that wakes must slow down again before twitches
            // count as rest.
            actor->resting = false;
            if (state == ISLAND_SLEEPING)
            {
                body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
            }
            continue;
        }
        const float linear = body.getLinearSleepingThreshold();
        const float angular = body.getAngularSleepingThreshold();
        const bool slow = body.getLinearVelocity().length2() < linear * linear &&
                          body.getAngularVelocity().length2() < angular * angular;
        if (slow || StillAtRest(*actor, body))
        {
            if (!actor->resting)
            {
                actor->resting = true;
                // Saved once per rest: renewed each step, it would follow a moving body, which
                // would then never leave it.
                actor->restingPose = body.getWorldTransform();
            }
            body.setDeactivationTime(body.getDeactivationTime() + timeStep);
        }
        else
        {
            actor->resting = false;
            body.setDeactivationTime(0.0f);
        }
        if (body.wantsSleeping())
        {
            if (state == ACTIVE_TAG)
                body.setActivationState(WANTS_DEACTIVATION);
        }
        else
        {
            body.setActivationState(ACTIVE_TAG);
        }
    }
}
