#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <map>

// Passes in which a delayed call may run; a mode may name several.
// kDelayedCallNextFrame names no pass: the call waits for the next frame.
enum DelayedCallMode : int
{
    kDelayedCallFixedPass = 1,
    kDelayedCallUpdatePass = 2,
    kDelayedCallEarlyPass = 4,
    kDelayedCallNextFrame = 8,
    kDelayedCallLevelLoadPass = 16,
    kDelayedCallEndOfFramePass = 32,
};

// The call itself; receives the resolved object and the call's user data.
using DelayedCallback = void (*)(Object* object, void* userData);
// Releases a call's user data when the call goes away.
using DelayedCallCleanup = void (*)(void* userData);
// Picks calls by their user data when cancelling or querying.
using DelayedCallPredicate = bool (*)(void* userData, void* predicateData);

// Runs callbacks that belong to an engine object later, once or repeatedly.
// Calls are kept in due-time order (equal times in scheduling order); a pass
// runs the due calls whose mode shares a bit with its mask and stops at the
// first call not yet due. A call scheduled during a pass never runs in that
// pass. Callbacks may schedule, cancel and query freely, the call the pass
// would visit next included. Global manager: calls survive level loads.
// Main thread only.
class DelayedCallManager final : public GlobalGameManager
{
    KORVA_CLASS(DelayedCallManager, GlobalGameManager)
public:
    // Runs the cleanup of every pending call.
    ~DelayedCallManager() override;

    // Schedules callback for the object `delay` seconds after the game
    // clock's current time; a delay of exactly 0 becomes -1 (due at once,
    // ahead of small positive delays). A repeat rate other than 0 makes the
    // call repeat, the rate added to its due time after every run. The
    // manager owns userData from here on and hands it to cleanup (may be
    // null) when the call goes away. A delay or rate that is NaN or infinite,
    // or a null callback, is refused with an error: the cleanup runs at once
    // and false is returned.
    bool ScheduleCall(DelayedCallback callback, InstanceID objectID, float delay, void* userData = nullptr,
                      float repeatRate = 0.0f, DelayedCallCleanup cleanup = nullptr,
                      int mode = kDelayedCallFixedPass | kDelayedCallUpdatePass);

    // One pass with the given DelayedCallMode mask.
    void Update(int passMask);

    // Removes the object's calls of callback that the predicate (or, when it
    // is null, any) accepts, running their cleanups.
    void CancelCalls(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate = nullptr,
                     void* predicateData = nullptr);
    // Removes the object's calls of either callback, running their cleanups.
    void CancelCallsEither(InstanceID objectID, DelayedCallback callbackA, DelayedCallback callbackB);
    bool HasPendingCall(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate = nullptr,
                        void* predicateData = nullptr) const;

    // Runs the cleanup of every call in due-time order, then forgets them.
    void ClearAll();

    size_t GetCallCount() const { return m_Calls.size(); }

private:
    struct DelayedCall
    {
        float time;
        int32_t minFrame;
        float repeatRate;
        bool repeat;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
        InstanceID objectID;
        int mode;
        int32_t passStamp;
    };
    using Container = std::multimap<float, DelayedCall>;

    template <class Matches> void CancelMatching(const Matches& matches);
    // Erases a call, first stepping the running pass past it.
    void Erase(Container::iterator it);
    static void RunCleanup(const DelayedCall& call);

    Container m_Calls;
    Container::iterator m_NextCall = m_Calls.end();
    int32_t m_PassCounter = 0;
};

// The manager in its slot; null before the global managers are loaded.
DelayedCallManager* GetDelayedCallManager();
