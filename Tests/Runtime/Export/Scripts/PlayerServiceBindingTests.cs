using System;
using KorvaEngine.Testing;

// Input, time, application, logging, random numbers and layer names as
// scripts reach them.
namespace KorvaEngine.Tests
{
    public sealed class PlayerServiceBindings
    {
        [Test]
        void KeyCodesOutsideOneTo529AreRefused()
        {
            int[] refused = { 0, 530, -1 };
            foreach (int code in refused)
            {
                Assert.Throws<KorvaException>(() => Input.GetKey((KeyCode)code), "Invalid KeyCode enum.", "GetKey " + code);
                Assert.Throws<KorvaException>(() => Input.GetKeyDown((KeyCode)code), "Invalid KeyCode enum.", "GetKeyDown " + code);
                Assert.Throws<KorvaException>(() => Input.GetKeyUp((KeyCode)code), "Invalid KeyCode enum.", "GetKeyUp " + code);
            }
            Assert.IsFalse(Input.GetKey((KeyCode)529), "the last code reads");
            Assert.Throws<KorvaException>(() => Input.GetKey("no such key"), "Input Key named: no such key is unknown",
                                          "unknown key name");
            Assert.Throws<KorvaException>(() => Input.GetMouseButton(-1), "Invalid mouse button.", "negative mouse button");
            Assert.IsFalse(Input.GetMouseButtonDown(7), "a button past the last reads as not pressed");
        }

        [Test]
        void InjectedKeysReadAsHeldWentDownAndWentUp()
        {
            Scene.InjectKey((int)KeyCode.Space, true);
            Assert.IsTrue(Input.GetKey(KeyCode.Space), "held by code");
            Assert.IsTrue(Input.GetKeyDown("space"), "went down, by name");
            Assert.IsTrue(Input.anyKey && Input.anyKeyDown, "any key");
            Scene.AdvanceFrame(0.02f);
            Assert.IsTrue(Input.GetKey(KeyCode.Space), "still held");
            Assert.IsFalse(Input.GetKeyDown(KeyCode.Space), "went down only in its frame");
            Scene.InjectKey((int)KeyCode.Space, false);
            Assert.IsTrue(Input.GetKeyUp(KeyCode.Space), "went up");
            Assert.IsFalse(Input.GetKey(KeyCode.Space), "released");
            Scene.InjectKey((int)KeyCode.Mouse1, true);
            Assert.IsTrue(Input.GetMouseButton(1), "mouse button 1");
            Scene.InjectKey((int)KeyCode.Mouse1, false);
            Scene.AdvanceFrame(0.02f);
        }

        [Test]
        void TimeScaleAndFixedStepKeepTheirLimits()
        {
            Time.timeScale = 0.5f;
            Scene.TakeLogText();
            Time.timeScale = 100;
            Assert.AreEqual(0.5f, Time.timeScale, "100 is refused");
            Assert.IsTrue(Scene.TakeLogText().Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100."),
                          "the refusal is logged");
            Time.timeScale = 0;
            Assert.AreEqual(0f, Time.timeScale, "0 is accepted");
            Time.timeScale = 1;

            float[,] steps = { { 0, 0.0001f }, { 20, 10 }, { 0.02f, 0.02f } };
            for (int i = 0; i < steps.GetLength(0); ++i)
            {
                Time.fixedDeltaTime = steps[i, 0];
                Assert.AreEqual(steps[i, 1], Time.fixedDeltaTime, "fixedDeltaTime " + steps[i, 0]);
            }
            Time.fixedDeltaTime = float.NaN;
            Assert.AreEqual(0.02f, Time.fixedDeltaTime, "NaN is refused");
        }

        [Test]
        void TimeMovesWithTheFrames()
        {
            int frame = Time.frameCount;
            float time = Time.time;
            Scene.AdvanceFrame(0.25f);
            Assert.AreEqual(frame + 1, Time.frameCount, "frameCount");
            Assert.IsTrue(Time.time > time, "time moves on");
            Assert.IsTrue(Time.deltaTime > 0, "deltaTime of the frame");
            Assert.IsTrue(Time.realtimeSinceStartup >= 0, "realtimeSinceStartup");
        }

        [Test]
        void RandomRepeatsExactlyAfterSettingTheSeed()
        {
            Random.seed = 0;
            float[] values = { 0.0011597034f, 0.23557237f, 0.6481521f, 0.07437361f, 0.2702414f };
            for (int i = 0; i < values.Length; ++i)
                Assert.AreEqual(values[i], Random.value, "value " + i + " from seed 0");

            Random.seed = 12345;
            int[] ints = { 84, 64, 95, 25, 28 };
            for (int i = 0; i < ints.Length; ++i)
                Assert.AreEqual(ints[i], Random.Range(0, 100), "Range(0, 100) " + i + " from seed 12345");

            Random.seed = -1586432447; // the next draw is 0
            Assert.AreEqual(1f, Random.Range(0f, 1f), "a draw of 0 gives the maximum");
            Random.seed = -266602943; // the next draw is 32767
            Assert.AreEqual(0f, Random.Range(0f, 1f), "a draw of 32767 gives the minimum");

            Random.seed = 99;
            Assert.AreEqual(5, Random.Range(5, 5), "equal bounds");
            Assert.AreEqual(99, Random.seed, "equal bounds draw nothing");
            for (int i = 0; i < 50; ++i)
            {
                int value = Random.Range(5, 2);
                Assert.IsTrue(value >= 3 && value <= 5, "Range(5, 2) gave " + value);
            }
            Assert.IsTrue(Math.Abs(Random.onUnitSphere.magnitude - 1) < 1e-5f, "onUnitSphere");
            Assert.IsTrue(Random.insideUnitSphere.magnitude <= 1.00001f, "insideUnitSphere");
            Vector2 circle = Random.insideUnitCircle;
            Assert.IsTrue(circle.x * circle.x + circle.y * circle.y <= 1.00001f, "insideUnitCircle");
            Quaternion rotation = Random.rotation;
            Assert.IsTrue(rotation.w >= 0, "rotation has non-negative w");
        }

        [Test]
        void MissingLevelsAreLoggedAndNothingIsQueued()
        {
            Scene.TakeLogText();
            Application.LoadLevel(5);
            Assert.IsTrue(Scene.TakeLogText().Contains(
                "Level 5 couldn't be loaded because it is not added to the build settings."), "by index");
            Application.LoadLevel("Nowhere");
            Assert.IsTrue(Scene.TakeLogText().Contains(
                "Level Nowhere couldn't be loaded because it is not added to the build settings."), "by name");
            Assert.IsFalse(Application.isLoadingLevel, "nothing queued");
            Assert.AreEqual(0f, Application.GetStreamProgressForLevel(-1), "stream progress of -1");
            Assert.AreEqual(1f, Application.GetStreamProgressForLevel(0), "stream progress of a level");
            Assert.IsFalse(Application.CanStreamedLevelBeLoaded(1), "past the last level");
            Assert.AreEqual(1, Application.levelCount, "levelCount");
        }

        [Test]
        void ApplicationDescribesTheStandAlonePlayer()
        {
            Assert.IsTrue(Application.isPlayer && Application.isPlaying, "a playing player");
            Assert.AreEqual(2, Application.platform, "platform");
            Assert.IsTrue(Application.dataPath.EndsWith("/Data"), "dataPath " + Application.dataPath);
            Assert.AreEqual("", Application.srcValue, "no hosting page");
            Assert.IsTrue(Application.korvaVersion.Length > 0, "version text");
            Assert.IsTrue(Application.GetNumericKorvaVersion("3.0.0f1") > Application.GetNumericKorvaVersion("2.6.1f3"),
                          "later versions compare greater");
            Scene.TakeLogText();
            Application.ExternalCall("Greet", "world");
            Assert.IsTrue(Scene.TakeLogText().Contains("External Call: Greet(\"world\");"), "external call logged");
        }

        [Test]
        void LayerNamesAndNumbersMapBothWays()
        {
            Assert.AreEqual("Default", LayerMask.LayerToName(0), "layer 0");
            Assert.AreEqual(0, LayerMask.NameToLayer("Default"), "Default");
            Assert.AreEqual(-1, LayerMask.NameToLayer("No Such Layer"), "unknown name");
            Assert.AreEqual(-1, LayerMask.NameToLayer(""), "empty name");
            Assert.AreEqual(-1, LayerMask.NameToLayer(null), "no name");
            Assert.AreEqual("", LayerMask.LayerToName(40), "outside 0-31");
        }

        [Test]
        void DebugLogLinesCarryTheScriptPosition()
        {
            Scene.TakeLogText();
            Debug.Log("hello from a script");
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains("hello from a script"), "message in the log: " + log);
            Assert.IsTrue(log.Contains("PlayerServiceBindingTests.cs"), "script file in the log: " + log);
            Debug.LogError(null);
            Assert.IsTrue(Scene.TakeLogText().Contains("Null"), "null logs as Null");
        }
    }
}
