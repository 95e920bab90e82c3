#include "Runtime/GameCode/WWWDoneCall.h"

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// What one wait holds: its own reference to the request and the caller's
// callback, user data and cleanup.
struct WWWDoneCall
{
    WWW* request;
    WWW::DoneCallback callback;
    void* userData;
    WWW::DoneCleanup cleanup;
};

// A negative rate keeps the call due: with the next-frame mode it runs once
// in every frame's update pass.
constexpr float kEveryPass = -1.0f;

void WWWDoneCallFree(void* record)
{
    auto* call = static_cast<WWWDoneCall*>(record);
    call->request->Release();
    if (call->cleanup != nullptr)
        call->cleanup(call->userData);
    delete call;
}

bool WWWDoneCallMatch(void* userData, void* record)
{
    return userData == record;
}
} // namespace

void WWWDoneCallStep(Object* object, void* record)
{
    auto* call = static_cast<WWWDoneCall*>(record);
    if (!call->request->IsDone())
        return;
    // The callback may destroy the object or cancel this call itself; the
    // record is then gone and only its address is compared below.
    const InstanceID objectID = object->GetInstanceID();
    call->callback(object, call->userData);
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCalls(objectID, &WWWDoneCallStep, &WWWDoneCallMatch, record);
}

void WWW::CallWhenDone(DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup)
{
    Retain();
    auto* call = new WWWDoneCall{this, callback, userData, cleanup};
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr || object == nullptr)
    {
        WWWDoneCallFree(call);
        return;
    }
    calls->ScheduleCall(&WWWDoneCallStep, object->GetInstanceID(), 0.0f, call, kEveryPass, &WWWDoneCallFree,
                        kDelayedCallUpdatePass | kDelayedCallNextFrame);
}
