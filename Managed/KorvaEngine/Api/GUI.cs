// The event record is written and read by the engine only.
#pragma warning disable 169, 414, 649

using System;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    public enum EventType
    {
        MouseDown = 0,
        MouseUp = 1,
        MouseMove = 2,
        MouseDrag = 3,
        KeyDown = 4,
        KeyUp = 5,
        ScrollWheel = 6,
        Repaint = 7,
        Layout = 8,
        Ignore = 11,
        Used = 12,
    }

    // A GUI event. Its fields are the engine's event record, in the engine's
    // order: the engine copies an event into them as a block.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Event
    {
        int m_Type;
        Vector2 m_MousePosition;
        Vector2 m_Delta;
        float m_Reserved0, m_Reserved1, m_Reserved2, m_Reserved3, m_Reserved4, m_Reserved5;
        float m_Reserved6, m_Reserved7, m_Reserved8, m_Reserved9, m_Reserved10, m_Reserved11;
        int m_Button;
        int m_Modifiers;
        float m_Pressure;
        int m_ClickCount;
        int m_ReservedWord;
        ushort m_Character;
        ushort m_KeyCode;
        IntPtr m_CommandName;

        // The event the GUI pass being run handles; null outside one.
        public static Event current { get; internal set; }

        public EventType type
        {
            get { return (EventType)m_Type; }
            set { m_Type = (int)value; }
        }

        // Pixels from the left and top edges of the window.
        public Vector2 mousePosition { get { return m_MousePosition; } }
        public int button { get { return m_Button; } }
        public int clickCount { get { return m_ClickCount; } }

        // Marks the event as taken, so no other GUI sees it.
        public void Use()
        {
            m_Type = (int)EventType.Used;
        }
    }

    // Thrown to leave a GUI pass early; the pass ends quietly.
    public sealed class ExitGUIException : Exception
    {
    }

    public sealed partial class GUIUtility
    {
        // The engine calls these around every script's OnGUI.
        public static void BeginGUI(Event evt, int skinMode, int instanceID, IDList idList)
        {
            Event.current = evt;
        }

        public static void EndGUI(int firstFlag, int windowsFlag, IDList idList)
        {
            Event.current = null;
        }

        // True when the exception only ended the pass early.
        public static bool EndGUIFromException(Exception exception)
        {
            Event.current = null;
            return exception is ExitGUIException;
        }
    }
}
