using KorvaEngine;

// The script of the GUI dispatch benchmarks: the smallest OnGUI that does
// something.
public class CountingGUI : MonoBehaviour
{
    int m_Count;

    void OnGUI()
    {
        ++m_Count;
    }
}
