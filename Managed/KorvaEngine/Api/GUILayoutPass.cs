using System;
using System.Collections.Generic;

// The records behind GUILayout: what each control and group asked for in
// the layout event, the measuring and placing that follows it, and the
// walk through the placed records in the events after it.
namespace KorvaEngine
{
    public partial class GUILayout
    {
        class LayoutEntry
        {
            public float minWidth, minHeight;
            // A width an option fixed: the entry neither stretches along a
            // horizontal group nor fills across a vertical one.
            public bool fixedWidth;
            public bool fixedHeight;
            public bool stretchWidth;
            public Rect rect;
            // A word-wrapped control's style and text: its height is the one
            // its text needs at the width it is given.
            public GUIStyle wrapStyle;
            public string wrapText;

            public void SetNatural(Vector2 natural, bool stretch, GUILayoutOption[] options)
            {
                minWidth = natural.x;
                minHeight = natural.y;
                stretchWidth = stretch;
                ApplyOptions(options);
            }

            public void ApplyOptions(GUILayoutOption[] options)
            {
                if (options == null)
                    return;
                foreach (GUILayoutOption option in options)
                {
                    if (option == null)
                        continue;
                    if (option.isWidth)
                    {
                        minWidth = Math.Max(0, option.value);
                        fixedWidth = true;
                        stretchWidth = false;
                    }
                    else
                    {
                        minHeight = Math.Max(0, option.value);
                        fixedHeight = true;
                    }
                }
            }

            public virtual void Measure()
            {
            }

            // The height for the width the entry will be given, once the
            // widths are known.
            public virtual void FitHeight(float width)
            {
                if (wrapStyle != null && !fixedHeight)
                    minHeight = wrapStyle.CalcHeight(GUIContent.Temp(wrapText), width);
            }

            public virtual void Arrange(Rect placed)
            {
                rect = placed;
            }
        }

        sealed class LayoutGroup : LayoutEntry
        {
            public bool horizontal;
            // An area or a scroll view's contents, which only their own end
            // call closes.
            public bool endsAlone;
            public readonly List<LayoutEntry> entries = new List<LayoutEntry>();

            // Along the group the entries' sizes add up with spacing between
            // them; across it the largest entry counts. Options the group
            // was given win over its contents.
            public override void Measure()
            {
                float along = 0, across = 0;
                bool stretch = false;
                foreach (LayoutEntry entry in entries)
                {
                    entry.Measure();
                    along += horizontal ? entry.minWidth : entry.minHeight;
                    across = Math.Max(across, horizontal ? entry.minHeight : entry.minWidth);
                    stretch = stretch || entry.stretchWidth;
                }
                along += kSpacing * Math.Max(0, entries.Count - 1);
                if (!fixedWidth)
                {
                    minWidth = horizontal ? along : across;
                    stretchWidth = stretch;
                }
                if (!fixedHeight)
                    minHeight = horizontal ? across : along;
            }

            public override void FitHeight(float width)
            {
                float[] widths = horizontal ? WidthsAcross(width) : null;
                float along = 0, across = 0;
                for (int i = 0; i < entries.Count; ++i)
                {
                    LayoutEntry entry = entries[i];
                    entry.FitHeight(horizontal ? widths[i] : entry.fixedWidth ? entry.minWidth : width);
                    along += entry.minHeight;
                    across = Math.Max(across, entry.minHeight);
                }
                along += kSpacing * Math.Max(0, entries.Count - 1);
                if (!fixedHeight)
                    minHeight = horizontal ? across : along;
            }

            public override void Arrange(Rect placed)
            {
                rect = placed;
                if (horizontal)
                    ArrangeAcross(placed);
                else
                    ArrangeDown(placed);
            }

            // Each entry its measured height, below the one before; as wide
            // as the group unless its width is fixed.
            void ArrangeDown(Rect placed)
            {
                float y = placed.y;
                foreach (LayoutEntry entry in entries)
                {
                    float width = entry.fixedWidth ? entry.minWidth : placed.width;
                    entry.Arrange(new Rect { x = placed.x, y = y, width = width, height = entry.minHeight });
                    y += entry.minHeight + kSpacing;
                }
            }

            void ArrangeAcross(Rect placed)
            {
                float[] widths = WidthsAcross(placed.width);
                float x = placed.x;
                for (int i = 0; i < entries.Count; ++i)
                {
                    entries[i].Arrange(
                        new Rect { x = x, y = placed.y, width = widths[i], height = entries[i].minHeight });
                    x += widths[i] + kSpacing;
                }
            }

            // The widths of the entries across a row of that width: entries
            // that stretch share what the others leave as evenly as their own
            // minimum widths allow.
            float[] WidthsAcross(float rowWidth)
            {
                float room = rowWidth - kSpacing * Math.Max(0, entries.Count - 1);
                List<LayoutEntry> sharing = new List<LayoutEntry>();
                foreach (LayoutEntry entry in entries)
                {
                    if (entry.stretchWidth)
                        sharing.Add(entry);
                    else
                        room -= entry.minWidth;
                }
                Dictionary<LayoutEntry, float> widths = new Dictionary<LayoutEntry, float>();
                bool settled = false;
                while (!settled && sharing.Count > 0)
                {
                    settled = true;
                    float share = room / sharing.Count;
                    foreach (LayoutEntry entry in sharing.ToArray())
                    {
                        if (entry.minWidth > share)
                        {
                            widths[entry] = entry.minWidth;
                            room -= entry.minWidth;
                            sharing.Remove(entry);
                            settled = false;
                        }
                    }
                }
                foreach (LayoutEntry entry in sharing)
                    widths[entry] = room / sharing.Count;
                float[] result = new float[entries.Count];
                for (int i = 0; i < entries.Count; ++i)
                {
                    if (!widths.TryGetValue(entries[i], out result[i]))
                        result[i] = entries[i].minWidth;
                }
                return result;
            }
        }

        // A scroll view: its own room in its group, and a vertical group of
        // the controls inside it, as wide as the view shows and as high as
        // they need.
        sealed class LayoutScrollView : LayoutEntry
        {
            public readonly LayoutGroup content = new LayoutGroup { endsAlone = true };

            public override void Measure()
            {
                content.Measure();
            }

            // The view keeps its own height; its contents fit the width it
            // shows, less the bar when they are higher than the view.
            public override void FitHeight(float width)
            {
                content.FitHeight(width);
                if (content.minHeight > minHeight)
                    content.FitHeight(Math.Max(0, width - GUI.kScrollbarSize));
            }

            public override void Arrange(Rect placed)
            {
                rect = placed;
                float height = content.minHeight;
                float width = Math.Max(0, height > placed.height ? placed.width - GUI.kScrollbarSize : placed.width);
                content.Arrange(new Rect { width = width, height = height });
            }
        }

        // What one script, or one window, recorded in its last layout event.
        sealed class LayoutCache
        {
            public LayoutGroup root = new LayoutGroup();
            public readonly List<LayoutGroup> areas = new List<LayoutGroup>();
            public bool placed = true;
            // Where the controls outside any area go: a window's inside its
            // padding; a script's over the whole screen when null.
            public Rect? bounds;

            public void Place()
            {
                placed = true;
                Rect rootRect =
                    bounds.HasValue ? bounds.Value : new Rect { width = Screen.width, height = Screen.height };
                root.Measure();
                root.FitHeight(rootRect.width);
                root.Arrange(rootRect);
                foreach (LayoutGroup area in areas)
                {
                    area.Measure();
                    area.FitHeight(area.rect.width);
                    area.Arrange(area.rect);
                }
            }
        }

        // One GUI pass of a script or window through its cache: recording
        // in the layout event, taking placed rectangles in the others.
        sealed class LayoutPass
        {
            sealed class Frame
            {
                public LayoutGroup group;
                public int next;
            }

            public readonly LayoutCache cache;
            public readonly bool layout;
            public readonly Stack<int> areaDepths = new Stack<int>();
            public readonly Stack<int> scrollDepths = new Stack<int>();
            public readonly int floor = 1;
            readonly List<Frame> m_Frames = new List<Frame>();
            int m_NextArea;

            public LayoutPass(LayoutCache cache, bool layout)
            {
                this.cache = cache;
                this.layout = layout;
                Push(cache.root);
            }

            public void Push(LayoutGroup group)
            {
                m_Frames.Add(new Frame { group = group });
            }

            public void Pop()
            {
                m_Frames.RemoveAt(m_Frames.Count - 1);
            }

            public LayoutGroup Top()
            {
                return m_Frames[m_Frames.Count - 1].group;
            }

            public int Depth()
            {
                return m_Frames.Count;
            }

            public void Add(LayoutEntry entry)
            {
                Top().entries.Add(entry);
            }

            // The next recorded entry of the innermost group; a control the
            // layout event did not see gets no room until the next one.
            public LayoutEntry Next()
            {
                Frame frame = m_Frames[m_Frames.Count - 1];
                if (frame.next < frame.group.entries.Count)
                    return frame.group.entries[frame.next++];
                return new LayoutEntry();
            }

            public LayoutGroup NextArea()
            {
                if (layout)
                {
                    LayoutGroup area = new LayoutGroup { endsAlone = true };
                    cache.areas.Add(area);
                    return area;
                }
                if (m_NextArea < cache.areas.Count)
                    return cache.areas[m_NextArea++];
                return new LayoutGroup { endsAlone = true };
            }
        }

        static readonly Dictionary<int, LayoutCache> s_ScriptCaches = new Dictionary<int, LayoutCache>();
        static readonly Dictionary<int, Dictionary<int, LayoutCache>> s_WindowCaches =
            new Dictionary<int, Dictionary<int, LayoutCache>>();
        static LayoutPass s_Pass;
        // The pass begun and not yet asked for, made by the first GUILayout
        // call as it would have been at the start: a pass that places no
        // control through GUILayout (the windows' passes, a script that
        // draws with GUI alone) then makes no records, which cost more than
        // the rest of the pass's start.
        static LayoutCache s_PendingCache;
        static bool s_PendingLayout;

        static LayoutPass CurrentPass()
        {
            if (s_Pass == null)
            {
                // Outside a GUI pass controls are given no room.
                s_Pass = new LayoutPass(s_PendingCache != null ? s_PendingCache : new LayoutCache(), s_PendingLayout);
                s_PendingCache = null;
                s_PendingLayout = false;
            }
            GUI.RunningWindowUsesLayout();
            return s_Pass;
        }

        static void BeginPass(LayoutCache cache, Event evt)
        {
            bool layout = evt != null && evt.type == EventType.Layout;
            // Nothing reads an empty root's own size or place, only what its
            // entries were given: a cache that recorded nothing keeps its
            // root and skips placing, as most scripts' caches do.
            bool recorded = cache.root.entries.Count > 0 || cache.areas.Count > 0;
            if (layout)
            {
                if (recorded)
                    cache.root = new LayoutGroup();
                cache.areas.Clear();
                cache.placed = false;
            }
            else if (!cache.placed)
            {
                if (recorded)
                    cache.Place();
                cache.placed = true;
            }
            s_Pass = null;
            s_PendingCache = cache;
            s_PendingLayout = layout;
        }

        // Each script keeps its id list for good, so the list keeps the
        // script's records too; the table stays the owner of the records.
        internal static void BeginScriptPass(int instanceID, IDList idList, Event evt)
        {
            LayoutCache cache =
                idList != null && idList.layoutCacheOwner == instanceID ? (LayoutCache)idList.layoutCache : null;
            if (cache == null && !s_ScriptCaches.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                s_ScriptCaches[instanceID] = cache;
            }
            if (idList != null)
            {
                idList.layoutCache = cache;
                idList.layoutCacheOwner = instanceID;
            }
            BeginPass(cache, evt);
        }

        // bounds: where the window's controls go, in its own positions.
        internal static void BeginWindowPass(int ownerInstanceID, int windowID, Rect bounds, Event evt)
        {
            Dictionary<int, LayoutCache> windows;
            if (!s_WindowCaches.TryGetValue(ownerInstanceID, out windows))
            {
                windows = new Dictionary<int, LayoutCache>();
                s_WindowCaches[ownerInstanceID] = windows;
            }
            LayoutCache cache;
            if (!windows.TryGetValue(windowID, out cache))
            {
                cache = new LayoutCache();
                windows[windowID] = cache;
            }
            cache.bounds = bounds;
            BeginPass(cache, evt);
        }

        // A script component that goes keeps no records; the engine calls
        // this as it lets go of the component's script instance.
        internal static void ForgetScript(int instanceID)
        {
            s_ScriptCaches.Remove(instanceID);
        }

        // A window no script asks for any more keeps no records.
        internal static void ForgetWindow(int ownerInstanceID, int windowID)
        {
            Dictionary<int, LayoutCache> windows;
            if (!s_WindowCaches.TryGetValue(ownerInstanceID, out windows))
                return;
            windows.Remove(windowID);
            if (windows.Count == 0)
                s_WindowCaches.Remove(ownerInstanceID);
        }

        internal static void ResetGroups()
        {
            s_Pass = null;
            s_PendingCache = null;
            s_PendingLayout = false;
        }
    }
}
