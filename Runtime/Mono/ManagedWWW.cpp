/*
 * Keeps the address of a native web request inside a managed WWW object, copied as raw bytes at an
 * offset learnt from the runtime. Storing a non-null request while the offset is unknown learns it
 * and records the calling thread; until then reads give null. ReleaseWWWOfManaged compares its
 * thread with the recorded one to release at once or to queue, and ProcessQueuedWWWReleases later
 * runs the same step on the queued requests.
 */
#include "Runtime/Mono/ManagedWWW.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Threads/ReleaseQueue.h"
#include "Runtime/WebRequest/WWW.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

using namespace MonoAPI;

namespace
{
std::atomic<int32_t> s_RequestOffset{-1};

ReleaseQueue<WWW> s_QueuedReleases;
// The thread that stored the first request: the main thread.
std::atomic<std::thread::id> s_RequestThread{};

// Cancel comes first because Release may give up the last reference, after which the request must
// not be touched.
void CancelAndRelease(WWW* request)
{
    request->Cancel();
    request->Release();
}

// The offset of the pointer field "m_Ptr" behind the object header, from
// the manager's WWW class; -1 when there is none.
int32_t LearnRequestOffset()
{
    // On failure the stored offset stays -1, so the next non-null request tries again.
    const MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().www : nullptr;
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (field == nullptr || mono_type_get_type(mono_field_get_type(field)) != kManagedTypeNativeInt ||
        mono_field_get_offset(field) < kManagedObjectHeaderSize)
        return -1;
    const auto offset = static_cast<int32_t>(mono_field_get_offset(field));
    s_RequestOffset.store(offset, std::memory_order_relaxed);
    return offset;
}
} // namespace

WWW* GetWWWFromManaged(MonoObject* managedWWW)
{
    const int32_t offset = s_RequestOffset.load(std::memory_order_relaxed);
    if (managedWWW == nullptr || offset < 0)
        return nullptr;
    WWW* request = nullptr;
    std::memcpy(&request, reinterpret_cast<const char*>(managedWWW) + offset, sizeof(request));
    return request;
}

bool SetWWWOfManaged(MonoObject* managedWWW, WWW* request)
{
    int32_t offset = s_RequestOffset.load(std::memory_order_relaxed);
    // Clearing never starts the learning, so a finaliser thread that passes null makes no runtime
    // calls here and is not recorded as the request thread.
    if (offset < 0 && request != nullptr)
    {
        offset = LearnRequestOffset();
        s_RequestThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    if (managedWWW == nullptr || offset < 0)
        return false;
    // A plain address, not a reference: no write barrier needed.
    std::memcpy(reinterpret_cast<char*>(managedWWW) + offset, &request, sizeof(request));
    return true;
}

void ReleaseWWWOfManaged(MonoObject* managedWWW)
{
    WWW* request = GetWWWFromManaged(managedWWW);
    if (request == nullptr)
        return;
    // Cleared before the reference is given up, so a later call for the same object finds null and
    // does not release twice.
    SetWWWOfManaged(managedWWW, nullptr);
    if (std::this_thread::get_id() == s_RequestThread.load(std::memory_order_relaxed))
        CancelAndRelease(request);
    else
        s_QueuedReleases.Queue(request);
}

void ProcessQueuedWWWReleases()
{
    s_QueuedReleases.Process(&CancelAndRelease);
}
