using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Lights as scripts change and find them, and the device's fixed-function
// lights programmed from a script's list, on a recording graphics device
// with eight light slots.
namespace KorvaEngine.Tests
{
    public sealed class LightBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string TakeDeviceCalls();
        // How often the light counted a change, and whether it is marked
        // changed (the mark is cleared by the call).
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int TakeLightChanges(Light light);

        static Light MakeLight(string name, int type)
        {
            Light light = (Light)new GameObject(name).AddComponent("Light");
            light.type = type;
            return light;
        }

        // Sorted: the order of the level's set is that of instance ids.
        static string Names(Light[] lights)
        {
            string[] names = new string[lights.Length];
            for (int i = 0; i < lights.Length; ++i)
                names[i] = lights[i].name;
            Array.Sort(names, StringComparer.Ordinal);
            return string.Join(" ", names);
        }

        [Test]
        void SettersClampAndCountEveryChange()
        {
            Light light = MakeLight("Lamp", 2);
            TakeLightChanges(light);
            float[] intensities = { 9, -1, 0.5f, 8 };
            float[] storedIntensities = { 8, 0, 0.5f, 8 };
            for (int i = 0; i < intensities.Length; ++i)
            {
                light.intensity = intensities[i];
                Assert.AreEqual(storedIntensities[i], light.intensity, "intensity " + intensities[i]);
            }
            float[] ranges = { -5, 0, 12, float.NaN };
            float[] storedRanges = { 0, 0, 12, 0 };
            for (int i = 0; i < ranges.Length; ++i)
            {
                light.range = ranges[i];
                Assert.AreEqual(storedRanges[i], light.range, "range " + ranges[i]);
            }
            light.spotAngle = 500;
            Assert.IsTrue(light.spotAngle < 180, "the consistency check limits the angle: " + light.spotAngle);
            Assert.AreEqual(9, TakeLightChanges(light), "each setter counts one change");

            // The rest are stored and marked without more work.
            light.shadows = 2;
            light.shadowStrength = 0.25f;
            light.shadowConstantBias = 0.5f;
            light.shadowObjectSizeBias = 0.125f;
            light.renderMode = 2;
            light.cullingMask = 5;
            light.attenuate = false;
            light.color = new Color(1, 0, 0, 1);
            Assert.AreEqual(8, TakeLightChanges(light), "counted");
            Assert.AreEqual("2 0.25 0.5 0.125 2 5 False", string.Format("{0} {1} {2} {3} {4} {5} {6}", light.shadows,
                            light.shadowStrength, light.shadowConstantBias, light.shadowObjectSizeBias,
                            light.renderMode, light.cullingMask, light.attenuate), "stored");
            Assert.AreEqual(2, light.type, "type");

            Texture2D cookie = new Texture2D(4, 4);
            light.type = 0;
            light.cookie = cookie;
            Assert.AreSame(cookie, light.cookie, "a spot cookie");
            light.cookie = null;
            Assert.IsNull(light.cookie, "removed");
        }

        [Test]
        void LightsAreFoundByTypeAndLayerBit()
        {
            foreach (int type in new int[] { 0, 1, 2 })
                foreach (Light left in Light.GetLights(type, 0))
                    Object.DestroyImmediate(left.gameObject);
            Light sun = MakeLight("Sun", 1);
            Light low = MakeLight("Low", 2);
            Light high = MakeLight("High", 2);
            Light all = MakeLight("All", 2);
            sun.cullingMask = 1;
            low.cullingMask = 1 << 3;
            high.cullingMask = 1 << 31;
            int[] layers = { 3, 35, 31, -1, 0, 7 };
            string[] found = { "All Low", "All Low", "All High", "All High", "All", "All" };
            for (int i = 0; i < layers.Length; ++i)
                Assert.AreEqual(found[i], Names(Light.GetLights(2, layers[i])), "layer " + layers[i]);
            Assert.AreEqual("Sun", Names(Light.GetLights(1, 0)), "directional ones");
            all.cullingMask = 0;
            Assert.AreEqual(0, Light.GetLights(2, 5).Length, "no mask has bit 5");
            Assert.AreEqual(0, Light.GetLights(7, 0).Length, "no light of that type");
            all.enabled = false;
            Assert.AreEqual("Low", Names(Light.GetLights(2, 3)), "a light that is off is not listed");
        }

        [Test]
        void TheFirstLiveLightsFillTheDeviceSlots()
        {
            Light[] lights = new Light[10];
            for (int i = 0; i < lights.Length; ++i)
                lights[i] = MakeLight("Vertex" + i, 2);
            Light gone = MakeLight("Gone", 2);
            Object.DestroyImmediate(gone);
            lights[1] = null;
            lights[2] = gone;
            RenderSettings.ambientLight = new Color(0.5f, 0.25f, 1, 1);
            TakeDeviceCalls();
            Graphics.SetupVertexLights(lights);
            string calls = TakeDeviceCalls();
            Assert.IsTrue(calls.Contains("SetAmbient (0.25 0.125 0.5 0.5)"), "half the ambient: " + calls);
            int programmed = 0;
            for (int slot = 0; slot < 8; ++slot)
            {
                if (calls.Contains("EnableLight " + slot))
                    ++programmed;
            }
            Assert.AreEqual(6, programmed, "the live ones of the first eight elements: " + calls);
            Assert.IsFalse(calls.Contains("EnableLight 6") || calls.Contains("EnableLight 8"),
                           "from slot 0 up, never past the device's: " + calls);
            Graphics.SetupVertexLights(new Light[0]);
            Assert.IsFalse(TakeDeviceCalls().Contains("EnableLight"), "an empty list only switches off");
        }

        [Test]
        void NullDestroyedAndMistakenLightsRaise()
        {
            GameObject other = new GameObject("Other");
            Light gone = MakeLight("Gone", 2);
            Object.DestroyImmediate(gone);
            Action<Light>[] calls = {
                l => l.intensity = 1, l => { float f = l.range; }, l => l.spotAngle = 10, l => l.shadows = 1,
                l => { float f = l.shadowStrength; }, l => l.cookie = null, l => { Texture t = l.cookie; },
                l => l.cullingMask = 1, l => l.color = Color.red, l => { int t = l.type; },
            };
            BindingChecks.ExpectEachRaises(gone, other, calls, "Light");
            Object.DestroyImmediate(other);
        }
    }
}
