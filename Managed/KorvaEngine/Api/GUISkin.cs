// Skins of the immediate-mode GUI: the built-in game skin, or a game's own,
// which GUI.skin hands to the controls drawn after it.
namespace KorvaEngine
{
    // The styles of every GUI: the game skin's, in the order it stores them.
    public partial class GUISkin
    {
        public Font font;
        public GUIStyle box, button, toggle, label, textField, textArea, window;
        public GUIStyle horizontalScrollbar, horizontalScrollbarThumb, verticalScrollbar, verticalScrollbarThumb;
        public GUIStyle scrollView;
    }

    internal sealed partial class DefaultGUIStyles
    {
        GUISkin m_Skin;
        Font m_SkinFont;

        // A game's skin: its styles, and the built-in ones where it has
        // none; its font goes to those of its styles that name none.
        internal static DefaultGUIStyles FromGameSkin(GUISkin skin)
        {
            DefaultGUIStyles builtin = current;
            DefaultGUIStyles styles = new DefaultGUIStyles
            {
                m_FromSkin = true, m_Skin = skin, m_SkinFont = skin.font, label = skin.label ?? builtin.label,
                box = skin.box ?? builtin.box, button = skin.button ?? builtin.button,
                toggle = skin.toggle ?? builtin.toggle, textField = skin.textField ?? builtin.textField,
                textArea = skin.textArea ?? builtin.textArea, window = skin.window ?? builtin.window,
                horizontalScrollbar = skin.horizontalScrollbar ?? builtin.horizontalScrollbar,
                horizontalScrollbarThumb = skin.horizontalScrollbarThumb ?? builtin.horizontalScrollbarThumb,
                verticalScrollbar = skin.verticalScrollbar ?? builtin.verticalScrollbar,
                verticalScrollbarThumb = skin.verticalScrollbarThumb ?? builtin.verticalScrollbarThumb,
                scrollView = skin.scrollView ?? builtin.scrollView,
            };
            if (skin.font != null)
            {
                foreach (GUIStyle style in styles.All())
                {
                    if (style.font == null && !builtin.Holds(style))
                    {
                        style.font = skin.font;
                        style.Changed();
                    }
                }
            }
            return styles;
        }

        // Whether these styles are still the skin's as it stands.
        internal bool Shows(GUISkin skin)
        {
            return m_Skin == skin && m_SkinFont == skin.font && Same(label, skin.label) && Same(box, skin.box) &&
                   Same(button, skin.button) && Same(toggle, skin.toggle) && Same(textField, skin.textField) &&
                   Same(textArea, skin.textArea) && Same(window, skin.window) &&
                   Same(horizontalScrollbar, skin.horizontalScrollbar) &&
                   Same(horizontalScrollbarThumb, skin.horizontalScrollbarThumb) &&
                   Same(verticalScrollbar, skin.verticalScrollbar) &&
                   Same(verticalScrollbarThumb, skin.verticalScrollbarThumb) && Same(scrollView, skin.scrollView);
        }

        // A style the skin has is its own; one it lacks is the built-in one.
        bool Same(GUIStyle style, GUIStyle fromSkin)
        {
            return fromSkin != null ? style == fromSkin : current.Holds(style);
        }

        // Asked for each style at each GUI.skin, so it makes no list.
        bool Holds(GUIStyle style)
        {
            return style == label || style == box || style == button || style == toggle || style == textField ||
                   style == textArea || style == window || style == horizontalScrollbar ||
                   style == horizontalScrollbarThumb || style == verticalScrollbar || style == verticalScrollbarThumb ||
                   style == scrollView;
        }

        GUIStyle[] All()
        {
            return new GUIStyle[] { label, box, button, toggle, textField, textArea, window, horizontalScrollbar,
                                    horizontalScrollbarThumb, verticalScrollbar, verticalScrollbarThumb, scrollView };
        }
    }

    public partial class GUI
    {
        static GUISkin s_Skin;
        static DefaultGUIStyles s_SkinStyles;
        // The styles of the last game skin set, kept for the next pass that
        // sets it again.
        static DefaultGUIStyles s_LastSkinStyles;

        // The skin whose styles the controls drawn after this take. Every GUI
        // pass starts with the built-in skin, and null goes back to it; a
        // window's controls take the skin its GUI.Window call was made with.
        public static GUISkin skin
        {
            get { return s_Skin != null ? s_Skin : DefaultGUIStyles.builtinSkin; }
            set
            {
                s_Skin = value;
                if (value == null)
                {
                    s_SkinStyles = null;
                    return;
                }
                if (s_LastSkinStyles == null || !s_LastSkinStyles.Shows(value))
                    s_LastSkinStyles = DefaultGUIStyles.FromGameSkin(value);
                s_SkinStyles = s_LastSkinStyles;
            }
        }

        // The styles of the controls drawn now.
        internal static DefaultGUIStyles styles
        {
            get { return s_SkinStyles != null ? s_SkinStyles : DefaultGUIStyles.current; }
        }

        static void ResetSkin()
        {
            s_Skin = null;
            s_SkinStyles = null;
        }
    }
}
