#include "Runtime/Gui/GUIEventDispatcher.h"

#include "PlatformDependent/SystemInfo/Timer.h"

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
    m_Queue.clear();
}

GUIEventDispatcher& GetGUIEventDispatcher()
{
    static GUIEventDispatcher s_Dispatcher;
    return s_Dispatcher;
}
