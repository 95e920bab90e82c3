using KorvaEngine;

// The bar at (100, 100), 20 by 200, its thumb 0 long: at the top for power
// 1, at the bottom for 0, 200 pixels apart. The meter starts at 0.75.
public class PowerMeter : MonoBehaviour
{
    float m_Power = 0.75f;
    string m_Seen = "";

    void OnGUI()
    {
        m_Power = GUI.VerticalScrollbar(new Rect(100, 100, 20, 200), m_Power, 0, 1, 0);
    }

    void Update()
    {
        if (Time.frameCount == 3 || Time.frameCount == 10)
            m_Seen += m_Power.ToString("0.00") + " ";
        if (Time.frameCount != 10)
            return;
        // Kept as it was set, then 50 of the 192 pixels the 8-pixel thumb
        // travels lower.
        Check.That("power", m_Seen == "0.75 " + (0.75f - 50 / 192.0f).ToString("0.00") + " ",
                   "the power read " + m_Seen);
        Application.Quit();
    }
}
