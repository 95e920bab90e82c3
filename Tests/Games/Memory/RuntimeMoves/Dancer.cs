using System.Collections.Generic;
using KorvaEngine;

// Adds a move made at run time every half second under a name of its own,
// and removes and destroys the move from three steps back: the dancer keeps
// a few moves at any time, and a removed move is no longer found by name.
public class Dancer : MonoBehaviour
{
    Queue<AnimationClip> m_Moves = new Queue<AnimationClip>();
    bool m_RemovedGone = true;
    int m_Frame;
    int m_Made;
    int m_Tops;
    int m_MostStates;
    float m_Highest;

    AnimationClip MakeMove(float height)
    {
        AnimationClip clip = new AnimationClip();
        AnimationCurve hop = new AnimationCurve(new Keyframe(0, 0), new Keyframe(0.25f, height), new Keyframe(0.5f, 0));
        clip.SetCurve("", typeof(Transform), "m_LocalPosition.y", hop);
        AnimationEvent top = new AnimationEvent();
        top.time = 0.25f;
        top.functionName = "Top";
        clip.AddEvent(top);
        return clip;
    }

    void Top()
    {
        ++m_Tops;
    }

    void Update()
    {
        ++m_Frame;
        Animation moves = animation;
        if (m_Frame % 30 == 1)
        {
            AnimationClip clip = MakeMove(Random.Range(0.5f, 2f));
            string name = "move " + m_Made;
            moves.AddClip(clip, name);
            moves.CrossFade(name, 0.2f);
            moves.CrossFadeQueued(name, 0.1f, QueueMode.CompleteOthers);
            moves.PlayQueued(name, QueueMode.PlayNow);
            m_Moves.Enqueue(clip);
            ++m_Made;
            if (m_Moves.Count > 3)
            {
                AnimationClip old = m_Moves.Dequeue();
                moves.RemoveClip(old);
                Destroy(old);
                m_RemovedGone &= moves["move " + (m_Made - 4)] == null;
            }
        }
        int states = 0;
        foreach (AnimationState state in moves)
            ++states;
        m_MostStates = System.Math.Max(m_MostStates, states);
        m_Highest = System.Math.Max(m_Highest, transform.localPosition.y);
        if (m_Frame == 600)
        {
            Check.That("dancer-hops", m_Highest > 0.3f && m_Tops > 0, "highest " + m_Highest + ", " + m_Tops + " tops");
            Check.That("removed-move-gone", m_RemovedGone, "a removed move is still found by its name");
            Check.That("moves-removed", m_MostStates <= 12, "at most " + m_MostStates + " states for " + m_Made + " moves");
            Application.Quit();
        }
    }
}
