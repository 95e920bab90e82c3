using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// The immediate-mode GUI's native state, control ids, clipboard, skin,
// gizmos and event texts as the managed GUI reaches them, in a process of
// its own (control ids count from 1 for the process).
namespace KorvaEngine.Tests
{
    public sealed class GUIBindings
    {
        // A control id list of the engine's; it lives until the suite ends.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr NewHintList();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetCaretBlinkTime(int milliseconds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool IsEngineGUIStateReset();

        // The native records of GUI styles the engine holds.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int StyleRecordCount();

        static object CallInternal(Type type, string name, params object[] arguments)
        {
            MethodInfo method = type.GetMethod(name, BindingFlags.NonPublic | BindingFlags.Static);
            return method.Invoke(null, arguments);
        }

        static int Next(IntPtr list, int hint)
        {
            return (int)CallInternal(typeof(GUIUtility), "CalculateNextFromHintList", list, hint);
        }

        static int Size(IntPtr list)
        {
            return (int)CallInternal(typeof(GUIUtility), "GetContentsSize", list);
        }

        [Test]
        void DepthAndControlIDsStartAtOne()
        {
            Assert.AreEqual(1, GUI.depth, "depth before any GUI use");
            IntPtr list = NewHintList();
            int[] hints = { 5, 7, 9 };
            for (int i = 0; i < hints.Length; ++i)
                Assert.AreEqual(i + 1, Next(list, hints[i]), "fresh id " + i);
            Assert.AreEqual(3, Size(list), "three fresh ids");

            CallInternal(typeof(GUIUtility), "ResetIdx", list);
            Assert.AreEqual(1, Next(list, 5), "the same hint after a reset: the same id");
            Assert.AreEqual(3, Next(list, 9), "a later hint: the read index moves past it");
            Assert.AreEqual(4, Next(list, 5), "the first hint again without a reset: a new id");
            Assert.AreEqual(4, Size(list), "appended");

            IntPtr forged = new IntPtr(list.ToInt64() + 8);
            Assert.AreEqual(0, Next(forged, 5), "an address that holds no list");
            Assert.AreEqual(0, Size(forged), "has no entries");
            Assert.AreEqual(4, Size(list), "and the live list is unchanged");
        }

        [Test]
        void TheCursorBlinksAtTheSettingsRate()
        {
            int[] blinkTimes = { 500, 250, 0 };
            float[] speeds = { 2, 4, 0 };
            for (int i = 0; i < blinkTimes.Length; ++i)
            {
                SetCaretBlinkTime(blinkTimes[i]);
                Assert.AreEqual(speeds[i], (float)CallInternal(typeof(GUISettings), "Internal_GetCursorFlashSpeed"),
                                "blink time " + blinkTimes[i]);
            }
            SetCaretBlinkTime(500);
            Assert.AreEqual(0f, (float)CallInternal(typeof(GUIStyle), "Internal_GetCursorFlashOffset"),
                            "no input yet");
        }

        [Test]
        void EventTextsBelongToTheirEvent()
        {
            Event source = new Event();
            source.type = EventType.KeyDown;
            Assert.AreEqual("", source.commandName, "no text");
            source.commandName = "Copy";
            Event copy = new Event(source);
            source.commandName = "Paste";
            Assert.AreEqual("Copy", copy.commandName, "the copy keeps a text of its own");
            Assert.AreEqual("Paste", source.commandName, "the source's new text");
            Assert.AreEqual(EventType.KeyDown, copy.type, "the record copied");
            source.commandName = null;
            Assert.AreEqual("", source.commandName, "text taken away");
            Assert.AreEqual("Copy", copy.commandName, "the copy's text stays");

            string[] forged = { "0", "1", "4096" };
            foreach (string address in forged)
                Assert.AreEqual("", (string)CallInternal(typeof(Event), "ConvertCStringToString",
                                                         new IntPtr(long.Parse(address))), "address " + address);
            Assert.Throws<ArgumentNullException>(() => new Event(null), null, "a copy of nothing");
        }

        static IntPtr TextAddress(Event evt)
        {
            FieldInfo text = typeof(Event).GetField("m_CommandName", BindingFlags.NonPublic | BindingFlags.Instance);
            return (IntPtr)text.GetValue(evt);
        }

        // Events with texts, each replaced once and half of them copies, made
        // and dropped in a call of their own so that no reference to them
        // stays on the stack; the addresses of their last texts.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static IntPtr[] DropEventsWithTexts(int count)
        {
            IntPtr[] addresses = new IntPtr[count];
            for (int i = 0; i < count; ++i)
            {
                Event evt = new Event();
                evt.commandName = "replaced";
                evt.commandName = "dropped " + i;
                addresses[i] = TextAddress(i % 2 == 0 ? evt : new Event(evt));
            }
            return addresses;
        }

        [Test]
        void ACollectedEventFreesItsTextAndAKeptOneKeepsIt()
        {
            Event kept = new Event();
            kept.commandName = "first";
            kept.commandName = "kept";
            Event keptCopy = new Event(kept);
            IntPtr[] dropped = DropEventsWithTexts(200);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            int freed = 0;
            foreach (IntPtr address in dropped)
            {
                if ((string)CallInternal(typeof(Event), "ConvertCStringToString", address) == "")
                    ++freed;
            }
            // The collector may keep the odd object that a stale stack slot
            // still points at; none freed means the texts leak.
            Assert.IsTrue(freed >= dropped.Length / 2, freed + " of " + dropped.Length + " texts freed");
            Assert.AreEqual("kept", kept.commandName, "a live event's text");
            Assert.AreEqual("kept", keptCopy.commandName, "a live copy's text");
            GC.KeepAlive(kept);
            GC.KeepAlive(keptCopy);
        }

        // Styles made and dropped in a call of their own, so that no
        // reference to them stays on the stack; each drawn once.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static void DropStyles(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                GUIStyle style = new GUIStyle();
                style.alignment = TextAnchor.MiddleRight;
                style.CalcSize(new GUIContent("dropped " + i));
            }
        }

        [Test]
        void ACollectedStyleFreesItsRecordAndAKeptOneKeepsIt()
        {
            GUIStyle kept = new GUIStyle();
            kept.padding = new RectOffset(3, 5, 0, 0);
            int before = StyleRecordCount();
            DropStyles(200);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            // The records of collected styles go when the next one is made
            // (or sooner, when the collector ran while they were made).
            GUIStyle next = new GUIStyle();
            int freed = before + 201 - StyleRecordCount();
            // The collector may keep the odd object that a stale stack slot
            // still points at; none freed means the records leak.
            Assert.IsTrue(freed >= 100, freed + " of 200 records freed");
            Assert.AreEqual(8f, kept.CalcSize(new GUIContent("")).x, "a live style keeps its padding");
            GC.KeepAlive(kept);
            GC.KeepAlive(next);
        }

        // A key event as the engine's input makes it: a typed character, or a
        // key with its modifiers.
        static Event Key(char character, KeyCode key, EventModifiers modifiers)
        {
            Event evt = new Event();
            evt.type = EventType.KeyDown;
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(Event).GetField("m_Character", flags).SetValue(evt, (ushort)character);
            typeof(Event).GetField("m_KeyCode", flags).SetValue(evt, (ushort)key);
            typeof(Event).GetField("m_Modifiers", flags).SetValue(evt, (int)modifiers);
            return evt;
        }

        [Test]
        void ATextFieldTakesTypedCharactersKeysAndAPaste()
        {
            Type editorType = typeof(GUI).Assembly.GetType("KorvaEngine.TextEditor");
            object editor = Activator.CreateInstance(editorType, true);
            MethodInfo take = editorType.GetMethod("Take");
            MethodInfo handle = editorType.GetMethod("HandleKey");
            FieldInfo text = editorType.GetField("text");
            take.Invoke(editor, new object[] { 7, "ab" });
            GUIUtility.systemCopyBuffer = "xy\nz";
            EventModifiers none = EventModifiers.None;
            EventModifiers shift = EventModifiers.Shift;
            EventModifiers control = EventModifiers.Control;
            // Key, whether the field takes it, and the text after it.
            object[][] steps = {
                new object[] { Key('c', KeyCode.None, none), true, "abc" },
                new object[] { Key('\n', KeyCode.None, none), false, "abc" },
                new object[] { Key('\t', KeyCode.None, none), false, "abc" },
                new object[] { Key((char)0, KeyCode.LeftArrow, none), true, "abc" },
                new object[] { Key((char)0, KeyCode.Backspace, none), true, "ac" },
                new object[] { Key((char)0, KeyCode.V, control), true, "axyzc" },
                new object[] { Key((char)0, KeyCode.Home, shift), true, "axyzc" },
                new object[] { Key((char)0, KeyCode.C, control), true, "axyzc" },
                new object[] { Key('Q', KeyCode.None, none), true, "Qc" },
                new object[] { Key((char)0, KeyCode.End, none), true, "Qc" },
                new object[] { Key((char)0, KeyCode.Delete, none), true, "Qc" },
                new object[] { Key((char)0, KeyCode.Return, none), false, "Qc" },
            };
            for (int i = 0; i < steps.Length; ++i)
            {
                bool taken = (bool)handle.Invoke(editor, new object[] { steps[i][0], false });
                Assert.AreEqual((bool)steps[i][1], taken, "step " + i + " taken");
                Assert.AreEqual((string)steps[i][2], (string)text.GetValue(editor), "step " + i + " text");
            }
            Assert.AreEqual("axyz", GUIUtility.systemCopyBuffer, "the selection copied");
        }

        // The text with every unit beyond ASCII written as its number, so a
        // failure's report shows half a character too.
        static string Units(string text)
        {
            string units = "";
            foreach (char c in text)
                units += c < 128 ? c.ToString() : "\\u" + ((int)c).ToString("x4");
            return units;
        }

        [Test]
        void KeysTakeAndPassACharacterOfTwoUnitsWhole()
        {
            Type editorType = typeof(GUI).Assembly.GetType("KorvaEngine.TextEditor");
            object editor = Activator.CreateInstance(editorType, true);
            MethodInfo take = editorType.GetMethod("Take");
            MethodInfo handle = editorType.GetMethod("HandleKey");
            FieldInfo text = editorType.GetField("text");
            FieldInfo cursor = editorType.GetField("cursor");
            const string emoji = "\ud83d\ude00";
            EventModifiers none = EventModifiers.None;
            // The text before, the cursor, the key; the text and the cursor after.
            object[][] steps = {
                new object[] { "a" + emoji, 3, KeyCode.Backspace, "a", 1 },
                new object[] { emoji + "b", 0, KeyCode.Delete, "b", 0 },
                new object[] { "a" + emoji + "b", 3, KeyCode.LeftArrow, "a" + emoji + "b", 1 },
                new object[] { "a" + emoji + "b", 1, KeyCode.RightArrow, "a" + emoji + "b", 3 },
                new object[] { "ab", 2, KeyCode.Backspace, "a", 1 },
            };
            for (int i = 0; i < steps.Length; ++i)
            {
                take.Invoke(editor, new object[] { 100 + i, (string)steps[i][0] });
                cursor.SetValue(editor, (int)steps[i][1]);
                editorType.GetField("selectEnd").SetValue(editor, (int)steps[i][1]);
                handle.Invoke(editor, new object[] { Key((char)0, (KeyCode)steps[i][2], none), false });
                Assert.AreEqual(Units((string)steps[i][3]), Units((string)text.GetValue(editor)), "step " + i + " text");
                Assert.AreEqual((int)steps[i][4], (int)cursor.GetValue(editor), "step " + i + " cursor");
            }

            MethodInfo cut = editorType.GetMethod("Cut", BindingFlags.NonPublic | BindingFlags.Static);
            // The text, the length allowed, what is kept.
            object[][] cuts = {
                new object[] { "ab" + emoji, 3, "ab" },
                new object[] { "ab" + emoji, 4, "ab" + emoji },
                new object[] { "ab" + emoji + "c", 4, "ab" + emoji },
                new object[] { "abc", 2, "ab" },
                new object[] { emoji, 0, "" },
            };
            foreach (object[] c in cuts)
                Assert.AreEqual(Units((string)c[2]), Units((string)cut.Invoke(null, new object[] { c[0], c[1] })),
                                "at most " + c[1] + " of " + ((string)c[0]).Length + " units");
        }

        [Test]
        void ClipboardSkinAndGizmosAnswerWhatAPlayerHas()
        {
            string[] given = { "name", "two\nlines", "cut\0here", "" };
            string[] read = { "name", "two\nlines", "cut", "" };
            for (int i = 0; i < given.Length; ++i)
            {
                GUIUtility.systemCopyBuffer = given[i];
                Assert.AreEqual(read[i], GUIUtility.systemCopyBuffer, "copy buffer " + i);
            }

            Assert.IsTrue(CallInternal(typeof(GUIUtility), "Internal_LoadSkin", true) == null, "no editor skin");
            BindingChecks.ExpectLogged("Asked for builtin editor skin in a player - This should NEVER happen",
                                       "editor skin");
            Assert.IsTrue(CallInternal(typeof(GUIUtility), "Internal_LoadSkin", false) == null,
                          "no game skin among the resources");

            Gizmos.color = Color.red;
            Gizmos.matrix = new Matrix4x4();
            Gizmos.DrawCube(Vector3.zero, Vector3.one);
            Assert.AreEqual(Color.white.ToString(), Gizmos.color.ToString(), "gizmo colour");
            Assert.AreEqual(Matrix4x4.identity, Gizmos.matrix, "gizmo matrix");
        }

        // ---- Controls, windows and scroll views as the engine's passes drive them

        static Event MakeEvent(EventType type, float x, float y, float dx, float dy)
        {
            Event evt = new Event();
            evt.type = type;
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(Event).GetField("m_MousePosition", flags).SetValue(evt, new Vector2(x, y));
            typeof(Event).GetField("m_Delta", flags).SetValue(evt, new Vector2(dx, dy));
            return evt;
        }

        // One script's GUI as the engine runs it for one event: a layout
        // event first, then the event, each through the window pass and the
        // script (which the event skips once the windows used it); windows
        // are drawn after the script. The type the event ended with.
        sealed class GUIScript
        {
            public readonly IDList ids = new IDList(NewHintList());
            public int instanceID;
            public Action onGUI;

            void Run(Event evt)
            {
                GUI.BeginWindows(evt, 0, null);
                if (evt.type == EventType.Used)
                    return;
                GUIUtility.BeginGUI(evt, 0, instanceID, ids);
                onGUI();
                GUIUtility.EndGUI(1, 1, ids);
            }

            public EventType Send(EventType type, float x, float y, float dx = 0, float dy = 0)
            {
                return Send(MakeEvent(type, x, y, dx, dy));
            }

            public EventType Send(Event evt)
            {
                Run(MakeEvent(EventType.Layout, evt.mousePosition.x, evt.mousePosition.y, 0, 0));
                Run(evt);
                return evt.type;
            }
        }

        [Test]
        void AScrollbarRunsFromItsStartToItsEndEitherWay()
        {
            GUIUtility.hotControl = 0;
            float value = 0;
            float start = 0, end = 0;
            GUIScript script = new GUIScript { instanceID = 9005 };
            // A bar 200 high at the top-left corner with a thumb of no size:
            // 8 pixels long, travelling 192.
            script.onGUI = delegate { value = GUI.VerticalScrollbar(new Rect(0, 0, 20, 200), value, 0, start, end); };
            // Start and end, the value given, then after a press at the
            // thumb's middle and a drag of 48 pixels down (past the bar's
            // end for a thumb at its bottom).
            float[][] cases = {
                new float[] { 0, 1, 0.25f, 0.5f },
                new float[] { 1, 0, 0.75f, 0.5f },
                new float[] { 10, 0, 12, 7.5f },
                new float[] { 10, 0, -3, 0 },
            };
            for (int i = 0; i < cases.Length; ++i)
            {
                start = cases[i][0];
                end = cases[i][1];
                value = cases[i][2];
                float kept = Math.Min(Math.Max(value, Math.Min(start, end)), Math.Max(start, end));
                script.Send(EventType.Repaint, 0, 0);
                Assert.AreEqual(kept, value, "case " + i + ": the value kept in the range");
                float thumb = 192 * (value - start) / (end - start) + 4;
                script.Send(EventType.MouseDown, 10, thumb);
                script.Send(EventType.MouseDrag, 10, thumb + 48, 0, 48);
                script.Send(EventType.MouseUp, 10, thumb + 48);
                Assert.IsTrue(Math.Abs(cases[i][3] - value) < 0.001f,
                              "case " + i + ": dragged to " + value + ", not " + cases[i][3]);
            }
        }

        [Test]
        void WindowsTakeInputFrontFirstDrawBackFirstAndComeForwardWhenPressed()
        {
            GUIUtility.hotControl = 0;
            List<string> seen = new List<string>();
            Rect a = new Rect(10, 10, 100, 80);
            Rect b = new Rect(60, 40, 100, 80);
            bool showB = true;
            GUI.WindowFunction note = delegate(int id)
            {
                seen.Add(Event.current.type + " " + id);
                GUI.DragWindow(new Rect(0, 0, 10000, 20));
            };
            GUIScript script = new GUIScript { instanceID = 9001 };
            script.onGUI = delegate
            {
                a = GUI.Window(1, a, note, "A");
                if (showB)
                    b = GUI.Window(2, b, note, "B");
                if (GUI.Button(new Rect(200, 200, 50, 20), "under"))
                    seen.Add("button");
            };
            // Event, where, what the windows and the script saw, the event
            // used.
            object[][] steps = {
                new object[] { EventType.Repaint, 0f, 0f, "Repaint 1,Repaint 2", false },
                new object[] { EventType.MouseDown, 70f, 50f, "MouseDown 2", true },
                new object[] { EventType.MouseUp, 70f, 50f, "MouseUp 2", true },
                new object[] { EventType.MouseDown, 20f, 20f, "MouseDown 2,MouseDown 1", true },
                new object[] { EventType.MouseUp, 20f, 20f, "MouseUp 1", true },
                new object[] { EventType.Repaint, 0f, 0f, "Repaint 2,Repaint 1", false },
                new object[] { EventType.MouseDown, 210f, 205f, "MouseDown 1,MouseDown 2", true },
                new object[] { EventType.MouseUp, 210f, 205f, "MouseUp 1,MouseUp 2,button", true },
            };
            for (int i = 0; i < steps.Length; ++i)
            {
                seen.Clear();
                EventType after = script.Send((EventType)steps[i][0], (float)steps[i][1], (float)steps[i][2]);
                Assert.AreEqual((string)steps[i][3], string.Join(",", seen.ToArray()), "step " + i + " seen");
                Assert.AreEqual((bool)steps[i][4], after == EventType.Used, "step " + i + " used");
            }

            // A drag the script did not see (the window used it) is kept
            // when the script hands back its older rectangle in the next
            // layout event.
            script.Send(EventType.MouseDown, 20, 15);
            script.Send(EventType.MouseDrag, 25, 22, 5, 7);
            script.Send(EventType.MouseUp, 25, 22);
            Assert.AreEqual(new Rect(15, 17, 100, 80), a, "the dragged window's rectangle");

            // A window the script no longer asks for is neither drawn nor
            // given events from the first event whose layout missed it.
            showB = false;
            seen.Clear();
            script.Send(EventType.MouseDown, 150, 110);
            script.Send(EventType.MouseUp, 150, 110);
            Assert.AreEqual("MouseDown 1,MouseUp 1", string.Join(",", seen.ToArray()), "a click where it was");
            showB = true;
            script.Send(EventType.Repaint, 0, 0);
            showB = false;
            seen.Clear();
            script.Send(EventType.Repaint, 0, 0);
            Assert.AreEqual("Repaint 1", string.Join(",", seen.ToArray()), "only the window still asked for");
        }

        [Test]
        void AWindowThatThrowsKeepsNoOtherWindowFromItsTurn()
        {
            GUIUtility.hotControl = 0;
            List<string> seen = new List<string>();
            GUIScript script = new GUIScript { instanceID = 9008 };
            script.onGUI = delegate
            {
                GUI.Window(11, new Rect(10, 10, 100, 80), delegate(int id)
                {
                    seen.Add(Event.current.type + " 11");
                    throw new InvalidOperationException("window failed");
                }, "Back");
                GUI.Window(12, new Rect(300, 10, 100, 80),
                           delegate(int id) { seen.Add(Event.current.type + " 12"); }, "Front");
            };
            Assert.Throws<InvalidOperationException>(() => script.Send(EventType.Repaint, 0, 0), "window failed",
                                                     "the first frame");
            // Event, where: each window has its turn, and the exception
            // still comes out.
            object[][] steps = {
                new object[] { EventType.Repaint, 0f, 0f, "Repaint 11,Repaint 12" },
                new object[] { EventType.MouseDown, 500f, 500f, "MouseDown 12,MouseDown 11" },
            };
            foreach (object[] step in steps)
            {
                seen.Clear();
                EventType type = (EventType)step[0];
                Assert.Throws<InvalidOperationException>(() => script.Send(type, (float)step[1], (float)step[2]),
                                                         "window failed", type + " throws");
                Assert.AreEqual((string)step[3], string.Join(",", seen.ToArray()), type + " seen");
            }
        }

        [Test]
        void APressOnAControlOfABackWindowBringsTheWindowToTheFront()
        {
            GUIUtility.hotControl = 0;
            List<string> seen = new List<string>();
            GUIScript script = new GUIScript { instanceID = 9006 };
            script.onGUI = delegate
            {
                GUI.Window(4, new Rect(10, 10, 100, 80), delegate(int id)
                {
                    seen.Add(Event.current.type + " 4");
                    if (GUI.Button(new Rect(5, 25, 40, 20), "back"))
                        seen.Add("button");
                }, "Back");
                GUI.Window(5, new Rect(60, 40, 100, 80),
                           delegate(int id) { seen.Add(Event.current.type + " 5"); }, "Front");
            };
            script.Send(EventType.Repaint, 0, 0);
            // Event, where, what the windows saw: the button's press and
            // release are the back window's, and it is in front after them.
            object[][] steps = {
                new object[] { EventType.Repaint, 0f, 0f, "Repaint 4,Repaint 5" },
                new object[] { EventType.MouseDown, 20f, 40f, "MouseDown 5,MouseDown 4" },
                new object[] { EventType.MouseUp, 20f, 40f, "MouseUp 4,button" },
                new object[] { EventType.Repaint, 0f, 0f, "Repaint 5,Repaint 4" },
            };
            for (int i = 0; i < steps.Length; ++i)
            {
                seen.Clear();
                script.Send((EventType)steps[i][0], (float)steps[i][1], (float)steps[i][2]);
                Assert.AreEqual((string)steps[i][3], string.Join(",", seen.ToArray()), "step " + i);
            }
        }

        static void ButtonAt(List<string> pressed, Rect position, string text)
        {
            if (GUI.Button(position, text))
                pressed.Add(text);
        }

        [Test]
        void PressesReachControlsOnlyWhereTheirGroupScrollViewOrWindowShowsThem()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            Action[] guis = {
                // The button reaches past the group's right edge at 300.
                delegate
                {
                    GUI.BeginGroup(new Rect(200, 20, 100, 50));
                    ButtonAt(pressed, new Rect(50, 0, 200, 40), "Grouped");
                    GUI.EndGroup();
                },
                // Six entries in a view 60 pixels high: the fourth lies under
                // the view, where the button below it is drawn.
                delegate
                {
                    GUI.BeginScrollView(new Rect(0, 0, 100, 60), new Vector2(), new Rect(0, 0, 80, 120));
                    for (int i = 0; i < 6; ++i)
                        ButtonAt(pressed, new Rect(0, i * 20, 80, 20), "Entry " + i);
                    GUI.EndScrollView();
                    ButtonAt(pressed, new Rect(0, 62, 80, 20), "Below");
                },
                // A window's button that reaches past the window's edge.
                delegate
                {
                    GUI.Window(6, new Rect(300, 300, 100, 60),
                               delegate(int id) { ButtonAt(pressed, new Rect(50, 30, 200, 20), "Windowed"); },
                               "Cut");
                },
                // A group inside a group shows only where both do.
                delegate
                {
                    GUI.BeginGroup(new Rect(0, 100, 100, 100));
                    GUI.BeginGroup(new Rect(50, 0, 100, 100));
                    ButtonAt(pressed, new Rect(0, 0, 100, 100), "Nested");
                    GUI.EndGroup();
                    GUI.EndGroup();
                },
            };
            // The GUI, where, which button took the press and release.
            object[][] presses = {
                new object[] { 0, 260f, 30f, "Grouped" }, new object[] { 0, 350f, 40f, "" },
                new object[] { 1, 10f, 45f, "Entry 2" },  new object[] { 1, 10f, 65f, "Below" },
                new object[] { 2, 360f, 335f, "Windowed" }, new object[] { 2, 420f, 335f, "" },
                new object[] { 3, 60f, 150f, "Nested" },  new object[] { 3, 120f, 150f, "" },
            };
            for (int i = 0; i < presses.Length; ++i)
            {
                Action gui = guis[(int)presses[i][0]];
                GUIScript script = new GUIScript { instanceID = 9400 + i, onGUI = delegate { gui(); } };
                // A window is placed by the frame that registers it.
                script.Send(EventType.Repaint, 0, 0);
                Assert.AreEqual((string)presses[i][3], PressAt(script, pressed, (float)presses[i][1],
                                                               (float)presses[i][2]),
                                "GUI " + presses[i][0] + " at " + presses[i][1] + ", " + presses[i][2]);
            }
        }

        [Test]
        void TheMousePositionIsInThePositionsOfTheGroupWindowOrScrollView()
        {
            GUIUtility.hotControl = 0;
            List<string> seen = new List<string>();
            Action<string> note = delegate(string where)
            {
                if (Event.current.type == EventType.MouseMove)
                    seen.Add(where + " " + Event.current.mousePosition);
            };
            GUIScript script = new GUIScript { instanceID = 9009 };
            script.onGUI = delegate
            {
                GUI.Window(13, new Rect(200, 100, 200, 150), delegate(int id) { note("window"); }, "Bag");
                note("top");
                GUI.BeginGroup(new Rect(20, 300, 200, 100));
                note("group");
                GUI.BeginScrollView(new Rect(10, 10, 100, 50), new Vector2(0, 30), new Rect(0, 0, 80, 200));
                note("view");
                GUI.EndScrollView();
                note("group again");
                GUI.EndGroup();
                note("top again");
            };
            script.Send(EventType.Repaint, 0, 0);
            Event move = MakeEvent(EventType.MouseMove, 50, 330, 0, 0);
            script.Send(move);
            Assert.AreEqual("window (-150.0, 230.0),top (50.0, 330.0),group (30.0, 30.0),view (20.0, 50.0)," +
                                "group again (30.0, 30.0),top again (50.0, 330.0)",
                            string.Join(",", seen.ToArray()), "where each saw the mouse");
            Assert.AreEqual(new Vector2(50, 330), move.mousePosition, "an event nobody handles now");
        }

        [Test]
        void ATextFieldInAWindowTakesTheKeyboardOnAPress()
        {
            GUIUtility.hotControl = 0;
            string text = "ab";
            GUIScript script = new GUIScript { instanceID = 9002 };
            script.onGUI = delegate
            {
                GUI.Window(3, new Rect(300, 300, 120, 60),
                           delegate(int id) { text = GUI.TextField(new Rect(10, 25, 100, 20), text); }, "Name");
            };
            Event key = Key('c', KeyCode.None, EventModifiers.None);
            script.Send(EventType.KeyDown, 0, 0);
            Assert.AreEqual("ab", text, "no key before the field holds the keyboard");
            Assert.AreEqual(EventType.Used, script.Send(EventType.MouseDown, 320, 330), "the press on the field");
            script.Send(EventType.MouseUp, 320, 330);
            Assert.AreEqual(EventType.Used, script.Send(key), "the key used by the window's field");
            Assert.AreEqual("abc", text, "and typed into it");
        }

        [Test]
        void DisabledControlsTakeNoPressesKeysOrWheel()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            bool enabled = true;
            bool toggle = false;
            string text = "ab";
            Vector2 scroll = new Vector2();
            GUIScript script = new GUIScript { instanceID = 9007 };
            script.onGUI = delegate
            {
                GUI.enabled = enabled;
                ButtonAt(pressed, new Rect(10, 10, 80, 20), "button");
                toggle = GUI.Toggle(new Rect(10, 40, 80, 20), toggle, "toggle");
                // In a window, whose fields hold the keyboard without the
                // engine's dispatcher.
                GUI.Window(9, new Rect(300, 300, 120, 60), delegate(int id)
                {
                    GUI.enabled = enabled;
                    text = GUI.TextField(new Rect(10, 25, 100, 20), text);
                }, "Name");
                scroll = GUI.BeginScrollView(new Rect(100, 0, 100, 50), scroll, new Rect(0, 0, 80, 200));
                GUI.EndScrollView();
            };
            // The field takes the keyboard while the GUI is enabled.
            script.Send(EventType.Repaint, 0, 0);
            script.Send(EventType.MouseDown, 320, 330);
            script.Send(EventType.MouseUp, 320, 330);
            script.Send(Key('c', KeyCode.None, EventModifiers.None));
            Assert.AreEqual("abc", text, "typed while enabled");

            enabled = false;
            Assert.AreEqual(EventType.KeyDown, script.Send(Key('d', KeyCode.None, EventModifiers.None)),
                            "a key for the disabled field that holds the keyboard");
            Assert.AreEqual("abc", text, "the disabled field's text");
            Assert.AreEqual("", PressAt(script, pressed, 15, 15), "a disabled button");
            PressAt(script, pressed, 15, 45);
            Assert.IsFalse(toggle, "a disabled toggle");
            // The presses took the keyboard from the field; a press on it
            // while disabled does not give it back.
            PressAt(script, pressed, 320, 330);
            enabled = true;
            script.Send(Key('e', KeyCode.None, EventModifiers.None));
            Assert.AreEqual("abc", text, "a key after a press on the disabled field");
            enabled = false;
            Assert.AreEqual(EventType.ScrollWheel, script.Send(EventType.ScrollWheel, 110, 10, 0, 3),
                            "the wheel over a disabled view");
            Assert.AreEqual(0f, scroll.y, "the disabled view's position");
            script.Send(EventType.MouseDown, 195, 45);
            script.Send(EventType.MouseUp, 195, 45);
            Assert.AreEqual(0f, scroll.y, "a press on the disabled view's bar");

            // A button disabled while held lets go without firing.
            enabled = true;
            script.Send(EventType.MouseDown, 15, 15);
            enabled = false;
            script.Send(EventType.MouseUp, 15, 15);
            Assert.AreEqual("", string.Join(",", pressed.ToArray()), "the release on the button disabled under it");
            Assert.AreEqual(0, GUIUtility.hotControl, "the button let go");
            enabled = true;
            Assert.AreEqual("button", PressAt(script, pressed, 15, 15), "enabled again");
        }

        [Test]
        void ATogglesValueFlipsOnAReleaseInsideItsPress()
        {
            GUIUtility.hotControl = 0;
            bool value = false;
            GUIScript script = new GUIScript { instanceID = 9003 };
            script.onGUI = delegate { value = GUI.Toggle(new Rect(10, 10, 80, 20), value, "Sound"); };
            // Press at, release at, the value after.
            float[][] presses = { new float[] { 15, 15, 20, 20 }, new float[] { 15, 15, 200, 20 },
                                  new float[] { 200, 15, 20, 15 }, new float[] { 85, 25, 15, 15 } };
            bool[] values = { true, true, true, false };
            for (int i = 0; i < presses.Length; ++i)
            {
                script.Send(EventType.MouseDown, presses[i][0], presses[i][1]);
                script.Send(EventType.MouseUp, presses[i][2], presses[i][3]);
                Assert.AreEqual(values[i], value, "press " + i);
            }
        }

        [Test]
        void AScrollViewScrollsByWheelAndBarWithinItsContent()
        {
            GUIUtility.hotControl = 0;
            Vector2 scroll = new Vector2();
            bool pressed = false;
            GUIScript script = new GUIScript { instanceID = 9004 };
            script.onGUI = delegate
            {
                scroll = GUI.BeginScrollView(new Rect(0, 0, 100, 50), scroll, new Rect(0, 0, 80, 200));
                if (GUI.Button(new Rect(0, 160, 80, 20), "deep"))
                    pressed = true;
                GUI.EndScrollView();
            };
            // Wheel steps (20 pixels each) and where the view stands after.
            float[][] wheels = { new float[] { 3, 60 }, new float[] { 20, 150 }, new float[] { -100, 0 } };
            foreach (float[] wheel in wheels)
            {
                script.Send(EventType.ScrollWheel, 10, 10, 0, wheel[0]);
                Assert.AreEqual(wheel[1], scroll.y, "after a wheel of " + wheel[0]);
            }
            Assert.AreEqual(0f, scroll.x, "no sideways scroll for content that fits across");

            // A press on the bar below its thumb moves a view down.
            script.Send(EventType.MouseDown, 95, 45);
            script.Send(EventType.MouseUp, 95, 45);
            Assert.AreEqual(50f, scroll.y, "a page down");
            script.Send(EventType.ScrollWheel, 10, 10, 0, 20);
            // The content's button at 160 shows at 10 with the view at 150.
            script.Send(EventType.MouseDown, 10, 15);
            script.Send(EventType.MouseUp, 10, 15);
            Assert.IsTrue(pressed, "the scrolled content takes presses where it shows");

            // A layout scroll view measures its controls in the layout event.
            Vector2 layoutScroll = new Vector2();
            GUIScript layout = new GUIScript { instanceID = 9005 };
            layout.onGUI = delegate
            {
                GUILayout.BeginArea(new Rect(0, 0, 200, 300));
                layoutScroll = GUILayout.BeginScrollView(layoutScroll, GUILayout.Height(50));
                for (int i = 0; i < 10; ++i)
                    GUILayout.Label("row " + i, GUILayout.Height(18));
                GUILayout.EndScrollView();
                GUILayout.EndArea();
            };
            layout.Send(EventType.ScrollWheel, 10, 10, 0, 50);
            Assert.AreEqual(10 * 18 + 9 * 4 - 50f, layoutScroll.y, "clamped at the measured content's end");
        }

        [Test]
        void AControlAfterAScrollViewHasTheSameIdInEveryEvent()
        {
            // Views whose bars show only once measured, or show in every
            // event, and the ids the control after them had in the layout
            // event and in the repaint.
            Action[] views = {
                delegate
                {
                    GUILayout.BeginScrollView(new Vector2(), GUILayout.Height(50));
                    for (int i = 0; i < 10; ++i)
                        GUILayout.Label("row " + i, GUILayout.Height(18));
                    GUILayout.EndScrollView();
                },
                delegate
                {
                    GUI.BeginScrollView(new Rect(0, 0, 100, 50), new Vector2(), new Rect(0, 0, 200, 200));
                    GUI.EndScrollView();
                },
            };
            for (int v = 0; v < views.Length; ++v)
            {
                Action view = views[v];
                Dictionary<EventType, int> ids = new Dictionary<EventType, int>();
                GUIScript script = new GUIScript { instanceID = 9270 + v };
                script.onGUI = delegate
                {
                    GUILayout.BeginArea(new Rect(0, 0, 200, 300));
                    view();
                    GUILayout.EndArea();
                    ids[Event.current.type] = GUIUtility.GetControlID(77);
                };
                script.Send(EventType.Repaint, 0, 0);
                script.Send(EventType.Repaint, 0, 0);
                Assert.AreEqual(ids[EventType.Layout], ids[EventType.Repaint], "view " + v);
            }
        }

        // A script of layout buttons named by their text; a press and
        // release at a point tells which button, if any, took it.
        static string PressAt(GUIScript script, List<string> pressed, float x, float y)
        {
            pressed.Clear();
            script.Send(EventType.MouseDown, x, y);
            script.Send(EventType.MouseUp, x, y);
            return string.Join(",", pressed.ToArray());
        }

        static void LayoutButton(List<string> pressed, string text, params GUILayoutOption[] options)
        {
            if (GUILayout.Button(text, options))
                pressed.Add(text);
        }

        [Test]
        void ALayoutScrollViewStaysWhereTheWheelOrItsThumbLeftIt()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            Vector2 scroll = new Vector2();
            GUIScript script = new GUIScript { instanceID = 9006 };
            // Ten rows of 18 pixels, 4 apart, in a view 50 high: 166 pixels
            // of scrolling, a bar 12 wide at the area's right edge.
            script.onGUI = delegate
            {
                GUILayout.BeginArea(new Rect(0, 0, 200, 300));
                scroll = GUILayout.BeginScrollView(scroll, GUILayout.Height(50));
                for (int i = 0; i < 10; ++i)
                    LayoutButton(pressed, "row " + i, GUILayout.Height(18));
                GUILayout.EndScrollView();
                GUILayout.EndArea();
            };
            // Each event runs after a layout event, which must leave the view
            // where the event before it scrolled it.
            script.Send(EventType.ScrollWheel, 10, 10, 0, 3);
            Assert.AreEqual(60f, scroll.y, "three wheel steps");
            script.Send(EventType.Repaint, 10, 10);
            Assert.AreEqual(60f, scroll.y, "still scrolled after the next event");
            // Row 3 spans 66 to 84 of the content, 6 to 24 of the view.
            Assert.AreEqual("row 3", PressAt(script, pressed, 10, 10), "the row shown under the press");

            // The thumb, 50 * 50 / 216 pixels long, travels the other 38.4
            // of the bar: dragged 13 pixels down from the top it shows 56.
            scroll = new Vector2();
            script.Send(EventType.MouseDown, 194, 5);
            script.Send(EventType.MouseDrag, 194, 18, 0, 13);
            script.Send(EventType.MouseUp, 194, 18);
            script.Send(EventType.Repaint, 10, 10);
            Assert.IsTrue(Math.Abs(scroll.y - 56.2f) < 0.1f, "the drag left the view at " + scroll.y + ", not 56.2");
        }

        [Test]
        void LayoutGroupsPlaceTheirControlsByWhatTheLayoutEventMeasured()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            // Groups, then points and the button each presses ("" none).
            Action[] layouts = {
                // Two stretching buttons share a 200 pixel row: 98 each with
                // 4 between.
                delegate
                {
                    GUILayout.BeginHorizontal();
                    LayoutButton(pressed, "A");
                    LayoutButton(pressed, "B");
                    GUILayout.EndHorizontal();
                },
                // A fixed width leaves the rest to the button that stretches.
                delegate
                {
                    GUILayout.BeginHorizontal();
                    LayoutButton(pressed, "A", GUILayout.Width(40));
                    GUILayout.Space(10);
                    LayoutButton(pressed, "B");
                    GUILayout.EndHorizontal();
                },
                // A row is as high as its tallest control; the next control
                // goes below it.
                delegate
                {
                    GUILayout.BeginHorizontal();
                    LayoutButton(pressed, "A", GUILayout.Height(30));
                    LayoutButton(pressed, "B", GUILayout.Height(10));
                    GUILayout.EndHorizontal();
                    LayoutButton(pressed, "C", GUILayout.Height(20));
                },
                // A column in a row stacks its controls and shares the row.
                delegate
                {
                    GUILayout.BeginHorizontal();
                    GUILayout.BeginVertical();
                    LayoutButton(pressed, "A", GUILayout.Height(20));
                    LayoutButton(pressed, "B", GUILayout.Height(20));
                    GUILayout.EndVertical();
                    LayoutButton(pressed, "C", GUILayout.Height(44));
                    GUILayout.EndHorizontal();
                },
            };
            object[][] presses = {
                new object[] { 0, 5f, 5f, "A" },     new object[] { 0, 97f, 5f, "A" },
                new object[] { 0, 100f, 5f, "" },    new object[] { 0, 103f, 5f, "B" },
                new object[] { 0, 199f, 5f, "B" },   new object[] { 1, 39f, 5f, "A" },
                new object[] { 1, 50f, 5f, "" },     new object[] { 1, 59f, 5f, "B" },
                new object[] { 1, 199f, 5f, "B" },   new object[] { 2, 5f, 29f, "A" },
                new object[] { 2, 150f, 15f, "" },   new object[] { 2, 5f, 33f, "" },
                new object[] { 2, 5f, 35f, "C" },    new object[] { 3, 5f, 22f, "" },
                new object[] { 3, 5f, 25f, "B" },    new object[] { 3, 97f, 43f, "B" },
                new object[] { 3, 103f, 43f, "C" },
            };
            for (int i = 0; i < presses.Length; ++i)
            {
                Action layout = layouts[(int)presses[i][0]];
                GUIScript script = new GUIScript { instanceID = 9100 + i };
                script.onGUI = delegate
                {
                    GUILayout.BeginArea(new Rect(0, 0, 200, 300));
                    layout();
                    GUILayout.EndArea();
                };
                Assert.AreEqual((string)presses[i][3], PressAt(script, pressed, (float)presses[i][1],
                                                               (float)presses[i][2]),
                                "layout " + presses[i][0] + " at " + presses[i][1] + ", " + presses[i][2]);
            }
        }

        [Test]
        void AControlAddedBetweenFramesIsPlacedByTheNextLayoutEvent()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            bool middle = false;
            GUIScript script = new GUIScript { instanceID = 9200 };
            script.onGUI = delegate
            {
                GUILayout.BeginArea(new Rect(0, 0, 100, 100));
                LayoutButton(pressed, "A", GUILayout.Height(20));
                if (middle)
                    LayoutButton(pressed, "B", GUILayout.Height(20));
                LayoutButton(pressed, "C", GUILayout.Height(20));
                GUILayout.EndArea();
            };
            // With the middle button, where, which button.
            object[][] presses = {
                new object[] { false, 30f, "C" }, new object[] { false, 50f, "" }, new object[] { true, 30f, "B" },
                new object[] { true, 50f, "C" },  new object[] { false, 30f, "C" },
            };
            foreach (object[] press in presses)
            {
                middle = (bool)press[0];
                Assert.AreEqual((string)press[2], PressAt(script, pressed, 5, (float)press[1]),
                                "middle " + press[0] + " at " + press[1]);
            }
        }

        [Test]
        void EveryPassStartsWithWhiteColoursAndAnEnabledGUI()
        {
            Color red = new Color { r = 1, g = 0, b = 0, a = 1 };
            // What a pass changes after it looked; passes that change nothing
            // come between, twice in a row.
            Action[] changes = {
                delegate { },
                delegate { GUI.color = red; },
                delegate { },
                delegate { },
                delegate { GUI.backgroundColor = red; },
                delegate { GUI.contentColor = red; },
                delegate { GUI.enabled = false; },
                delegate { },
                delegate { GUI.enabled = true; GUI.color = red; GUI.color = GUI.backgroundColor; },
            };
            int pass = 0;
            List<string> seen = new List<string>();
            GUIScript script = new GUIScript { instanceID = 9240 };
            script.onGUI = delegate
            {
                bool managed = GUI.color.g == 1 && GUI.backgroundColor.g == 1 && GUI.contentColor.g == 1 && GUI.enabled;
                if (!managed || !IsEngineGUIStateReset())
                    seen.Add("pass " + pass + (managed ? "" : " script") + (IsEngineGUIStateReset() ? "" : " engine"));
                changes[pass % changes.Length]();
                ++pass;
            };
            while (pass < 2 * changes.Length)
                script.Send(EventType.Repaint, 0, 0);
            Assert.AreEqual("", string.Join(", ", seen.ToArray()), "passes that did not start reset");
            GUI.color = red;
            Assert.IsFalse(IsEngineGUIStateReset(), "a colour set outside a pass reaches the engine");
            script.Send(EventType.Repaint, 0, 0);
            Assert.AreEqual("", string.Join(", ", seen.ToArray()), "and the next pass resets it");
        }

        [Test]
        void ControlsOutsideAnAreaArePlacedByTheLatestLayoutEvent()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            string[] shown = null;
            GUIScript script = new GUIScript { instanceID = 9230 };
            script.onGUI = delegate
            {
                // Fixed widths: the suite has no screen to stretch across.
                foreach (string text in shown)
                    LayoutButton(pressed, text, GUILayout.Width(100), GUILayout.Height(text == "A" ? 40 : 20));
            };
            // The buttons the script places, where, which button: a frame
            // with nothing placed through GUILayout, and the frames around
            // it, must not see each other's records.
            object[][] presses = {
                new object[] { "A,B", 30f, "A" }, new object[] { "A,B", 50f, "B" }, new object[] { "", 10f, "" },
                new object[] { "B", 10f, "B" },   new object[] { "B", 30f, "" },    new object[] { "", 10f, "" },
                new object[] { "A", 30f, "A" },
            };
            foreach (object[] press in presses)
            {
                string list = (string)press[0];
                shown = list.Length > 0 ? list.Split(',') : new string[0];
                Assert.AreEqual((string)press[2], PressAt(script, pressed, 5, (float)press[1]),
                                "buttons " + list + " at " + press[1]);
            }
        }

        [Test]
        void LayoutControlsInAPlainWindowArePlacedFromTheirSecondFrame()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            GUIScript script = new GUIScript { instanceID = 9250 };
            script.onGUI = delegate
            {
                GUI.Window(8, new Rect(400, 400, 100, 100), delegate(int id)
                {
                    GUILayout.BeginArea(new Rect(0, 30, 100, 70));
                    LayoutButton(pressed, "A", GUILayout.Height(20));
                    GUILayout.EndArea();
                }, "Plain");
            };
            Assert.AreEqual("", PressAt(script, pressed, 410, 440), "no room before a layout pass saw it");
            Assert.AreEqual("A", PressAt(script, pressed, 410, 440), "placed once laid out");
        }

        [Test]
        void LayoutControlsInAWindowLieInsideItsPaddingAndGUIControlsTakeItsPositions()
        {
            GUIUtility.hotControl = 0;
            List<string> pressed = new List<string>();
            foreach (bool layoutWindow in new bool[] { false, true })
            {
                Rect window = new Rect(400, 400, 200, 120);
                GUIScript script = new GUIScript { instanceID = layoutWindow ? 9261 : 9260 };
                GUI.WindowFunction contents = delegate(int id)
                {
                    LayoutButton(pressed, "A", GUILayout.Height(20));
                    ButtonAt(pressed, new Rect(150, 90, 40, 20), "B");
                    GUI.DragWindow(new Rect(0, 0, 10000, 20));
                };
                script.onGUI = delegate
                {
                    window = layoutWindow ? GUILayout.Window(10, window, contents, "Layout")
                                          : GUI.Window(10, window, contents, "Plain");
                };
                script.Send(EventType.Repaint, 0, 0);
                script.Send(EventType.Repaint, 0, 0);
                // The skin's window keeps 8 pixels at the sides and 22 at the
                // top for the title: A spans 408 to 592 and 422 to 442; B lies
                // at 550 to 590 and 490 to 510 in either window.
                object[][] presses = {
                    new object[] { 410f, 425f, "A" }, new object[] { 590f, 440f, "A" }, new object[] { 405f, 425f, "" },
                    new object[] { 595f, 425f, "" },  new object[] { 450f, 445f, "" },  new object[] { 555f, 495f, "B" },
                    new object[] { 555f, 515f, "" },
                };
                foreach (object[] press in presses)
                    Assert.AreEqual((string)press[2], PressAt(script, pressed, (float)press[0], (float)press[1]),
                                    (layoutWindow ? "layout" : "plain") + " window, press at " + press[0] + ", " +
                                        press[1]);

                // The title is free to drag the window by, and the buttons
                // move with it.
                script.Send(EventType.MouseDown, 450, 405);
                script.Send(EventType.MouseDrag, 480, 425, 30, 20);
                script.Send(EventType.MouseUp, 480, 425);
                Assert.AreEqual(new Rect(430, 420, 200, 120), window, "the window dragged by its title");
                Assert.AreEqual("A", PressAt(script, pressed, 440, 445), "A in the moved window");
                Assert.AreEqual("B", PressAt(script, pressed, 585, 515), "B in the moved window");
            }
        }

        [Test]
        void ALayoutWindowGrowsToHoldItsContents()
        {
            GUIUtility.hotControl = 0;
            // Asked width and height, rows of 20 pixels, a 150 pixel label.
            object[][] cases = {
                new object[] { 60f, 30f, 5, false }, new object[] { 60f, 30f, 6, false },
                new object[] { 60f, 400f, 6, false }, new object[] { 60f, 30f, 5, true },
            };
            Rect[] sizes = new Rect[cases.Length];
            for (int i = 0; i < cases.Length; ++i)
            {
                object[] row = cases[i];
                Rect window = new Rect(300, 10, (float)row[0], (float)row[1]);
                GUIScript script = new GUIScript { instanceID = 9300 + i };
                script.onGUI = delegate
                {
                    window = GUILayout.Window(7, window, delegate(int id)
                    {
                        for (int r = 0; r < (int)row[2]; ++r)
                            GUILayout.Button("row " + r, GUILayout.Height(20));
                        if ((bool)row[3])
                            GUILayout.Label("wide", GUILayout.Width(150), GUILayout.Height(20));
                    }, "Rows");
                };
                script.Send(EventType.Repaint, 0, 0);
                script.Send(EventType.Repaint, 0, 0);
                sizes[i] = window;
            }
            Assert.IsTrue(sizes[0].height > 5 * 20 + 4 * 4, "five rows and their spacing fit");
            Assert.AreEqual(60f, sizes[0].width, "narrower contents keep the asked width");
            Assert.AreEqual(sizes[0].height + 24, sizes[1].height, "a row more: its height and spacing more");
            Assert.AreEqual(400f, sizes[2].height, "contents smaller than asked keep the asked height");
            Assert.IsTrue(sizes[3].width > 150, "a wide label widens the window");
            Assert.AreEqual(sizes[1].height, sizes[3].height, "the label is a row like the others");
            Assert.AreEqual(new Vector2(300, 10), new Vector2(sizes[3].x, sizes[3].y), "growing keeps the corner");
        }
    }
}
