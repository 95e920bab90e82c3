using KorvaEngine;

// How many states an animation holds: what a game sees grow when clips or
// queued copies are left behind.
public static class AnimationStates
{
    public static int Count(Animation animation)
    {
        int count = 0;
        foreach (AnimationState state in animation)
            ++count;
        return count;
    }
}
