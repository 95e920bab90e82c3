using KorvaEngine;

// The script of the Update dispatch benchmarks: the smallest Update that
// does something.
public class CountingUpdate : MonoBehaviour
{
    int m_Count;

    void Update()
    {
        ++m_Count;
    }
}
