using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Audio clips, sources and the listener as scripts drive them.
namespace KorvaEngine.Tests
{
    public sealed class AudioBindings
    {
        // A new half-second tone clip (the native half of the suite).
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AudioClip ToneClip(float seconds);

        [Test]
        void SourcesPlayTheirClipAndNullClearsIt()
        {
            AudioClip tone = ToneClip(0.5f);
            Assert.IsTrue(tone.isReadyToPlay, "a clip in memory is ready");
            Assert.IsTrue(Math.Abs(tone.length - 0.5f) < 0.001f, "half a second: " + tone.length);

            GameObject speaker = new GameObject("Speaker");
            AudioSource source = (AudioSource)speaker.AddComponent("AudioSource");
            source.playOnAwake = false;
            source.clip = tone;
            Assert.AreSame(tone, source.clip, "assigned");
            source.Play();
            Assert.IsTrue(source.isPlaying, "playing");
            source.Stop();
            Assert.IsFalse(source.isPlaying, "stopped");
            source.clip = null;
            Assert.IsNull(source.clip, "a null clip clears it");
            source.Play();
            Assert.IsFalse(source.isPlaying, "nothing to play");
            source.PlayOneShot(null, 1);
            Assert.IsFalse(source.isPlaying, "a null one-shot clip plays nothing and raises nothing");
            source.PlayOneShot(tone, 0.5f);

            // Getters read what the setters stored, clamped where the source clamps.
            source.pitch = 20;
            source.volume = 0.25f;
            source.loop = true;
            source.ignoreListenerVolume = true;
            source.rolloffFactor = 2;
            Assert.AreEqual("10 0.25 True True 2", source.pitch + " " + source.volume + " " + source.loop + " " +
                                                    source.ignoreListenerVolume + " " + source.rolloffFactor, "settings");

            // The listener's volume and pause are the whole game's.
            AudioListener.volume = 0.5f;
            AudioListener.pause = true;
            Assert.AreEqual("0.5 True", AudioListener.volume + " " + AudioListener.pause, "set");
            AudioListener.pause = false;
            AudioListener.volume = 1;
            Object.DestroyImmediate(speaker);
            Object.DestroyImmediate(tone);
        }

        [Test]
        void MissingAndMistakenObjectsRaise()
        {
            GameObject holder = new GameObject("Holder");
            AudioSource destroyedSource = (AudioSource)holder.AddComponent("AudioSource");
            AudioListener destroyedListener = (AudioListener)holder.AddComponent("AudioListener");
            AudioClip destroyedClip = ToneClip(0.1f);
            Object.DestroyImmediate(destroyedSource);
            Object.DestroyImmediate(destroyedListener);
            Object.DestroyImmediate(destroyedClip);
            Object other = holder.transform;
            BindingChecks.ExpectEachRaises<AudioSource>(destroyedSource, other, new Action<AudioSource>[] {
                s => { float v = s.volume; }, s => s.volume = 1, s => s.pitch = 1, s => { float t = s.time; },
                s => { AudioClip c = s.clip; }, s => s.clip = null, s => s.Play(), s => s.Stop(), s => s.Pause(),
                s => { bool p = s.isPlaying; }, s => s.PlayOneShot(null, 1), s => s.loop = true, s => s.playOnAwake = true,
                s => { int m = s.velocityUpdateMode; },
            }, "AudioSource");
            BindingChecks.ExpectEachRaises<AudioListener>(destroyedListener, other, new Action<AudioListener>[] {
                l => { int m = l.velocityUpdateMode; }, l => l.velocityUpdateMode = 1,
            }, "AudioListener");
            BindingChecks.ExpectEachRaises<AudioClip>(destroyedClip, other, new Action<AudioClip>[] {
                c => { float l = c.length; }, c => { bool r = c.isReadyToPlay; },
            }, "AudioClip");
            Object.DestroyImmediate(holder);
        }
    }
}
