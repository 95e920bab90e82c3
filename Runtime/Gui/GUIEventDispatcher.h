#pragma once

#include "Runtime/Gui/GUIEvent.h"

#include <deque>

// The queue between the window's input messages and the scripts' GUI: input
// events wait here until the frame hands them on, and the last one is kept
// for repaint events. No script receives GUI events yet: dispatching only
// empties the queue, once per frame. Main thread only.
class GUIEventDispatcher
{
public:
    // Drops ignored events; presses and key downs note the time of the last
    // input. The event becomes the last event and joins the queue.
    void QueueEvent(const GUIEvent& event);
    // Hands on every queued event in arrival order and empties the queue.
    void DispatchQueuedEvents();

    const std::deque<GUIEvent>& GetQueuedEvents() const { return m_Queue; }
    const GUIEvent& GetLastEvent() const { return m_LastEvent; }
    // Real time, in seconds since start-up, of the last press, release or key.
    double GetLastInputTime() const { return m_LastInputTime; }

private:
    std::deque<GUIEvent> m_Queue;
    GUIEvent m_LastEvent;
    double m_LastInputTime = 0.0;
};

GUIEventDispatcher& GetGUIEventDispatcher();
