using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// The level's render and lightmap settings, the quality levels and the
// screen as scripts change them, without a graphics device, over a fake
// display offering three modes.
namespace KorvaEngine.Tests
{
    public sealed class SettingsBindings
    {
        // A stored player preference, or -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ReadPreference(string key);
        // A material of no shader, as a level would hold one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Material MakeMaterial();

        [Test]
        void RenderSettingsReachTheLevel()
        {
            RenderSettings.fog = true;
            Assert.IsTrue(RenderSettings.fog, "fog on");
            RenderSettings.fog = false;
            Assert.IsFalse(RenderSettings.fog, "fog off");
            RenderSettings.fogColor = new Color(0, 0, 1, 1);
            RenderSettings.fogDensity = 0.5f;
            RenderSettings.haloStrength = 0.75f;
            RenderSettings.flareStrength = 0.25f;
            Assert.AreEqual("RGBA(0.000, 0.000, 1.000, 1.000) 0.5 0.75 0.25",
                            string.Format("{0} {1} {2} {3}", RenderSettings.fogColor, RenderSettings.fogDensity,
                                          RenderSettings.haloStrength, RenderSettings.flareStrength), "stored");

            Material sky = MakeMaterial();
            RenderSettings.skybox = sky;
            Assert.AreSame(sky, RenderSettings.skybox, "the sky material");
            RenderSettings.skybox = null;
            Assert.IsNull(RenderSettings.skybox, "null removes it");
        }

        [Test]
        void QualityLevelsClampAndAreRemembered()
        {
            QualitySettings.currentLevel = 2;
            int[] levels = { 9, -3, 4 };
            int[] stored = { 5, 0, 4 };
            for (int i = 0; i < levels.Length; ++i)
            {
                QualitySettings.currentLevel = levels[i];
                Assert.AreEqual(stored[i], QualitySettings.currentLevel, "level " + levels[i]);
                Assert.AreEqual(stored[i], ReadPreference("KorvaGraphicsQuality"), "remembered " + levels[i]);
            }
            QualitySettings.currentLevel = 5;
            QualitySettings.IncreaseLevel();
            Assert.AreEqual(5, QualitySettings.currentLevel, "nothing above the last");
            QualitySettings.DecreaseLevel();
            Assert.AreEqual(4, QualitySettings.currentLevel, "one down");
            QualitySettings.currentLevel = 0;
            QualitySettings.DecreaseLevel();
            Assert.AreEqual(0, QualitySettings.currentLevel, "nothing below the first");

            QualitySettings.pixelLightCount = 3;
            Assert.AreEqual(3, Light.pixelLightCount, "the same count through Light");
            Light.pixelLightCount = -2;
            Assert.AreEqual(-2, QualitySettings.pixelLightCount, "stored without limits");
            QualitySettings.shadowCascades = 3;
            QualitySettings.shadowDistance = 75;
            QualitySettings.softVegetation = true;
            Assert.AreEqual("3 75 True", string.Format("{0} {1} {2}", QualitySettings.shadowCascades,
                                                        QualitySettings.shadowDistance, QualitySettings.softVegetation),
                            "the current level's values");
            QualitySettings.currentLevel = 1;
            Assert.IsFalse(QualitySettings.pixelLightCount == -2, "another level has its own");
        }

        [Test]
        void TheScreenSwitchesAndRemembersResolutions()
        {
            Resolution[] modes = Screen.resolutions;
            Assert.AreEqual(3, modes.Length, "the display's modes");
            Assert.AreEqual("640x480 800x600 1024x768", string.Format("{0}x{1} {2}x{3} {4}x{5}", modes[0].width,
                            modes[0].height, modes[1].width, modes[1].height, modes[2].width, modes[2].height),
                            "in the display's order");
            Screen.SetResolution(800, 600, false, 0);
            Assert.AreEqual(800, Screen.width, "width");
            Assert.AreEqual(600, Screen.height, "height");
            Assert.IsFalse(Screen.fullScreen, "windowed");
            Assert.AreEqual("800 600 0", string.Format("{0} {1} {2}", ReadPreference("Screenmanager Resolution Width"),
                            ReadPreference("Screenmanager Resolution Height"),
                            ReadPreference("Screenmanager Is Fullscreen mode")), "the three preferences");
            Assert.AreEqual(1024, Screen.currentResolution.width, "windowed: the desktop's");
            string[] sizes = { "GetScreenWidth", "GetScreenHeight" };
            float[] pixels = { 800, 600 };
            for (int i = 0; i < sizes.Length; ++i)
            {
                MethodInfo size = typeof(Camera).GetMethod(sizes[i], BindingFlags.NonPublic | BindingFlags.Static);
                Assert.AreEqual(pixels[i], size.Invoke(null, null), "the camera's " + sizes[i] + ", as a float");
            }
            Screen.fullScreen = true;
            Assert.IsTrue(Screen.fullScreen, "full screen");
            Assert.AreEqual(800, Screen.currentResolution.width, "full screen: the mode's");
            Assert.AreEqual(60, Screen.currentResolution.refreshRate, "its rate");
            Screen.fullScreen = false;

            Screen.showCursor = false;
            Assert.IsFalse(Screen.showCursor, "hidden");
            Screen.showCursor = true;
            Screen.lockCursor = true;
            Assert.IsTrue(Screen.lockCursor, "locked");
            Screen.lockCursor = false;
        }

        [Test]
        void LightmapsGoThroughPacksAndNullsStayEmpty()
        {
            Texture2D first = new Texture2D(2, 2);
            Texture2D gone = new Texture2D(2, 2);
            Object.DestroyImmediate(gone);
            LightmapPack withFirst = new LightmapPack();
            withFirst.lightmap = first;
            LightmapPack withGone = new LightmapPack();
            withGone.lightmap = gone;
            LightmapSettings.lightmaps = new LightmapPack[] { withFirst, null, withGone, new LightmapPack() };
            LightmapPack[] read = LightmapSettings.lightmaps;
            Assert.AreEqual(4, read.Length, "every place kept");
            Assert.AreSame(first, read[0].lightmap, "the texture");
            for (int i = 1; i < 4; ++i)
                Assert.IsNull(read[i].lightmap, "no lightmap in place " + i);
            Assert.Throws<NullReferenceException>(() => LightmapSettings.lightmaps = null, null, "a null array");
            Assert.AreEqual(4, LightmapSettings.lightmaps.Length, "unchanged by the refusal");
            LightmapSettings.lightmaps = new LightmapPack[0];
            Assert.AreEqual(0, LightmapSettings.lightmaps.Length, "emptied");
        }
    }
}
