#pragma once

#include "Runtime/Gui/GUIEvent.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/DeferredIDSet.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <cstdint>
#include <deque>
#include <vector>

// One GUI pass of a receiver (a script component with "OnGUI"), by its
// instance id: the event, the first flag (1 for every call of the
// dispatcher), whether GUI windows are drawn with this receiver, and an
// integer (0). True when the receiver used the event. Installed by the
// scripting host.
using GUIReceiverCall = bool (*)(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value);
// The GUI windows' pass over the event; true when they used it. Installed by
// the scripting host.
using GUIWindowPass = bool (*)(GUIEvent& event);

// The process-wide state of the immediate-mode GUI between calls into
// scripts: the receivers, the queue between the window's input messages and
// the scripts, the last input event (repaint events repeat it), GUI depth,
// keyboard focus, whether the mouse was used, and the GUI-wide colours and
// enabled flag that styles draw with.
//
// Each event first runs a layout pass over every receiver in ascending id
// order, which tells their depths; input then walks the receivers from the
// lowest depth up, with the GUI windows just before the first receiver of
// positive depth (or before the last one), and stops at the first that uses
// the event; repaint walks them the other way and reaches every one, so
// windows are drawn above the receivers of positive depth and below the
// others. Main thread only.
class GUIEventDispatcher
{
public:
    static constexpr int kDefaultCaretBlinkTime = 500;

    struct DispatchRecord
    {
        int depth;
        int32_t receiver;
        bool hasKeyboardControl;
    };

    // Queued; applied when the next event is dispatched, so a dispatch never
    // sees its receivers change under it.
    void AddScript(int32_t instanceID) { m_Receivers.Add(instanceID); }
    void RemoveScript(int32_t instanceID) { m_Receivers.Remove(instanceID); }
    const DeferredIDSet<>& GetReceivers() const { return m_Receivers; }

    // Drops ignored events; presses, releases and key downs note the time of
    // the last input. The event becomes the last event and joins the queue.
    void QueueEvent(const GUIEvent& event);
    // Applies the receiver changes, then dispatches every queued event in
    // arrival order and empties the queue.
    void DispatchQueuedEvents();
    // The last event as a repaint event, to every receiver.
    void SendRepaintEvent();
    // One event to the receivers: input (front to back, stopping at the
    // first use) or repaint (back to front).
    void DispatchEvent(GUIEvent& event, bool input);

    const std::deque<GUIEvent>& GetQueuedEvents() const { return m_Queue; }
    const GUIEvent& GetLastEvent() const { return m_LastEvent; }
    // Real time, in seconds since start-up, of the last press, release or key.
    double GetLastInputTime() const { return m_LastInputTime; }
    // The receivers of the event being dispatched, by depth.
    const std::vector<DispatchRecord>& GetDispatchList() const { return m_DispatchList; }

    // What scripts read and set during their GUI pass.
    int GetDepth() const { return m_Depth; }
    void SetDepth(int depth) { m_Depth = depth; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    void SetMouseUsed(bool used) { m_MouseUsed = used; }
    void SetHasKeyboardControl() { m_HasKeyboardControl = true; }
    int GetKeyboardDirection() const { return m_KeyboardDirection; }
    void SetKeyboardDirection(int direction) { m_KeyboardDirection = direction; }
    int32_t GetKeyboardFocus() const { return m_KeyboardFocus; }
    void SetKeyboardFocus(int32_t instanceID) { m_KeyboardFocus = instanceID; }
    int32_t GetCurrentScript() const { return m_CurrentScript; }
    bool CurrentScriptHasKeyboardFocus() const { return m_CurrentScript != 0 && m_CurrentScript == m_KeyboardFocus; }
    // Set by the GUI windows' code when they took the last event.
    bool GetWindowsUsedLastEvent() const { return m_WindowsUsedLastEvent; }
    void SetWindowsUsedLastEvent(bool used) { m_WindowsUsedLastEvent = used; }
    // Text cursors blink from the last input on, so one stays lit while
    // the user types.
    float GetCursorFlashOffset() const { return static_cast<float>(m_LastInputTime); }
    // The time a text cursor is on, and then off, in milliseconds; 0 keeps
    // it on. A setting of the player rather than of the desktop, so every
    // machine blinks alike.
    int GetCaretBlinkTime() const { return m_CaretBlinkTime; }
    void SetCaretBlinkTime(int milliseconds) { m_CaretBlinkTime = milliseconds > 0 ? milliseconds : 0; }
    // Blinks a second, 0 when the cursor does not blink.
    float GetCursorFlashSpeed() const
    {
        return m_CaretBlinkTime > 0 ? 1000.0f / static_cast<float>(m_CaretBlinkTime) : 0.0f;
    }

    // The tint multiplies everything styles draw, the background colour
    // their backgrounds, the content colour their texts and images; a
    // disabled GUI halves their alpha.
    void SetColors(const ColorRGBA& tint, const ColorRGBA& background, const ColorRGBA& content)
    {
        m_Tint = tint;
        m_BackgroundColor = background;
        m_ContentColor = content;
    }
    const ColorRGBA& GetTint() const { return m_Tint; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackgroundColor; }
    const ColorRGBA& GetContentColor() const { return m_ContentColor; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    // One GUI pass of a receiver through the installed call; false without
    // one.
    bool CallReceiver(int32_t receiver, GUIEvent& event, bool windowsFlag);

private:
    bool RunWindowPass(GUIEvent& event);
    void BuildDispatchList(GUIEvent& event);
    void MoveKeyboardFocus(size_t from);

    DeferredIDSet<> m_Receivers;
    std::deque<GUIEvent> m_Queue;
    GUIEvent m_LastEvent;
    double m_LastInputTime = 0.0;
    std::vector<DispatchRecord> m_DispatchList;
    // The copies a dispatch walks, kept for their room: a dispatch runs
    // every frame.
    ReusedSnapshot<DeferredIDSet<>::Member> m_ReceiverWalk;
    ReusedSnapshot<DispatchRecord> m_DispatchWalk;
    int m_Depth = 1;
    bool m_MouseUsed = false;
    bool m_HasKeyboardControl = false;
    bool m_WindowsUsedLastEvent = false;
    int m_CaretBlinkTime = kDefaultCaretBlinkTime;
    int m_KeyboardDirection = 0;
    int32_t m_KeyboardFocus = 0;
    int32_t m_CurrentScript = 0;
    ColorRGBA m_Tint{1, 1, 1, 1};
    ColorRGBA m_BackgroundColor{1, 1, 1, 1};
    ColorRGBA m_ContentColor{1, 1, 1, 1};
    bool m_Enabled = true;
};

GUIEventDispatcher& GetGUIEventDispatcher();
// Null uninstalls.
void SetGUIReceiverCall(GUIReceiverCall call);
void SetGUIWindowPass(GUIWindowPass pass);
