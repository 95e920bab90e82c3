using System.Collections;
using KorvaEngine;

// Fifty combos, each cancelled five frames in: by Stop() for the first
// twenty-five, by Stop("Kick") for the rest. A cancelled kick never plays,
// and the fighter is left with its two clips' states, however many combos
// were cancelled.
public class Canceller : MonoBehaviour
{
    IEnumerator Start()
    {
        yield return null;
        bool kicked = false;
        int afterStop = 0;
        for (int combo = 0; combo < 50; ++combo)
        {
            animation.Play("Punch");
            animation.PlayQueued("Kick");
            for (int frame = 0; frame < 5; ++frame)
                yield return null;
            if (combo < 25)
                animation.Stop();
            else
                animation.Stop("Kick");
            for (int frame = 0; frame < 30; ++frame)
            {
                kicked |= animation.IsPlaying("Kick");
                yield return null;
            }
            if (combo == 24)
                afterStop = AnimationStates.Count(animation);
        }
        Check.That("cancelled-kicks-never-play", !kicked, "a cancelled kick played");
        Check.That("stop-leaves-no-clones", afterStop == 2, afterStop + " states after 25 combos cancelled by Stop()");
        int afterStopByName = AnimationStates.Count(animation);
        Check.That("stop-by-name-leaves-no-clones", afterStopByName == 2,
                   afterStopByName + " states after 25 more cancelled by Stop(\"Kick\")");
        Application.Quit();
    }
}
