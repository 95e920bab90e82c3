using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Preferences as scripts keep them, in a store folder of the test's own, and
// what scripts learn about the machine and its graphics device.
namespace KorvaEngine.Tests
{
    public sealed class PlayerPrefsBindings
    {
        // Points the store at another game; an empty company name leaves no
        // place to store anything.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void UseStoreOf(string company);

        [Test]
        void ValuesComeBackOrTheirDefaults()
        {
            UseStoreOf("Prefs Company");
            Assert.AreEqual(7, PlayerPrefs.GetInt("never written", 7), "GetInt of a key never written");
            Assert.AreEqual(0, PlayerPrefs.GetInt("never written"), "GetInt without a default");
            Assert.AreEqual("", PlayerPrefs.GetString("never written"), "GetString without a default");
            Assert.IsFalse(PlayerPrefs.HasKey("never written"), "not there");

            PlayerPrefs.SetInt("score", 42);
            PlayerPrefs.SetFloat("volume", 0.25f);
            PlayerPrefs.SetString("name", "Korva \u00e9");
            Assert.AreEqual(42, PlayerPrefs.GetInt("score", 7), "int");
            Assert.AreEqual(0.25f, PlayerPrefs.GetFloat("volume", 1), "float");
            Assert.AreEqual("Korva \u00e9", PlayerPrefs.GetString("name", "x"), "string");
            Assert.AreEqual("x", PlayerPrefs.GetString("score", "x"), "an int read as a string gives the default");
            Assert.IsTrue(PlayerPrefs.HasKey("SCORE"), "keys match without case");

            PlayerPrefs.DeleteKey("score");
            Assert.IsFalse(PlayerPrefs.HasKey("score"), "deleted");
            Assert.AreEqual("Korva \u00e9", PlayerPrefs.GetString("name"), "the others stay");
        }

        [Test]
        void DeleteAllTakesTheGamesScreenSettingsToo()
        {
            UseStoreOf("Prefs Company");
            PlayerPrefs.SetInt("Screenmanager Resolution Width", 800);
            PlayerPrefs.SetInt("score", 3);
            UseStoreOf("Other Company");
            PlayerPrefs.SetInt("score", 9);

            UseStoreOf("Prefs Company");
            PlayerPrefs.DeleteAll();
            string[] keys = { "score", "Screenmanager Resolution Width" };
            foreach (string key in keys)
                Assert.AreEqual(-1, PlayerPrefs.GetInt(key, -1), "after DeleteAll: " + key);
            PlayerPrefs.DeleteAll();
            Assert.AreEqual(-1, PlayerPrefs.GetInt("score", -1), "a second DeleteAll finds nothing to remove");
            UseStoreOf("Other Company");
            Assert.AreEqual(9, PlayerPrefs.GetInt("score", -1), "another game keeps its values");
        }

        [Test]
        void AFailedStoreRaisesAndTheTrySetRowsAnswerFalse()
        {
            UseStoreOf("");
            object[][] calls = { new object[] { "TrySetInt", "a", 1 }, new object[] { "TrySetFloat", "a", 1f },
                                 new object[] { "TrySetSetString", "a", "b" } };
            foreach (object[] call in calls)
            {
                MethodInfo trySet = typeof(PlayerPrefs).GetMethod((string)call[0], BindingFlags.NonPublic | BindingFlags.Static);
                Assert.AreEqual(false, trySet.Invoke(null, new object[] { call[1], call[2] }), (string)call[0]);
            }
            Assert.Throws<PlayerPrefsException>(() => PlayerPrefs.SetInt("a", 1), "Could not store preference value",
                                                "SetInt");
            Assert.AreEqual(5, PlayerPrefs.GetInt("a", 5), "nothing stored");
        }
    }

    public sealed class SystemInfoBindings
    {
        // Capability flags of the device, in this order: render to texture,
        // fragment programs, depth render textures, render to rectangle
        // textures, rectangle textures, colour render textures.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetDeviceCaps(bool[] flags, float videoMemoryMB);

        [Test]
        void TheMachineIsDescribed()
        {
            Assert.IsTrue(SystemInfo.operatingSystem.Length > 0, "operating system");
            Assert.IsTrue(SystemInfo.processorType.Length > 0, "processor");
            Assert.IsTrue(SystemInfo.processorCount >= 1, "processors");
            Assert.IsTrue(SystemInfo.systemMemorySize >= 0, "memory");
            SetDeviceCaps(new bool[6], 63.9f);
            Assert.AreEqual(63, SystemInfo.graphicsMemorySize, "video memory truncated");
        }

        [Test]
        void FeaturesNeedEveryCapabilityTheyDrawWith()
        {
            // Flags on, then what shadows, image effects and each format say.
            object[,] cases = {
                { new bool[] { true, true, true, true, true, true }, true, true, true, true },
                { new bool[] { false, true, true, true, true, true }, false, false, false, false },
                { new bool[] { true, false, true, true, true, true }, false, true, true, true },
                { new bool[] { true, true, false, true, true, true }, false, true, true, false },
                { new bool[] { true, true, true, false, true, true }, true, false, true, true },
                { new bool[] { true, true, true, true, false, true }, true, false, true, true },
                { new bool[] { true, true, true, true, true, false }, true, true, false, true },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                SetDeviceCaps((bool[])cases[i, 0], 64);
                Assert.AreEqual(cases[i, 1], SystemInfo.supportsShadows, "shadows, case " + i);
                Assert.AreEqual(cases[i, 2], SystemInfo.supportsImageEffects, "image effects, case " + i);
                Assert.AreEqual(cases[i, 3], SystemInfo.SupportsRenderTextureFormat(0), "colour format, case " + i);
                Assert.AreEqual(cases[i, 4], SystemInfo.SupportsRenderTextureFormat(1), "depth format, case " + i);
                int[] outside = { -1, 2, 1000 };
                foreach (int format in outside)
                    Assert.IsFalse(SystemInfo.SupportsRenderTextureFormat(format), "format " + format + ", case " + i);
            }
        }
    }
}
