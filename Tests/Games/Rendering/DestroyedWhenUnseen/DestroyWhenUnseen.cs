using KorvaEngine;
using System.Collections;
using System.Collections.Generic;

// Destroys its renderer, or its whole object, when the renderer becomes
// invisible, and counts how often it is told. A handler told again while it
// destroys does not destroy again, so a game caught that way still ends.
public class DestroyWhenUnseen : MonoBehaviour
{
    // 0: Destroy(renderer), 1: DestroyImmediate(renderer), 2: Destroy(gameObject),
    // 3: DestroyImmediate(gameObject).
    public int how = 0;
    public bool moves = true;

    public static readonly Dictionary<string, int> timesTold = new Dictionary<string, int>();

    void Start()
    {
        timesTold[name] = 0;
    }

    // Moving keeps the trail's points coming, so it has something to draw.
    void Update()
    {
        if (!moves)
            return;
        Vector3 p = transform.position;
        transform.position = new Vector3(p.x, p.y, (float)System.Math.Sin(Time.time * 6) * 0.5f);
    }

    void OnBecameInvisible()
    {
        timesTold[name] = timesTold[name] + 1;
        if (timesTold[name] > 1)
            return;
        if (how == 0)
            Destroy(renderer);
        else if (how == 1)
            DestroyImmediate(renderer);
        else if (how == 2)
            Destroy(gameObject);
        else
            DestroyImmediate(gameObject);
    }
}

// Looks away once everything had time to be seen, then back again, and
// reads what happened to each of them.
public class TurnAway : MonoBehaviour
{
    static readonly string[] kinds = { "Mesh", "Skin", "Sparks", "Line", "Trail", "Hidden", "SparksDying",
                                       "TrailStopping", "LineEmptied" };
    static readonly string[] modes = { "DestroyRenderer", "DestroyRendererImmediately", "DestroyObject",
                                       "DestroyObjectImmediately" };
    static readonly string[] checks = { "destroy-renderer", "destroy-renderer-immediately", "destroy-object",
                                        "destroy-object-immediately" };

    IEnumerator Start()
    {
        for (int i = 0; i < 20; ++i)
            yield return null;
        foreach (string mode in modes)
        {
            GameObject.Find("Hidden" + mode).renderer.enabled = false;
            GameObject.Find("SparksDying" + mode).particleEmitter.emit = false;
            (GameObject.Find("TrailStopping" + mode).GetComponent(typeof(DestroyWhenUnseen)) as DestroyWhenUnseen).moves =
                false;
            (GameObject.Find("LineEmptied" + mode).GetComponent(typeof(LineRenderer)) as LineRenderer).SetVertexCount(0);
        }
        // The last sparks and the trail's last points outlive their time.
        for (int i = 0; i < 150; ++i)
            yield return null;
        transform.rotation = Quaternion.Euler(0, 180, 0);
        for (int i = 0; i < 3; ++i)
            yield return null;
        transform.rotation = Quaternion.identity;
        for (int i = 0; i < 3; ++i)
            yield return null;

        for (int m = 0; m < modes.Length; ++m)
        {
            bool ok = true;
            string seen = "";
            foreach (string kind in kinds)
            {
                string name = kind + modes[m];
                int told = DestroyWhenUnseen.timesTold.ContainsKey(name) ? DestroyWhenUnseen.timesTold[name] : -1;
                GameObject still = GameObject.Find(name);
                bool gone = m >= 2 ? still == null : still != null && still.renderer == null;
                ok &= told == 1 && gone;
                seen += " " + kind + " told " + told + (gone ? ", gone;" : ", still there;");
            }
            Check.That(checks[m], ok, seen);
        }
        Check.Ok("game-goes-on");
        Application.Quit();
    }
}
