using KorvaEngine;

// The first time the late event fires, its handler adds an event at 0.15 s to
// the clip that is playing it. Over 2.6 s of a 1 s loop the late event (0.45 s)
// fires in three passes, the end event (0.8 s) in two, and the added one in
// the two passes after it was added; never two events in one frame.
public class EarlierEvent : MonoBehaviour
{
    int lateCount;
    int earlyCount;
    int endCount;
    int firedThisFrame;
    int mostInOneFrame;
    bool added;

    void OnLate(AnimationEvent e)
    {
        ++lateCount;
        ++firedThisFrame;
        if (added)
            return;
        added = true;
        AnimationEvent early = new AnimationEvent();
        early.time = 0.15f;
        early.functionName = "OnEarly";
        e.animationState.clip.AddEvent(early);
    }

    void OnEarly(AnimationEvent e)
    {
        ++earlyCount;
        ++firedThisFrame;
    }

    void OnEnd(AnimationEvent e)
    {
        ++endCount;
        ++firedThisFrame;
    }

    void LateUpdate()
    {
        if (firedThisFrame > mostInOneFrame)
            mostInOneFrame = firedThisFrame;
        firedThisFrame = 0;
        AnimationState state = animation["Swing"];
        if (state.time < 2.6f)
            return;
        Check.That("late-fires-once-a-pass", lateCount == 3, "fired " + lateCount + " times, expected 3");
        Check.That("end-fires-once-a-pass", endCount == 2, "fired " + endCount + " times, expected 2");
        Check.That("added-fires-from-the-next-pass", earlyCount == 2, "fired " + earlyCount + " times, expected 2");
        Check.That("one-event-a-frame", mostInOneFrame == 1, "up to " + mostInOneFrame + " events in one frame");
        Application.Quit();
    }
}
