using KorvaEngine;

// At 0.3 s: mode 0 destroys its object (gone at the frame's end, so the
// object's second script still hears the event), mode 1 destroys it at once
// (its other script is gone with it), mode 2 destroys its animation
// component at once (the other script hears the event).
public class Destroyer : MonoBehaviour
{
    public int mode;
    public static int[] afters = new int[3];
    public static int[] goes = new int[3];

    void OnGo(AnimationEvent e)
    {
        ++goes[mode];
        if (mode == 0)
            Destroy(gameObject);
        else if (mode == 1)
            DestroyImmediate(gameObject);
        else
            DestroyImmediate(animation);
    }

}

public class Bystander : MonoBehaviour
{
    void OnGo(AnimationEvent e)
    {
        Destroyer owner = (Destroyer)GetComponent(typeof(Destroyer));
        if (owner != null)
            ++Destroyer.afters[owner.mode];
    }
}

public class DestroyWatcher : MonoBehaviour
{
    void LateUpdate()
    {
        if (Time.frameCount != 60)
            return;
        Check.That("destroy-later", GameObject.Find("Later") == null && Destroyer.goes[0] == 1 && Destroyer.afters[0] == 1,
                   "object there " + (GameObject.Find("Later") != null) + ", events " + Destroyer.goes[0] + " and " +
                       Destroyer.afters[0]);
        Check.That("destroy-now", GameObject.Find("Now") == null && Destroyer.goes[1] == 1 && Destroyer.afters[1] == 0,
                   "object there " + (GameObject.Find("Now") != null) + ", events " + Destroyer.goes[1] + " and " +
                       Destroyer.afters[1]);
        GameObject component = GameObject.Find("Component");
        Check.That("destroy-component", component != null && component.animation == null && Destroyer.goes[2] == 1 &&
                       Destroyer.afters[2] == 1,
                   "object there " + (component != null) + ", events " + Destroyer.goes[2] + " and " + Destroyer.afters[2]);
        Application.Quit();
    }
}
