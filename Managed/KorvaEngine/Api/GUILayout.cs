using System.Collections.Generic;

// Automatic placement of GUI controls: each control is placed after the one
// before it in its group, down a vertical group or across a horizontal
// one, sized by its style and content unless options fix its size.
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
        // A group in its parent's positions, and where its next control goes.
        sealed class Group
        {
            public Rect rect;
            public bool horizontal;
            public float next;
            // The group's extent across its direction so far.
            public float across;
        }

        const float kSpacing = 4;
        static readonly Stack<Group> s_Groups = new Stack<Group>();

        public static GUILayoutOption Width(float width)
        {
            return new GUILayoutOption(true, width);
        }

        public static GUILayoutOption Height(float height)
        {
            return new GUILayoutOption(false, height);
        }

        static DefaultGUIStyles skin { get { return DefaultGUIStyles.current; } }

        // The rectangle of the next control: its natural size (or the given
        // one), the whole width of a vertical group unless a width is given.
        static Rect Place(Vector2 natural, GUILayoutOption[] options)
        {
            if (s_Groups.Count == 0)
                BeginVertical();
            Group group = s_Groups.Peek();
            float width = group.horizontal ? natural.x : group.rect.width;
            float height = natural.y;
            if (options != null)
            {
                foreach (GUILayoutOption option in options)
                {
                    if (option.isWidth)
                        width = option.value;
                    else
                        height = option.value;
                }
            }
            Rect rect;
            if (group.horizontal)
            {
                rect = new Rect { x = group.rect.x + group.next, y = group.rect.y, width = width, height = height };
                group.next += width + kSpacing;
                group.across = System.Math.Max(group.across, height);
            }
            else
            {
                rect = new Rect { x = group.rect.x, y = group.rect.y + group.next, width = width, height = height };
                group.next += height + kSpacing;
                group.across = System.Math.Max(group.across, width);
            }
            return rect;
        }

        static Rect Place(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            return Place(style.CalcSize(content), options);
        }

        public static void Label(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUI.Label(Place(content, skin.label, options), content, skin.label);
        }

        public static void Box(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            GUI.Box(Place(content, skin.box, options), content, skin.box);
        }

        public static bool Button(string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            return GUI.Button(Place(content, skin.button, options), content, skin.button);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options)
        {
            GUIContent content = GUIContent.Temp(text);
            return GUI.Toggle(Place(content, skin.toggle, options), value, content, skin.toggle);
        }

        public static string TextField(string text, params GUILayoutOption[] options)
        {
            return TextField(text, -1, options);
        }

        public static string TextField(string text, int maxLength, params GUILayoutOption[] options)
        {
            // Sized for a line even while it is empty.
            Rect rect = Place(skin.textField.CalcSize(GUIContent.Temp(string.IsNullOrEmpty(text) ? " " : text)),
                              options);
            return GUI.TextField(rect, text, maxLength, skin.textField);
        }

        public static string TextArea(string text, params GUILayoutOption[] options)
        {
            Rect rect = Place(skin.textArea.CalcSize(GUIContent.Temp(string.IsNullOrEmpty(text) ? " " : text)),
                              options);
            return GUI.TextArea(rect, text, -1, skin.textArea);
        }

        // Empty room of that many pixels along the group.
        public static void Space(float pixels)
        {
            bool horizontal = s_Groups.Count > 0 && s_Groups.Peek().horizontal;
            Place(horizontal ? new Vector2(pixels, 0) : new Vector2(0, pixels),
                  new GUILayoutOption[] { Width(horizontal ? pixels : 0) });
        }

        public static void BeginVertical(params GUILayoutOption[] options)
        {
            BeginGroup(false);
        }

        public static void EndVertical()
        {
            EndGroup(false);
        }

        public static void BeginHorizontal(params GUILayoutOption[] options)
        {
            BeginGroup(true);
        }

        public static void EndHorizontal()
        {
            EndGroup(true);
        }

        // A nested group starts where its parent's next control would and
        // takes the room its controls needed when it ends.
        static void BeginGroup(bool horizontal)
        {
            Group group = new Group { horizontal = horizontal };
            if (s_Groups.Count == 0)
            {
                group.rect = new Rect { width = Screen.width, height = Screen.height };
            }
            else
            {
                Group parent = s_Groups.Peek();
                group.rect = parent.horizontal
                                 ? new Rect { x = parent.rect.x + parent.next, y = parent.rect.y, width = 0,
                                              height = parent.rect.height }
                                 : new Rect { x = parent.rect.x, y = parent.rect.y + parent.next,
                                              width = parent.rect.width, height = 0 };
            }
            s_Groups.Push(group);
        }

        static void EndGroup(bool horizontal)
        {
            if (s_Groups.Count == 0 || s_Groups.Peek().horizontal != horizontal)
            {
                Debug.LogError("GUILayout: a group ends that did not begin");
                return;
            }
            Group group = s_Groups.Pop();
            float along = System.Math.Max(0, group.next - kSpacing);
            if (s_Groups.Count > 0)
                Place(horizontal ? new Vector2(along, group.across) : new Vector2(group.across, along),
                      new GUILayoutOption[] { Width(horizontal ? along : s_Groups.Peek().rect.width) });
        }

        // Controls after it are placed inside the area, which is a GUI group
        // of its own, until EndArea.
        public static void BeginArea(Rect screenRect)
        {
            GUI.BeginGroup(screenRect);
            s_Groups.Push(new Group { rect = new Rect { width = screenRect.width, height = screenRect.height } });
            s_Areas.Push(s_Groups.Count);
        }

        public static void EndArea()
        {
            if (s_Areas.Count == 0)
            {
                Debug.LogError("GUILayout.EndArea without a BeginArea");
                return;
            }
            int depth = s_Areas.Pop();
            while (s_Groups.Count >= depth)
                s_Groups.Pop();
            GUI.EndGroup();
        }

        static readonly Stack<int> s_Areas = new Stack<int>();

        // A window whose function places its controls automatically below
        // the title bar.
        public static Rect Window(int id, Rect screenRect, GUI.WindowFunction func, string text)
        {
            GUIStyle style = skin.window;
            return GUI.Window(id, screenRect, delegate(int windowID)
            {
                BeginArea(new Rect { x = style.padding.left, y = style.padding.top,
                                     width = screenRect.width - style.padding.left - style.padding.right,
                                     height = screenRect.height - style.padding.top - style.padding.bottom });
                func(windowID);
                EndArea();
            }, GUIContent.Temp(text), style);
        }

        internal static void ResetGroups()
        {
            s_Groups.Clear();
            s_Areas.Clear();
            s_ScrollViewIDs.Clear();
        }
    }
}
