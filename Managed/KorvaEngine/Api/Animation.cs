using System;
using System.Collections;

namespace KorvaEngine
{
    // What a state does at the end of its clip.
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }

    // Which states a play stops: those of the played state's layer, or all.
    public enum PlayMode
    {
        StopSameLayer = 0,
        StopAll = 4,
    }

    // Whether a queued play waits for the others to end or starts at once.
    public enum QueueMode
    {
        CompleteOthers = 0,
        PlayNow = 1,
    }

    public enum AnimationBlendMode
    {
        Blend = 0,
        Additive = 1,
    }

    // Plays the clips it holds on its game object, one state per clip; the
    // states enumerate in the component's order.
    public sealed partial class Animation : IEnumerable
    {
        const float kDefaultFadeLength = 0.3f;

        // The state of that name, or null.
        public AnimationState this[string name]
        {
            get { return GetState(name); }
        }

        public void Stop(string name)
        {
            Internal_StopByName(name);
        }

        public void Rewind(string name)
        {
            Internal_RewindByName(name);
        }

        // Plays the default clip.
        public bool Play()
        {
            return PlayDefaultAnimation((int)PlayMode.StopSameLayer);
        }

        public bool Play(PlayMode mode)
        {
            return PlayDefaultAnimation((int)mode);
        }

        public bool Play(string animation)
        {
            return Play(animation, (int)PlayMode.StopSameLayer);
        }

        public bool Play(string animation, PlayMode mode)
        {
            return Play(animation, (int)mode);
        }

        public void CrossFade(string animation)
        {
            CrossFade(animation, kDefaultFadeLength, (int)PlayMode.StopSameLayer);
        }

        public void CrossFade(string animation, float fadeLength)
        {
            CrossFade(animation, fadeLength, (int)PlayMode.StopSameLayer);
        }

        public void CrossFade(string animation, float fadeLength, PlayMode mode)
        {
            CrossFade(animation, fadeLength, (int)mode);
        }

        public void Blend(string animation)
        {
            Blend(animation, 1.0f, kDefaultFadeLength);
        }

        public void Blend(string animation, float targetWeight)
        {
            Blend(animation, targetWeight, kDefaultFadeLength);
        }

        public AnimationState CrossFadeQueued(string animation)
        {
            return CrossFadeQueued(animation, kDefaultFadeLength, (int)QueueMode.CompleteOthers, (int)PlayMode.StopSameLayer);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength)
        {
            return CrossFadeQueued(animation, fadeLength, (int)QueueMode.CompleteOthers, (int)PlayMode.StopSameLayer);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue)
        {
            return CrossFadeQueued(animation, fadeLength, (int)queue, (int)PlayMode.StopSameLayer);
        }

        public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue, PlayMode mode)
        {
            return CrossFadeQueued(animation, fadeLength, (int)queue, (int)mode);
        }

        public AnimationState PlayQueued(string animation)
        {
            return PlayQueued(animation, (int)QueueMode.CompleteOthers, (int)PlayMode.StopSameLayer);
        }

        public AnimationState PlayQueued(string animation, QueueMode queue)
        {
            return PlayQueued(animation, (int)queue, (int)PlayMode.StopSameLayer);
        }

        public AnimationState PlayQueued(string animation, QueueMode queue, PlayMode mode)
        {
            return PlayQueued(animation, (int)queue, (int)mode);
        }

        // The whole clip under a name of its own.
        public void AddClip(AnimationClip clip, string newName)
        {
            AddClip(clip, newName, int.MinValue, int.MaxValue, false);
        }

        // Frames firstFrame to lastFrame of the clip under a name of their own.
        public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
        {
            AddClip(clip, newName, firstFrame, lastFrame, false);
        }

        public void RemoveClip(string clipName)
        {
            RemoveClip2(clipName);
        }

        public IEnumerator GetEnumerator()
        {
            return new StateEnumerator(this);
        }

        // Reads the states by index, so it sees states added meanwhile.
        sealed class StateEnumerator : IEnumerator
        {
            readonly Animation m_Animation;
            int m_Index = -1;

            public StateEnumerator(Animation animation)
            {
                m_Animation = animation;
            }

            public object Current
            {
                get { return m_Animation.GetStateAtIndex(m_Index); }
            }

            public bool MoveNext()
            {
                ++m_Index;
                return m_Index < m_Animation.GetStateCount();
            }

            public void Reset()
            {
                m_Index = -1;
            }
        }
    }

    // An event a clip fires into its game object's scripts: made by a script
    // and added to a clip, or received in the callback, where it is
    // read-only and valid only until the callback ends.
    public sealed partial class AnimationEvent
    {
        ~AnimationEvent()
        {
            Destroy();
        }
    }
}
