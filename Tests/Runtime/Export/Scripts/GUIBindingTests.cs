using System;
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
    }
}
