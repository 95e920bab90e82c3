using System.Collections.Generic;
using KorvaEngine;

// A player's marker: its height tells the round it was made in.
public class Marker : MonoBehaviour
{
    static List<Marker> s_Markers = new List<Marker>();

    public static int Count(int round)
    {
        int count = 0;
        foreach (Marker marker in s_Markers)
            count += marker != null && (int)marker.transform.position.y == round ? 1 : 0;
        return count;
    }

    public static void DestroyAll()
    {
        foreach (Marker marker in s_Markers.ToArray())
            Destroy(marker.gameObject);
        s_Markers.Clear();
    }

    void Awake()
    {
        s_Markers.Add(this);
    }

    void OnDestroy()
    {
        s_Markers.Remove(this);
    }
}
