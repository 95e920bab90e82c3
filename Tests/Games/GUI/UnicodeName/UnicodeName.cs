using KorvaEngine;

// The name field at (20, 20), 300 by 24.
public class UnicodeName : MonoBehaviour
{
    string m_Name = "";
    string m_Seen = "";

    void OnGUI()
    {
        m_Name = GUI.TextField(new Rect(20, 20, 300, 24), m_Name, 6);
    }

    // The text's UTF-16 units, so a half of an emoji shows.
    static string Units(string text)
    {
        string units = "";
        foreach (char c in text)
            units += c < 128 ? c.ToString() : "\\u" + ((int)c).ToString("x4");
        return units;
    }

    void Update()
    {
        if (Time.frameCount == 6 || Time.frameCount == 8 || Time.frameCount == 11)
            m_Seen += Units(m_Name) + " ";
        if (Time.frameCount != 11)
            return;
        // Zoë, a space, and the emoji after them: five characters; Backspace
        // takes the emoji; at most 6 characters are kept of "Zoë Ån".
        Check.That("typed-unicode", m_Seen == "Zo\\u00eb \\ud83d\\ude00 Zo\\u00eb  Zo\\u00eb \\u00c5n ",
                   "the field held " + m_Seen);
        Application.Quit();
    }
}
