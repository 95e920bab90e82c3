using KorvaEngine;

// Twenty coloured labels a pass, each with a style of its own made there.
public class StyledScore : MonoBehaviour
{
    int m_Score;
    long m_Early;

    // The process's resident memory, in bytes.
    static long Resident()
    {
        string[] fields = System.IO.File.ReadAllText("/proc/self/statm").Split(' ');
        return long.Parse(fields[1]) * 4096;
    }

    void OnGUI()
    {
        for (int i = 0; i < 20; ++i)
        {
            GUIStyle style = new GUIStyle();
            style.normal.textColor = new Color(1, i / 20.0f, 0, 1);
            style.alignment = TextAnchor.MiddleRight;
            GUI.Label(new Rect(20, 20 + i * 20, 200, 20), new GUIContent("Score " + m_Score), style);
        }
    }

    void Update()
    {
        ++m_Score;
        if (Time.frameCount == 500)
            m_Early = Resident();
        if (Time.frameCount != 2500)
            return;
        System.GC.Collect();
        System.GC.WaitForPendingFinalizers();
        long grown = Resident() - m_Early;
        // 80 000 styles were made between the two readings.
        Check.That("memory-level", grown < 8 * 1024 * 1024,
                   "the game grew by " + grown / 1024 + " KB over 2000 frames");
        Application.Quit();
    }
}
