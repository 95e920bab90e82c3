/*
 * Queues input events and runs each one through the receivers in two phases. A layout pass comes
 * first, in which scripts report their depth and keyboard control by setting members of the
 * dispatcher; the sorted records of that pass then decide the order in which the real event is
 * delivered. Calls into scripts and windows go through two process-wide function pointers.
 * m_CurrentScript names the receiver being called and is 0 between passes.
 */
#include "Runtime/Gui/GUIEventDispatcher.h"

#include "PlatformDependent/SystemInfo/Timer.h"
#include "Runtime/Objects/BaseObject.h"

#include <algorithm>

namespace
{
// While either pointer is null, its call reports the event as not used, so dispatching still runs
// to its end.
GUIReceiverCall s_ReceiverCall = nullptr;
GUIWindowPass s_WindowPass = nullptr;

// Moves and drags are left out: by themselves they neither note the input time nor reset
// m_MouseUsed.
bool IsMouseButtonEvent(int type)
{
    return type == GUIEvent::kMouseDown || type == GUIEvent::kMouseUp;
}
} // namespace

void SetGUIReceiverCall(GUIReceiverCall call)
{
    s_ReceiverCall = call;
}

void SetGUIWindowPass(GUIWindowPass pass)
{
    s_WindowPass = pass;
}

bool GUIEventDispatcher::CallReceiver(int32_t receiver, GUIEvent& event, bool windowsFlag)
{
    return s_ReceiverCall != nullptr && s_ReceiverCall(receiver, event, true, windowsFlag, 0);
}

bool GUIEventDispatcher::RunWindowPass(GUIEvent& event)
{
    return s_WindowPass != nullptr && s_WindowPass(event);
}

void GUIEventDispatcher::QueueEvent(const GUIEvent& event)
{
    if (event.type == GUIEvent::kIgnore)
        return;
    if (IsMouseButtonEvent(event.type) || event.type == GUIEvent::kKeyDown)
        m_LastInputTime = GetTimeSinceStartup();
    // Kept apart from the queue because SendRepaintEvent needs the last mouse position and
    // modifiers after the queue has been emptied.
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIEventDispatcher::DispatchQueuedEvents()
{
    // Needed for an empty queue, where the loop below never reaches the same call in
    // DispatchEvent.
    m_Receivers.ApplyPending();
    while (!m_Queue.empty())
    {
        // A receiver may queue events while this one is dispatched; the copy
        // keeps the event still when the queue grows.
        GUIEvent event = m_Queue.front();
        DispatchEvent(event, true);
        // Removed only after its dispatch, so GetQueuedEvents still shows the event to its
        // receivers. Events they queue meanwhile go to the back and are dispatched by this same
        // loop.
        m_Queue.pop_front();
    }
}

void GUIEventDispatcher::SendRepaintEvent()
{
    // Receivers get a copy they may write to; m_LastEvent stays as the input left it for the next
    // repaint.
    GUIEvent event = m_LastEvent;
    event.type = GUIEvent::kRepaint;
    DispatchEvent(event, false);
}

void GUIEventDispatcher::BuildDispatchList(GUIEvent& event)
{
    // The event is lent to the layout pass under another type and gets its own back at the end, so
    // a receiver that marks it used during layout does not swallow the real event.
    const int32_t type = event.type;
    event.type = GUIEvent::kLayout;
    RunWindowPass(event);
    m_DispatchList.clear();
    // A copy: the array of the set changes only in ApplyPending, but a
    // receiver may destroy objects, and this walk must not care.
    ReusedSnapshot<DeferredIDSet<>::Member>::Walk walk(m_ReceiverWalk);
    std::vector<DeferredIDSet<>::Member>& members = walk.Items();
    members.assign(m_Receivers.GetMembers().begin(), m_Receivers.GetMembers().end());
    const size_t receiverCount = members.size();
    size_t k = 0;
    for (const DeferredIDSet<>::Member& member : members)
    {
        if (LoadObjectByInstanceID(member.id) == nullptr)
            continue;
        ++k;
        // Reset before each call, because the record below takes whatever the script left here. A
        // script that sets nothing is listed with depth 1 and no keyboard control.
        m_Depth = 1;
        m_HasKeyboardControl = false;
        m_CurrentScript = member.id;
        CallReceiver(member.id, event, k == receiverCount);
        m_DispatchList.push_back({m_Depth, member.id, m_HasKeyboardControl});
    }
    // With 0 here, CurrentScriptHasKeyboardFocus answers false outside a receiver's pass.
    m_CurrentScript = 0;
    // By depth; equal depths keep the order of the receivers, which the set
    // holds in ascending ids.
    std::sort(m_DispatchList.begin(), m_DispatchList.end(),
              [](const DispatchRecord& a, const DispatchRecord& b)
              { return a.depth != b.depth ? a.depth < b.depth : a.receiver < b.receiver; });

    const bool focusListed =
        std::any_of(m_DispatchList.begin(), m_DispatchList.end(),
                    [this](const DispatchRecord& record) { return record.receiver == m_KeyboardFocus; });
    // Focus stays only on a receiver that is still loaded and listed; otherwise it goes to the one
    // of lowest depth, or to 0 when the list is empty.
    if (m_KeyboardFocus == 0 || LoadObjectByInstanceID(m_KeyboardFocus) == nullptr || !focusListed)
        m_KeyboardFocus = m_DispatchList.empty() ? 0 : m_DispatchList.front().receiver;
    event.type = type;
}

// Steps through the dispatch list from `from`, which must be a valid index, forward for direction
// 1 and backward for other non-zero values. It wraps at the ends and stops at a receiver with
// keyboard control, or back at `from` when no other has it. Adding count before subtracting keeps
// the unsigned index from wrapping: going back from 0 in a list of 3 gives (0 + 3 - 1) % 3 = 2.
void GUIEventDispatcher::MoveKeyboardFocus(size_t from)
{
    if (m_KeyboardDirection == 0 || m_DispatchList.empty())
        return;
    const size_t count = m_DispatchList.size();
    size_t index = from;
    do
    {
        index = m_KeyboardDirection == 1 ? (index + 1) % count : (index + count - 1) % count;
    } while (index != from && !m_DispatchList[index].hasKeyboardControl);
    m_KeyboardFocus = m_DispatchList[index].receiver;
}

void GUIEventDispatcher::DispatchEvent(GUIEvent& event, bool input)
{
    m_Receivers.ApplyPending();
    if (m_Receivers.GetMembers().empty())
    {
        m_MouseUsed = false;
        return;
    }
    BuildDispatchList(event);
    // The list may change under the calls below only through the next
    // dispatch, which a receiver cannot start; a copy keeps the walk safe
    // from it all the same.
    ReusedSnapshot<DispatchRecord>::Walk walk(m_DispatchWalk);
    walk.Items().assign(m_DispatchList.begin(), m_DispatchList.end());
    const std::vector<DispatchRecord>& list = walk.Items();
    const size_t receiverCount = m_Receivers.GetMembers().size();

    if (input)
    {
        // Noted before any call, since a receiver may change event.type while it handles the
        // event.
        const bool mouseButton = IsMouseButtonEvent(event.type);
        if (mouseButton)
            m_MouseUsed = false;
        bool used = false;
        bool windowsDone = false;
        for (size_t i = 0; i < list.size() && !used; ++i)
        {
            const size_t k = i + 1;
            bool windowsFlag = false;
            // With depths 0, 1 and 2 the windows get the event before the second receiver. If they
            // use it, that receiver and those after it do not see it.
            if (!windowsDone && (list[i].depth > 0 || k == receiverCount))
            {
                windowsDone = true;
                if (RunWindowPass(event))
                {
                    used = true;
                    break;
                }
                windowsFlag = true;
            }
            m_CurrentScript = list[i].receiver;
            used = CallReceiver(list[i].receiver, event, windowsFlag);
            // Runs after the call that used the event too, as the loop tests `used` only
            // afterwards; a direction set by the receiver thus takes effect from its own place in
            // the list.
            MoveKeyboardFocus(i);
        }
        m_CurrentScript = 0;
        // Combined with the old value so that a script's own SetMouseUsed(true) during the pass is
        // not lost.
        if (mouseButton)
            m_MouseUsed = m_MouseUsed || used;
        return;
    }

    m_MouseUsed = false;
    // The result is ignored, because a repaint goes on to the receivers either way.
    RunWindowPass(event);
    bool windowsDone = false;
    for (size_t k = 1; k <= list.size(); ++k)
    {
        const size_t i = list.size() - k;
        bool windowsFlag = false;
        // The flag goes to the last receiver before the walk reaches depth 0 or below: depths 0,
        // 1, 2 are visited as 2, 1, 0, and the one at depth 1 gets it.
        if (!windowsDone && (k == receiverCount || (i > 0 && list[i - 1].depth <= 0)))
        {
            windowsDone = true;
            windowsFlag = true;
        }
        m_CurrentScript = list[i].receiver;
        CallReceiver(list[i].receiver, event, windowsFlag);
    }
    m_CurrentScript = 0;
}

GUIEventDispatcher& GetGUIEventDispatcher()
{
    static GUIEventDispatcher s_Dispatcher;
    return s_Dispatcher;
}
