using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Render textures as scripts make them the target, and pixels read back from
// the target, on a real graphics device with no display.
namespace KorvaEngine.Tests
{
    public sealed class RenderTargetBindings
    {
        // Clears the active target to the background, then the rectangle of
        // that size at its bottom-left corner to the corner colour.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PaintActiveTarget(Color background, Color corner, int width, int height);

        static string Bytes(Color color)
        {
            return string.Format("{0},{1},{2},{3}", (int)System.Math.Round(color.r * 255),
                                 (int)System.Math.Round(color.g * 255), (int)System.Math.Round(color.b * 255),
                                 (int)System.Math.Round(color.a * 255));
        }

        static void ExpectLogged(string text, string what)
        {
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains(text), what + ": expected the log to say <" + text + ">, it said <" + log + ">");
        }

        [Test]
        void ActiveTargetsAreCreatedOnDemandAndReleased()
        {
            Assert.IsTrue(RenderTexture.enabled, "render textures on this device");
            RenderTexture target = new RenderTexture(16, 16, 24);
            RenderTexture.active = target;
            Assert.IsTrue(target.IsCreated(), "made by becoming active");
            Assert.AreSame(target, RenderTexture.active, "active");

            Scene.TakeLogText();
            target.width = 32;
            ExpectLogged("Resizing of render texture that is loaded not supported!", "resize while created");
            Assert.AreEqual(16, target.width, "size kept");

            target.Release();
            ExpectLogged("Releasing render texture that is set to be RenderTexture.active!", "release while active");
            Assert.IsNull(RenderTexture.active, "the screen became the target first");
            Assert.IsFalse(target.IsCreated(), "released");

            Assert.IsTrue(target.Create(), "Create");
            RenderTexture.active = target;
            RenderTexture.enabled = false;
            Assert.IsFalse(RenderTexture.enabled, "switched off");
            Assert.IsNull(RenderTexture.active, "the screen is the target");
            Assert.IsFalse(target.IsCreated(), "every render texture released");
            RenderTexture.active = target;
            Assert.IsNull(RenderTexture.active, "no render texture can become active while off");
            RenderTexture.enabled = true;

            RenderTexture empty = new RenderTexture(0, 16, 0);
            Assert.IsFalse(empty.Create(), "no pixels");
            ExpectLogged("RenderTexture.Create failed: width & height must be larger than 0", "empty size");
        }

        [Test]
        void ReadPixelsCopiesTheActiveTargetFromWholePixels()
        {
            RenderTexture target = RenderTexture.GetTemporary(16, 8);
            RenderTexture.active = target;
            PaintActiveTarget(Color.blue, Color.red, 11, 4);

            Texture2D copy = new Texture2D(16, 8, TextureFormat.RGB24, false);
            copy.ReadPixels(new Rect(0, 0, 16, 8), 0, 0);
            Assert.AreEqual(Bytes(Color.red), Bytes(copy.GetPixel(10, 3)), "inside the corner");
            Assert.AreEqual(Bytes(Color.blue), Bytes(copy.GetPixel(11, 3)), "right of it");
            Assert.AreEqual(Bytes(Color.blue), Bytes(copy.GetPixel(10, 4)), "above it");

            // The source rectangle is cut to whole pixels toward zero: 10.9 reads from column 10.
            Texture2D two = new Texture2D(2, 1, TextureFormat.ARGB32, false);
            two.ReadPixels(new Rect(10.9f, 0, 2.9f, 1), 0, 0, false);
            Assert.AreEqual(Bytes(Color.red), Bytes(two.GetPixel(0, 0)), "column 10");
            Assert.AreEqual(Bytes(Color.blue), Bytes(two.GetPixel(1, 0)), "column 11");

            Texture2D alpha = new Texture2D(2, 2, TextureFormat.Alpha8, false);
            Scene.TakeLogText();
            alpha.ReadPixels(new Rect(0, 0, 2, 2), 0, 0);
            ExpectLogged("Unsupported image format - the texture needs to be ARGB32 or RGB24", "Alpha8 target");

            RenderTexture.active = null;
            RenderTexture.ReleaseTemporary(target);
        }

        [Test]
        void ABorrowedTextureCanBeDrawnIntoAndEncoded()
        {
            RenderTexture target = RenderTexture.GetTemporary(4, 4, 16);
            RenderTexture.active = target;
            Assert.IsTrue(target.IsCreated(), "made on first use");
            PaintActiveTarget(Color.green, Color.green, 0, 0);
            Texture2D copy = new Texture2D(4, 4, TextureFormat.RGB24, false);
            copy.ReadPixels(new Rect(0, 0, 4, 4), 0, 0);
            Texture2D loaded = new Texture2D(1, 1);
            Assert.IsTrue(loaded.LoadImage(copy.EncodeToPNG()), "the picture encodes and loads");
            Assert.AreEqual(Bytes(Color.green), Bytes(loaded.GetPixel(3, 3)), "what was drawn");
            RenderTexture.active = null;
            RenderTexture.ReleaseTemporary(target);
        }
    }
}
