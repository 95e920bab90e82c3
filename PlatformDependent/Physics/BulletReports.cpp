/*
 * Turns the contact points a step left behind into trigger and contact callbacks. DeliverReports
 * gathers points and trigger pairs from the manifolds, sorts them, and stores the resulting pair
 * lists in the scene, where the next call finds them as the previous state. The receiver then
 * hears of triggers entered or staying, triggers left, contacts starting or going on, and contacts
 * ended, in that order. Telling old pairs from new rests on binary searches, so the lists must be
 * sorted before they are stored.
 */
#include "PlatformDependent/Physics/BulletContacts.h"
#include "PlatformDependent/Physics/BulletPhysicsSDK.h"
#include "PlatformDependent/Physics/BulletRecords.h"

#include <algorithm>
#include <utility>

namespace
{
// One contact point with the key of its actor pair, held until sorting brings the points of a pair
// together. Normal and forces are already turned to suit actor A.
struct PendingPoint
{
    BulletContactKey key;
    PhysicsContactPoint point;
    Vector3f normalForce;
    Vector3f frictionForce;
};

// The vector must be sorted by the type's own less-than; on an unsorted one the search can miss a
// value that is there.
template <class T> bool SortedContains(const std::vector<T>& sorted, const T& value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}
// Actors that are not dynamic count as standing still.
btVector3 VelocityBeforeStep(const BulletActor& actor)
{
    return actor.IsDynamic() ? actor.velocityBeforeStep : btVector3(0.0f, 0.0f, 0.0f);
}
} // namespace

// Reports come from comparing the manifolds of this step with what touched
// after the step before: a pair is new (start), still there (touch) or gone
// (end). Pairs are reported in the order of their handles, so reports never
// depend on where Bullet keeps its manifolds.
void BulletPhysicsSDK::DeliverReports(BulletScene& scene)
{
    // Kept across steps so a busy scene does not allocate every step.
    static thread_local std::vector<PendingPoint> points;
    static thread_local std::vector<std::pair<uint32_t, uint32_t>> triggers;
    points.clear();
    triggers.clear();
    // Bullet keeps impulses, and dividing by the step gives forces: with a step of 0.02 the factor
    // is 50, so an impulse of 2 is reported as 100. A step of zero gives zero forces instead of a
    // division by zero.
    const float invStep = scene.lastTimeStep > 0.0f ? 1.0f / scene.lastTimeStep : 0.0f;
    btDispatcher& dispatcher = *scene.dispatcher;
    const int manifoldCount = dispatcher.getNumManifolds();
    for (int i = 0; i < manifoldCount; ++i)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < manifold.getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            BulletShape* shape0 = FindContactShape(manifold.getBody0(), point.m_index0);
            BulletShape* shape1 = FindContactShape(manifold.getBody1(), point.m_index1);
            if (shape0 == nullptr || shape1 == nullptr || !ShapesMayCollide(*shape0, *shape1))
            {
                continue;
            }
            if (shape0->IsTrigger() || shape1->IsTrigger())
            {
                // The trigger's handle goes first because delivery tests the flags of the first
                // shape. A trigger pair adds no contact point.
                triggers.push_back(shape0->IsTrigger() ? std::pair{shape0->id, shape1->id}
                                                       : std::pair{shape1->id, shape0->id});
                continue;
            }
            // Actor A is the one with the smaller handle. Bullet's normal
            // points from body 1 towards body 0.
            const bool swapped = shape0->actor->id > shape1->actor->id;
            const BulletShape* shapeA = swapped ? shape1 : shape0;
            const BulletShape* shapeB = swapped ? shape0 : shape1;
            // Groups without flags stay out of the touching list as well, so if flags are set
            // later the pair is reported as starting.
            if (scene.PairFlags(shapeA->actor->group, shapeB->actor->group) == 0)
            {
                continue;
            }
            // Either way the normal ends up pointing towards actor A, and the friction below
            // changes sign with it.
            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            const btVector3 friction = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                       point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
            points.push_back({{shapeA->actor->id, shapeB->actor->id},
                              {PhysicsShapeHandle{shapeA->id}, PhysicsShapeHandle{shapeB->id},
                               FromBullet(point.getPositionWorldOnB()), FromBullet(normal), point.getDistance()},
                              FromBullet(normal * (point.m_appliedImpulse * invStep)),
                              FromBullet((swapped ? -friction : friction) * invStep)});
        }
    }
    // Grouping below needs the points of a pair side by side; the stable sort also keeps them in
    // the order they were gathered.
    std::stable_sort(points.begin(), points.end(),
                     [](const PendingPoint& a, const PendingPoint& b) { return a.key < b.key; });
    std::sort(triggers.begin(), triggers.end());
    // Each contact point added its pair, and unique drops only neighbouring repeats, hence the
    // sort first: (3,7), (5,2), (3,7) becomes (3,7), (5,2).
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());

    std::vector<BulletContactKey> touching;
    for (const PendingPoint& pending : points)
    {
        // With the points sorted, comparing with the last key is enough to keep the list sorted
        // and free of repeats.
        if (touching.empty() || !(touching.back() == pending.key))
        {
            touching.push_back(pending.key);
        }
    }
    // The scene's lists are replaced before the receiver is looked at, so a receiver set later
    // does not see old pairs as new. The exchange copies the new lists, which are still read
    // below.
    const std::vector<std::pair<uint32_t, uint32_t>> previousTriggers = std::exchange(scene.triggerPairs, triggers);
    const std::vector<BulletContactKey> previousTouching = std::exchange(scene.touchingPairs, touching);
    PhysicsReportReceiver* receiver = scene.receiver;
    if (receiver == nullptr)
    {
        return;
    }

    for (const auto& pair : triggers)
    {
        const uint32_t status = SortedContains(previousTriggers, pair) ? kPhysicsTriggerOnStay : kPhysicsTriggerOnEnter;
        if ((m_Shapes.at(pair.first)->flags & status) != 0)
        {
            receiver->OnTrigger(PhysicsShapeHandle{pair.first}, PhysicsShapeHandle{pair.second}, status);
        }
    }
    for (const auto& pair : previousTriggers)
    {
        const auto trigger = m_Shapes.find(pair.first);
        // A pair whose trigger or other shape no longer exists gets no leave report.
        if (!SortedContains(triggers, pair) && trigger != m_Shapes.end() && m_Shapes.count(pair.second) != 0 &&
            (trigger->second->flags & kPhysicsTriggerOnLeave) != 0)
        {
            receiver->OnTrigger(PhysicsShapeHandle{pair.first}, PhysicsShapeHandle{pair.second},
                                kPhysicsTriggerOnLeave);
        }
    }

    PhysicsContactReport report;
    // Each round handles one pair and moves first to the start of the next: for keys K, K, L it
    // goes 0, 2, 3.
    for (size_t first = 0; first < points.size();)
    {
        const BulletContactKey key = points[first].key;
        report.actorA = PhysicsActorHandle{key.actorA};
        report.actorB = PhysicsActorHandle{key.actorB};
        report.normalForce = kZeroVector3f;
        report.frictionForce = kZeroVector3f;
        // The solver has already stopped bodies that met: their speed of
        // impact is the one they had before the step.
        report.relativeVelocity =
            FromBullet(VelocityBeforeStep(*m_Actors.at(key.actorA)) - VelocityBeforeStep(*m_Actors.at(key.actorB)));
        report.points.clear();
        size_t last = first;
        for (; last < points.size() && points[last].key == key; ++last)
        {
            report.points.push_back(points[last].point);
            report.normalForce += points[last].normalForce;
            report.frictionForce += points[last].frictionForce;
        }
        first = last;
        const uint32_t flags = scene.PairFlags(m_Actors.at(key.actorA)->group, m_Actors.at(key.actorB)->group);
        // A new pair may raise start and touch in the same report, a continuing one only touch.
        // The mask then leaves what the two groups asked for.
        const uint32_t wanted = SortedContains(previousTouching, key)
                                    ? kPhysicsNotifyOnTouch
                                    : kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch;
        report.events = flags & wanted;
        if (report.events != 0)
        {
            receiver->OnContact(report);
        }
    }
    for (const BulletContactKey& key : previousTouching)
    {
        const auto actorA = m_Actors.find(key.actorA);
        const auto actorB = m_Actors.find(key.actorB);
        // Still touching, or one of the actors is gone: no end is reported.
        if (SortedContains(touching, key) || actorA == m_Actors.end() || actorB == m_Actors.end())
        {
            continue;
        }
        if ((scene.PairFlags(actorA->second->group, actorB->second->group) & kPhysicsNotifyOnEndTouch) != 0)
        {
            // An ended pair has no points left to describe, so only the actors and the event are
            // filled in.
            PhysicsContactReport ended;
            ended.actorA = PhysicsActorHandle{key.actorA};
            ended.actorB = PhysicsActorHandle{key.actorB};
            ended.events = kPhysicsNotifyOnEndTouch;
            receiver->OnContact(ended);
        }
    }
}
