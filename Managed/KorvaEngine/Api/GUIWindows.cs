using System;
using System.Collections.Generic;
using System.Runtime.ExceptionServices;

// Windows of the immediate-mode GUI. A script's GUI.Window call in the
// layout event registers the window; the engine's window pass then gives
// each input event to the windows, the front one first, before the scripts
// under them see it, and windows are drawn, the back one first, once the
// scripts under them have drawn. A press on a window brings it to the front.
namespace KorvaEngine
{
    public partial class GUI
    {
        public delegate void WindowFunction(int id);

        sealed class WindowRecord
        {
            public int id;
            // The script that asked for the window, whose control ids and
            // keyboard the window's controls use.
            public int ownerInstanceID;
            public IDList idList;
            public Rect rect;
            // The rectangle last handed back, so a script that moves its
            // window itself is told apart from one that has not seen a drag.
            public Rect returned;
            public WindowFunction func;
            public GUIContent title;
            public GUIStyle style;
            // The skin the window's controls take: the one of its call.
            public GUISkin skin;
            public DefaultGUIStyles skinStyles;
            public bool seen;
            public Rect dragArea;
            // A layout window's size is at least the one its script asked
            // for and grows to hold its contents.
            public bool layout;
            // A plain window whose function placed a control through
            // GUILayout is laid out like a layout window from then on, its
            // controls inside its padding, at the size its script gives.
            public bool usesLayout;
            public Vector2 asked;
            public int laidOutFrame = -1;
        }

        // Back to front.
        static readonly List<WindowRecord> s_Windows = new List<WindowRecord>();
        static WindowRecord s_RunningWindow;
        static WindowRecord s_FocusedWindow;
        static WindowRecord s_DraggedWindow;
        static readonly int s_WindowHint = "Window".GetHashCode();
        // Counts layout events, so a layout window lays itself out once
        // after each.
        static int s_LayoutFrame;

        internal static bool IsRunningWindow { get { return s_RunningWindow != null; } }

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text)
        {
            return Window(id, clientRect, func, GUIContent.Temp(text), styles.window);
        }

        // A framed window with a title bar: the function draws its contents
        // with position (0, 0) at the window's corner, and DragWindow inside
        // it makes an area that drags the window. The window's rectangle,
        // moved by any drag, comes back.
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            return Window(id, clientRect, func, title, style, false);
        }

        internal static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style,
                                    bool layout)
        {
            Event evt = Event.current;
            if (evt == null || func == null || s_RunningWindow != null)
                return clientRect;
            WindowRecord window = FindWindow(GUIUtility.s_InstanceID, id);
            if (window == null)
            {
                window = new WindowRecord { id = id, ownerInstanceID = GUIUtility.s_InstanceID, rect = clientRect,
                                            returned = clientRect,
                                            asked = new Vector2(clientRect.width, clientRect.height) };
                s_Windows.Add(window);
            }
            if (evt.type == EventType.Layout || !window.seen)
            {
                if (!SameRect(clientRect, window.returned))
                {
                    window.rect = clientRect;
                    window.asked = new Vector2(clientRect.width, clientRect.height);
                }
                window.layout = layout;
                window.func = func;
                window.title = title != null ? new GUIContent(title.text, title.image) : new GUIContent();
                window.style = style != null ? style : styles.window;
                window.skin = s_Skin;
                window.skinStyles = s_SkinStyles;
                window.idList = GUIUtility.s_IDList;
                window.seen = true;
            }
            window.returned = window.rect;
            return window.rect;
        }

        internal static void RunningWindowUsesLayout()
        {
            if (s_RunningWindow != null)
                s_RunningWindow.usesLayout = true;
        }

        // A layout window takes the size its contents need, never less than
        // its script asked for.
        internal static Rect GrowRunningWindow(float width, float height)
        {
            if (s_RunningWindow == null)
                return new Rect();
            s_RunningWindow.rect.width = Math.Max(s_RunningWindow.asked.x, width);
            s_RunningWindow.rect.height = Math.Max(s_RunningWindow.asked.y, height);
            return s_RunningWindow.rect;
        }

        // Inside a window's function: a press in the area (in the window's
        // positions) drags the window.
        public static void DragWindow(Rect position)
        {
            if (s_RunningWindow != null)
                s_RunningWindow.dragArea = position;
        }

        // Windows no script asked for since the last layout event go; input
        // events reach the windows front first until one uses the event. A
        // window its script did not ask for in this event's layout (the
        // script is gone, or stopped asking) takes no part in the event.
        public static void BeginWindows(Event evt, int skinMode, IDList idList)
        {
            if (evt == null)
                return;
            switch (evt.type)
            {
            case EventType.Layout:
                ++s_LayoutFrame;
                foreach (WindowRecord window in s_Windows)
                {
                    if (!window.seen)
                        GUILayout.ForgetWindow(window.ownerInstanceID, window.id);
                }
                s_Windows.RemoveAll(window => !window.seen);
                foreach (WindowRecord window in s_Windows)
                    window.seen = false;
                if (s_FocusedWindow != null && !s_Windows.Contains(s_FocusedWindow))
                    s_FocusedWindow = null;
                if (s_DraggedWindow != null && !s_Windows.Contains(s_DraggedWindow))
                    s_DraggedWindow = null;
                break;
            case EventType.Repaint:
                // Drawn after the scripts under them, from EndGUI.
                break;
            default:
                WindowRecord[] frontFirst = s_Windows.ToArray();
                Array.Reverse(frontFirst);
                RunWindows(frontFirst, evt);
                break;
            }
        }

        // The windows that take part in the event, in the order given, until
        // one uses it. A window whose function throws keeps no other window
        // from its turn: the first exception goes on once all have run.
        static void RunWindows(WindowRecord[] windows, Event evt)
        {
            Exception failure = null;
            foreach (WindowRecord window in windows)
            {
                if (!window.seen)
                    continue;
                try
                {
                    RunWindow(window, evt);
                }
                catch (Exception exception)
                {
                    if (failure == null)
                        failure = exception;
                }
                if (evt.type == EventType.Used)
                    break;
            }
            if (failure != null)
                ExceptionDispatchInfo.Capture(failure).Throw();
        }

        public static void EndWindows()
        {
        }

        // Called once a pass, after the scripts under the windows drew. The
        // groups and clipping the script left open (it may have thrown
        // inside one) do not reach the windows.
        internal static void DrawWindows(Event evt)
        {
            ResetGroups();
            SetClip(new Rect { width = Screen.width, height = Screen.height });
            RunWindows(s_Windows.ToArray(), evt);
        }

        static WindowRecord FindWindow(int ownerInstanceID, int id)
        {
            foreach (WindowRecord window in s_Windows)
            {
                if (window.id == id && window.ownerInstanceID == ownerInstanceID)
                    return window;
            }
            return null;
        }

        static bool SameRect(Rect a, Rect b)
        {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        }

        // Runs the window's function for the event, as its script: the
        // controls in it take ids from the script's list after a mark of the
        // window's own, so they keep their ids whichever pass runs them.
        static void RunWindow(WindowRecord window, Event evt)
        {
            Event outerEvent = Event.current;
            IDList outerList = GUIUtility.s_IDList;
            int outerInstance = GUIUtility.s_InstanceID;
            Event.current = evt;
            GUIUtility.s_IDList = window.idList;
            GUIUtility.s_InstanceID = window.ownerInstanceID;
            s_RunningWindow = window;
            try
            {
                // A layout window records and places its controls before
                // the first event after each layout event.
                if ((window.layout || window.usesLayout) && window.laidOutFrame != s_LayoutFrame && evt.type != EventType.Layout)
                {
                    window.laidOutFrame = s_LayoutFrame;
                    RunWindowPass(window, new Event { type = EventType.Layout });
                }
                RunWindowPass(window, evt);
            }
            catch (ExitGUIException)
            {
            }
            finally
            {
                ResetGroups();
                GUILayout.ResetGroups();
                s_RunningWindow = null;
                Event.current = outerEvent;
                GUIUtility.s_IDList = outerList;
                GUIUtility.s_InstanceID = outerInstance;
            }
        }

        static void RunWindowPass(WindowRecord window, Event evt)
        {
            Event.current = evt;
            if (window.idList != null)
            {
                GUIUtility.ResetIdx(window.idList.pointer);
                GUIUtility.GetControlID(s_WindowHint ^ window.id);
            }
            ResetState();
            s_Skin = window.skin;
            s_SkinStyles = window.skinStyles;
            GUILayout.BeginWindowPass(window.ownerInstanceID, window.id, InsidePadding(window), evt);
            KeyboardFocusCycle.Pass outerFields = KeyboardFocusCycle.BeginWindowPass();
            try
            {
                DoWindow(window, evt);
            }
            finally
            {
                KeyboardFocusCycle.EndWindowPass(outerFields);
            }
        }

        // The window's inside, where its title and frame do not reach, in
        // the window's own positions.
        static Rect InsidePadding(WindowRecord window)
        {
            RectOffset padding = window.style.padding;
            return new Rect { x = padding.left, y = padding.top,
                              width = Math.Max(0, window.rect.width - padding.left - padding.right),
                              height = Math.Max(0, window.rect.height - padding.top - padding.bottom) };
        }

        static void DoWindow(WindowRecord window, Event evt)
        {
            Rect rect = window.rect;
            if (evt.type == EventType.Repaint)
            {
                DefaultGUIStyles.current.MakeBackgrounds();
                window.style.Draw(rect, window.title, false, false, window == s_FocusedWindow, false);
            }
            window.dragArea = new Rect();
            // A control of the window that takes a press uses the event; the
            // press still brings the window to the front.
            bool press = evt.type == EventType.MouseDown;
            BeginGroup(rect);
            window.func(window.id);
            EndGroup();
            if (press)
            {
                PressWindow(window, evt);
                return;
            }
            switch (evt.type)
            {
            case EventType.MouseDrag:
                if (s_DraggedWindow == window)
                {
                    window.rect.x += evt.delta.x;
                    window.rect.y += evt.delta.y;
                    evt.Use();
                }
                break;
            case EventType.MouseUp:
                if (s_DraggedWindow == window)
                {
                    s_DraggedWindow = null;
                    evt.Use();
                }
                break;
            }
        }

        // A press on the window brings it to the front and stops there; one
        // that no control took starts a drag inside the drag area.
        static void PressWindow(WindowRecord window, Event evt)
        {
            Rect rect = window.rect;
            if (!Contains(rect, evt.screenMousePosition))
                return;
            BringToFront(window);
            if (evt.type == EventType.Used)
                return;
            Rect drag = new Rect { x = rect.x + window.dragArea.x, y = rect.y + window.dragArea.y,
                                   width = window.dragArea.width, height = window.dragArea.height };
            // The drag area takes presses only where it shows, inside the window.
            if (Contains(drag, evt.screenMousePosition))
                s_DraggedWindow = window;
            evt.Use();
        }

        static void BringToFront(WindowRecord window)
        {
            s_Windows.Remove(window);
            s_Windows.Add(window);
            s_FocusedWindow = window;
        }
    }
}
