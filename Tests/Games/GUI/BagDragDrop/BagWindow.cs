using KorvaEngine;

// The window stands at (200, 100); its three slots, 50 pixels square, lie
// 30 pixels down it at 10, 70 and 130 across. The schedule drags the sword
// from the first slot to the third.
public class BagWindow : MonoBehaviour
{
    Rect m_Window = new Rect(200, 100, 200, 100);
    readonly string[] m_Slots = { "sword", "", "" };
    int m_Dragged = -1;

    static Rect Slot(int i)
    {
        return new Rect(10 + 60 * i, 30, 50, 50);
    }

    static bool Inside(Rect rect, Vector2 point)
    {
        return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y &&
               point.y < rect.y + rect.height;
    }

    void DoBag(int id)
    {
        Event e = Event.current;
        for (int i = 0; i < m_Slots.Length; ++i)
        {
            GUI.Box(Slot(i), m_Slots[i]);
            if (e.type == EventType.MouseDown && m_Slots[i] != "" && Inside(Slot(i), e.mousePosition))
            {
                m_Dragged = i;
                e.Use();
            }
            else if (e.type == EventType.MouseUp && m_Dragged >= 0 && Inside(Slot(i), e.mousePosition))
            {
                m_Slots[i] = m_Slots[m_Dragged];
                if (i != m_Dragged)
                    m_Slots[m_Dragged] = "";
                m_Dragged = -1;
                e.Use();
            }
        }
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }

    void OnGUI()
    {
        m_Window = GUI.Window(0, m_Window, DoBag, "Bag");
    }

    void Update()
    {
        if (Time.frameCount == 4)
            Check.That("picked", m_Dragged == 0, "the press on the sword's slot picked slot " + m_Dragged);
        if (Time.frameCount != 10)
            return;
        Check.That("dropped", m_Slots[2] == "sword" && m_Slots[0] == "",
                   "the slots hold \"" + string.Join("\", \"", m_Slots) + "\"");
        Application.Quit();
    }
}
