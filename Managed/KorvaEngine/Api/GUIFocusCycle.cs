// Tab and Shift+Tab move the keyboard between the text fields of the
// immediate-mode GUI, in the order a pass draws them. Past a script's last
// field (or before its first) the engine's dispatcher hands the keyboard to
// the next (or previous) script that has fields, whose first (or last) field
// takes it in that script's next pass; a window's fields take turns among
// themselves.
namespace KorvaEngine
{
    internal static class KeyboardFocusCycle
    {
        // The fields one pass of a script or a window drew so far, by id.
        internal struct Pass
        {
            public int first;
            public int last;
            public int beforeLast;
            // The next field drawn takes the keyboard.
            public bool nextTakes;
            // The last field drawn takes it when the pass ends.
            public bool lastTakes;
            // 1 or -1: the keyboard leaves the script forwards or backwards.
            public int leave;
        }

        static Pass s_Pass;
        // 1 or -1 while the keyboard goes to another script: the first or
        // the last field of the script that holds it now takes it.
        static int s_Entering;
        // The dispatcher keeps a direction until it is told another: set
        // only by the pass that leaves, every later pass clears it.
        static bool s_DirectionSet;

        internal static void BeginScriptPass()
        {
            s_Pass = new Pass();
            if (s_DirectionSet)
            {
                GUIUtility.SetKeyboardDirection(0);
                s_DirectionSet = false;
            }
        }

        internal static void EndScriptPass()
        {
            if (s_Pass.nextTakes)
                s_Pass.leave = 1;
            if (s_Pass.lastTakes)
                Take(s_Pass.last);
            if (s_Pass.leave != 0)
            {
                GUIUtility.SetKeyboardDirection(s_Pass.leave);
                s_DirectionSet = true;
                s_Entering = s_Pass.leave;
            }
            s_Pass = new Pass();
        }

        // A window pass runs inside a script's: the script's pass goes on
        // after it.
        internal static Pass BeginWindowPass()
        {
            Pass outer = s_Pass;
            s_Pass = new Pass();
            return outer;
        }

        internal static void EndWindowPass(Pass outer)
        {
            if (s_Pass.nextTakes)
                Take(s_Pass.first);
            else if (s_Pass.lastTakes)
                Take(s_Pass.last);
            s_Pass = outer;
        }

        // A text field of the pass, before it looks at the event.
        internal static void Visit(int id)
        {
            if (id == 0)
                return;
            if (s_Pass.first == 0)
                s_Pass.first = id;
            s_Pass.beforeLast = s_Pass.last;
            s_Pass.last = id;
            if (s_Pass.nextTakes)
            {
                s_Pass.nextTakes = false;
                Take(id);
            }
            else if (s_Entering != 0 && !GUI.IsRunningWindow && GUIUtility.CurrentScriptHasKeyboardFocus())
            {
                if (s_Entering > 0)
                    Take(id);
                else
                    s_Pass.lastTakes = true;
                s_Entering = 0;
            }
        }

        // The Tab key pressed on the field that holds the keyboard, the
        // field the pass visited last.
        internal static void MoveOn(Event evt)
        {
            evt.Use();
            if (!evt.shift)
                s_Pass.nextTakes = true;
            else if (s_Pass.beforeLast != 0)
                Take(s_Pass.beforeLast);
            else if (GUI.IsRunningWindow)
                s_Pass.lastTakes = true;
            else
                s_Pass.leave = -1;
        }

        // A field taken by a press or by name: no Tab is on its way.
        internal static void Stop()
        {
            s_Entering = 0;
        }

        static void Take(int id)
        {
            GUIUtility.keyboardControl = id;
        }
    }
}
