using System;
using System.Reflection;
using KorvaEngine.Testing;

// Curves as scripts build, edit and evaluate them.
namespace KorvaEngine.Tests
{
    public sealed class AnimationCurveBindings
    {
        static string Times(AnimationCurve curve)
        {
            return string.Join(",", Array.ConvertAll(curve.keys, k => k.time.ToString()));
        }

        [Test]
        void KeysAreKeptInTimeOrderAndEvaluated()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(2, 20), new Keyframe(0, 0), new Keyframe(1, 10));
            Assert.AreEqual("0,1,2", Times(curve), "constructed out of order");
            curve.keys = new Keyframe[] { new Keyframe(3, 1), new Keyframe(1, 3), new Keyframe(float.NaN, 5) };
            Assert.AreEqual("1,3", Times(curve), "assigned out of order; a time that is no number dropped");
            BindingChecks.ExpectLogged("not a finite number", "the dropped key");
            Assert.AreEqual(3f, curve.Evaluate(0), "clamped before the first key");
            Assert.AreEqual(1f, curve.Evaluate(10), "clamped after the last key");

            Assert.AreEqual(1, curve.AddKey(2, 2), "AddKey smooths and answers the index");
            Assert.AreEqual(-1, curve.AddKey(new Keyframe(2, 7)), "a key of a time taken");
            Assert.AreEqual(0, curve.MoveKey(1, new Keyframe(0.5f, 4)), "moved before the first");
            curve.RemoveKey(0);
            Assert.AreEqual(2, curve.length, "one removed");
            curve.SmoothTangents(0, 0);

            curve.preWrapMode = 2;
            Assert.AreEqual(2, curve.preWrapMode, "loops before the keys");
            Assert.AreEqual(8, curve.postWrapMode, "clamps after them");
            Assert.AreEqual(0, new AnimationCurve().length, "a new curve has no keys");
            Assert.AreEqual(0, new AnimationCurve(null).keys.Length, "nor one made from null");
        }

        [Test]
        void KeyIndicesOutsideTheKeysRaise()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            Action[] calls = {
                () => { Keyframe k = curve[-1]; }, () => { Keyframe k = curve[2]; }, () => curve.RemoveKey(2),
                () => curve.MoveKey(-1, new Keyframe(0, 0)), () => curve.SmoothTangents(2, 0),
            };
            for (int i = 0; i < calls.Length; ++i)
                Assert.Throws<IndexOutOfRangeException>(calls[i], "", "call " + i);
            Assert.AreEqual(2, curve.length, "nothing changed");
        }

        [Test]
        void ACurveWithoutItsKeysRaises()
        {
            // As a stale curve whose record was freed, or a forged address.
            AnimationCurve freed = new AnimationCurve(new Keyframe(0, 0));
            typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(freed, null);
            AnimationCurve forged = new AnimationCurve();
            FieldInfo pointer = typeof(AnimationCurve).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            object own = pointer.GetValue(forged);
            pointer.SetValue(forged, new IntPtr(0x1000));
            foreach (AnimationCurve curve in new AnimationCurve[] { freed, forged })
            {
                Assert.Throws<NullReferenceException>(() => curve.Evaluate(0), "", "Evaluate");
                Assert.Throws<NullReferenceException>(() => { Keyframe[] k = curve.keys; }, "", "keys");
                Assert.Throws<NullReferenceException>(() => curve.AddKey(1, 1), "", "AddKey");
            }
            pointer.SetValue(forged, own);
        }
    }
}
