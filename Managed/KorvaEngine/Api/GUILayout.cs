// Automatic placement of GUI controls. In the layout event every control
// and group only records what room it wants; once the event is over the
// groups are measured and placed, and in the events after it each control
// takes the rectangle placed for it, in the order it was recorded.
namespace KorvaEngine
{
    public sealed class GUILayoutOption
    {
        internal readonly bool isWidth;
        internal readonly float value;

        internal GUILayoutOption(bool isWidth, float value)
        {
            this.isWidth = isWidth;
            this.value = value;
        }
    }

    public partial class GUILayout
    {
        const float kSpacing = 4;

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(true, width);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(false, height);
        }

        static DefaultGUIStyles styles { get { return GUI.styles; } }

        // The rectangle of the next control, whose natural size is given;
        // one that stretches shares the room its group has to spare.
        static Rect Place(Vector2 natural, bool stretchWidth, GUILayoutOption[] options)
        {
            LayoutPass pass = CurrentPass();
            if (pass.layout)
            {
                LayoutEntry entry = new LayoutEntry();
                entry.SetNatural(natural, stretchWidth, options);
                pass.Add(entry);
                return new Rect();
            }
            return pass.Next().rect;
        }

        // A word-wrapped style's control is as narrow as its longest word
        // allows, stretches, and is as high as its text needs at the width
        // it is given.
        static Rect Place(GUIContent content, GUIStyle style, bool stretchWidth, GUILayoutOption[] options)
        {
            if (!style.wordWrap)
                return Place(style.CalcSize(content), stretchWidth, options);
            LayoutPass pass = CurrentPass();
            if (!pass.layout)
                return pass.Next().rect;
            float minWidth, maxWidth;
            style.CalcMinMaxWidth(content, out minWidth, out maxWidth);
            LayoutEntry entry = new LayoutEntry { wrapStyle = style, wrapText = content.text };
            entry.SetNatural(new Vector2(minWidth, style.CalcSize(content).y), true, options);
            pass.Add(entry);
            return new Rect();
        }

        public static void Label(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUI.Label(Place(content, styles.label, false, options), content, styles.label);
        }

        public static void Box(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUI.Box(Place(content, styles.box, true, options), content, styles.box);
        }

        public static bool Button(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            return GUI.Button(Place(content, styles.button, true, options), content, styles.button);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            return GUI.Toggle(Place(content, styles.toggle, false, options), value, content, styles.toggle);
        }

        public static string TextField(string text, params GUILayoutOption[] options)
        {
            return TextField(text, -1, options);
        }

        public static string TextField(string text, int maxLength, params GUILayoutOption[] options)
        {
            // Sized for a line even while it is empty.
            Rect rect = Place(GUIContent.Temp(string.IsNullOrEmpty(text) ? " " : text), styles.textField, true, options);
            return GUI.TextField(rect, text, maxLength, styles.textField);
        }

        public static string TextArea(string text, params GUILayoutOption[] options)
        {
            Rect rect = Place(GUIContent.Temp(string.IsNullOrEmpty(text) ? " " : text), styles.textArea, true, options);
            return GUI.TextArea(rect, text, -1, styles.textArea);
        }

        // Empty room of that many pixels along the group.
        public static void Space(float pixels)
        {
            LayoutPass pass = CurrentPass();
            if (!pass.layout)
            {
                pass.Next();
                return;
            }
            bool horizontal = pass.Top().horizontal;
            LayoutEntry entry = new LayoutEntry();
            entry.SetNatural(horizontal ? new Vector2(pixels, 0) : new Vector2(0, pixels), false,
                             new GUILayoutOption[] { horizontal ? Width(pixels) : Height(pixels) });
            if (!horizontal)
                entry.fixedWidth = true;
            pass.Add(entry);
        }

        public static void BeginVertical(params GUILayoutOption[] options)
        {
            BeginGroup(false, options);
        }

        public static void EndVertical()
        {
            EndGroup(false);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options)
        {
            BeginGroup(true, options);
        }

        public static void EndHorizontal()
        {
            EndGroup(true);
        }

        static void BeginGroup(bool horizontal, GUILayoutOption[] options)
        {
            LayoutPass pass = CurrentPass();
            if (pass.layout)
            {
                LayoutGroup group = new LayoutGroup { horizontal = horizontal };
                group.ApplyOptions(options);
                pass.Add(group);
                pass.Push(group);
                return;
            }
            LayoutGroup placed = pass.Next() as LayoutGroup;
            pass.Push(placed != null ? placed : new LayoutGroup { horizontal = horizontal });
        }

        static void EndGroup(bool horizontal)
        {
            LayoutPass pass = CurrentPass();
            if (pass.Depth() <= pass.floor || pass.Top().horizontal != horizontal || pass.Top().endsAlone)
            {
                Debug.LogError("GUILayout: a group ends that did not begin");
                return;
            }
            pass.Pop();
        }

        // Controls after it are placed inside the area, which is a GUI group
        // of its own, until EndArea.
        public static void BeginArea(Rect screenRect)
        {
            GUI.BeginGroup(screenRect);
            LayoutPass pass = CurrentPass();
            LayoutGroup area = pass.NextArea();
            area.rect = new Rect { width = screenRect.width, height = screenRect.height };
            pass.Push(area);
            pass.areaDepths.Push(pass.Depth());
        }

        public static void EndArea()
        {
            LayoutPass pass = CurrentPass();
            if (pass.areaDepths.Count == 0)
            {
                Debug.LogError("GUILayout.EndArea without a BeginArea");
                return;
            }
            int depth = pass.areaDepths.Pop();
            while (pass.Depth() >= depth)
                pass.Pop();
            GUI.EndGroup();
        }

        // A window whose function places its controls inside its padding,
        // below the title bar, as a plain window's; it grows to hold them.
        // Positions given to GUI controls in it are the window's own, as in
        // a plain window.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text)
        {
            GUIStyle style = styles.window;
            GUI.WindowFunction layoutFunc = delegate(int windowID)
            {
                LayoutPass pass = CurrentPass();
                func(windowID);
                if (!pass.layout)
                    return;
                RectOffset padding = style.padding;
                LayoutGroup root = pass.cache.root;
                root.Measure();
                Rect window = GUI.GrowRunningWindow(root.minWidth + padding.left + padding.right, 0);
                root.FitHeight(window.width - padding.left - padding.right);
                GUI.GrowRunningWindow(window.width, root.minHeight + padding.top + padding.bottom);
            };
            return GUI.Window(id, screenRect, func != null ? layoutFunc : null, GUIContent.Temp(text), style, true);
        }
    }
}
