using System;
using System.Collections.Generic;

// Text fields and areas and groups of the immediate-mode GUI.
namespace KorvaEngine
{
    [Flags]
    public enum EventModifiers
    {
        None = 0,
        Shift = 1,
        Control = 2,
        Alt = 4,
        Command = 8,
        CapsLock = 0x20,
        FunctionKey = 0x40,
    }

    public sealed partial class Event
    {
        public KeyCode keyCode { get { return (KeyCode)m_KeyCode; } }
        public EventModifiers modifiers { get { return (EventModifiers)m_Modifiers; } }
        public bool shift { get { return (m_Modifiers & (int)EventModifiers.Shift) != 0; } }
        public bool control { get { return (m_Modifiers & (int)EventModifiers.Control) != 0; } }
    }

    public partial class GUIUtility
    {
        // The control that takes typed keys, 0 when none. It belongs to the
        // script that gave it: another script's control of the same id
        // does not hold the keyboard.
        // A window's controls run in the engine's window pass, outside their
        // script's turn: the script they belong to is the one that last gave
        // the keyboard.
        public static int keyboardControl
        {
            get
            {
                bool focused = GUI.IsRunningWindow ? s_KeyboardScript != 0 && s_KeyboardScript == s_InstanceID
                                                   : CurrentScriptHasKeyboardFocus();
                return focused ? s_KeyboardControl : 0;
            }
            set
            {
                s_KeyboardControl = value;
                s_KeyboardScript = value != 0 ? s_InstanceID : 0;
                SetKeyboardScriptInstanceID(s_KeyboardScript);
            }
        }

        // The clipboard scripts copy to and paste from.
        internal static string clipboard
        {
            get { return systemCopyBuffer; }
            set { systemCopyBuffer = value; }
        }

        static int s_KeyboardControl;
        static int s_KeyboardScript;
        internal static int s_InstanceID;
    }

    public sealed partial class GUIStyle
    {
        // The content with the text from one index to another selected and
        // a cursor at the first.
        internal void DrawWithTextSelection(Rect position, GUIContent content, bool hasKeyboardFocus, int cursor,
                                            int selectEnd, bool cursorOn)
        {
            Apply();
            Color cursorColor = cursorOn ? new Color(1, 1, 1, 1) : new Color(0, 0, 0, 0);
            Color selectionColor = new Color(0.5f, 0.6f, 1, 0.6f);
            Internal_DrawWithTextSelection(m_Ptr, position, content.text, content.image, false, false, false,
                                           hasKeyboardFocus, cursor, selectEnd, cursorColor, selectionColor);
        }
    }

    // The text being edited: the control holding the keyboard, its text, the
    // cursor and the other end of the selection.
    internal sealed class TextEditor
    {
        public int controlID;
        public string text = "";
        public int cursor;
        public int selectEnd;

        public int selectionStart { get { return Math.Min(cursor, selectEnd); } }
        public int selectionEnd { get { return Math.Max(cursor, selectEnd); } }

        // Takes the control's text when it is not the one being edited (or
        // the script changed it), with the cursor at the end.
        public void Take(int id, string value)
        {
            if (id == controlID && value == text)
                return;
            controlID = id;
            text = value;
            cursor = selectEnd = text.Length;
        }

        void Replace(string inserted)
        {
            int start = selectionStart;
            text = text.Substring(0, start) + inserted + text.Substring(selectionEnd);
            cursor = selectEnd = start + inserted.Length;
        }

        void Move(int to, bool extend)
        {
            cursor = Math.Max(0, Math.Min(text.Length, to));
            if (!extend)
                selectEnd = cursor;
        }

        // The places a character before and after an index. A character
        // beyond the 16-bit range is two units of the string, and the
        // cursor never stands between them: one key takes or passes both.
        int Before(int index)
        {
            return index >= 2 && char.IsSurrogatePair(text[index - 2], text[index - 1]) ? index - 2 : index - 1;
        }

        int After(int index)
        {
            return index + 1 < text.Length && char.IsSurrogatePair(text[index], text[index + 1]) ? index + 2
                                                                                                 : index + 1;
        }

        // At most that many units of the text, never half of a character.
        internal static string Cut(string text, int maxLength)
        {
            if (text.Length <= maxLength)
                return text;
            int keep = maxLength;
            if (keep > 0 && char.IsHighSurrogate(text[keep - 1]))
                --keep;
            return text.Substring(0, keep);
        }

        // True when the key did something to the field.
        public bool HandleKey(Event evt, bool multiline)
        {
            char typed = evt.character;
            if (typed != 0)
            {
                if (typed == '\t' || (typed == '\n' && !multiline) || typed < ' ' && typed != '\n')
                    return false;
                Replace(typed.ToString());
                return true;
            }
            bool extend = evt.shift;
            switch (evt.keyCode)
            {
            case KeyCode.Backspace:
                if (cursor == selectEnd)
                    Move(Before(cursor), true);
                Replace("");
                return true;
            case KeyCode.Delete:
                if (cursor == selectEnd)
                    Move(After(cursor), true);
                Replace("");
                return true;
            case KeyCode.LeftArrow:
                Move(cursor == selectEnd || extend ? Before(cursor) : selectionStart, extend);
                return true;
            case KeyCode.RightArrow:
                Move(cursor == selectEnd || extend ? After(cursor) : selectionEnd, extend);
                return true;
            case KeyCode.Home:
                Move(0, extend);
                return true;
            case KeyCode.End:
                Move(text.Length, extend);
                return true;
            }
            if (!evt.control)
                return false;
            switch (evt.keyCode)
            {
            case KeyCode.A:
                selectEnd = 0;
                cursor = text.Length;
                return true;
            case KeyCode.C:
                if (selectionEnd > selectionStart)
                    GUIUtility.clipboard = text.Substring(selectionStart, selectionEnd - selectionStart);
                return true;
            case KeyCode.X:
                if (selectionEnd > selectionStart)
                    GUIUtility.clipboard = text.Substring(selectionStart, selectionEnd - selectionStart);
                Replace("");
                return true;
            case KeyCode.V:
                string pasted = GUIUtility.clipboard;
                if (!multiline)
                    pasted = pasted.Replace("\r", "").Replace("\n", "");
                Replace(pasted);
                return true;
            }
            return false;
        }
    }

    public partial class GUI
    {
        static readonly int s_TextFieldHint = "TextField".GetHashCode();
        static readonly TextEditor s_Editor = new TextEditor();
        // Each open group's clip rectangle on the screen and the screen point
        // its position (0, 0) is at; a scrolled group's lies off its corner.
        struct Group
        {
            public Rect clip;
            public Vector2 origin;
        }

        static readonly Stack<Group> s_Groups = new Stack<Group>();

        // Where the innermost group puts position (0, 0) on the screen.
        static Vector2 s_Origin;

        internal static Vector2 groupOrigin { get { return s_Origin; } }

        // A rectangle of the innermost group on the screen.
        static Rect ToScreen(Rect position)
        {
            return new Rect { x = position.x + s_Origin.x, y = position.y + s_Origin.y, width = position.width,
                              height = position.height };
        }

        // True while the text of a field changed in this pass.
        public static bool changed { get; set; }

        static string s_NextControlName;
        static string s_FocusRequest;

        // Names the next text field, so FocusControl can give it the keyboard.
        public static void SetNextControlName(string name)
        {
            s_NextControlName = name;
        }

        // The text field of that name takes the keyboard when it is next
        // drawn or asked about.
        public static void FocusControl(string name)
        {
            s_FocusRequest = name;
        }

        public static string TextField(Rect position, string text)
        {
            return DoTextField(position, text, -1, false, styles.textField);
        }

        public static string TextField(Rect position, string text, int maxLength)
        {
            return DoTextField(position, text, maxLength, false, styles.textField);
        }

        public static string TextField(Rect position, string text, int maxLength, GUIStyle style)
        {
            return DoTextField(position, text, maxLength, false, style);
        }

        public static string TextArea(Rect position, string text)
        {
            return DoTextField(position, text, -1, true, styles.textArea);
        }

        public static string TextArea(Rect position, string text, int maxLength, GUIStyle style)
        {
            return DoTextField(position, text, maxLength, true, style);
        }

        // A press inside takes the keyboard, with the cursor at the end; keys
        // typed then edit the text (at most maxLength characters when that
        // is not negative), which comes back changed. A disabled field takes
        // neither presses nor keys, and Tab passes it by.
        static string DoTextField(Rect position, string text, int maxLength, bool multiline, GUIStyle style)
        {
            if (text == null)
                text = "";
            int id = GUIUtility.GetControlID(s_TextFieldHint);
            Event evt = Event.current;
            if (evt == null)
                return text;
            GUIUtility.SetHasKeyboardControl(true);
            if (s_Enabled)
                KeyboardFocusCycle.Visit(id);
            if (s_NextControlName != null && s_NextControlName == s_FocusRequest)
            {
                GUIUtility.keyboardControl = id;
                KeyboardFocusCycle.Stop();
                s_Editor.controlID = 0;
                s_FocusRequest = null;
            }
            s_NextControlName = null;
            Rect screen = ToScreen(position);
            bool focused = id != 0 && GUIUtility.keyboardControl == id;
            switch (evt.type)
            {
            case EventType.MouseDown:
                if (s_Enabled && Hits(screen, evt.screenMousePosition))
                {
                    GUIUtility.keyboardControl = id;
                    KeyboardFocusCycle.Stop();
                    s_Editor.controlID = 0;
                    s_Editor.Take(id, text);
                    evt.Use();
                }
                else if (focused)
                {
                    GUIUtility.keyboardControl = 0;
                }
                break;
            case EventType.KeyDown:
                if (!focused || !s_Enabled)
                    break;
                // Tab moves the keyboard on; the character the key types
                // after it is not text.
                if (evt.keyCode == KeyCode.Tab)
                {
                    KeyboardFocusCycle.MoveOn(evt);
                    break;
                }
                if (evt.character == '\t')
                {
                    evt.Use();
                    break;
                }
                s_Editor.Take(id, text);
                if (!s_Editor.HandleKey(evt, multiline))
                    break;
                evt.Use();
                if (maxLength >= 0 && s_Editor.text.Length > maxLength)
                {
                    s_Editor.text = TextEditor.Cut(s_Editor.text, maxLength);
                    s_Editor.cursor = Math.Min(s_Editor.cursor, s_Editor.text.Length);
                    s_Editor.selectEnd = Math.Min(s_Editor.selectEnd, s_Editor.text.Length);
                }
                if (s_Editor.text != text)
                {
                    text = s_Editor.text;
                    changed = true;
                }
                break;
            case EventType.Repaint:
                DefaultGUIStyles.current.MakeBackgrounds();
                if (focused)
                {
                    s_Editor.Take(id, text);
                    float speed = GUISettings.Internal_GetCursorFlashSpeed();
                    float since = Time.realtimeSinceStartup - GUIStyle.Internal_GetCursorFlashOffset();
                    bool cursorOn = speed == 0 || (since * speed) % 1 < 0.5f;
                    style.DrawWithTextSelection(screen, GUIContent.Temp(text), true, s_Editor.cursor,
                                                s_Editor.selectEnd, cursorOn);
                }
                else
                {
                    style.Draw(screen, GUIContent.Temp(text), s_Enabled && Hits(screen, evt.screenMousePosition), false,
                               false, false);
                }
                break;
            }
            return text;
        }

        // Puts later controls' position (0, 0) at the group's corner and
        // clips what they draw to it, until the matching EndGroup.
        public static void BeginGroup(Rect position)
        {
            Rect screen = ToScreen(position);
            BeginClip(screen, new Vector2(screen.x, screen.y));
        }

        // A group inside another shows only where both do.
        static void BeginClip(Rect screen, Vector2 origin)
        {
            Rect clip = s_Groups.Count > 0 ? Intersect(screen, s_Groups.Peek().clip) : screen;
            s_Groups.Push(new Group { clip = clip, origin = origin });
            s_Origin = origin;
            SetClip(clip);
        }

        static Rect Intersect(Rect a, Rect b)
        {
            float left = Math.Max(a.x, b.x);
            float top = Math.Max(a.y, b.y);
            float right = Math.Min(a.x + a.width, b.x + b.width);
            float bottom = Math.Min(a.y + a.height, b.y + b.height);
            return new Rect { x = left, y = top, width = Math.Max(0, right - left), height = Math.Max(0, bottom - top) };
        }

        // Whether a point on the screen hits a control's screen rectangle:
        // only where the innermost group shows it, so a control cut off by
        // a group, a scroll view or a window takes no press where it is not
        // drawn.
        static bool Hits(Rect screen, Vector2 point)
        {
            return Contains(screen, point) && (s_Groups.Count == 0 || Contains(s_Groups.Peek().clip, point));
        }

        public static void EndGroup()
        {
            if (s_Groups.Count == 0)
            {
                Debug.LogError("GUI.EndGroup without a BeginGroup");
                return;
            }
            s_Groups.Pop();
            Group outer = s_Groups.Count > 0 ? s_Groups.Peek()
                                             : new Group { clip = new Rect { width = Screen.width, height = Screen.height } };
            s_Origin = outer.origin;
            SetClip(outer.clip);
        }

        static void SetClip(Rect screen)
        {
            Event evt = Event.current;
            if (evt != null && evt.type == EventType.Repaint)
                GUIClip.SetGUIClipRect(screen);
        }

        static void ResetGroups()
        {
            s_Groups.Clear();
            s_ScrollViews.Clear();
            s_Origin = new Vector2();
            changed = false;
        }
    }
}
