using System;
using KorvaEngine.Testing;

// Textures as scripts make, paint, resize, encode, load, pack and borrow
// them, without a graphics device: everything here lives in the textures'
// memory.
namespace KorvaEngine.Tests
{
    public sealed class TextureBindings
    {
        const string kInvalidParameters = "Failed to create texture because of invalid parameters.";

        static int CountTextures()
        {
            return Object.FindObjectsOfTypeAll(typeof(Texture2D)).Length;
        }

        static void ExpectLogged(string text, string what)
        {
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains(text), what + ": expected the log to say <" + text + ">, it said <" + log + ">");
        }

        static void ExpectNothingLogged(string what)
        {
            Assert.AreEqual("", Scene.TakeLogText(), what);
        }

        // Colours as bytes, so comparisons see what the texture stores.
        static string Bytes(Color color)
        {
            return string.Format("{0},{1},{2},{3}", (int)Math.Round(color.r * 255), (int)Math.Round(color.g * 255),
                                 (int)Math.Round(color.b * 255), (int)Math.Round(color.a * 255));
        }

        // A 4 x 2 ARGB32 picture whose pixels all differ.
        static Texture2D MakePicture()
        {
            Texture2D picture = new Texture2D(4, 2, TextureFormat.ARGB32, false);
            for (int y = 0; y < 2; ++y)
            {
                for (int x = 0; x < 4; ++x)
                    picture.SetPixel(x, y, new Color(x / 4f, y / 2f, 0.2f, 1 - x / 8f));
            }
            return picture;
        }

        static void ExpectSamePixels(Texture2D expected, Texture2D actual, string what)
        {
            Assert.AreEqual(expected.width, actual.width, what + " width");
            Assert.AreEqual(expected.height, actual.height, what + " height");
            for (int y = 0; y < expected.height; ++y)
            {
                for (int x = 0; x < expected.width; ++x)
                    Assert.AreEqual(Bytes(expected.GetPixel(x, y)), Bytes(actual.GetPixel(x, y)),
                                    string.Format("{0} pixel ({1}, {2})", what, x, y));
            }
        }

        [Test]
        void NewTexturesHaveTheirSizeFormatAndMipLevels()
        {
            Texture2D plain = new Texture2D(8, 4);
            Assert.AreEqual(8, plain.width, "width");
            Assert.AreEqual(4, plain.height, "height");
            Assert.AreEqual((int)TextureFormat.ARGB32, plain.format, "default format");
            Assert.AreEqual(4, plain.mipmapCount, "8x4, 4x2, 2x1, 1x1");

            Texture2D widest = new Texture2D(10000, 1, TextureFormat.Alpha8, false);
            Assert.AreEqual(10000, widest.width, "the widest allowed");
            Assert.AreEqual(1, widest.mipmapCount, "no mip levels");
            Object.DestroyImmediate(widest);
        }

        [Test]
        void InvalidSizesAndFormatsRaiseAndLeaveNoTexture()
        {
            int before = CountTextures();
            int[,] refused = { { 10001, 4, 5 }, { 4, -1, 5 }, { 4, 4, 0 }, { 4, 4, 99 } };
            for (int i = 0; i < refused.GetLength(0); ++i)
            {
                int width = refused[i, 0], height = refused[i, 1], format = refused[i, 2];
                string what = string.Format("{0}x{1} format {2}", width, height, format);
                Assert.Throws<KorvaException>(() => new Texture2D(width, height, (TextureFormat)format, false),
                                              kInvalidParameters, what);
            }
            Assert.Throws<KorvaException>(() => new Cubemap(6, TextureFormat.ARGB32, false), kInvalidParameters,
                                          "a cube map side that is not a power of two");
            Assert.AreEqual(before, CountTextures(), "nothing left behind");
            ExpectLogged("Texture has out of range widht / height", "size refusal");
        }

        [Test]
        void PixelsAreStoredInTheTexturesFormat()
        {
            Color color = new Color(0.5f, 0.25f, 1.5f, 0.2f);
            Texture2D argb = new Texture2D(2, 2, TextureFormat.ARGB32, false);
            argb.SetPixel(1, 0, color);
            Assert.AreEqual("128,64,255,51", Bytes(argb.GetPixel(1, 0)), "ARGB32: rounded, clamped");

            Texture2D rgb = new Texture2D(2, 2, TextureFormat.RGB24, false);
            rgb.SetPixel(1, 0, color);
            Assert.AreEqual("128,64,255,255", Bytes(rgb.GetPixel(1, 0)), "RGB24 has no alpha");

            Texture2D alpha = new Texture2D(2, 2, TextureFormat.Alpha8, false);
            alpha.SetPixel(1, 0, color);
            Assert.AreEqual("255,255,255,51", Bytes(alpha.GetPixel(1, 0)), "Alpha8 reads white with its alpha");

            Texture2D picture = MakePicture();
            Color[] block = picture.GetPixels(1, 0, 2, 2);
            Assert.AreEqual(4, block.Length, "a 2x2 block");
            string[] expected = { Bytes(picture.GetPixel(1, 0)), Bytes(picture.GetPixel(2, 0)),
                                  Bytes(picture.GetPixel(1, 1)), Bytes(picture.GetPixel(2, 1)) };
            for (int i = 0; i < 4; ++i)
                Assert.AreEqual(expected[i], Bytes(block[i]), "rows from the bottom, each left to right, element " + i);

            Texture2D copy = new Texture2D(4, 2, TextureFormat.ARGB32, false);
            copy.SetPixels(picture.GetPixels());
            ExpectSamePixels(picture, copy, "whole-level copy");
            ExpectNothingLogged("no complaint on the main paths");
        }

        [Test]
        void CoordinatesOutsideWrapOrClampByTheWrapMode()
        {
            Texture2D strip = new Texture2D(8, 1, TextureFormat.RGB24, false);
            strip.SetPixel(7, 0, Color.red);
            strip.SetPixel(0, 0, Color.blue);
            strip.wrapMode = 0;
            Assert.AreEqual(Bytes(Color.red), Bytes(strip.GetPixel(-1, 0)), "repeat reads the other edge");
            strip.wrapMode = 1;
            Assert.AreEqual(1, strip.wrapMode, "wrap mode kept");
            Assert.AreEqual(Bytes(Color.blue), Bytes(strip.GetPixel(-1, 0)), "clamp reads the near edge");
        }

        [Test]
        void BadPixelRectanglesAreLoggedAndChangeNothing()
        {
            Texture2D picture = MakePicture();
            string before = Bytes(picture.GetPixel(0, 0));
            Scene.TakeLogText();

            picture.SetPixels(0, 0, 2, 2, new Color[3]);
            ExpectLogged("Array size must be at least width*height", "short array");
            picture.SetPixels(0, 0, 2, 2, null);
            ExpectLogged("Array size must be at least width*height", "no array");
            picture.SetPixels(3, 0, 2, 2, new Color[4]);
            ExpectLogged("Texture rectangle is out of bounds", "write past the right edge");
            picture.SetPixels(0, 0, -1, 2, new Color[4]);
            ExpectLogged("Width and height must be positive", "negative width");
            picture.SetPixels(0, 0, 0, 2, new Color[0]);
            ExpectNothingLogged("a zero-wide block does nothing");
            Assert.AreEqual(before, Bytes(picture.GetPixel(0, 0)), "pixels kept");

            Color[] outside = picture.GetPixels(2, 0, 4, 2);
            ExpectLogged("Texture rectangle is out of bounds (2 + 4 > 4)", "read past the right edge");
            Assert.AreEqual(8, outside.Length, "still one element per asked pixel");
            Assert.AreEqual("0,0,0,0", Bytes(outside[0]), "left zero");
            Assert.AreEqual(0, picture.GetPixels(0, 0, 0, 5).Length, "an empty block");
            picture.GetPixels(0, 0, 1, 1, 1);
            ExpectLogged("Invalid mip level", "a texture without mip levels");

            Texture2D compressed = new Texture2D(4, 4, TextureFormat.DXT5, false);
            compressed.GetPixels(0, 0, 4, 4);
            ExpectLogged("Unsupported image format - the texture needs to be either ARGB32, RGB24 or Alpha8",
                         "compressed pixels");
        }

        [Test]
        void ResizingKeepsOrChangesTheFormatAndRefusesBadSizes()
        {
            Texture2D texture = new Texture2D(4, 4, TextureFormat.RGB24, true);
            Assert.IsTrue(texture.Resize(16, 8), "resize");
            Assert.AreEqual(16, texture.width, "new width");
            Assert.AreEqual((int)TextureFormat.RGB24, texture.format, "format kept");
            Assert.AreEqual(5, texture.mipmapCount, "mip levels kept");

            Assert.IsTrue(texture.Resize(2, 2, (int)TextureFormat.Alpha8, false), "resize and reformat");
            Assert.AreEqual((int)TextureFormat.Alpha8, texture.format, "new format");
            Assert.AreEqual(1, texture.mipmapCount, "without mip levels");

            Assert.IsFalse(texture.Resize(20000, 2), "too wide");
            Assert.IsFalse(texture.Resize(2, 2, 77, false), "no such format");
            Assert.AreEqual(2, texture.width, "size kept");
            Assert.AreEqual((int)TextureFormat.Alpha8, texture.format, "format kept after refusals");
            ExpectLogged("TextureFormat is invalid!", "format refusal");
        }

        [Test]
        void EncodedPicturesLoadBackAndBadBytesKeepThePicture()
        {
            Texture2D picture = MakePicture();
            byte[] png = picture.EncodeToPNG();
            Assert.IsTrue(png != null && png.Length > 8, "encoded");
            Assert.AreEqual(0x89, (int)png[0], "PNG signature");
            Assert.AreEqual((int)'P', (int)png[1], "PNG signature");

            Texture2D loaded = new Texture2D(1, 1, TextureFormat.RGB24, false);
            Assert.IsTrue(loaded.LoadImage(png), "decoded");
            Assert.AreEqual((int)TextureFormat.ARGB32, loaded.format, "PNG loads as ARGB32");
            ExpectSamePixels(picture, loaded, "round trip");

            byte[] cut = new byte[png.Length / 2];
            Array.Copy(png, cut, cut.Length);
            byte[][] refused = { new byte[] { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, cut, new byte[0], null };
            foreach (byte[] bytes in refused)
            {
                string what = bytes == null ? "null" : bytes.Length + " bytes";
                Assert.IsFalse(loaded.LoadImage(bytes), what + " is no picture");
                ExpectSamePixels(picture, loaded, what + " keeps the old picture");
                Assert.AreEqual((int)TextureFormat.ARGB32, loaded.format, what + " keeps the format");
            }
        }

        [Test]
        void PicturesThatCannotBeEncodedGiveNull()
        {
            Texture2D alpha = new Texture2D(2, 2, TextureFormat.Alpha8, false);
            Scene.TakeLogText();
            Assert.IsNull(alpha.EncodeToPNG(), "Alpha8");
            ExpectLogged("Unsupported image format - the texture needs to be ARGB32 or RGB24", "Alpha8 refused");

            Texture2D gone = new Texture2D(2, 2);
            Object.DestroyImmediate(gone);
            Assert.IsNull(gone.EncodeToPNG(), "a destroyed texture does not raise");
            ExpectLogged("EncodeToPNG failed: texture is null", "destroyed");
            Assert.Throws<NullReferenceException>(() => gone.GetPixel(0, 0), "", "other members raise");
            Assert.Throws<NullReferenceException>(() => gone.LoadImage(new byte[1]), "", "LoadImage raises");
        }

        [Test]
        void PackedTexturesShareOneAtlas()
        {
            Texture2D red = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            Texture2D green = new Texture2D(4, 4, TextureFormat.ARGB32, false);
            red.SetPixels(new Color[] { Color.red, Color.red, Color.red, Color.red, Color.red, Color.red, Color.red,
                                        Color.red, Color.red, Color.red, Color.red, Color.red, Color.red, Color.red,
                                        Color.red, Color.red });
            green.SetPixel(0, 0, Color.green);
            Texture2D gone = new Texture2D(4, 4);
            Object.DestroyImmediate(gone);

            Texture2D atlas = new Texture2D(1, 1);
            Rect[] rects = atlas.PackTextures(new Texture2D[] { red, null, green, red, gone }, 0, 64);
            Assert.AreEqual(5, rects.Length, "one rectangle per entry");
            Assert.AreEqual(8, atlas.width, "atlas width");
            Assert.AreEqual(4, atlas.height, "atlas height");
            Assert.AreEqual(rects[0].ToString(), rects[3].ToString(), "a repeated texture is packed once");
            Assert.AreEqual(new Rect(0, 0, 0, 0).ToString(), rects[1].ToString(), "null gets nothing");
            Assert.AreEqual(new Rect(0, 0, 0, 0).ToString(), rects[4].ToString(), "destroyed gets nothing");
            Assert.AreEqual(0.5f, rects[0].width, "red: half the width");
            Assert.AreEqual(0.5f, rects[2].width, "green: half the width");
            Assert.IsTrue(rects[0].x != rects[2].x, "side by side");
            int greenX = (int)(rects[2].x * 8);
            Assert.AreEqual(Bytes(Color.green), Bytes(atlas.GetPixel(greenX, 0)), "green placed");
            int redX = (int)(rects[0].x * 8);
            Assert.AreEqual(Bytes(Color.red), Bytes(atlas.GetPixel(redX + 3, 3)), "red placed");

            Assert.AreEqual(0, atlas.PackTextures(null, 0, 64).Length, "no textures");
            Object.DestroyImmediate(atlas);
            Assert.Throws<NullReferenceException>(() => atlas.PackTextures(new Texture2D[] { red }, 0),
                                                  "", "into a destroyed atlas");
        }

        [Test]
        void CubemapFacesAreSeparatePictures()
        {
            Cubemap cube = new Cubemap(4, TextureFormat.ARGB32, true);
            Assert.AreEqual(4, cube.width, "size");
            Assert.AreEqual((int)TextureFormat.ARGB32, cube.format, "format");
            cube.SetPixel(2, 1, 3, Color.green);
            Assert.AreEqual(Bytes(Color.green), Bytes(cube.GetPixel(2, 1, 3)), "written face");
            Assert.AreEqual("0,0,0,0", Bytes(cube.GetPixel(3, 1, 3)), "other face untouched");

            Color[] face = cube.GetPixels(2);
            Assert.AreEqual(16, face.Length, "a whole face");
            Assert.AreEqual(Bytes(Color.green), Bytes(face[3 * 4 + 1]), "the pixel in the face's rows");
            cube.SetPixels(face, 5);
            Assert.AreEqual(Bytes(Color.green), Bytes(cube.GetPixel(5, 1, 3)), "copied to another face");
            Assert.AreEqual(4, cube.GetPixels(2, 1).Length, "the 2x2 level");
            cube.Apply();

            Scene.TakeLogText();
            Assert.AreEqual(1, cube.GetPixels(2, 9).Length, "a level past the last is still one pixel");
            ExpectLogged("Invalid mip level", "past the last level");
            cube.GetPixel(6, 0, 0);
            ExpectLogged("GetPixel called on an undefined image (valid values are 0 - 5", "face 6");
        }

        [Test]
        void TextureSettingsAreKept()
        {
            Texture2D texture = new Texture2D(4, 4);
            texture.filterMode = 2;
            texture.anisoLevel = 4;
            texture.mipMapBias = -0.5f;
            Assert.AreEqual(2, texture.filterMode, "filter mode");
            Assert.AreEqual(4, texture.anisoLevel, "aniso level");
            Assert.AreEqual(-0.5f, texture.mipMapBias, "mip-map bias");
        }

        [Test]
        void RenderTexturesKeepTheirSettingsUntilCreated()
        {
            RenderTexture target = new RenderTexture(64, 32, 16);
            Assert.AreEqual(64, target.width, "width");
            Assert.AreEqual(32, target.height, "height");
            Assert.AreEqual(16, target.depth, "depth");
            Assert.AreEqual((int)RenderTextureFormat.ARGB32, target.format, "format");
            Assert.IsFalse(target.isPowerOfTwo, "not power of two");
            Assert.IsFalse(target.IsCreated(), "no target yet");

            int[,] depths = { { 8, 16 }, { 32, 24 }, { 0, 0 }, { -3, 0 }, { 16, 16 }, { 17, 24 } };
            for (int i = 0; i < depths.GetLength(0); ++i)
            {
                target.depth = depths[i, 0];
                Assert.AreEqual(depths[i, 1], target.depth, depths[i, 0] + " depth bits");
            }
            target.width = 128;
            target.isCubemap = true;
            Assert.AreEqual(128, target.width, "new width");
            Assert.IsTrue(target.isCubemap, "cube map");

            // Without a device nothing can be created, and the screen stays the target.
            Assert.IsFalse(RenderTexture.enabled, "no device, no render textures");
            Assert.IsFalse(target.Create(), "Create without a device");
            RenderTexture.active = target;
            Assert.IsNull(RenderTexture.active, "the screen stays active");
            Vector2 offset = target.GetTexelOffset();
            Assert.IsTrue(offset.x == 0 && offset.y == 0, "no half-texel offset");
        }

        [Test]
        void TemporaryRenderTexturesComeFromThePool()
        {
            RenderTexture first = RenderTexture.GetTemporary(32, 16, 24);
            Assert.AreEqual(32, first.width, "width");
            Assert.AreEqual(24, first.depth, "depth");
            Assert.IsTrue(first.name.StartsWith("TempBuffer "), "pool name: " + first.name);
            RenderTexture second = RenderTexture.GetTemporary(32, 16, 24);
            Assert.IsTrue(first != second, "a borrowed texture is not handed out twice");
            RenderTexture.ReleaseTemporary(first);
            Assert.AreSame(first, RenderTexture.GetTemporary(32, 16, 24), "a returned texture is reused");
            Assert.IsTrue(first != RenderTexture.GetTemporary(32, 16, 0), "another depth is another texture");
            RenderTexture.ReleaseTemporary(null);
            ExpectNothingLogged("giving back null does nothing");
        }
    }
}
