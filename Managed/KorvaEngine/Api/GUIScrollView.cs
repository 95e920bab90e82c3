using System;
using System.Collections.Generic;

// Scroll views and scrollbars of the immediate-mode GUI.
namespace KorvaEngine
{
    public partial class GUI
    {
        internal const float kScrollbarSize = 12;
        const float kMinThumbLength = 8;
        // Pixels a wheel step scrolls.
        const float kWheelStep = 20;
        static readonly int s_ScrollViewHint = "ScrollView".GetHashCode();
        static readonly int s_ScrollbarHint = "Scrollbar".GetHashCode();
        static readonly Stack<int> s_ScrollViews = new Stack<int>();
        // Where in the thumb the dragging press was, along the bar.
        static float s_ThumbGrab;

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue,
                                              float bottomValue)
        {
            return Scrollbar(GUIUtility.GetControlID(s_ScrollbarHint), position, value, size, topValue, bottomValue,
                             false);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue,
                                                float rightValue)
        {
            return Scrollbar(GUIUtility.GetControlID(s_ScrollbarHint), position, value, size, leftValue, rightValue,
                             true);
        }

        // A bar showing size of the range from start to end at value: the
        // thumb is dragged, a press beside it moves a size towards the press,
        // and the value stays between start and end - size. A disabled bar
        // does not move.
        static float Scrollbar(int id, Rect position, float value, float size, float start, float end,
                               bool horizontal)
        {
            // A range from a larger start down to a smaller end (a meter full
            // at its top) is the mirror of the one from -start to -end.
            if (start > end)
                return -Scrollbar(id, position, -value, size, -start, -end, horizontal);
            GUIStyle barStyle = horizontal ? styles.horizontalScrollbar : styles.verticalScrollbar;
            GUIStyle thumbStyle = horizontal ? styles.horizontalScrollbarThumb : styles.verticalScrollbarThumb;
            float last = Math.Max(start, end - size);
            value = Math.Min(Math.Max(value, start), last);
            Event evt = Event.current;
            if (evt == null)
                return value;
            Rect screen = ToScreen(position);
            float trackStart = horizontal ? screen.x : screen.y;
            float trackLength = horizontal ? screen.width : screen.height;
            float range = end - start;
            float thumbLength = range > 0 ? Math.Min(trackLength, Math.Max(kMinThumbLength, trackLength * size / range))
                                          : trackLength;
            float travel = trackLength - thumbLength;
            float thumbStart = trackStart + (last > start ? (value - start) / (last - start) * travel : 0);
            Rect thumb = horizontal
                             ? new Rect { x = thumbStart, y = screen.y, width = thumbLength, height = screen.height }
                             : new Rect { x = screen.x, y = thumbStart, width = screen.width, height = thumbLength };
            float mouse = horizontal ? evt.screenMousePosition.x : evt.screenMousePosition.y;
            switch (evt.type)
            {
            case EventType.MouseDown:
                if (!s_Enabled || !Hits(screen, evt.screenMousePosition))
                    break;
                if (Contains(thumb, evt.screenMousePosition))
                {
                    GUIUtility.hotControl = id;
                    s_ThumbGrab = mouse - thumbStart;
                }
                else
                {
                    value = Math.Min(Math.Max(mouse < thumbStart ? value - size : value + size, start), last);
                }
                evt.Use();
                break;
            case EventType.MouseDrag:
                if (GUIUtility.hotControl != id)
                    break;
                if (s_Enabled && travel > 0)
                    value = start + (mouse - s_ThumbGrab - trackStart) / travel * (last - start);
                value = Math.Min(Math.Max(value, start), last);
                evt.Use();
                break;
            case EventType.MouseUp:
                ReleaseHotControl(id, evt);
                break;
            case EventType.Repaint:
                DefaultGUIStyles.current.MakeBackgrounds();
                barStyle.Draw(screen, GUIContent.Temp(""), false, false, false, false);
                thumbStyle.Draw(thumb, GUIContent.Temp(""), false, GUIUtility.hotControl == id, false, false);
                break;
            }
            return value;
        }

        // Controls up to EndScrollView are placed in viewRect's positions and
        // shown through position, scrolled by the returned position; bars
        // appear along the sides the view is too small for, and the wheel
        // scrolls while the mouse is over the view.
        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            int id = GUIUtility.GetControlID(s_ScrollViewHint);
            // The bars' ids are taken whether they show or not: a view whose
            // bars show only once the layout event has measured it must not
            // give the controls after it other ids in the other events.
            int verticalBarID = GUIUtility.GetControlID(s_ScrollbarHint);
            int horizontalBarID = GUIUtility.GetControlID(s_ScrollbarHint);
            bool vertical = viewRect.height > position.height;
            bool horizontal = viewRect.width > position.width;
            // A bar takes room from the other direction.
            vertical = vertical || (horizontal && viewRect.height > position.height - kScrollbarSize);
            horizontal = horizontal || (vertical && viewRect.width > position.width - kScrollbarSize);
            Rect clip = new Rect { x = position.x, y = position.y,
                                   width = Math.Max(0, position.width - (vertical ? kScrollbarSize : 0)),
                                   height = Math.Max(0, position.height - (horizontal ? kScrollbarSize : 0)) };
            Event evt = Event.current;
            if (evt != null && evt.type == EventType.ScrollWheel && s_Enabled &&
                Hits(ToScreen(clip), evt.screenMousePosition))
            {
                scrollPosition.x += evt.delta.x * kWheelStep;
                scrollPosition.y += evt.delta.y * kWheelStep;
                evt.Use();
            }
            scrollPosition.x = Math.Min(Math.Max(scrollPosition.x, 0), Math.Max(0, viewRect.width - clip.width));
            scrollPosition.y = Math.Min(Math.Max(scrollPosition.y, 0), Math.Max(0, viewRect.height - clip.height));
            if (vertical)
                scrollPosition.y = Scrollbar(
                    verticalBarID,
                    new Rect { x = clip.x + clip.width, y = clip.y, width = kScrollbarSize, height = clip.height },
                    scrollPosition.y, clip.height, 0, viewRect.height, false);
            if (horizontal)
                scrollPosition.x = Scrollbar(
                    horizontalBarID,
                    new Rect { x = clip.x, y = clip.y + clip.height, width = clip.width, height = kScrollbarSize },
                    scrollPosition.x, clip.width, 0, viewRect.width, true);
            Rect screen = ToScreen(clip);
            BeginClip(screen, new Vector2(screen.x - scrollPosition.x - viewRect.x,
                                          screen.y - scrollPosition.y - viewRect.y));
            s_ScrollViews.Push(id);
            return scrollPosition;
        }

        public static void EndScrollView()
        {
            if (s_ScrollViews.Count == 0)
            {
                Debug.LogError("GUI.EndScrollView without a BeginScrollView");
                return;
            }
            s_ScrollViews.Pop();
            EndGroup();
        }
    }

    public partial class GUILayout
    {
        static readonly int s_LayoutScrollHint = "GUILayout.ScrollView".GetHashCode();

        // A scroll view as wide as its group (unless options say) and as
        // high as its options say, 100 pixels without; its controls are
        // placed below each other as wide as the view shows, so it scrolls
        // only up and down.
        public static Vector2 BeginScrollView(Vector2 scrollPosition, params GUILayoutOption[] options)
        {
            GUIUtility.GetControlID(s_LayoutScrollHint);
            LayoutPass pass = CurrentPass();
            LayoutScrollView view;
            if (pass.layout)
            {
                view = new LayoutScrollView();
                view.SetNatural(new Vector2(0, 100), true, options);
                pass.Add(view);
            }
            else
            {
                view = pass.Next() as LayoutScrollView;
                if (view == null)
                    view = new LayoutScrollView();
            }
            Rect content = view.content.rect;
            Vector2 shown = GUI.BeginScrollView(view.rect, scrollPosition,
                                                new Rect { width = content.width, height = content.height });
            // The layout event has no rectangles yet: clamped to them, every
            // view would be back at its top once a frame.
            if (!pass.layout)
                scrollPosition = shown;
            pass.Push(view.content);
            pass.scrollDepths.Push(pass.Depth());
            return scrollPosition;
        }

        public static void EndScrollView()
        {
            LayoutPass pass = CurrentPass();
            if (pass.scrollDepths.Count == 0)
            {
                Debug.LogError("GUILayout.EndScrollView without a BeginScrollView");
                return;
            }
            int depth = pass.scrollDepths.Pop();
            while (pass.Depth() >= depth)
                pass.Pop();
            GUI.EndScrollView();
        }
    }
}
