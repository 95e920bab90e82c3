using System;
using System.Reflection;
using System.Threading;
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

        static readonly FieldInfo s_Handle =
            typeof(AnimationCurve).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
        internal static readonly MethodInfo s_Cleanup =
            typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);

        static void ExpectNoKeys(AnimationCurve curve, string what)
        {
            Assert.Throws<NullReferenceException>(() => curve.Evaluate(0), "", what + ": Evaluate");
            Assert.Throws<NullReferenceException>(() => { Keyframe[] k = curve.keys; }, "", what + ": keys");
            Assert.Throws<NullReferenceException>(() => curve.AddKey(1, 1), "", what + ": AddKey");
        }

        // Frees the curve's keys from a thread of its own, as the collector's
        // finaliser thread does.
        static void CleanUpOnAnotherThread(AnimationCurve curve)
        {
            Thread finaliser = new Thread(() => s_Cleanup.Invoke(curve, null));
            finaliser.Start();
            finaliser.Join();
        }

        [Test]
        void ACurveWithoutItsKeysRaises()
        {
            AnimationCurve freed = new AnimationCurve(new Keyframe(0, 0));
            s_Cleanup.Invoke(freed, null);
            ExpectNoKeys(freed, "freed");

            AnimationCurve forged = new AnimationCurve(new Keyframe(0, 5));
            long own = ((IntPtr)s_Handle.GetValue(forged)).ToInt64();
            long[] forgeries = { 0x1000, -1, own + (1L << 32), own & 0xffffffffL, own | 0xffffffL, 0x7f0012345670 };
            foreach (long value in forgeries)
            {
                s_Handle.SetValue(forged, new IntPtr(value));
                ExpectNoKeys(forged, "forged " + value.ToString("x"));
            }
            s_Handle.SetValue(forged, new IntPtr(own));
            Assert.AreEqual(5f, forged.Evaluate(0), "its own keys are untouched");
        }

        [Test]
        void AStaleCopyOfAFreedCurveNeverReachesItsKeys()
        {
            AnimationCurve freed = new AnimationCurve(new Keyframe(0, 1));
            AnimationCurve stale = new AnimationCurve();
            object own = s_Handle.GetValue(stale);
            s_Handle.SetValue(stale, s_Handle.GetValue(freed));
            Assert.AreEqual(1f, stale.Evaluate(0), "a copy reaches the keys while they live");

            CleanUpOnAnotherThread(freed);
            ExpectNoKeys(stale, "after the finaliser freed them");
            AnimationCurve[] later = new AnimationCurve[16];
            for (int i = 0; i < later.Length; ++i)
                later[i] = new AnimationCurve(new Keyframe(0, i));
            ExpectNoKeys(stale, "after new curves took the freed place");
            for (int i = 0; i < later.Length; ++i)
                Assert.AreEqual((float)i, later[i].Evaluate(0), "new curve " + i);
            s_Handle.SetValue(stale, own);
        }
    }

    // Thousands of curves made and half of them freed from another thread, as
    // the collector's finaliser thread frees them: a suite of its own, since
    // under the collector's stress settings its allocations take minutes.
    public sealed class ManyAnimationCurves
    {
        static readonly MethodInfo s_Cleanup = AnimationCurveBindings.s_Cleanup;

        [Test]
        void ManyCurvesKeepTheirOwnKeysWhileOthersAreFreed()
        {
            const int count = 5000;
            for (int round = 0; round < 3; ++round)
            {
                AnimationCurve[] curves = new AnimationCurve[count];
                for (int i = 0; i < count; ++i)
                    curves[i] = new AnimationCurve(new Keyframe(0, i), new Keyframe(1, -i));
                Thread finaliser = new Thread(() => {
                    for (int i = 1; i < count; i += 2)
                        s_Cleanup.Invoke(curves[i], null);
                });
                finaliser.Start();
                finaliser.Join();
                for (int i = 0; i < count; ++i)
                {
                    if (i % 2 == 0)
                    {
                        Assert.AreEqual((float)i, curves[i].Evaluate(0), "round " + round + ", curve " + i);
                        Assert.AreEqual((float)-i, curves[i].Evaluate(1), "round " + round + ", curve " + i);
                    }
                    else
                    {
                        Assert.Throws<NullReferenceException>(() => curves[i].Evaluate(0), "",
                                                              "round " + round + ", freed curve " + i);
                    }
                }
                curves = null;
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        }
    }
}
