using KorvaEngine;

// The area is 200 pixels wide; the entry wraps into eight lines of the skin's
// text area, 150 pixels high with its padding, so Save lies 4 pixels below,
// from 164 down. The schedule clicks into the notes' lower lines first,
// then on Save.
public class QuestNotes : MonoBehaviour
{
    string m_Notes = "Find the old miller by the river and ask him about the stolen grain, then follow the tracks " +
                     "into the forest before night falls.";
    string m_Saved = "";

    void OnGUI()
    {
        GUILayout.BeginArea(new Rect(10, 10, 200, 400));
        m_Notes = GUILayout.TextArea(m_Notes);
        if (GUILayout.Button("Save"))
            m_Saved += "saved@" + Time.frameCount + " ";
        GUILayout.EndArea();
    }

    void Update()
    {
        if (Time.frameCount == 3)
        {
            float height = GUI.skin.textArea.CalcHeight(new GUIContent(m_Notes), 200);
            Check.That("wraps", height == 150, "the notes need " + height + " pixels at 200 wide, not 150");
        }
        if (Time.frameCount != 12)
            return;
        Check.That("save-below-notes", m_Saved == "saved@9 ", "Save was pressed \"" + m_Saved + "\"");
        Application.Quit();
    }
}
