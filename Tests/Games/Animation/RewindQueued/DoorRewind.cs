using System.Collections;
using KorvaEngine;

// The opening plays queued behind the knock; half way, Rewind("Open") sets it
// back to its start: the door is drawn nearly shut again a frame later.
public class DoorRewind : MonoBehaviour
{
    IEnumerator Start()
    {
        yield return null;
        animation.Play("Knock");
        animation.PlayQueued("Open");
        float giveUp = Time.time + 5;
        while (transform.localPosition.x < 1 && Time.time < giveUp)
            yield return null;
        float before = transform.localPosition.x;
        animation.Rewind("Open");
        yield return null;
        float after = transform.localPosition.x;
        Check.That("rewinds-the-queued-play", animation.IsPlaying("Open") && before >= 1 && after < 0.2f,
                   "opening " + animation.IsPlaying("Open") + ", x " + before + " before the rewind, " + after + " after");
        Application.Quit();
    }
}
