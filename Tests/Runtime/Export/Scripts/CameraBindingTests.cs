using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Cameras as scripts set them up, convert points with them and make them
// current, on a recording graphics device under a render manager whose
// window is 128 x 128 pixels.
namespace KorvaEngine.Tests
{
    public sealed class CameraBindings
    {
        // The device calls since the last call, one per line.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string TakeDeviceCalls();

        static Camera MakeCamera(string name)
        {
            return (Camera)new GameObject(name).AddComponent("Camera");
        }

        static string Show(Rect r)
        {
            return string.Format("{0} {1} {2} {3}", r.x, r.y, r.width, r.height);
        }

        static string Names(Camera[] cameras)
        {
            string[] names = new string[cameras.Length];
            for (int i = 0; i < cameras.Length; ++i)
                names[i] = cameras[i] == null ? "null" : cameras[i].name;
            return string.Join(" ", names);
        }

        [Test]
        void RectanglesStayInTheUnitSquareAndDriveTheAspect()
        {
            Camera camera = MakeCamera("Eye");
            Rect[] given = { new Rect(-0.5f, 0, 2, 1), new Rect(0.25f, 0.25f, 0.5f, 0.5f), new Rect(0.5f, 0.5f, 1, 1),
                             new Rect(0, 0, 1, 0.5f) };
            string[] stored = { "0 0 1 1", "0.25 0.25 0.5 0.5", "0.5 0.5 0.5 0.5", "0 0 1 0.5" };
            float[] aspects = { 1, 1, 1, 2 };
            for (int i = 0; i < given.Length; ++i)
            {
                camera.rect = given[i];
                Assert.AreEqual(stored[i], Show(camera.rect), "rect " + i);
                Assert.AreEqual(aspects[i], camera.aspect, "aspect follows rect " + i);
            }
            Assert.AreEqual("0 0 128 64", Show(camera.pixelRect), "the rectangle in window pixels");
            Assert.AreEqual(128f, camera.pixelWidth, "width");
            Assert.AreEqual(64f, camera.pixelHeight, "height");

            camera.pixelRect = new Rect(32, 32, 64, 32);
            Assert.AreEqual("0.25 0.25 0.5 0.25", Show(camera.rect), "pixels divided by the window");
            camera.aspect = 3;
            camera.rect = new Rect(0, 0, 1, 1);
            Assert.AreEqual(3f, camera.aspect, "a set aspect stays");
            camera.ResetAspect();
            Assert.AreEqual(1f, camera.aspect, "follows the viewport again");
        }

        [Test]
        void AScriptMatrixHoldsUntilItsReset()
        {
            Camera camera = MakeCamera("Eye");
            camera.fieldOfView = 90;
            Assert.AreEqual(1f, (float)Math.Round(camera.projectionMatrix.m11, 4), "90 degrees");
            Matrix4x4 chosen = Matrix4x4.identity;
            chosen.m00 = 5;
            camera.projectionMatrix = chosen;
            camera.fieldOfView = 30;
            camera.nearClipPlane = 1;
            Assert.AreEqual(5f, camera.projectionMatrix.m00, "the script's projection stays");
            Assert.AreEqual(30f, camera.fieldOfView, "the field is stored meanwhile");
            camera.ResetProjectionMatrix();
            Assert.AreEqual(3.7321f, (float)Math.Round(camera.projectionMatrix.m11, 4), "30 degrees after the reset");

            Matrix4x4 view = Matrix4x4.identity;
            view.m03 = 7;
            camera.worldToCameraMatrix = view;
            camera.transform.position = new Vector3(1, 2, 3);
            Assert.AreEqual(7f, camera.worldToCameraMatrix.m03, "the script's view stays");
            camera.ResetWorldToCameraMatrix();
            Assert.AreEqual(-1f, camera.worldToCameraMatrix.m03, "follows the transform again");
            Assert.AreEqual(1f, camera.cameraToWorldMatrix.m03, "and its inverse");
        }

        [Test]
        void RaysIgnoreDepthAndPointsRoundTrip()
        {
            Camera camera = MakeCamera("Eye");
            camera.transform.position = new Vector3(0, 0, -10);
            float[] depths = { 0, 5, -100 };
            string first = camera.ScreenPointToRay(new Vector3(20, 100, depths[0])).ToString();
            foreach (float z in depths)
            {
                Assert.AreEqual(first, camera.ScreenPointToRay(new Vector3(20, 100, z)).ToString(), "screen z " + z);
                Assert.AreEqual(camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 0)).ToString(),
                                camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, z)).ToString(), "viewport z " + z);
            }
            Ray centre = camera.ViewportPointToRay(new Vector3(0.5f, 0.5f, 3));
            Assert.AreEqual("(0.0, 0.0, 1.0)", centre.direction.ToString(), "straight ahead");

            Vector3 world = new Vector3(1, 2, 5);
            Vector3 screen = camera.WorldToScreenPoint(world);
            Assert.AreEqual(15f, (float)Math.Round(screen.z, 4), "z is the distance in camera space");
            Assert.AreEqual(world.ToString(), camera.ScreenToWorldPoint(screen).ToString(), "screen and back");
            Vector3 viewport = camera.WorldToViewportPoint(world);
            Assert.AreEqual(world.ToString(), camera.ViewportToWorldPoint(viewport).ToString(), "viewport and back");
            Assert.AreEqual("(64.0, 32.0, 3.0)", camera.ViewportToScreenPoint(new Vector3(0.5f, 0.25f, 3)).ToString(),
                            "viewport to screen");
            Assert.AreEqual("(0.5, 0.3, 3.0)", camera.ScreenToViewportPoint(new Vector3(64, 32, 3)).ToString(),
                            "screen to viewport");
        }

        [Test]
        void ClearFlagsAreStoredAsGivenAndClearOnlyWhatTheySay()
        {
            Camera camera = MakeCamera("Eye");
            camera.backgroundColor = new Color(0, 1, 0, 1);
            camera.cullingMask = -1;
            Assert.AreEqual(-1, camera.cullingMask, "every layer");
            int[] flags = { 7, 4, 3, 2 };
            string[] clears = { "", "", "Clear 0 1", "Clear 1 1" };
            for (int i = 0; i < flags.Length; ++i)
            {
                camera.clearFlags = flags[i];
                Assert.AreEqual(flags[i], camera.clearFlags, "stored unchanged");
                TakeDeviceCalls();
                camera.DoClear();
                string calls = TakeDeviceCalls();
                if (clears[i] == "")
                    Assert.IsFalse(calls.Contains("Clear "), "flags " + flags[i] + " clear nothing: " + calls);
                else
                    Assert.IsTrue(calls.Contains(clears[i]), "flags " + flags[i] + " clear: " + calls);
            }
        }

        [Test]
        void ScreenCamerasListInDepthOrderAndTargetsLeaveTheList()
        {
            foreach (Camera left in Camera.allCameras)
                Object.DestroyImmediate(left.gameObject);
            Camera back = MakeCamera("Back");
            Camera front = MakeCamera("Front");
            Camera middle = MakeCamera("Middle");
            back.depth = -1;
            front.depth = 2;
            Assert.AreEqual(2f, front.depth, "depth");
            Assert.AreEqual("Back Middle Front", Names(Camera.allCameras), "by depth");

            RenderTexture target = new RenderTexture(16, 16, 0);
            middle.targetTexture = target;
            Assert.AreSame(target, middle.targetTexture, "the texture");
            Assert.AreEqual("Back Front", Names(Camera.allCameras), "a camera with a target texture");
            middle.targetTexture = null;
            Assert.IsNull(middle.targetTexture, "back to the screen");
            Assert.AreEqual("Back Middle Front", Names(Camera.allCameras), "on the screen again");

            Object.DestroyImmediate(middle.gameObject);
            Assert.AreEqual("Back Front", Names(Camera.allCameras), "a destroyed camera leaves");
        }

        [Test]
        void CurrentCamerasAndCubemapsWithoutTextures()
        {
            Camera camera = MakeCamera("Eye");
            Camera.SetupCurrent(camera);
            Assert.AreSame(camera, Camera.current, "set up as current");
            RenderTexture.active = new RenderTexture(16, 16, 0);
            Camera.SetupCurrent(null);
            Assert.IsNull(Camera.current, "none after null");
            Assert.IsNull(RenderTexture.active, "drawing goes to the screen");

            Camera gone = MakeCamera("Gone");
            Object.DestroyImmediate(gone);
            Camera[] owners = { camera, gone };
            for (int i = 0; i < owners.Length; ++i)
            {
                Scene.TakeLogText();
                Assert.IsFalse(owners[i].RenderToCubemap((RenderTexture)null), "render texture, camera " + i);
                BindingChecks.ExpectLogged("Cubemap must not be null", "render texture, camera " + i);
                Assert.IsFalse(owners[i].RenderToCubemap((Cubemap)null, 1), "cube map, camera " + i);
                BindingChecks.ExpectLogged("Cubemap must not be null", "cube map, camera " + i);
            }
        }

        [Test]
        void CopyFromTakesSettingsAndPlaceAndReplacementShadersReset()
        {
            Camera source = MakeCamera("Source");
            source.fieldOfView = 20;
            source.clearFlags = 3;
            source.transform.position = new Vector3(4, 5, 6);
            Camera copy = MakeCamera("Copy");
            copy.CopyFrom(source);
            Assert.AreEqual(20f, copy.fieldOfView, "field of view");
            Assert.AreEqual(3, copy.clearFlags, "clear flags");
            Assert.AreEqual("(4.0, 5.0, 6.0)", copy.transform.position.ToString(), "position");

            copy.SetReplacementShader(null, "RenderType");
            copy.ResetReplacementShader();
            BindingChecks.ExpectNothingLogged("replacement shaders");
        }

        [Test]
        void NullDestroyedAndMistakenCamerasRaise()
        {
            GameObject other = new GameObject("Other");
            Camera gone = MakeCamera("Gone");
            Camera valid = MakeCamera("Valid");
            Object.DestroyImmediate(gone);
            Action<Camera>[] calls = {
                c => { float f = c.fieldOfView; }, c => c.rect = new Rect(0, 0, 1, 1), c => { Rect r = c.pixelRect; },
                c => c.ScreenPointToRay(Vector3.zero), c => c.WorldToScreenPoint(Vector3.zero), c => c.ResetAspect(),
                c => { Matrix4x4 m = c.projectionMatrix; }, c => c.ResetWorldToCameraMatrix(), c => c.DoClear(),
                c => c.Render(), c => c.RenderWithShader(null, ""), c => c.SetReplacementShader(null, ""),
                c => c.CopyFrom(valid), c => valid.CopyFrom(c), c => c.targetTexture = null,
                c => { RenderTexture t = c.targetTexture; }, c => c.clearFlags = 1,
            };
            BindingChecks.ExpectEachRaises(gone, other, calls, "Camera");
            Object.DestroyImmediate(other);
        }
    }

    // Cameras rendering for scripts into a render texture, with and without
    // a replacement shader, and immediate drawing after the render, on a
    // real graphics device with no display.
    public sealed class CameraRenderBindings
    {
        static Material Unlit(Color color)
        {
            Material material = new Material("Shader \"Script/Unlit\" { Properties { _Color (\"Tint\", Color) = (1,1,1,1) } " +
                                             "SubShader { Pass { Cull Off ZTest Always Color [_Color] } } }");
            material.color = color;
            return material;
        }

        static string Bytes(Color color)
        {
            return string.Format("{0},{1},{2}", (int)Math.Round(color.r * 255), (int)Math.Round(color.g * 255),
                                 (int)Math.Round(color.b * 255));
        }

        [Test]
        void RenderAndRenderWithShaderDrawIntoTheTarget()
        {
            GameObject wall = new GameObject("Wall");
            Mesh quad = new Mesh();
            quad.vertices = new Vector3[] { new Vector3(-10, -10, 5), new Vector3(10, -10, 5), new Vector3(10, 10, 5),
                                            new Vector3(-10, 10, 5) };
            quad.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            quad.RecalculateBounds();
            ((MeshFilter)wall.AddComponent("MeshFilter")).sharedMesh = quad;
            ((Renderer)wall.AddComponent("MeshRenderer")).sharedMaterial = Unlit(Color.green);

            Scene.RegisterScript("QuadPainter");
            global::QuadPainter.paint = Unlit(Color.blue);
            GameObject eye = new GameObject("Eye");
            Camera camera = (Camera)eye.AddComponent("Camera");
            eye.AddComponent("QuadPainter");
            camera.clearFlags = 2;
            camera.backgroundColor = Color.black;
            RenderTexture target = new RenderTexture(32, 32, 16);
            camera.targetTexture = target;
            camera.enabled = false;
            Texture2D readBack = new Texture2D(32, 32, TextureFormat.ARGB32, false);

            // A replacement shader takes the drawn material's values: this one
            // has none to take.
            Shader red = new Material("Shader \"Script/Red\" { SubShader { Pass { Cull Off ZTest Always " +
                                      "Color (1,0,0,1) } } }").shader;
            string[] names = { "Render", "RenderWithShader" };
            // Only a render without replacement calls OnPostRender.
            string[] corners = { "0,0,255", "255,0,0" };
            string[] middles = { "0,255,0", "255,0,0" };
            for (int i = 0; i < names.Length; ++i)
            {
                if (i == 0)
                    camera.Render();
                else
                    camera.RenderWithShader(red, "");
                RenderTexture.active = target;
                readBack.ReadPixels(new Rect(0, 0, 32, 32), 0, 0, false);
                RenderTexture.active = null;
                Assert.AreEqual(corners[i], Bytes(readBack.GetPixel(4, 4)), names[i] + ": the lower left quarter");
                Assert.AreEqual(middles[i], Bytes(readBack.GetPixel(24, 24)), names[i] + ": the wall");
            }
        }
    }
}

// A game's script (of no namespace): after its camera rendered, draws a
// quad over the lower left quarter of the picture.
public sealed class QuadPainter : KorvaEngine.MonoBehaviour
{
    public static KorvaEngine.Material paint;

    void OnPostRender()
    {
        KorvaEngine.GL.PushMatrix();
        KorvaEngine.GL.LoadOrtho();
        paint.SetPass(0);
        KorvaEngine.GL.Begin(KorvaEngine.GL.QUADS);
        KorvaEngine.GL.Vertex3(0, 0, 0);
        KorvaEngine.GL.Vertex3(0.5f, 0, 0);
        KorvaEngine.GL.Vertex3(0.5f, 0.5f, 0);
        KorvaEngine.GL.Vertex3(0, 0.5f, 0);
        KorvaEngine.GL.End();
        KorvaEngine.GL.PopMatrix();
    }
}
