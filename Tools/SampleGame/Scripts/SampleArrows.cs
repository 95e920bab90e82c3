using KorvaEngine;

// The way the held arrow keys point over the level's floor: left and right
// along x, up and down along z. The ball and the walker both go that way.
public static class SampleArrows
{
    public static Vector3 Direction()
    {
        Vector3 direction = Vector3.zero;
        if (Input.GetKey(KeyCode.LeftArrow))
            direction.x -= 1.0f;
        if (Input.GetKey(KeyCode.RightArrow))
            direction.x += 1.0f;
        if (Input.GetKey(KeyCode.UpArrow))
            direction.z += 1.0f;
        if (Input.GetKey(KeyCode.DownArrow))
            direction.z -= 1.0f;
        return direction;
    }
}
