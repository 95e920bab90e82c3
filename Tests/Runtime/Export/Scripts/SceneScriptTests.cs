using System;
using KorvaEngine.Testing;

// A small game driven through the bindings over several frames, the way the
// sample game runs: it logs, moves and turns a transform by Time.deltaTime,
// reacts to a key, asks for a screenshot and quits.
namespace KorvaEngine.Tests
{
    public sealed class SceneScript
    {
        const float kSpeed = 2.0f;       // units per second
        const float kTurnRate = 90.0f;   // degrees per second
        const float kFrameSeconds = 0.1f;

        Transform m_Player;
        bool m_Jumped;

        void Start()
        {
            m_Player = new GameObject("Player").transform;
            Debug.Log("Scene started");
        }

        void Update()
        {
            m_Player.position = m_Player.position + Vector3.forward * (kSpeed * Time.deltaTime);
            m_Player.Rotate(Vector3.up, kTurnRate * Time.deltaTime);
            if (Input.GetKeyDown(KeyCode.Space) && !m_Jumped)
            {
                m_Jumped = true;
                m_Player.position = m_Player.position + Vector3.up;
                Debug.Log("Jump at frame " + Time.frameCount);
                Application.CaptureScreenshot("jump.png");
            }
            if (Input.GetKey(KeyCode.Escape))
                Application.Quit();
        }

        [Test]
        void FramesMoveTurnReactAndQuit()
        {
            Scene.TakeLogText();
            Start();
            float travelled = 0;
            string screenshot = null;
            for (int frame = 0; frame < 10; ++frame)
            {
                // The frame's engine steps, then the keys that arrived for its
                // scripts, then the script's Update.
                Scene.AdvanceFrame(kFrameSeconds);
                if (frame == 4)
                    Scene.InjectKey((int)KeyCode.Space, true);
                if (frame == 5)
                    Scene.InjectKey((int)KeyCode.Space, false);
                if (frame == 8)
                    Scene.InjectKey((int)KeyCode.Escape, true);
                bool jumpedBefore = m_Jumped;
                Update();
                // The end of the next frame writes the request: take it now.
                if (m_Jumped && !jumpedBefore)
                    screenshot = Scene.TakeScreenshotRequest();
                travelled += kSpeed * Time.deltaTime;
                if (frame < 8)
                    Assert.IsFalse(Scene.IsQuitRequested(), "no quit before Escape, frame " + frame);
            }

            Assert.IsTrue(Math.Abs(m_Player.position.z - travelled) < 1e-4f, "moved by speed x deltaTime: " + m_Player.position);
            Assert.AreEqual(1f, m_Player.position.y, "jumped once");
            Vector3 facing = m_Player.rotation * Vector3.forward;
            Assert.IsTrue(travelled > 0 && Math.Abs(facing.magnitude - 1) < 1e-4f, "turned and still unit: " + facing);
            Assert.IsTrue(Math.Abs(facing.z) < 0.999f, "turned away from +z: " + facing);
            Assert.AreEqual("jump.png", screenshot, "screenshot requested by the jump");
            Assert.IsTrue(Scene.IsQuitRequested(), "quit requested");
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains("Scene started") && log.Contains("Jump at frame"), "logged: " + log);
        }

        // Destroy with a delay takes effect in the first frame at or after the
        // delay, never in the frame that asked; without a delay at the end of
        // that frame. Asking twice destroys once, without a complaint.
        [Test]
        void DestroyWithADelayWaitsForItsTimeAcrossFrames()
        {
            Scene.AdvanceFrame(kFrameSeconds);
            Scene.TakeLogText();
            GameObject later = new GameObject("Later");
            GameObject atFrameEnd = new GameObject("AtFrameEnd");
            Object.Destroy(later, 0.25f);
            Object.Destroy(later, 0.25f);
            Object.Destroy(atFrameEnd);
            Assert.IsTrue(later != null && atFrameEnd != null, "nothing goes in the frame that asked");

            int[] frameOfDeath = { -1, -1 };
            for (int frame = 1; frame <= 5; ++frame)
            {
                Scene.AdvanceFrame(kFrameSeconds);
                if (atFrameEnd == null && frameOfDeath[0] < 0)
                    frameOfDeath[0] = frame;
                if (later == null && frameOfDeath[1] < 0)
                    frameOfDeath[1] = frame;
            }
            Assert.AreEqual(1, frameOfDeath[0], "destroyed without a delay by the next frame");
            Assert.AreEqual(3, frameOfDeath[1], "destroyed in the frame reaching 0.25 s");
            Assert.AreEqual("", Scene.TakeLogText(), "a second request is quiet");
        }
    }
}
