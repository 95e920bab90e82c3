using KorvaEngine;
using System.Collections;
using System.Collections.Generic;

// Each frame: a shown object (a mesh filter and a mesh renderer), a mesh of
// one triangle, a 64 x 64 texture, and a talking object (a script running a
// coroutine, a sound source and a child, sent a message and a broadcast).
// Each is destroyed a few frames later, the talking objects in turn with
// Destroy and DestroyImmediate.
public class ChurnGame : MonoBehaviour
{
    public Mesh shownMesh;
    const int kFramesAlive = 8;

    Queue<Object> m_Made = new Queue<Object>();
    int m_Talkers;

    void Update()
    {
        GameObject shown = new GameObject("Shown");
        shown.transform.position = new Vector3(Random.Range(-3.0f, 3.0f), Random.Range(-2.0f, 2.0f), 0);
        ((MeshFilter)shown.AddComponent(typeof(MeshFilter))).sharedMesh = shownMesh;
        shown.AddComponent("MeshRenderer");
        m_Made.Enqueue(shown);

        Mesh triangle = new Mesh();
        triangle.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
        triangle.triangles = new int[] { 0, 1, 2 };
        m_Made.Enqueue(triangle);

        Texture2D texture = new Texture2D(64, 64);
        texture.Apply();
        m_Made.Enqueue(texture);

        GameObject talker = new GameObject("Talker");
        talker.AddComponent(typeof(ChurnTicker));
        talker.AddComponent(typeof(AudioSource));
        GameObject child = new GameObject("Child");
        child.transform.parent = talker.transform;
        child.AddComponent(typeof(ChurnTicker));
        talker.SendMessage("Tick", 1);
        talker.BroadcastMessage("Tick", 2);
        m_Made.Enqueue(talker);

        while (m_Made.Count > 4 * kFramesAlive)
        {
            Object old = m_Made.Dequeue();
            if (old is GameObject && old.name == "Talker" && ++m_Talkers % 2 == 0)
                DestroyImmediate(old);
            else
                Destroy(old);
        }
    }
}

// Counts the frames its coroutine has run and the messages it was sent.
public class ChurnTicker : MonoBehaviour
{
    public int ticks;

    void Start()
    {
        StartCoroutine(Run());
    }

    IEnumerator Run()
    {
        while (true)
        {
            ++ticks;
            yield return null;
        }
    }

    void Tick(int value)
    {
        ticks += value;
    }
}
