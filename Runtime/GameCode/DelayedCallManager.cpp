#include "Runtime/GameCode/DelayedCallManager.h"

#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <utility>
#include <vector>

KORVA_IMPLEMENT_CLASS(DelayedCallManager);

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

bool DelayedCallManager::ScheduleCall(DelayedCallback callback, InstanceID objectID, float delay, void* userData,
                                      float repeatRate, DelayedCallCleanup cleanup, int mode)
{
    const GameClock& clock = GetGameClock();
    if (delay == 0.0f)
        delay = -1.0f;
    const float time = static_cast<float>(clock.GetCurTime() + delay);
    // A NaN key would break the ordering of every call.
    const bool finite = std::isfinite(time) && std::isfinite(repeatRate);
    if (!finite || callback == nullptr)
    {
        if (!finite)
            ErrorString(FormatString("A delayed call needs a finite delay and repeat rate (delay %g, repeat rate "
                                     "%g); the call is dropped.",
                                     static_cast<double>(delay), static_cast<double>(repeatRate)));
        else
            ErrorString("A delayed call needs a callback; the call is dropped.");
        if (cleanup != nullptr && userData != nullptr)
            cleanup(userData);
        return false;
    }

    DelayedCall call;
    call.time = time;
    call.minFrame = (mode & kDelayedCallNextFrame) != 0 ? clock.GetFrameCount() + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectID = objectID;
    call.mode = mode;
    call.passStamp = m_PassCounter;
    // A multimap inserts after every equal key.
    m_Calls.emplace(time, call);
    return true;
}

void DelayedCallManager::Update(int passMask)
{
    const GameClock& clock = GetGameClock();
    const float now = static_cast<float>(clock.GetCurTime());
    const int32_t frame = clock.GetFrameCount();
    ++m_PassCounter;

    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end() && it->first <= now)
    {
        m_NextCall = std::next(it);
        const DelayedCall& call = it->second;
        if ((call.mode & passMask) == 0 || call.passStamp == m_PassCounter || call.minFrame > frame)
        {
            it = m_NextCall;
            continue;
        }

        Object* object = call.objectID != 0 ? LoadObjectByInstanceID(call.objectID) : nullptr;
        if (object == nullptr)
        {
            const DelayedCall dropped = call;
            Erase(it);
            RunCleanup(dropped);
        }
        else if (call.repeat)
        {
            // Re-inserted before the callback runs, so the callback may
            // cancel its own repetition.
            DelayedCall next = call;
            next.time += next.repeatRate;
            if ((next.mode & kDelayedCallNextFrame) != 0)
                next.minFrame = frame + 1;
            // A rate too small to move a large due time would land the copy
            // among the records still to visit, again and again: it waits
            // for the next pass instead.
            if (!(next.time > call.time))
                next.passStamp = m_PassCounter;
            Erase(it);
            m_Calls.emplace(next.time, next);
            next.callback(object, next.userData);
        }
        else
        {
            const DelayedCall done = call;
            Erase(it);
            done.callback(object, done.userData);
            RunCleanup(done);
        }
        it = m_NextCall;
    }
    m_NextCall = m_Calls.end();
}

void DelayedCallManager::CancelCalls(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* predicateData)
{
    CancelMatching(
        [&](const DelayedCall& call)
        {
            return call.objectID == objectID && call.callback == callback &&
                   (predicate == nullptr || predicate(call.userData, predicateData));
        });
}

void DelayedCallManager::CancelCallsEither(InstanceID objectID, DelayedCallback callbackA, DelayedCallback callbackB)
{
    CancelMatching([&](const DelayedCall& call)
                   { return call.objectID == objectID && (call.callback == callbackA || call.callback == callbackB); });
}

template <class Matches> void DelayedCallManager::CancelMatching(const Matches& matches)
{
    // Every match leaves before any cleanup runs, so a cleanup that cancels
    // or schedules calls cannot pull the container from under this walk.
    std::vector<DelayedCall> cancelled;
    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end())
    {
        Container::iterator current = it++;
        if (!matches(current->second))
            continue;
        cancelled.push_back(current->second);
        Erase(current);
    }
    for (const DelayedCall& call : cancelled)
        RunCleanup(call);
}

bool DelayedCallManager::HasPendingCall(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate,
                                        void* predicateData) const
{
    for (const auto& [time, call] : m_Calls)
    {
        if (call.objectID == objectID && call.callback == callback &&
            (predicate == nullptr || predicate(call.userData, predicateData)))
            return true;
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Detach first: a cleanup that schedules or cancels finds an empty
    // manager rather than the container being walked.
    Container calls;
    calls.swap(m_Calls);
    m_NextCall = m_Calls.end();
    for (const auto& [time, call] : calls)
        RunCleanup(call);
}

void DelayedCallManager::Erase(Container::iterator it)
{
    if (it == m_NextCall)
        ++m_NextCall;
    m_Calls.erase(it);
}

void DelayedCallManager::RunCleanup(const DelayedCall& call)
{
    if (call.cleanup != nullptr && call.userData != nullptr)
        call.cleanup(call.userData);
}

DelayedCallManager* GetDelayedCallManager()
{
    return ObjectCast<DelayedCallManager>(GetManager(kDelayedCallManagerSlot));
}
