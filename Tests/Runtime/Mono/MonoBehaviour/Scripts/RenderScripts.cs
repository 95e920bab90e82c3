using System;
using System.Collections;
using System.Reflection;
using KorvaEngine;

// Script components that draw at render queues, filter a camera's image and
// take GUI events; what they receive goes into Trace.
public class DrawsAtDefaultQueue : MonoBehaviour
{
    void Start() { Trace.Add(GetType().Name + ".Start"); }
    void OnRenderObject(int queue) { Trace.Add(GetType().Name + ".OnRenderObject(" + queue + ")"); }
    void OnPreCullObject() { Trace.Add(GetType().Name + ".OnPreCullObject"); }
}

public class DrawsBeforeQueues : MonoBehaviour
{
    [RenderBeforeQueues(3000, 1000)]
    void OnRenderObject(int queue) { Trace.Add(GetType().Name + ".OnRenderObject(" + queue + ")"); }
}

// No parameter: the queue is not handed over.
public class DrawsWithoutQueue : MonoBehaviour
{
    void OnRenderObject() { Trace.Add(GetType().Name + ".OnRenderObject"); }
}

public class ThrowingDraw : MonoBehaviour
{
    void OnRenderObject()
    {
        Trace.Add(GetType().Name + ".OnRenderObject");
        throw new InvalidOperationException("draw failed");
    }
}

public class FiltersImage : MonoBehaviour
{
    void Start() { Trace.Add(GetType().Name + ".Start"); }
    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Trace.Add(GetType().Name + ".OnRenderImage(" + source.name + "," + (destination == null ? "window" : destination.name) + ")");
    }
}

public class AlsoFiltersImage : FiltersImage
{
}

public class TakesClicks : MonoBehaviour
{
    void Start() { Trace.Add(GetType().Name + ".Start"); }
    void OnGUI()
    {
        Event current = Event.current;
        Trace.Add(GetType().Name + ".OnGUI(" + current.type + "," + current.mousePosition.x + "," + current.button + ")");
        if (current.type == EventType.MouseDown)
            current.Use();
    }
}

// An OnGUI with a result: called the general way, and still in a GUI pass.
public class AnswersGUI : MonoBehaviour
{
    int OnGUI()
    {
        Event current = Event.current;
        Trace.Add(GetType().Name + ".OnGUI(" + current.type + ")");
        current.Use();
        return 1;
    }
}

public class LeavesGUIEarly : MonoBehaviour
{
    void OnGUI()
    {
        Trace.Add(GetType().Name + ".OnGUI");
        throw new ExitGUIException();
    }
}

public class ThrowingGUI : MonoBehaviour
{
    void OnGUI()
    {
        Trace.Add(GetType().Name + ".OnGUI");
        throw new InvalidOperationException("gui failed");
    }
}

// A window, which notes when it is drawn.
public class ShowsWindow : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Window(1, new Rect(10, 10, 100, 80), delegate(int id)
        {
            if (Event.current.type == EventType.Repaint)
                Trace.Add(GetType().Name + ".Window(Repaint)");
        }, "Window");
    }
}

public class LaysOutGUI : MonoBehaviour
{
    void OnGUI() { GUILayout.Space(4); }
}

// How many scripts' layout records the GUI keeps, against when it woke.
public class CountsLayoutRecords : MonoBehaviour
{
    int m_Before;

    static int Count()
    {
        FieldInfo records = typeof(GUILayout).GetField("s_ScriptCaches", BindingFlags.NonPublic | BindingFlags.Static);
        return ((ICollection)records.GetValue(null)).Count;
    }

    void Awake() { m_Before = Count(); }
    void Update() { Trace.Add("records +" + (Count() - m_Before)); }
}

public class PressesButton : MonoBehaviour
{
    void OnGUI()
    {
        if (GUI.Button(new Rect { x = 10, y = 10, width = 100, height = 30 }, "Go"))
            Trace.Add("PressesButton.clicked(" + Event.current.type + ")");
    }
}

// Two text fields side by side with another script's pair: Tab and
// Shift+Tab move the keyboard along a script's fields and on to the other
// script's. On F1, which no field takes, every script's texts are traced
// in the order of their names, once both have told theirs.
public abstract class TabFields : MonoBehaviour
{
    static readonly System.Collections.Generic.SortedDictionary<string, string> s_Texts =
        new System.Collections.Generic.SortedDictionary<string, string>();
    string m_First = "";
    string m_Second = "";

    protected void DrawFields(float x)
    {
        m_First = GUI.TextField(new Rect { x = x, y = 10, width = 100, height = 20 }, m_First);
        m_Second = GUI.TextField(new Rect { x = x, y = 40, width = 100, height = 20 }, m_Second);
        Event current = Event.current;
        if (current.type != EventType.KeyDown || current.keyCode != KeyCode.F1)
            return;
        s_Texts[GetType().Name] = m_First + "," + m_Second;
        if (s_Texts.Count < 2)
            return;
        foreach (System.Collections.Generic.KeyValuePair<string, string> texts in s_Texts)
            Trace.Add(texts.Key + "=" + texts.Value);
        s_Texts.Clear();
    }
}

public class TabFieldsLeft : TabFields
{
    void OnGUI() { DrawFields(10); }
}

public class TabFieldsRight : TabFields
{
    void OnGUI() { DrawFields(200); }
}
