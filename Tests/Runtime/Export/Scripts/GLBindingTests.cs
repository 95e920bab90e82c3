using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Immediate drawing and frustum planes as scripts use them, on a recording
// graphics device under a render manager whose window is 128 x 128 pixels.
namespace KorvaEngine.Tests
{
    public sealed class GLBindings
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string TakeDeviceCalls();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Matrix4x4 GetDeviceProjection();
        // Whether the device draws upside down into the window.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetDeviceInvertsProjection(bool invert);
        // The colour bytes of the first vertex of the last chunk written,
        // "r g b a".
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string GetChunkColor();

        // The diagonal and the translation, to four decimals.
        static string Show(Matrix4x4 m)
        {
            float[] shown = { m.m00, m.m11, m.m22, m.m03, m.m13, m.m23 };
            string[] texts = new string[shown.Length];
            for (int i = 0; i < shown.Length; ++i)
                texts[i] = Math.Round(shown[i], 4, MidpointRounding.AwayFromZero).ToString();
            return string.Format("{0} {1} {2} / {3} {4} {5}", texts);
        }

        [Test]
        void BeginTakesFourModesAndRefusesTheRest()
        {
            int[] modes = { GL.LINES, GL.TRIANGLES, GL.TRIANGLE_STRIP, GL.QUADS };
            int[] primitives = { 3, 0, 1, 2 };
            for (int i = 0; i < modes.Length; ++i)
            {
                TakeDeviceCalls();
                GL.Begin(modes[i]);
                GL.End();
                string calls = TakeDeviceCalls();
                Assert.IsTrue(calls.Contains("ImmediateBegin " + primitives[i] + "\n") && calls.EndsWith("ImmediateEnd"),
                              "mode " + modes[i] + ": " + calls);
            }
            int[] refused = { 2, 0, 6, 8, -1 };
            foreach (int mode in refused)
            {
                TakeDeviceCalls();
                Assert.Throws<KorvaException>(() => GL.Begin(mode), "Invalid mode for GL.Begin", "mode " + mode);
                Assert.AreEqual("", TakeDeviceCalls(), "nothing begun for mode " + mode);
            }
        }

        [Test]
        void VerticesColoursAndCoordinatesReachTheDevice()
        {
            Action[] calls = {
                () => GL.Vertex3(1, 2, 3), () => GL.Vertex(new Vector3(4, 5, 6)), () => GL.Color(new Color(1, 0.5f, 0, 1)),
                () => GL.TexCoord2(0.25f, 0.75f), () => GL.TexCoord3(1, 2, 3), () => GL.TexCoord(new Vector3(7, 8, 9)),
                () => GL.MultiTexCoord2(1, 0.5f, 0.25f), () => GL.MultiTexCoord3(2, 1, 2, 3),
                () => GL.MultiTexCoord(3, new Vector3(4, 5, 6)),
            };
            string[] recorded = {
                "ImmediateVertex 1 2 3", "ImmediateVertex 4 5 6", "ImmediateColor 1 0.5 0 1",
                "ImmediateTexCoordAll 0.25 0.75 0", "ImmediateTexCoordAll 1 2 3", "ImmediateTexCoordAll 7 8 9",
                "ImmediateTexCoord 1 0.5 0.25 0", "ImmediateTexCoord 2 1 2 3", "ImmediateTexCoord 3 4 5 6",
            };
            for (int i = 0; i < calls.Length; ++i)
            {
                TakeDeviceCalls();
                calls[i]();
                Assert.AreEqual(recorded[i], TakeDeviceCalls(), "call " + i);
            }
        }

        [Test]
        void ViewportsRoundHalvesAwayFromZeroAndFlipForTheDevice()
        {
            Rect[] given = { new Rect(10.5f, -0.5f, 20.5f, 30.49f), new Rect(-10.5f, 0.5f, 1.5f, -2.5f),
                             new Rect(float.NaN, 1e20f, 3, 4) };
            string[] sent = { "SetViewport 11 -1 21 30", "SetViewport -11 1 2 -3", "SetViewport 0 2147483647 3 4" };
            for (int i = 0; i < given.Length; ++i)
            {
                TakeDeviceCalls();
                GL.Viewport(given[i]);
                Assert.AreEqual(sent[i], TakeDeviceCalls(), "rect " + i);
            }
            SetDeviceInvertsProjection(true);
            GL.Viewport(new Rect(10, 20, 30, 40));
            string flipped = TakeDeviceCalls();
            SetDeviceInvertsProjection(false);
            Assert.AreEqual("SetViewport 10 68 30 40", flipped, "mirrored inside the 128 pixel window");
        }

        [Test]
        void PixelAndOrthoMatricesAndTheMatrixStack()
        {
            Camera.SetupCurrent(null);
            TakeDeviceCalls();
            GL.LoadPixelMatrix();
            Assert.AreEqual("", TakeDeviceCalls(), "no current camera, no matrix");

            GL.LoadPixelMatrix(100, 300, 50, 150);
            Assert.AreEqual("0.01 0.02 -0.0198 / -2 -2 -0.9802", Show(GetDeviceProjection()), "left, right, bottom, top");
            Assert.AreEqual(Show(Matrix4x4.identity), Show(GL.modelview), "with an identity model-view");

            Camera camera = (Camera)new GameObject("Eye").AddComponent("Camera");
            camera.rect = new Rect(0, 0, 0.5f, 1);
            Camera.SetupCurrent(camera);
            GL.LoadPixelMatrix();
            Assert.AreEqual("0.0313 0.0156 -0.0198 / -1 -1 -0.9802", Show(GetDeviceProjection()), "the camera's pixels");
            Camera.SetupCurrent(null);
            Object.DestroyImmediate(camera.gameObject);

            GL.LoadOrtho();
            Assert.AreEqual("2 2 -0.0198 / -1 -1 -0.9802", Show(GetDeviceProjection()), "the unit box");

            Matrix4x4 moved = Matrix4x4.identity;
            moved.m03 = 3;
            GL.modelview = moved;
            GL.MultMatrix(moved);
            Assert.AreEqual(6f, GL.modelview.m03, "multiplied");
            GL.PushMatrix();
            GL.LoadIdentity();
            GL.LoadProjectionMatrix(moved);
            Assert.AreEqual(3f, GetDeviceProjection().m03, "loaded");
            GL.PopMatrix();
            Assert.AreEqual(6f, GL.modelview.m03, "popped back");

            Scene.TakeLogText();
            TakeDeviceCalls();
            GL.PopMatrix();
            BindingChecks.ExpectLogged("GL.PopMatrix without a matching GL.PushMatrix", "an unmatched pop");
            Assert.AreEqual("", TakeDeviceCalls(), "the device's stack is left alone");
            Assert.AreEqual(6f, GL.modelview.m03, "the matrices stay");

            GL.SetRevertBackfacing(true);
            GL.Clear(true, false, Color.red);
            Assert.AreEqual("SetUserBackfaceMode 1\nClear 0 1 (1 0 0 1) 1", TakeDeviceCalls(), "backfaces and clear");
            GL.SetRevertBackfacing(false);
        }

        [Test]
        void DrawTextureClampsAndRoundsEachChannelIntoTheVertexColour()
        {
            Texture2D picture = new Texture2D(4, 4);
            Rect screen = new Rect(10, 20, 30, 40);
            Rect all = new Rect(0, 0, 1, 1);
            Color[] given = { new Color(1, 0.5f, 0, 1), new Color(2, -1, 0.2f, 0.25f),
                              new Color(float.NaN, 0.999f, 0.001f, 0.5f) };
            string[] packed = { "255 128 0 255", "255 0 51 64", "0 255 0 128" };
            for (int i = 0; i < given.Length; ++i)
            {
                TakeDeviceCalls();
                Graphics.DrawTexture(screen, picture, all, 0, 0, 0, 0, given[i], null);
                Assert.IsTrue(TakeDeviceCalls().Contains("ReleaseChunk 4 6"), "one quad for colour " + i);
                Assert.AreEqual(packed[i], GetChunkColor(), "colour " + i);
            }
            Graphics.DrawTexture(screen, picture, all, 1, 1, 1, 1, Color.white, null);
            Assert.IsTrue(TakeDeviceCalls().Contains("ReleaseChunk 16 54"), "borders make the nine-part rectangle");

            GameObject other = new GameObject("Other");
            Texture2D gone = new Texture2D(4, 4);
            Object.DestroyImmediate(gone);
            Texture[] missing = { null, gone, BindingChecks.Impostor<Texture2D>(other) };
            foreach (Texture texture in missing)
            {
                Scene.TakeLogText();
                Graphics.DrawTexture(screen, texture, all, 0, 0, 0, 0, Color.white, null);
                BindingChecks.ExpectLogged("DrawGUITexture: texture is null", "no texture");
                Assert.IsFalse(TakeDeviceCalls().Contains("Chunk"), "nothing drawn without a texture");
            }
            Object.DestroyImmediate(other);
            Object.DestroyImmediate(picture);
        }

        static Plane Facing(float x, float y, float z, float distance)
        {
            return new Plane(new Vector3(x, y, z), distance);
        }

        static void ExtractInto(Plane[] planes)
        {
            MethodInfo extract = typeof(GeometryUtility).GetMethod("Internal_ExtractPlanes",
                                                                    BindingFlags.NonPublic | BindingFlags.Static);
            try
            {
                extract.Invoke(null, new object[] { planes, Matrix4x4.identity });
            }
            catch (TargetInvocationException wrapped)
            {
                throw wrapped.InnerException;
            }
        }

        [Test]
        void FrustumPlanesAndBoxesAgainstAnyNumberOfPlanes()
        {
            Plane[] planes = GeometryUtility.CalculateFrustumPlanes(Matrix4x4.identity);
            string[] normals = { "(1.0, 0.0, 0.0)", "(-1.0, 0.0, 0.0)", "(0.0, 1.0, 0.0)", "(0.0, -1.0, 0.0)",
                                 "(0.0, 0.0, 1.0)", "(0.0, 0.0, -1.0)" };
            for (int i = 0; i < 6; ++i)
            {
                Assert.AreEqual(normals[i], planes[i].normal.ToString(), "normal of plane " + i);
                Assert.AreEqual(1f, planes[i].distance, "distance of plane " + i);
            }
            int[] wrongLengths = { 0, 5, 7 };
            foreach (int length in wrongLengths)
            {
                Plane[] wrong = new Plane[length];
                Assert.Throws<IndexOutOfRangeException>(() => ExtractInto(wrong), null, "length " + length);
            }
            Assert.Throws<NullReferenceException>(() => ExtractInto(null), null, "no array");

            Bounds inside = new Bounds(Vector3.zero, new Vector3(1, 1, 1));
            Bounds outside = new Bounds(new Vector3(5, 0, 0), new Vector3(1, 1, 1));
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(new Plane[0], outside), "no planes, no test");
            Assert.IsTrue(GeometryUtility.TestPlanesAABB(planes, inside), "inside the unit box");
            Assert.IsFalse(GeometryUtility.TestPlanesAABB(planes, outside), "right of it");

            int[] counts = { 1, 31, 32, 33, 40, 70 };
            foreach (int count in counts)
            {
                Plane[] many = new Plane[count];
                for (int i = 0; i < count; ++i)
                    many[i] = Facing(0, 1, 0, 1000);
                Assert.IsTrue(GeometryUtility.TestPlanesAABB(many, outside), count + " planes in front");
                many[count - 1] = Facing(-1, 0, 0, 1);
                Assert.IsFalse(GeometryUtility.TestPlanesAABB(many, outside), "the last of " + count + " planes counts");
            }
        }
    }
}
