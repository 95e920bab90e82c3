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
    // order: the engine copies an event into them as a block. The record's
    // attached text stays with the engine, which hands out its address.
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
        // Frees the text once the event goes. Made with the event's first
        // text, so that the events the engine makes for every GUI pass carry
        // no finaliser: a finalisable object costs the collector far more to
        // make and to drop than the pass itself.
        EventTextOwner m_TextOwner;

        sealed class EventTextOwner
        {
            internal IntPtr text;

            ~EventTextOwner()
            {
                if (text != IntPtr.Zero)
                    ConvertStringToCString(text, null);
            }
        }

        public Event()
        {
        }

        // A copy with a text of its own.
        public Event(Event other)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            CopyInternal(other, this);
            OwnText();
        }

        void OwnText()
        {
            if (m_TextOwner == null && m_CommandName != IntPtr.Zero)
                m_TextOwner = new EventTextOwner();
            if (m_TextOwner != null)
                m_TextOwner.text = m_CommandName;
        }

        // The event the GUI pass being run handles; null outside one.
        public static Event current { get; internal set; }

        // The text attached to the event ("" when none); the engine keeps it.
        public string commandName
        {
            get { return ConvertCStringToString(m_CommandName); }
            set
            {
                m_CommandName = ConvertStringToCString(m_CommandName, value);
                OwnText();
            }
        }

        public EventType type
        {
            get { return (EventType)m_Type; }
            set { m_Type = (int)value; }
        }

        // Where the mouse is in the positions of the group, window or scroll
        // view the GUI is in while this is the event being handled (pixels
        // from their corner), else pixels from the window's top-left corner.
        public Vector2 mousePosition
        {
            get
            {
                if (this != current)
                    return m_MousePosition;
                Vector2 origin = GUI.groupOrigin;
                return new Vector2(m_MousePosition.x - origin.x, m_MousePosition.y - origin.y);
            }
        }

        // Pixels from the window's top-left corner, wherever the GUI is.
        internal Vector2 screenMousePosition { get { return m_MousePosition; } }
        public Vector2 delta { get { return m_Delta; } }
        public int button { get { return m_Button; } }
        public int clickCount { get { return m_ClickCount; } }
        public char character { get { return (char)m_Character; } }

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

    // What a control shows: a text, an image or both.
    public class GUIContent
    {
        public string text;
        public Texture image;

        public GUIContent()
        {
            text = "";
        }

        public GUIContent(string text)
        {
            this.text = text != null ? text : "";
        }

        public GUIContent(Texture image)
        {
            text = "";
            this.image = image;
        }

        public GUIContent(string text, Texture image)
        {
            this.text = text != null ? text : "";
            this.image = image;
        }

        internal static GUIContent Temp(string text)
        {
            s_Temp.text = text != null ? text : "";
            s_Temp.image = null;
            return s_Temp;
        }

        static readonly GUIContent s_Temp = new GUIContent();
    }

    // Pixels at each edge of a rectangle.
    [Serializable]
    [SerializePrivateVariables]
    public sealed partial class RectOffset
    {
        int m_Left, m_Right, m_Top, m_Bottom;

        public RectOffset()
        {
        }

        public RectOffset(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left { get { return m_Left; } set { m_Left = value; } }
        public int right { get { return m_Right; } set { m_Right = value; } }
        public int top { get { return m_Top; } set { m_Top = value; } }
        public int bottom { get { return m_Bottom; } set { m_Bottom = value; } }
    }

    // The background and text colour of one interaction state of a style.
    [Serializable]
    [SerializePrivateVariables]
    public sealed partial class GUIStyleState
    {
        Texture m_Background;
        Color m_TextColor = new Color { r = 0, g = 0, b = 0, a = 1 };

        public Texture background { get { return m_Background; } set { m_Background = value; } }
        public Color textColor { get { return m_TextColor; } set { m_TextColor = value; } }
    }

    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8,
    }

    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3,
    }

    // How one kind of control looks. The engine keeps a native copy of the
    // values, refreshed before each use after a change.
    [Serializable]
    public sealed partial class GUIStyle
    {
        IntPtr m_Ptr;
        bool m_Changed = true;

        public GUIStyle()
        {
            Init();
        }

        // The engine frees the native copy once the style is collected.
        ~GUIStyle()
        {
            Cleanup();
        }

        public GUIStyleState normal = new GUIStyleState();
        public GUIStyleState hover = new GUIStyleState();
        public GUIStyleState active = new GUIStyleState();
        public GUIStyleState focused = new GUIStyleState();
        public GUIStyleState onNormal = new GUIStyleState();
        public GUIStyleState onHover = new GUIStyleState();
        public GUIStyleState onActive = new GUIStyleState();
        public GUIStyleState onFocused = new GUIStyleState();
        public RectOffset border = new RectOffset();
        public RectOffset padding = new RectOffset();
        public RectOffset margin = new RectOffset();
        public RectOffset overflow = new RectOffset();
        public Font font;
        public TextAnchor alignment = TextAnchor.UpperLeft;
        public bool wordWrap;
        public bool clipping;
        public ImagePosition imagePosition = ImagePosition.ImageLeft;
        public Vector2 contentOffset;
        public Vector2 clipOffset;
        public float fixedWidth;
        public float fixedHeight;

        // Call after changing a value so the next draw sees it.
        public void Changed()
        {
            m_Changed = true;
        }

        void Apply()
        {
            if (!m_Changed)
                return;
            m_Changed = false;
            Internal_ApplyToCache(m_Ptr, font, normal, hover, active, focused, onNormal, onHover, onActive, onFocused,
                                  border, padding, margin, overflow, wordWrap, (int)alignment, clipping ? 1 : 0,
                                  contentOffset.x, contentOffset.y, clipOffset.x, clipOffset.y, (int)imagePosition,
                                  fixedWidth, fixedHeight);
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Apply();
            Internal_Draw(m_Ptr, position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public Vector2 CalcSize(GUIContent content)
        {
            Apply();
            Vector2 size;
            Internal_CalcSize(m_Ptr, content.text, content.image, out size);
            return size;
        }

        public float CalcHeight(GUIContent content, float width)
        {
            Apply();
            return Internal_CalcHeight(m_Ptr, content.text, content.image, width);
        }

        // The narrowest and widest the content can be drawn: a word-wrapped
        // style's narrowest is its longest word's (at most 32 pixels), with
        // the padding.
        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Apply();
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        public float lineHeight
        {
            get
            {
                Apply();
                return Internal_GetLineHeight(m_Ptr);
            }
        }
    }

    // The styles of the built-in controls: the built-in game skin's, or,
    // where the data folder carries none, styles built in code whose
    // background textures are made for the first repaint (passes that only
    // take input need none) and again when a level load took them.
    internal sealed partial class DefaultGUIStyles
    {
        public GUIStyle label;
        public GUIStyle box;
        public GUIStyle button;
        public GUIStyle toggle;
        public GUIStyle textField;
        public GUIStyle textArea;
        public GUIStyle window;
        public GUIStyle horizontalScrollbar, horizontalScrollbarThumb, verticalScrollbar, verticalScrollbarThumb;
        public GUIStyle scrollView;

        static DefaultGUIStyles s_Default;
        static GUISkin s_BuiltinSkin;
        bool m_FromSkin;
        Texture2D m_BoxTexture, m_ButtonTexture, m_HoverTexture, m_ActiveTexture, m_FieldTexture, m_WindowTexture;
        Texture2D m_BarTexture, m_ThumbTexture, m_ToggleTexture, m_ToggleOnTexture;

        internal static DefaultGUIStyles current
        {
            get
            {
                if (s_Default == null)
                    Load();
                return s_Default;
            }
        }

        // The built-in game skin; null where the data folder carries none.
        internal static GUISkin builtinSkin
        {
            get
            {
                if (s_Default == null)
                    Load();
                return s_BuiltinSkin;
            }
        }

        static void Load()
        {
            s_BuiltinSkin = GUIUtility.Internal_LoadSkin(false) as GUISkin;
            s_Default = FromSkin(s_BuiltinSkin);
            if (s_Default == null)
                s_Default = MakeDefault();
        }

        // Null when the skin is missing or lacks a style.
        static DefaultGUIStyles FromSkin(GUISkin skin)
        {
            if (skin == null)
                return null;
            DefaultGUIStyles styles = new DefaultGUIStyles
            {
                m_FromSkin = true, label = skin.label, box = skin.box, button = skin.button, toggle = skin.toggle,
                textField = skin.textField, textArea = skin.textArea, window = skin.window,
                horizontalScrollbar = skin.horizontalScrollbar, horizontalScrollbarThumb = skin.horizontalScrollbarThumb,
                verticalScrollbar = skin.verticalScrollbar, verticalScrollbarThumb = skin.verticalScrollbarThumb,
                scrollView = skin.scrollView,
            };
            GUIStyle[] all = { styles.label, styles.box, styles.button, styles.toggle, styles.textField,
                               styles.textArea, styles.window, styles.horizontalScrollbar,
                               styles.horizontalScrollbarThumb, styles.verticalScrollbar,
                               styles.verticalScrollbarThumb, styles.scrollView };
            foreach (GUIStyle style in all)
            {
                if (style == null)
                    return null;
                if (style.font == null)
                    style.font = skin.font;
                style.Changed();
            }
            return styles;
        }

        static Color Grey(float value, float alpha)
        {
            return new Color { r = value, g = value, b = value, a = alpha };
        }

        // A square with a one-pixel frame.
        static Texture2D MakeFramed(Color frame, Color inside)
        {
            const int size = 8;
            Texture2D texture = new Texture2D(size, size, TextureFormat.ARGB32, false);
            Color[] pixels = new Color[size * size];
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    pixels[y * size + x] = x == 0 || y == 0 || x == size - 1 || y == size - 1 ? frame : inside;
            texture.SetPixels(pixels);
            texture.Apply(false);
            // Kept through level loads, never saved.
            texture.hideFlags = 13;
            return texture;
        }

        internal void MakeBackgrounds()
        {
            if (m_FromSkin)
                return;
            if (m_BoxTexture != null && m_BarTexture != null && m_ThumbTexture != null && m_ToggleTexture != null &&
                m_ToggleOnTexture != null && m_ButtonTexture != null && m_HoverTexture != null && m_ActiveTexture != null &&
                m_FieldTexture != null && m_WindowTexture != null)
                return;
            m_BoxTexture = MakeFramed(Grey(0.7f, 0.9f), Grey(0.15f, 0.7f));
            m_ButtonTexture = MakeFramed(Grey(0.85f, 1), Grey(0.3f, 1));
            m_HoverTexture = MakeFramed(Grey(1, 1), Grey(0.4f, 1));
            m_ActiveTexture = MakeFramed(Grey(1, 1), Grey(0.6f, 1));
            m_FieldTexture = MakeFramed(Grey(0.6f, 1), Grey(0.05f, 1));
            m_WindowTexture = MakeFramed(Grey(0.8f, 1), Grey(0.2f, 0.9f));
            box.normal.background = m_BoxTexture;
            button.normal.background = m_ButtonTexture;
            button.hover.background = m_HoverTexture;
            button.active.background = m_ActiveTexture;
            textField.normal.background = textField.hover.background = m_FieldTexture;
            textField.focused.background = m_FieldTexture;
            textArea.normal.background = textArea.hover.background = textArea.focused.background = m_FieldTexture;
            window.normal.background = window.onNormal.background = m_WindowTexture;
            m_BarTexture = MakeFramed(Grey(0.5f, 0.6f), Grey(0.1f, 0.6f));
            m_ThumbTexture = MakeFramed(Grey(0.9f, 1), Grey(0.5f, 1));
            m_ToggleTexture = MakeFramed(Grey(0.85f, 1), Grey(0.1f, 1));
            m_ToggleOnTexture = MakeFramed(Grey(0.85f, 1), Grey(0.9f, 1));
            horizontalScrollbar.normal.background = verticalScrollbar.normal.background = m_BarTexture;
            horizontalScrollbarThumb.normal.background = verticalScrollbarThumb.normal.background = m_ThumbTexture;
            toggle.normal.background = toggle.hover.background = toggle.active.background = m_ToggleTexture;
            toggle.onNormal.background = toggle.onHover.background = toggle.onActive.background = m_ToggleOnTexture;
            foreach (GUIStyle style in new GUIStyle[] { horizontalScrollbar, verticalScrollbar, horizontalScrollbarThumb,
                                                        verticalScrollbarThumb, toggle })
                style.Changed();
            box.Changed();
            button.Changed();
            textField.Changed();
            textArea.Changed();
            window.Changed();
        }

        // Text fields and areas: light text on a dark field, cut at its edges.
        static GUIStyle MakeTextStyle(bool wordWrap)
        {
            GUIStyle style = new GUIStyle();
            style.normal.textColor = style.focused.textColor = Grey(0.95f, 1);
            style.hover.textColor = Grey(1, 1);
            style.border = new RectOffset(2, 2, 2, 2);
            style.padding = new RectOffset(4, 4, 3, 3);
            style.wordWrap = wordWrap;
            style.clipping = true;
            return style;
        }

        static GUIStyle MakeBar()
        {
            GUIStyle style = new GUIStyle();
            style.border = new RectOffset(2, 2, 2, 2);
            return style;
        }

        static DefaultGUIStyles MakeDefault()
        {
            DefaultGUIStyles skin = new DefaultGUIStyles();
            skin.label = new GUIStyle();
            skin.label.normal.textColor = Grey(1, 1);
            skin.label.padding = new RectOffset(2, 2, 2, 2);

            skin.box = new GUIStyle();
            skin.box.normal.textColor = Grey(1, 1);
            skin.box.border = new RectOffset(2, 2, 2, 2);
            skin.box.padding = new RectOffset(4, 4, 4, 4);
            skin.box.alignment = TextAnchor.UpperCenter;

            skin.button = new GUIStyle();
            skin.button.normal.textColor = Grey(0.95f, 1);
            skin.button.hover.textColor = Grey(1, 1);
            skin.button.active.textColor = Grey(0.1f, 1);
            skin.button.border = new RectOffset(2, 2, 2, 2);
            skin.button.padding = new RectOffset(4, 4, 3, 3);
            skin.button.alignment = TextAnchor.MiddleCenter;

            skin.textField = MakeTextStyle(false);
            skin.textArea = MakeTextStyle(true);

            // The title sits in the top padding.
            skin.window = new GUIStyle();
            skin.window.normal.textColor = Grey(1, 1);
            skin.window.border = new RectOffset(3, 3, 3, 3);
            skin.window.padding = new RectOffset(8, 8, 22, 8);
            skin.window.alignment = TextAnchor.UpperCenter;
            skin.window.contentOffset = new Vector2(0, -18);

            // A box that fills the control, its text after a margin.
            skin.toggle = new GUIStyle();
            skin.toggle.normal.textColor = skin.toggle.hover.textColor = skin.toggle.active.textColor = Grey(0.95f, 1);
            skin.toggle.onNormal.textColor = skin.toggle.onHover.textColor = skin.toggle.onActive.textColor = Grey(0.1f, 1);
            skin.toggle.border = new RectOffset(2, 2, 2, 2);
            skin.toggle.padding = new RectOffset(6, 2, 2, 2);
            skin.toggle.alignment = TextAnchor.MiddleLeft;

            skin.horizontalScrollbar = MakeBar();
            skin.horizontalScrollbarThumb = MakeBar();
            skin.verticalScrollbar = MakeBar();
            skin.verticalScrollbarThumb = MakeBar();
            skin.scrollView = new GUIStyle();
            return skin;
        }
    }

    public partial class GUIUtility
    {
        internal static IDList s_IDList;

        // The control that holds the mouse between a press and its release.
        public static int hotControl { get; set; }

        // An id for the control asking, the same in every pass that asks in
        // the same order; 0 outside a GUI pass.
        public static int GetControlID(int hint)
        {
            return s_IDList != null ? CalculateNextFromHintList(s_IDList.pointer, hint) : 0;
        }

        // The engine calls these around every script's OnGUI.
        public static void BeginGUI(Event evt, int skinMode, int instanceID, IDList idList)
        {
            Event.current = evt;
            s_IDList = idList;
            s_InstanceID = instanceID;
            if (idList != null)
                ResetIdx(idList.pointer);
            GUI.ResetState();
            KeyboardFocusCycle.BeginScriptPass();
            GUILayout.BeginScriptPass(instanceID, idList, evt);
            if (evt.type == EventType.Repaint)
            {
                // Each engine call costs a pass more than reading a local.
                int width = Screen.width;
                int height = Screen.height;
                Matrix4x4 identity = new Matrix4x4 { m00 = 1, m11 = 1, m22 = 1, m33 = 1 };
                GUIClip.LoadPixelMatrix(0, width, height, 0, identity);
                GUIClip.SetGUIClipRect(new Rect { x = 0, y = 0, width = width, height = height });
            }
        }

        // Windows are drawn after the script the engine flags, so they stay
        // in front of the scripts under them.
        public static void EndGUI(int firstFlag, int windowsFlag, IDList idList)
        {
            Event evt = Event.current;
            try
            {
                KeyboardFocusCycle.EndScriptPass();
                if (windowsFlag != 0 && evt != null && evt.type == EventType.Repaint)
                    GUI.DrawWindows(evt);
            }
            finally
            {
                Event.current = null;
                s_IDList = null;
            }
        }

        // The end of a pass whose OnGUI threw. The windows are drawn all the
        // same when they go with this script (windowsFlag as in EndGUI): one
        // script's exception must not hide every script's windows. True
        // when the exception only ended the pass early.
        public static bool EndGUIFromException(Exception exception, int windowsFlag)
        {
            Event evt = Event.current;
            try
            {
                if (windowsFlag != 0 && evt != null && evt.type == EventType.Repaint)
                    GUI.DrawWindows(evt);
            }
            finally
            {
                Event.current = null;
                s_IDList = null;
            }
            return exception is ExitGUIException;
        }
    }

    public partial class GUI
    {
        static Color s_Color = new Color { r = 1, g = 1, b = 1, a = 1 };
        static Color s_BackgroundColor = new Color { r = 1, g = 1, b = 1, a = 1 };
        static Color s_ContentColor = new Color { r = 1, g = 1, b = 1, a = 1 };
        static bool s_Enabled = true;
        // Whether the engine's copy of the colours and the enabled flag is
        // the reset state: every GUI pass starts from it, and only these
        // setters change it, so a pass after a pass that changed nothing
        // need not cross into the engine twice to set it again. False in a
        // new domain, whatever the engine kept from the last one.
        static bool s_EngineStateReset;
        static readonly int s_ButtonHint = "Button".GetHashCode();
        static readonly int s_ToggleHint = "Toggle".GetHashCode();

        // The tint of everything drawn, of backgrounds and of texts and images.
        public static Color color
        {
            get { return s_Color; }
            set
            {
                s_Color = value;
                s_EngineStateReset = false;
                Internal_UpdateColors(s_Color, s_BackgroundColor, s_ContentColor);
            }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set
            {
                s_BackgroundColor = value;
                s_EngineStateReset = false;
                Internal_UpdateColors(s_Color, s_BackgroundColor, s_ContentColor);
            }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set
            {
                s_ContentColor = value;
                s_EngineStateReset = false;
                Internal_UpdateColors(s_Color, s_BackgroundColor, s_ContentColor);
            }
        }

        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                s_EngineStateReset = false;
                Internal_SetEnabled(value);
            }
        }

        // Each GUI pass starts with white colours and an enabled GUI.
        internal static void ResetState()
        {
            Color white = new Color { r = 1, g = 1, b = 1, a = 1 };
            s_Color = s_BackgroundColor = s_ContentColor = white;
            s_Enabled = true;
            ResetSkin();
            if (!s_EngineStateReset)
            {
                Internal_UpdateColors(white, white, white);
                Internal_SetEnabled(true);
                s_EngineStateReset = true;
            }
            ResetGroups();
        }

        static bool Contains(Rect rect, Vector2 point)
        {
            return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
                   point.y < rect.y + rect.height;
        }

        public static void Label(Rect position, string text)
        {
            Label(position, GUIContent.Temp(text), styles.label);
        }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            DrawPassive(position, content, style);
        }

        // Controls that take no input draw in the repaint pass only.
        static void DrawPassive(Rect position, GUIContent content, GUIStyle style)
        {
            Event evt = Event.current;
            if (evt == null || evt.type != EventType.Repaint)
                return;
            DefaultGUIStyles.current.MakeBackgrounds();
            style.Draw(ToScreen(position), content, false, false, false, false);
        }

        public static void Box(Rect position, string text)
        {
            Box(position, GUIContent.Temp(text), styles.box);
        }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            DrawPassive(position, content, style);
        }

        public static bool Button(Rect position, string text)
        {
            return Button(position, GUIContent.Temp(text), styles.button);
        }

        // True once, when a press inside the button is released inside it.
        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            return DoPressable(GUIUtility.GetControlID(s_ButtonHint), position, content, style, false);
        }

        public static bool Toggle(Rect position, bool value, string text)
        {
            return Toggle(position, value, GUIContent.Temp(text), styles.toggle);
        }

        // The value flips when a press inside the toggle is released inside
        // it; a toggle that is on draws its style's on states.
        public static bool Toggle(Rect position, bool value, GUIContent content, GUIStyle style)
        {
            if (DoPressable(GUIUtility.GetControlID(s_ToggleHint), position, content, style, value))
            {
                value = !value;
                changed = true;
            }
            return value;
        }

        // The release of the press the control holds ends its hold.
        static bool ReleaseHotControl(int id, Event evt)
        {
            if (GUIUtility.hotControl != id)
                return false;
            GUIUtility.hotControl = 0;
            evt.Use();
            return true;
        }

        // A control that takes a press and its release: true when the
        // release is inside it. A disabled one takes no press, and one
        // disabled while held lets go without firing.
        static bool DoPressable(int id, Rect position, GUIContent content, GUIStyle style, bool on)
        {
            Event evt = Event.current;
            if (evt == null)
                return false;
            position = ToScreen(position);
            switch (evt.type)
            {
            case EventType.MouseDown:
                if (s_Enabled && Hits(position, evt.screenMousePosition))
                {
                    GUIUtility.hotControl = id;
                    evt.Use();
                }
                break;
            case EventType.MouseUp:
                if (ReleaseHotControl(id, evt))
                    return s_Enabled && Hits(position, evt.screenMousePosition);
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl == id)
                    evt.Use();
                break;
            case EventType.Repaint:
                DefaultGUIStyles.current.MakeBackgrounds();
                bool inside = s_Enabled && Hits(position, evt.screenMousePosition);
                style.Draw(position, content, inside, inside && GUIUtility.hotControl == id, on, false);
                break;
            }
            return false;
        }
    }
}
