using System;
using KorvaEngine.Testing;

// The particle components as scripts drive them: particles in and out,
// emission on demand, the colour ramp and the renderer's tiles, without a
// graphics device.
namespace KorvaEngine.Tests
{
    public sealed class ParticleBindings
    {
        GameObject m_Holder;
        ParticleEmitter m_Emitter;
        ParticleAnimator m_Animator;
        ParticleRenderer m_Renderer;

        void MakeSystem()
        {
            m_Holder = new GameObject("Sparks");
            m_Emitter = (ParticleEmitter)m_Holder.AddComponent("EllipsoidParticleEmitter");
            m_Animator = (ParticleAnimator)m_Holder.AddComponent("ParticleAnimator");
            m_Renderer = (ParticleRenderer)m_Holder.AddComponent("ParticleRenderer");
            m_Emitter.emit = false;
            m_Emitter.minEnergy = 1;
            m_Emitter.maxEnergy = 1;
            Scene.TakeLogText();
        }

        static void ExpectNear(float expected, float actual, string what)
        {
            Assert.IsTrue(System.Math.Abs(expected - actual) < 1e-6f, string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        static Particle Record(float x, float energy)
        {
            Particle particle = new Particle();
            particle.position = new Vector3(x, 0, 0);
            particle.size = 1;
            particle.energy = energy;
            particle.color = Color.white;
            return particle;
        }

        [Test]
        void AssignedParticlesAreCutToTheLimitAndTheDeadDropped()
        {
            MakeSystem();
            Particle[] many = new Particle[20000];
            for (int i = 0; i < many.Length; ++i)
                many[i] = Record(i, 1);
            m_Emitter.particles = many;
            BindingChecks.ExpectLogged("You are assigning more than 16250 particles", "20 000 records");
            Assert.AreEqual(16250, m_Emitter.particleCount, "the first 16 250 kept");

            m_Emitter.particles = new Particle[] { Record(1, 1), Record(2, 0), Record(3, 1) };
            Particle[] kept = m_Emitter.particles;
            Assert.AreEqual(2, kept.Length, "the record of energy 0 dropped");
            Assert.AreEqual(3f, kept[1].position.x, "the third record follows the first");

            m_Emitter.particles = null;
            Assert.AreEqual(0, m_Emitter.particleCount, "null removes every particle");
            BindingChecks.ExpectNothingLogged("assignments within the limit");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void EnergyCrossesInUnitsOf1024thsWithAnExtraOneWhenEmitted()
        {
            MakeSystem();
            // Emit stores int(energy x 1024) + 1, assignment int(energy x 1024).
            m_Emitter.Emit(Vector3.zero, Vector3.up, 1, 2.0f, new Color(2, 0.5f, -1, 1));
            Particle emitted = m_Emitter.particles[0];
            Assert.AreEqual(2049f / 1024f, emitted.energy, "emitted");
            ExpectNear(128f / 255f, emitted.color.g, "0.5 rounds to byte 128");
            Assert.AreEqual(1f, emitted.color.r, "clamped to 1");
            Assert.AreEqual(0f, emitted.color.b, "clamped to 0");
            m_Emitter.particles = new Particle[] { Record(0, 2.0f) };
            Assert.AreEqual(2f, m_Emitter.particles[0].energy, "assigned");
            m_Emitter.particles = new Particle[] { Record(0, float.NaN), Record(0, 2e6f) };
            Assert.AreEqual(1, m_Emitter.particleCount, "not a number is no energy");
            Assert.AreEqual(2147483646f / 1024f, m_Emitter.particles[0].energy, "from 1048575 s up, the largest");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void EmittingOnDemandStopsAtTheLimitAndZeroOrLessEmitsNothing()
        {
            MakeSystem();
            m_Emitter.minEmission = 0;
            m_Emitter.maxEmission = 0;
            m_Emitter.Emit(0);
            Assert.AreEqual(0, m_Emitter.particleCount, "Emit(0)");
            m_Emitter.Emit(3);
            Assert.AreEqual(3, m_Emitter.particleCount, "Emit(3)");
            m_Emitter.Emit(-5);
            Assert.AreEqual(3, m_Emitter.particleCount, "Emit(-5)");
            BindingChecks.ExpectLogged("ParticleEmitter.Emit(-5): a negative count emits nothing", "Emit(-5)");
            m_Emitter.ClearParticles();
            Particle[] full = new Particle[16250];
            for (int i = 0; i < full.Length; ++i)
                full[i] = Record(i, 1);
            m_Emitter.particles = full;
            m_Emitter.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white);
            m_Emitter.Emit(5);
            Assert.AreEqual(16250, m_Emitter.particleCount, "a full emitter adds nothing");
            BindingChecks.ExpectNothingLogged("emission");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void TheColourRampTakesExactlyFiveColours()
        {
            MakeSystem();
            Color[] ramp = { Color.red, Color.green, Color.blue, Color.white, new Color(0, 0, 0, 0.5f) };
            m_Animator.colorAnimation = ramp;
            Color[] back = m_Animator.colorAnimation;
            Assert.AreEqual(5, back.Length, "five colours");
            ExpectNear(128f / 255f, back[4].a, "stored as bytes");
            Assert.Throws<KorvaException>(() => m_Animator.colorAnimation = new Color[4],
                                          " Array needs to contain exactly 5 Colors for colorAnimation.", "4 colours");
            Assert.Throws<NullReferenceException>(() => m_Animator.colorAnimation = null, "", "null");
            Assert.AreEqual(Color.red.ToString(), m_Animator.colorAnimation[0].ToString(), "the ramp stays");
            m_Animator.autodestruct = true;
            Assert.IsTrue(m_Animator.autodestruct, "autodestruct");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void TileRectanglesAreCopiedBothWays()
        {
            MakeSystem();
            Rect[] tiles = { new Rect(0, 0, 0.5f, 0.5f), new Rect(0.5f, 0, 0.5f, 0.5f) };
            m_Renderer.uvTiles = tiles;
            tiles[0] = new Rect(9, 9, 9, 9);
            Rect[] back = m_Renderer.uvTiles;
            Assert.AreEqual(2, back.Length, "two tiles");
            Assert.AreEqual(0.5f, back[1].x, "second tile");
            Assert.AreEqual(0f, back[0].x, "the renderer holds its own copy");
            Assert.Throws<NullReferenceException>(() => m_Renderer.uvTiles = null, "", "null tiles");
            Assert.AreEqual(2, m_Renderer.uvTiles.Length, "the tiles stay");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void CurvesAreCopiesAndNullLeavesAnEmptyCurve()
        {
            MakeSystem();
            m_Renderer.widthCurve = new AnimationCurve(new Keyframe(0, 1), new Keyframe(1, 3));
            AnimationCurve first = m_Renderer.widthCurve;
            AnimationCurve second = m_Renderer.widthCurve;
            Assert.IsTrue(!object.ReferenceEquals(first, second), "two reads, two objects");
            Assert.AreEqual(2, first.length, "keys of the first read");
            Assert.AreEqual(3f, second[1].value, "keys of the second read");
            first.AddKey(0.5f, 10);
            Assert.AreEqual(2, m_Renderer.widthCurve.length, "changing a read leaves the renderer alone");

            m_Renderer.widthCurve = null;
            AnimationCurve empty = m_Renderer.widthCurve;
            Assert.AreEqual(0, empty.length, "null makes the curve empty");
            Assert.AreEqual(8, empty.preWrapMode, "clamps before the keys");
            Assert.AreEqual(8, empty.postWrapMode, "clamps after the keys");
            m_Renderer.rotationCurve = first;
            Assert.AreEqual(3, m_Renderer.rotationCurve.length, "the rotation curve takes the script's");
            Assert.AreEqual(0, m_Renderer.heightCurve.length, "the height curve untouched");
            Object.DestroyImmediate(m_Holder);
        }

        [Test]
        void EveryMemberRaisesWithoutItsComponent()
        {
            MakeSystem();
            GameObject other = new GameObject("Other");
            Object.DestroyImmediate(m_Emitter);
            Object.DestroyImmediate(m_Animator);
            Object.DestroyImmediate(m_Renderer);
            Action<ParticleEmitter>[] emitterCalls = {
                e => { Particle[] p = e.particles; }, e => e.particles = null, e => e.Emit(1),
                e => e.Emit(Vector3.zero, Vector3.zero, 1, 1, Color.white), e => e.ClearParticles(),
                e => { int c = e.particleCount; }, e => e.minSize = 1,
            };
            BindingChecks.ExpectEachRaises(m_Emitter, other, emitterCalls, "ParticleEmitter");
            Action<ParticleAnimator>[] animatorCalls = {
                a => { Color[] c = a.colorAnimation; }, a => a.colorAnimation = new Color[5], a => a.damping = 1,
            };
            BindingChecks.ExpectEachRaises(m_Animator, other, animatorCalls, "ParticleAnimator");
            Action<ParticleRenderer>[] rendererCalls = {
                r => { Rect[] t = r.uvTiles; }, r => r.uvTiles = new Rect[0], r => r.lengthScale = 1,
                r => { AnimationCurve c = r.widthCurve; }, r => r.heightCurve = null,
                r => r.rotationCurve = new AnimationCurve(),
            };
            BindingChecks.ExpectEachRaises(m_Renderer, other, rendererCalls, "ParticleRenderer");
            Object.DestroyImmediate(other);
            Object.DestroyImmediate(m_Holder);
        }
    }
}
