#include "Runtime/Gui/GUIEventDispatcher.h"

#include "PlatformDependent/SystemInfo/Timer.h"

namespace
{
GUIReceiverCall s_ReceiverCall = nullptr;
} // namespace

void SetGUIReceiverCall(GUIReceiverCall call)
{
    s_ReceiverCall = call;
}

bool GUIEventDispatcher::CallReceiver(int32_t receiver, GUIEvent& event, bool windowsFlag)
{
    return s_ReceiverCall != nullptr && s_ReceiverCall(receiver, event, true, windowsFlag, 0);
}

void GUIEventDispatcher::QueueEvent(const GUIEvent& event)
{
    if (event.type == GUIEvent::kIgnore)
        return;
    if (event.type == GUIEvent::kMouseDown || event.type == GUIEvent::kMouseUp || event.type == GUIEvent::kKeyDown)
        m_LastInputTime = GetTimeSinceStartup();
    m_LastEvent = event;
    m_Queue.push_back(event);
}

void GUIEventDispatcher::DispatchQueuedEvents()
{
    m_Receivers.ApplyPending();
    m_Queue.clear();
}

GUIEventDispatcher& GetGUIEventDispatcher()
{
    static GUIEventDispatcher s_Dispatcher;
    return s_Dispatcher;
}
