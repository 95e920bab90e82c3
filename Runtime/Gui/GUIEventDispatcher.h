#pragma once

#include "Runtime/Gui/GUIEvent.h"
#include "Runtime/Utilities/DeferredIDSet.h"

#include <cstdint>
#include <deque>

// One GUI pass of a receiver (a script component with "OnGUI"), by its
// instance id: the event, the first flag (1 for every call of the
// dispatcher), whether GUI windows are drawn with this receiver, and an
// integer (0). True when the receiver used the event. Installed by the
// scripting host.
using GUIReceiverCall = bool (*)(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value);

// The queue between the window's input messages and the scripts' GUI: input
// events wait here until the frame hands them on, and the last one is kept
// for repaint events. Script components with "OnGUI" register as
// receivers; the order in which events reach them (depth, GUI windows,
// keyboard focus) is not built yet: dispatching empties the queue and
// applies the receiver changes, once per frame. Main thread only.
class GUIEventDispatcher
{
public:
    // Queued; applied when events are next dispatched, so a dispatch never
    // sees its receivers change under it.
    void AddScript(int32_t instanceID) { m_Receivers.Add(instanceID); }
    void RemoveScript(int32_t instanceID) { m_Receivers.Remove(instanceID); }
    const DeferredIDSet<>& GetReceivers() const { return m_Receivers; }
    // One GUI pass of a receiver through the installed call; false without
    // one.
    bool CallReceiver(int32_t receiver, GUIEvent& event, bool windowsFlag);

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
    DeferredIDSet<> m_Receivers;
    std::deque<GUIEvent> m_Queue;
    GUIEvent m_LastEvent;
    double m_LastInputTime = 0.0;
};

GUIEventDispatcher& GetGUIEventDispatcher();
// Null uninstalls.
void SetGUIReceiverCall(GUIReceiverCall call);
