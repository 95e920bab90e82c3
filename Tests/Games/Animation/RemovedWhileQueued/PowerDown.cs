using System.Collections;
using KorvaEngine;

// Removes the queued kick's clip, by name and then by the clip itself,
// before the punch ends: the kick never plays, no state of it is left, and
// the fighter stands where the punch left it.
public class PowerDown : MonoBehaviour
{
    IEnumerator Start()
    {
        AnimationClip kick = animation["Kick"].clip;
        string[] ways = { "by-name", "by-clip" };
        foreach (string way in ways)
        {
            yield return null;
            animation.AddClip(kick, "Kick");
            animation.Play("Punch");
            animation.PlayQueued("Kick");
            yield return null;
            if (way == "by-name")
                animation.RemoveClip("Kick");
            else
                animation.RemoveClip(kick);
            bool kicked = false;
            for (int frame = 0; frame < 40; ++frame)
            {
                kicked |= animation.IsPlaying("Kick") || transform.localPosition.z != 0;
                yield return null;
            }
            int states = AnimationStates.Count(animation);
            Check.That("removed-" + way + "-never-plays", !kicked && states == 1,
                       "kicked " + kicked + ", " + states + " states, z " + transform.localPosition.z);
        }
        Application.Quit();
    }
}
