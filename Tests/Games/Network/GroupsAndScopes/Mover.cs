using System.Collections.Generic;
using KorvaEngine;

// One of the cubes: its group is its number modulo three. On the server it
// moves along x, and along z once the third phase begins.
public class Mover : MonoBehaviour
{
    public int number;

    public static List<Mover> all = new List<Mover>();

    void Awake()
    {
        all.Add(this);
        networkView.group = number % 3;
    }

    public void Place(float x, float z)
    {
        transform.position = new Vector3(number + x, 0, z);
    }

    public bool At(float x, float z)
    {
        Vector3 p = transform.position;
        return System.Math.Abs(p.x - (number + x)) < 0.001f && System.Math.Abs(p.z - z) < 0.001f &&
               System.Math.Abs(p.y) < 0.001f;
    }
}
