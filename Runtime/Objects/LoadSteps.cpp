/*
 * Runs the load steps for a batch of ids or for one object in a single shared pass order; each
 * overload supplies only the way objects are visited.
 */
#include "Runtime/Objects/LoadSteps.h"

namespace
{
// The passes in their order; each one visits the whole batch before the next
// starts.
template <class ForEachObject> void RunPasses(const ForEachObject& forEachObject, AfterLoadMode mode)
{
    forEachObject([](Object& object) { object.CheckConsistency(); });
    forEachObject([](Object& object) { object.PostLoad(); });
    forEachObject([mode](Object& object) { object.AfterLoad(mode); });
}
} // namespace

void RunLoadSteps(std::span<const InstanceID> batch, AfterLoadMode mode)
{
    RunPasses(
        [batch](const auto& step)
        {
            for (InstanceID id : batch)
            {
                if (Object* object = FindObjectByInstanceID(id))
                    step(*object);
            }
        },
        mode);
}

void RunLoadSteps(Object& object, AfterLoadMode mode)
{
    // All three passes use this reference without a look-up, so the object must outlive the last
    // one.
    RunPasses([&object](const auto& step) { step(object); }, mode);
}
