using KorvaEngine;

// The bobbing platform's script: its animation clip calls ReachedTop each
// time the platform is at the top of its path, and the script says so in
// the log.
public class SamplePlatform : MonoBehaviour
{
    int visits;

    void ReachedTop()
    {
        visits = visits + 1;
        Debug.Log("SamplePlatform: at the top, visit " + visits + ", frame " + Time.frameCount);
    }
}
