using KorvaEngine;

// At its clip's 0.5 s: mode 0 disables its animation, mode 1 deactivates its
// object, mode 2 disables Other's animation. The referee switches each back
// on 20 frames later and looks 15 frames after that.
public class Switcher : MonoBehaviour
{
    public int mode;
    public GameObject other;
    public static int[] switchedAt = new int[3];
    public static int[] halves = new int[3];

    void OnHalf(AnimationEvent e)
    {
        ++halves[mode];
        if (switchedAt[mode] != 0)
            return;
        switchedAt[mode] = Time.frameCount;
        if (mode == 0)
            animation.enabled = false;
        else if (mode == 1)
            gameObject.active = false;
        else
            other.animation.enabled = false;
    }
}

public class SwitchReferee : MonoBehaviour
{
    float[] heldAt = new float[3];
    string[] names = { "Pauser", "Hider", "Other" };
    GameObject[] objects = new GameObject[3];

    void Start()
    {
        for (int i = 0; i < 3; ++i)
            objects[i] = GameObject.Find(names[i]);
    }

    void LateUpdate()
    {
        for (int i = 0; i < 3; ++i)
        {
            int at = Switcher.switchedAt[i];
            if (at == 0)
                continue;
            if (Time.frameCount == at + 19)
                heldAt[i] = objects[i].transform.localPosition.y;
            if (Time.frameCount == at + 20)
            {
                if (i == 1)
                    objects[i].active = true;
                else
                    objects[i].animation.enabled = true;
            }
        }
        if (Time.frameCount != Switcher.switchedAt[0] + 35 || Switcher.switchedAt[0] == 0)
            return;
        float pauser = objects[0].transform.localPosition.y;
        // Disabled, the clip stood still; enabled again it goes on from there.
        Check.That("disabled-then-goes-on", System.Math.Abs(heldAt[0] - 0.5f) < 0.03f &&
                       System.Math.Abs(pauser - (heldAt[0] + 15f / 60)) < 0.05f && Switcher.halves[0] == 1,
                   "held at " + heldAt[0] + ", 15 frames after enabling at " + pauser + ", " + Switcher.halves[0] + " half events");
        // Activated again, the object starts its default clip over.
        float hider = objects[1].transform.localPosition.y;
        Check.That("reactivated-plays-again", objects[1].animation.IsPlaying("Rise") && hider > 0.15f && hider < 0.35f,
                   "playing " + objects[1].animation.IsPlaying("Rise") + ", 15 frames after at " + hider);
        float other = objects[2].transform.localPosition.y;
        Check.That("other-disabled-then-goes-on", System.Math.Abs(other - (heldAt[2] + 15f / 60)) < 0.05f,
                   "held at " + heldAt[2] + ", 15 frames after enabling at " + other);
        Application.Quit();
    }
}
