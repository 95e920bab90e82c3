#include "Backends/Physics/BulletContacts.h"
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/BulletRecords.h"

#include <algorithm>
#include <utility>

namespace
{
struct PendingPoint
{
    PhysicsContactPoint point;
    Vector3f normalForce;
    Vector3f frictionForce;
};

// The reported points one manifold holds, contiguous in the step's list of
// points, with what the pair's report needs of its two actors, read while
// the manifold's pass has them at hand.
struct PendingRun
{
    BulletContactKey key;
    Vector3f relativeVelocity;
    uint32_t pairFlags;
    uint32_t first;
    uint32_t count;
};

// A run's place in the step's reports: its pair's handles in one number,
// then its own index. Sorting these small records is much cheaper than
// sorting the runs.
struct RunOrder
{
    uint64_t pair;
    uint32_t run;

    bool operator<(const RunOrder& other) const { return pair < other.pair || (pair == other.pair && run < other.run); }
};

// What the points between one pair of shapes become. Consecutive points of
// a manifold almost always touch the same two shapes, so the decision is
// made once per pair of shapes met in a row.
struct PointDecision
{
    const BulletShape* shape0 = nullptr;
    const BulletShape* shape1 = nullptr;
    enum
    {
        Skip,
        Trigger,
        Contact,
    } outcome = Skip;
    bool swapped = false;
    uint32_t pairFlags = 0;
};

template <class T> bool SortedContains(const std::vector<T>& sorted, const T& value)
{
    return std::binary_search(sorted.begin(), sorted.end(), value);
}
btVector3 VelocityBeforeStep(const BulletActor& actor)
{
    return actor.IsDynamic() ? actor.velocityBeforeStep : btVector3(0.0f, 0.0f, 0.0f);
}

// The scene's group pair flags, remembered for the last pair of groups
// asked for: a pass over the manifolds meets the same few pairs of groups
// over and over, and the table does not change during it.
class RememberedPairFlags
{
public:
    explicit RememberedPairFlags(const BulletScene& scene)
        : m_Scene(scene)
    {
    }
    uint32_t Get(uint16_t group0, uint16_t group1)
    {
        if (!m_Known || group0 != m_Group0 || group1 != m_Group1)
        {
            m_Known = true;
            m_Group0 = group0;
            m_Group1 = group1;
            m_Flags = m_Scene.PairFlags(group0, group1);
        }
        return m_Flags;
    }

private:
    const BulletScene& m_Scene;
    bool m_Known = false;
    uint16_t m_Group0 = 0;
    uint16_t m_Group1 = 0;
    uint32_t m_Flags = 0;
};

void Decide(RememberedPairFlags& pairFlags, BulletShape* shape0, BulletShape* shape1, PointDecision& decision)
{
    decision.shape0 = shape0;
    decision.shape1 = shape1;
    decision.outcome = PointDecision::Skip;
    if (shape0 == nullptr || shape1 == nullptr || !ShapesMayCollide(*shape0, *shape1))
    {
        return;
    }
    if (shape0->IsTrigger() || shape1->IsTrigger())
    {
        decision.outcome = PointDecision::Trigger;
        return;
    }
    // Actor A is the one with the smaller handle.
    decision.swapped = shape0->actor->id > shape1->actor->id;
    decision.pairFlags = pairFlags.Get(shape0->actor->group, shape1->actor->group);
    if (decision.pairFlags != 0)
    {
        decision.outcome = PointDecision::Contact;
    }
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
    static thread_local std::vector<PendingRun> runs;
    static thread_local std::vector<RunOrder> order;
    static thread_local std::vector<std::pair<uint32_t, uint32_t>> triggers;
    static thread_local std::vector<std::pair<uint32_t, uint32_t>> previousTriggers;
    static thread_local std::vector<BulletContactKey> previousTouching;
    // Its points keep their room from pair to pair and step to step; a
    // receiver only records a report and never steps the scene again.
    static thread_local PhysicsContactReport report;
    points.clear();
    runs.clear();
    triggers.clear();
    const float invStep = scene.lastTimeStep > 0.0f ? 1.0f / scene.lastTimeStep : 0.0f;
    btDispatcher& dispatcher = *scene.dispatcher;
    const int manifoldCount = dispatcher.getNumManifolds();
    RememberedPairFlags pairFlags(scene);
    // Without a receiver only the touching pairs are kept, for the reports
    // of later steps; the points and forces are for no one.
    const bool reporting = scene.receiver != nullptr;
    for (int i = 0; i < manifoldCount; ++i)
    {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        const int pointCount = manifold.getNumContacts();
        if (pointCount == 0)
        {
            continue;
        }
        const size_t runStart = runs.size();
        PointDecision decision;
        const ManifoldShapes shapes(manifold);
        for (int p = 0; p < pointCount; ++p)
        {
            const btManifoldPoint& point = manifold.getContactPoint(p);
            BulletShape* shape0 = shapes.Shape0(point);
            BulletShape* shape1 = shapes.Shape1(point);
            if (p == 0 || shape0 != decision.shape0 || shape1 != decision.shape1)
            {
                Decide(pairFlags, shape0, shape1, decision);
            }
            if (decision.outcome == PointDecision::Trigger)
            {
                // Bullet also keeps points of shapes about to touch; a
                // trigger is entered by overlapping it.
                if (point.getDistance() >= 0.0f)
                {
                    continue;
                }
                triggers.push_back(shape0->IsTrigger() ? std::pair{shape0->id, shape1->id}
                                                       : std::pair{shape1->id, shape0->id});
                continue;
            }
            if (decision.outcome != PointDecision::Contact)
            {
                continue;
            }
            // Bullet's normal points from body 1 towards body 0.
            const bool swapped = decision.swapped;
            const BulletShape* shapeA = swapped ? shape1 : shape0;
            const BulletShape* shapeB = swapped ? shape0 : shape1;
            if (runs.size() == runStart)
            {
                // The solver has already stopped bodies that met: their speed
                // of impact is the one they had before the step.
                const btVector3 relativeVelocity =
                    reporting ? VelocityBeforeStep(*shapeA->actor) - VelocityBeforeStep(*shapeB->actor)
                              : btVector3(0.0f, 0.0f, 0.0f);
                runs.push_back({{shapeA->actor->id, shapeB->actor->id},
                                FromBullet(relativeVelocity),
                                decision.pairFlags,
                                uint32_t(points.size()),
                                0});
            }
            if (!reporting)
            {
                continue;
            }
            ++runs.back().count;
            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            const btVector3 friction = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                       point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
            points.push_back({{PhysicsShapeHandle{shapeA->id}, PhysicsShapeHandle{shapeB->id},
                               FromBullet(point.getPositionWorldOnB()), FromBullet(normal), point.getDistance()},
                              FromBullet(normal * (point.m_appliedImpulse * invStep)),
                              FromBullet((swapped ? -friction : friction) * invStep)});
        }
    }
    // Sorting whole manifolds keeps each pair's points in Bullet's order, as
    // sorting the points themselves stably would: runs of one pair stay in
    // the order they were made.
    order.clear();
    for (uint32_t run = 0; run < runs.size(); ++run)
    {
        order.push_back({uint64_t(runs[run].key.actorA) << 32 | runs[run].key.actorB, run});
    }
    std::sort(order.begin(), order.end());
    std::sort(triggers.begin(), triggers.end());
    triggers.erase(std::unique(triggers.begin(), triggers.end()), triggers.end());

    previousTouching.swap(scene.touchingPairs);
    std::vector<BulletContactKey>& touching = scene.touchingPairs;
    touching.clear();
    for (const RunOrder& entry : order)
    {
        const BulletContactKey& key = runs[entry.run].key;
        if (touching.empty() || !(touching.back() == key))
        {
            touching.push_back(key);
        }
    }
    // The step before's list is taken, not copied; the scene keeps a copy of
    // this step's in the room the older list leaves, so neither allocates.
    // The walks below read only these two lists: a receiver that removes
    // a shape changes the scene's.
    previousTriggers.swap(scene.triggerPairs);
    scene.triggerPairs.assign(triggers.begin(), triggers.end());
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
        if (!SortedContains(triggers, pair) && trigger != m_Shapes.end() && m_Shapes.count(pair.second) != 0 &&
            (trigger->second->flags & kPhysicsTriggerOnLeave) != 0)
        {
            receiver->OnTrigger(PhysicsShapeHandle{pair.first}, PhysicsShapeHandle{pair.second},
                                kPhysicsTriggerOnLeave);
        }
    }

    // Both lists are in key order: one walk finds which pairs touched before.
    auto before = previousTouching.begin();
    for (size_t first = 0; first < order.size();)
    {
        const PendingRun& pair = runs[order[first].run];
        report.actorA = PhysicsActorHandle{pair.key.actorA};
        report.actorB = PhysicsActorHandle{pair.key.actorB};
        report.normalForce = kZeroVector3f;
        report.frictionForce = kZeroVector3f;
        report.relativeVelocity = pair.relativeVelocity;
        report.points.clear();
        size_t last = first;
        for (; last < order.size() && order[last].pair == order[first].pair; ++last)
        {
            const PendingRun& run = runs[order[last].run];
            for (uint32_t p = run.first; p < run.first + run.count; ++p)
            {
                report.points.push_back(points[p].point);
                report.normalForce += points[p].normalForce;
                report.frictionForce += points[p].frictionForce;
            }
        }
        first = last;
        while (before != previousTouching.end() && *before < pair.key)
        {
            ++before;
        }
        const bool touchedBefore = before != previousTouching.end() && *before == pair.key;
        const uint32_t wanted =
            touchedBefore ? kPhysicsNotifyOnTouch : kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch;
        report.events = pair.pairFlags & wanted;
        if (report.events != 0)
        {
            receiver->OnContact(report);
        }
    }
    auto now = touching.begin();
    for (const BulletContactKey& key : previousTouching)
    {
        while (now != touching.end() && *now < key)
        {
            ++now;
        }
        if (now != touching.end() && *now == key)
        {
            continue;
        }
        const auto actorA = m_Actors.find(key.actorA);
        const auto actorB = m_Actors.find(key.actorB);
        if (actorA == m_Actors.end() || actorB == m_Actors.end())
        {
            continue;
        }
        if ((scene.PairFlags(actorA->second->group, actorB->second->group) & kPhysicsNotifyOnEndTouch) != 0)
        {
            PhysicsContactReport ended;
            ended.actorA = PhysicsActorHandle{key.actorA};
            ended.actorB = PhysicsActorHandle{key.actorB};
            ended.events = kPhysicsNotifyOnEndTouch;
            receiver->OnContact(ended);
        }
    }
}
