#include "Runtime/Camera/RenderDepth.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

namespace
{
struct DeferredRequest
{
    void* owner;
    DeferredRenderWork work;
};

int s_RenderDepth = 0;
std::vector<DeferredRequest> s_Deferred;

void RunDeferredWork()
{
    // Work may defer again only while the depth is raised, which it is not
    // here; still take the list first so that new requests wait for the next end.
    std::vector<DeferredRequest> requests;
    requests.swap(s_Deferred);
    for (const DeferredRequest& request : requests)
        request.work(request.owner);
}
} // namespace

void ChangeRenderDepth(bool enter)
{
    if (enter)
    {
        ++s_RenderDepth;
        return;
    }
    if (s_RenderDepth == 0)
    {
        ErrorString("Render depth lowered below 0");
        return;
    }
    if (--s_RenderDepth == 0 && !s_Deferred.empty())
        RunDeferredWork();
}

int GetRenderDepth()
{
    return s_RenderDepth;
}

void DeferUntilRenderingEnds(void* owner, DeferredRenderWork work)
{
    const bool pending = std::any_of(s_Deferred.begin(), s_Deferred.end(),
                                     [owner](const DeferredRequest& request) { return request.owner == owner; });
    if (!pending)
        s_Deferred.push_back({owner, work});
}

void CancelDeferredRenderWork(void* owner)
{
    std::erase_if(s_Deferred, [owner](const DeferredRequest& request) { return request.owner == owner; });
}
