using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;
using KorvaEngine.Testing;

// Clips, events, the animation component and its states as scripts drive
// them, and the events a playing clip hands to scripts.
namespace KorvaEngine.Tests
{
    public sealed class AnimationBindings
    {
        const string kOutOfScope = "Animation Event is out of scope";
        const string kReadOnly = "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";
        const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;

        // A clip moving its object's x from 0 at time 0 to length at length;
        // a component adds it under its own name without copying it.
        static AnimationClip Clip(float length, string name = "")
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.SetCurve("", typeof(Transform), "localPosition.x",
                          new AnimationCurve(new Keyframe(0, 0), new Keyframe(length, length)));
            return clip;
        }

        static AnimationEvent Event(string functionName, float time, string data)
        {
            AnimationEvent evt = new AnimationEvent();
            evt.functionName = functionName;
            evt.time = time;
            evt.data = data;
            return evt;
        }

        // Calls a member scripts reach only inside the engine assembly.
        static object CallInternal(object target, string name, params object[] arguments)
        {
            try
            {
                return target.GetType().GetMethod(name, kPrivate).Invoke(target, arguments);
            }
            catch (TargetInvocationException invocation)
            {
                throw invocation.InnerException;
            }
        }

        static void ExpectNear(float expected, float actual, string what)
        {
            Assert.IsTrue(System.Math.Abs(expected - actual) < 1e-4f, string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        [Test]
        void AClipSpansItsCurvesAndEvents()
        {
            AnimationClip empty = new AnimationClip();
            Assert.AreEqual(float.NegativeInfinity, empty.length, "an empty clip");
            Assert.AreEqual(60f, empty.frameRate, "the default frame rate");

            AnimationClip clip = Clip(1.5f);
            Assert.AreEqual(1.5f, clip.length, "the last key");
            AnimationEvent late = Event("Late", 2, "");
            clip.AddEvent(late);
            Assert.AreEqual(2f, clip.length, "widened by an event");
            late.time = 9;
            Assert.AreEqual(2f, clip.length, "the clip holds a copy of the event");

            clip.SetCurve("", typeof(Transform), "localPosition", null);
            clip.ClearCurves();
            Assert.AreEqual(2f, clip.length, "curves gone, the event stays");
            AnimationClip removed = Clip(1);
            removed.SetCurve("", typeof(Transform), "localPosition", null);
            Assert.AreEqual(float.NegativeInfinity, removed.length, "a null curve removes the property's curve");
            BindingChecks.ExpectNothingLogged("valid curve edits");

            AnimationCurve curve = new AnimationCurve(new Keyframe(0, 0), new Keyframe(1, 1));
            Assert.Throws<NullReferenceException>(() => clip.SetCurve("", null, "speed", curve), "", "a null type");
            clip.SetCurve("", typeof(EventRecorder), "speed", curve);
            BindingChecks.ExpectLogged("The script class couldn't be found", "a script class without its script asset");
            Assert.AreEqual(2f, clip.length, "nothing changed");
            foreach (AnimationClip each in new AnimationClip[] { empty, clip, removed })
                Object.DestroyImmediate(each);
        }

        [Test]
        void ScriptEventsHoldTheirFieldsUntilDestroyed()
        {
            AnimationEvent evt = new AnimationEvent();
            Assert.AreEqual("0||0", evt.time + "|" + evt.functionName + evt.data + "|" + evt.messageOptions, "defaults");
            Assert.IsNull(evt.animationState, "no state fired a script's event");
            evt.data = "é data";
            evt.functionName = "Step";
            evt.time = 1.25f;
            evt.messageOptions = 3;
            Assert.AreEqual("1.25|Step|é data|3", evt.time + "|" + evt.functionName + "|" + evt.data + "|" + evt.messageOptions,
                            "read back");

            // Freed as its finaliser frees it, and an address the engine never made.
            AnimationEvent freed = new AnimationEvent();
            CallInternal(freed, "Destroy");
            AnimationEvent forged = new AnimationEvent();
            AnimationClip target = new AnimationClip();
            FieldInfo pointer = typeof(AnimationEvent).GetField("m_Ptr", kPrivate);
            object own = pointer.GetValue(forged);
            pointer.SetValue(forged, new IntPtr(0x1000));
            foreach (AnimationEvent gone in new AnimationEvent[] { freed, forged })
            {
                Action[] calls = {
                    () => { float t = gone.time; }, () => { string f = gone.functionName; }, () => { string d = gone.data; },
                    () => { int m = gone.messageOptions; }, () => { AnimationState s = gone.animationState; },
                    () => gone.time = 1, () => gone.functionName = "F", () => gone.data = "D", () => gone.messageOptions = 1,
                    () => target.AddEvent(gone),
                };
                for (int i = 0; i < calls.Length; ++i)
                    Assert.Throws<NullReferenceException>(calls[i], kOutOfScope, "call " + i);
            }
            pointer.SetValue(forged, own);

            // An event marked as handed to a callback refuses changes before
            // anything else, and still reads.
            FieldInfo source = typeof(AnimationEvent).GetField("m_Source", kPrivate);
            source.SetValue(evt, 0);
            Assert.Throws<KorvaException>(() => evt.time = 2, kReadOnly, "time");
            Assert.Throws<KorvaException>(() => evt.data = "x", kReadOnly, "data");
            Assert.AreEqual(1.25f, evt.time, "unchanged and readable");
            source.SetValue(freed, 0);
            Assert.Throws<KorvaException>(() => freed.time = 2, kReadOnly, "read-only is tested before the record");

            // The event is tested before the clip.
            AnimationClip destroyed = new AnimationClip();
            Object.DestroyImmediate(destroyed);
            Assert.Throws<NullReferenceException>(() => destroyed.AddEvent(forged), "", "a destroyed clip");
            pointer.SetValue(forged, new IntPtr(0x1000));
            Assert.Throws<NullReferenceException>(() => destroyed.AddEvent(forged), kOutOfScope, "the event first");
            pointer.SetValue(forged, own);
            Assert.AreEqual(float.NegativeInfinity, target.length, "no event was added");
            Object.DestroyImmediate(target);
        }

        [Test]
        void CallbacksReceiveReadOnlyEventsThatGoOutOfScope()
        {
            Scene.RegisterScript("EventRecorder");
            EventRecorder.Clear();
            GameObject dancer = new GameObject("Dancer");
            dancer.AddComponent("EventRecorder");
            Animation animation = (Animation)dancer.AddComponent("Animation");
            AnimationClip clip = Clip(1, "dance");
            AnimationEvent first = Event("Record", 0.2f, "first");
            first.messageOptions = 7;
            clip.AddEvent(first);
            clip.AddEvent(Event("RecordAndThrow", 0.4f, "second"));
            animation.AddClip(clip, "dance");
            Assert.IsTrue(animation.Play("dance"), "playing");
            Scene.TakeLogText();
            for (int frame = 0; frame < 8; ++frame)
                Scene.AdvanceFrame(0.1f);

            Assert.AreEqual("Record first 7 dance refused: " + kReadOnly + "\nRecordAndThrow second 0 dance refused: " + kReadOnly,
                            string.Join("\n", EventRecorder.heard.ToArray()), "each event once, read-only during its call");
            BindingChecks.ExpectLogged("thrown by the callback", "the callback's exception");
            Assert.AreEqual(2, EventRecorder.kept.Count, "both events kept");
            foreach (AnimationEvent kept in EventRecorder.kept)
            {
                Assert.Throws<NullReferenceException>(() => { float t = kept.time; }, kOutOfScope, "kept after " + kept.GetHashCode());
                Assert.Throws<KorvaException>(() => kept.time = 1, kReadOnly, "still read-only");
            }
            Assert.AreEqual(0.2f, clip.length > 0 ? first.time : 0, "the script's own event is untouched");
            Object.DestroyImmediate(dancer);
            Object.DestroyImmediate(clip);
        }

        [Test]
        void StatesReadAndSetThePlayback()
        {
            GameObject mover = new GameObject("Mover");
            Animation animation = (Animation)mover.AddComponent("Animation");
            AnimationClip walk = Clip(1.5f, "walk");
            AnimationClip run = Clip(1, "run");
            animation.AddClip(walk, "walk");
            animation.AddClip(run, "run");
            Assert.AreEqual(2, animation.GetClipCount(), "two clips");

            List<string> names = new List<string>();
            foreach (AnimationState each in animation)
                names.Add(each.name);
            Assert.AreEqual("walk,run", string.Join(",", names.ToArray()), "states enumerate in order");
            foreach (int index in new int[] { -1, 2 })
                Assert.Throws<KorvaException>(() => CallInternal(animation, "GetStateAtIndex", index), "Animation State out of bounds!",
                                              "index " + index);
            Assert.IsNull(animation["none"], "no state of that name");

            AnimationState state = animation["walk"];
            Assert.AreSame(walk, state.clip, "the state's clip");
            Assert.AreEqual(1.5f, state.length, "its length");
            state.normalizedSpeed = 2;
            Assert.AreEqual(3f, state.speed, "normalised speed 2 on 1.5 s");
            Assert.AreEqual(2f, state.normalizedSpeed, "read back");
            state.time = 0.75f;
            Assert.AreEqual(0.5f, state.normalizedTime, "half way");
            state.normalizedTime = 1;
            Assert.AreEqual(1.5f, state.time, "at the end");
            state.weight = 0.25f;
            state.layer = 3;
            state.blendMode = (int)AnimationBlendMode.Additive;
            state.wrapMode = (int)WrapMode.Loop;
            state.enabled = true;
            state.name = "stroll";
            AnimationState again = animation["stroll"];
            Assert.AreEqual("0.25 3 1 2 True", again.weight + " " + again.layer + " " + again.blendMode + " " + again.wrapMode + " " +
                                                   again.enabled, "another wrapper of the same state");
            Assert.Throws<NullReferenceException>(() => state.AddMixingTransform(null, true), "", "a null transform");
            state.AddMixingTransform(mover.transform, true);
            state.name = "walk";

            // The component and its playing.
            animation.clip = walk;
            Assert.AreSame(walk, animation.clip, "the default clip");
            animation.playAutomatically = false;
            animation.wrapMode = (int)WrapMode.PingPong;
            animation.animatePhysics = true;
            Assert.AreEqual("False 4 True", animation.playAutomatically + " " + animation.wrapMode + " " + animation.animatePhysics,
                            "settings");
            animation.animatePhysics = false;
            animation.SyncLayer(1);
            state.layer = 0;
            Assert.IsTrue(animation.Play("walk"), "walk plays");
            Assert.IsTrue(animation.isPlaying && animation.IsPlaying("walk") && !animation.IsPlaying("run"), "only walk");
            Scene.TakeLogText();
            Assert.IsFalse(animation.Play("missing"), "no such state");
            BindingChecks.ExpectLogged("missing", "the missing name");

            animation["run"].weight = 0;
            animation.CrossFade("run", 0.5f);
            Scene.AdvanceFrame(0.1f);
            float rising = animation["run"].weight;
            Scene.AdvanceFrame(0.1f);
            Assert.IsTrue(rising > 0 && animation["run"].weight > rising, "run fades in: " + rising + ", " + animation["run"].weight);
            Assert.IsTrue(animation["walk"].weight < 1, "walk fades out");

            AnimationState queued = animation.PlayQueued("walk");
            Assert.AreEqual("walk - Queued Clone", queued.name, "a queued clone of walk");
            Assert.IsTrue(queued.clip == walk, "playing the same clip");
            Assert.IsNull(animation.CrossFadeQueued("missing", 0.1f), "no state to queue");
            Scene.TakeLogText();
            animation.Stop();
            Assert.IsFalse(animation.isPlaying, "stopped");

            animation.RemoveClip("run");
            Assert.AreEqual(1, animation.GetClipCount(), "run removed");
            Assert.Throws<NullReferenceException>(() => animation.RemoveClip((AnimationClip)null), "", "a null clip to remove");
            Assert.Throws<NullReferenceException>(() => animation.AddClip(null, "none"), "", "a null clip to add");

            // A wrapper keeps its state after the component let go of it,
            // emptied: no name, no clip.
            Object.DestroyImmediate(mover);
            Assert.AreEqual("", state.name, "still readable");
            Assert.IsNull(state.clip, "without its clip");
            state.weight = 0.5f;
            Object.DestroyImmediate(walk);
            Object.DestroyImmediate(run);
        }

        [Test]
        void SampleAnimationPosesTheHierarchy()
        {
            GameObject body = new GameObject("Body");
            GameObject arm = new GameObject("Arm");
            arm.transform.parent = body.transform;
            AnimationClip clip = Clip(2);
            clip.SetCurve("Arm", typeof(Transform), "localPosition.y",
                          new AnimationCurve(new Keyframe(0, 0), new Keyframe(2, -4)));
            body.SampleAnimation(clip, 1);
            ExpectNear(1, body.transform.localPosition.x, "the object's own curve at half time");
            ExpectNear(-2, arm.transform.localPosition.y, "the child's curve");
            Assert.Throws<NullReferenceException>(() => body.SampleAnimation(null, 0), "", "a null clip");
            Object.DestroyImmediate(body);
            Object.DestroyImmediate(clip);
        }

        [Test]
        void MissingAndMistakenObjectsRaise()
        {
            GameObject holder = new GameObject("Holder");
            Animation destroyedAnimation = (Animation)holder.AddComponent("Animation");
            AnimationClip clip = Clip(1);
            AnimationClip destroyedClip = Clip(1);
            Object.DestroyImmediate(destroyedClip);
            Object.DestroyImmediate(destroyedAnimation);
            Object other = holder.transform;

            BindingChecks.ExpectEachRaises<Animation>(destroyedAnimation, other, new Action<Animation>[] {
                a => { AnimationClip c = a.clip; }, a => a.clip = clip, a => { bool p = a.playAutomatically; },
                a => a.playAutomatically = true, a => { int w = a.wrapMode; }, a => a.wrapMode = 1,
                a => { bool p = a.animatePhysics; }, a => a.animatePhysics = true, a => a.Stop(), a => a.Rewind(), a => a.Sample(),
                a => a.Stop("x"), a => a.Rewind("x"), a => { bool p = a.isPlaying; }, a => a.IsPlaying("x"), a => a.Play("x"),
                a => a.CrossFade("x"), a => a.Blend("x"), a => a.CrossFadeQueued("x"), a => a.PlayQueued("x"), a => a.Play(),
                a => a.AddClip(clip, "x"), a => a.RemoveClip(clip), a => a.RemoveClip("x"), a => a.GetClipCount(),
                a => a.SyncLayer(0), a => { AnimationState s = a["x"]; }, a => { foreach (object s in a) { } },
            }, "Animation");
            BindingChecks.ExpectEachRaises<AnimationClip>(destroyedClip, other, new Action<AnimationClip>[] {
                c => { float l = c.length; }, c => { float r = c.frameRate; }, c => c.EnsureQuaternionContinuity(),
                c => c.ClearCurves(), c => c.SetCurve("", typeof(Transform), "localPosition.x", null),
                c => c.AddEvent(new AnimationEvent()),
            }, "AnimationClip");
            BindingChecks.ExpectEachRaises<GameObject>(null, clip, new Action<GameObject>[] { g => g.SampleAnimation(clip, 0) },
                                                       "GameObject");

            // A state wrapper of nothing and one of an address that is no state.
            foreach (long address in new long[] { 0, 0x1000 })
            {
                AnimationState forged = (AnimationState)FormatterServices.GetUninitializedObject(typeof(AnimationState));
                typeof(RefCounted).GetField("m_Ptr", kPrivate).SetValue(forged, new IntPtr(address));
                Action[] calls = {
                    () => { float w = forged.weight; }, () => forged.weight = 1, () => { string n = forged.name; },
                    () => forged.speed = 1, () => forged.normalizedSpeed = 1, () => forged.layer = 1,
                    () => { AnimationClip c = forged.clip; }, () => forged.AddMixingTransform(holder.transform, false),
                };
                for (int i = 0; i < calls.Length; ++i)
                    Assert.Throws<NullReferenceException>(calls[i], "", string.Format("state at {0} call {1}", address, i));
            }
            Object.DestroyImmediate(holder);
            Object.DestroyImmediate(clip);
        }
    }
}

// A game's script (of no namespace): hears a clip's events and keeps them.
public sealed class EventRecorder : KorvaEngine.MonoBehaviour
{
    public static System.Collections.Generic.List<KorvaEngine.AnimationEvent> kept =
        new System.Collections.Generic.List<KorvaEngine.AnimationEvent>();
    public static System.Collections.Generic.List<string> heard = new System.Collections.Generic.List<string>();
    public float speed;

    public static void Clear()
    {
        kept.Clear();
        heard.Clear();
    }

    void Record(KorvaEngine.AnimationEvent evt)
    {
        kept.Add(evt);
        string refused = "";
        try
        {
            evt.time = 5;
        }
        catch (KorvaEngine.KorvaException exception)
        {
            refused = exception.Message;
        }
        heard.Add(evt.functionName + " " + evt.data + " " + evt.messageOptions + " " + evt.animationState.name + " refused: " +
                  refused);
    }

    void RecordAndThrow(KorvaEngine.AnimationEvent evt)
    {
        Record(evt);
        throw new System.InvalidOperationException("thrown by the callback");
    }
}
