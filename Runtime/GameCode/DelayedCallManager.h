#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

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
// pass; a repeating call's next run lands in the order like a new call and
// runs in the same pass only when it lands behind the call the pass was to
// visit next. Callbacks may schedule, cancel and query freely, the call the
// pass would visit next included. Global manager: calls survive level loads.
// Main thread only.
//
// Storage: one array sorted by (due time, scheduling number) that passes walk
// by index, plus a small array of calls scheduled since the last merge;
// a pass walks both in step. Calls that leave are only marked, and the
// arrays are merged and swept when the small one or the marked calls grow,
// so a pass costs about one test per call it passes over.
class DelayedCallManager final : public GlobalGameManager
{
    KORVA_CLASS(DelayedCallManager, GlobalGameManager)
public:
    // Runs the cleanup of every pending call.
    ~DelayedCallManager() override;

    // Schedules callback for the object `delay` seconds after the game
    // clock's current time; a delay of exactly 0 makes a one-shot call due a
    // second ago (at once, ahead of small positive delays) and a repeating
    // one due now. A repeat rate other than 0 makes the call repeat, the
    // rate added to its due time after every run. The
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

    size_t GetCallCount() const { return m_CallCount; }

private:
    struct DelayedCall
    {
        // What a pass reads of every call it passes over comes first.
        float time;
        int mode;
        int32_t passStamp;
        int32_t minFrame;
        // Scheduling order: breaks ties between equal times.
        uint64_t sequence;
        bool removed;
        bool repeat;
        float repeatRate;
        InstanceID objectID;
        void* userData;
        DelayedCallback callback;
        DelayedCallCleanup cleanup;
    };
    using CallArray = std::vector<DelayedCall>;

    static bool Before(const DelayedCall& a, const DelayedCall& b)
    {
        return a.time < b.time || (a.time == b.time && a.sequence < b.sequence);
    }
    // The first call not marked at or after the pass cursors (null when
    // none), and whether it is a recent one; the cursors move past marked
    // calls.
    struct NextCall
    {
        DelayedCall* call;
        bool recent;
    };
    NextCall FindNextLiveCall();
    void Insert(DelayedCall call);
    // Sorts the recent calls, and merges them into the main array when that
    // pays.
    void PrepareForPass();
    void Merge();
    // Marks a call as gone; the pass cursors skip it from then on.
    void MarkRemoved(DelayedCall& call, bool inMainArray);
    template <class Matches> void CancelMatching(const Matches& matches);
    static void RunCleanup(const DelayedCall& call);

    CallArray m_Calls;
    size_t m_RemovedCalls = 0;
    // Scheduled since the last merge: in scheduling order between passes,
    // sorted during one.
    CallArray m_Recent;
    // Scheduled during a pass behind the call the pass visits next: never
    // reached by it, joined to m_Recent when it ends.
    CallArray m_SetAside;
    CallArray m_Merged;
    size_t m_CallCount = 0;
    uint64_t m_NextSequence = 0;
    int32_t m_PassCounter = 0;

    // The running pass: its cursors into m_Calls and m_Recent, and a number
    // that a nested pass or ClearAll changes to stop it.
    bool m_InPass = false;
    size_t m_PassCall = 0;
    size_t m_PassRecent = 0;
    uint32_t m_PassGeneration = 0;
};

// The manager in its slot; null before the global managers are loaded.
DelayedCallManager* GetDelayedCallManager();
