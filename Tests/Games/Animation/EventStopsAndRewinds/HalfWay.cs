using KorvaEngine;

// Stops the animation from its own event half way up, then plays it again
// five frames later: the cube starts again from the bottom.
public class HalfWayStop : MonoBehaviour
{
    int stoppedAt;
    int playedAt;

    void OnHalf(AnimationEvent e)
    {
        if (stoppedAt != 0)
            return;
        stoppedAt = Time.frameCount;
        animation.Stop();
    }

    void Update()
    {
        if (stoppedAt != 0 && playedAt == 0 && Time.frameCount == stoppedAt + 5)
        {
            animation.Play("Rise");
            playedAt = Time.frameCount;
        }
    }

    void LateUpdate()
    {
        if (playedAt == 0 || Time.frameCount != playedAt + 10)
            return;
        AnimationState state = animation["Rise"];
        float y = transform.localPosition.y;
        Check.That("stopped-then-played-starts-at-the-bottom", y < 0.25f && System.Math.Abs(y - state.time) < 0.02f,
                   "ten frames after playing again the cube is at " + y + ", its clip's time " + state.time);
        HalfWayRewind.Done(0);
    }
}

// Sets its clip's time back to 0 from the event half way up: the cube is
// drawn from the bottom again, where the clip's time says.
public class HalfWayRewind : MonoBehaviour
{
    static int s_Done;
    int rewoundAt;
    int halves;

    public static void Done(int which)
    {
        if (++s_Done == 2)
            Application.Quit();
    }

    void OnHalf(AnimationEvent e)
    {
        ++halves;
        if (rewoundAt != 0)
            return;
        rewoundAt = Time.frameCount;
        e.animationState.time = 0;
    }

    void LateUpdate()
    {
        if (rewoundAt == 0)
            return;
        AnimationState state = animation["Rise"];
        float y = transform.localPosition.y;
        if (Time.frameCount == rewoundAt + 10)
            Check.That("rewound-follows-its-time", y < 0.25f && System.Math.Abs(y - state.time) < 0.02f,
                       "ten frames after the rewind the cube is at " + y + ", its clip's time " + state.time);
        if (Time.frameCount == rewoundAt + 40)
        {
            Check.That("rewound-fires-again-half-way", halves == 2,
                       "the half-way event fired " + halves + " times by 0.66 s after the rewind");
            Done(1);
        }
    }
}
