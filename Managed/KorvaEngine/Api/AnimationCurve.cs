using System;

namespace KorvaEngine
{
    // A curve of keys with smooth segments between them. The engine holds the
    // keys: this object owns them from its constructor until it is
    // collected. A curve handed out by a component is a copy of the
    // component's own; assign it back to change the component.
    public sealed partial class AnimationCurve
    {
        // The engine's record of the keys; written and read by the engine only.
#pragma warning disable 169
        IntPtr m_Ptr;
#pragma warning restore 169

        public AnimationCurve(params Keyframe[] keys)
        {
            Init(keys);
        }

        public AnimationCurve()
        {
            Init(null);
        }

        ~AnimationCurve()
        {
            Cleanup();
        }

        // A copy of every key, in time order; assigning takes the keys in
        // time order.
        public Keyframe[] keys
        {
            get { return GetKeys(); }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get { return GetKey_Internal(index); }
        }

        // The new key's index, or -1 when a key of that time exists.
        public int AddKey(Keyframe key)
        {
            return AddKey_Internal(key);
        }
    }
}
