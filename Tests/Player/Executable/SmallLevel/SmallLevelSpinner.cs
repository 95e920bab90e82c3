using KorvaEngine;

// Turns its object about the vertical a little every frame, as game scripts
// do.
public class SmallLevelSpinner : MonoBehaviour
{
    void Update()
    {
        transform.Rotate(Vector3.up, 30.0f * Time.deltaTime);
    }
}
