using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Fonts, text meshes and the screen-space GUI elements as scripts use them,
// under a render manager whose window is 128 x 128 pixels. Texts that name
// no font fall back on a 16 x 16 grid font named "Default" whose material
// is "Default Material".
namespace KorvaEngine.Tests
{
    public sealed class TextBindings
    {
        // A 16 x 16 grid font of that name, with a material of its own or
        // none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Font MakeFont(string name, bool withMaterial);

        // Whether texts find the default font.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ShowDefaultFont(bool shown);

        static GUIText MakeText()
        {
            return (GUIText)new GameObject("Counter").AddComponent("GUIText");
        }

        [Test]
        void GUITextStoresItsLayoutValues()
        {
            GUIText text = MakeText();
            text.text = "HITS: 3\tend";
            Assert.AreEqual("HITS: 3\tend", text.text, "text");
            int[] given = { 2, 70000, -1, 9 };
            int[] stored = { 2, 4464, -1, 9 };
            for (int i = 0; i < given.Length; ++i)
            {
                text.alignment = given[i];
                text.anchor = given[i];
                Assert.AreEqual(stored[i], text.alignment, "alignment " + given[i] + " keeps its low 16 bits");
                Assert.AreEqual(stored[i], text.anchor, "anchor " + given[i] + " keeps its low 16 bits");
            }
            text.lineSpacing = 1.5f;
            text.tabSize = 2;
            Assert.AreEqual(1.5f, text.lineSpacing, "line spacing");
            Assert.AreEqual(2f, text.tabSize, "tab size");

            Assert.AreEqual(new Vector2(0, 0).ToString(), text.pixelOffset.ToString(), "no pixel offset at first");
            text.pixelOffset = new Vector2(0.5f, -3);
            Assert.AreEqual(new Vector2(0.5f, -3).ToString(), text.pixelOffset.ToString(), "pixel offset");
            Object.DestroyImmediate(text.gameObject);
        }

        [Test]
        void AGUITextFallsBackOnTheDefaultFontAndOwnsACopyOfItsMaterial()
        {
            GUIText text = MakeText();
            Assert.AreEqual("Default", text.font.name, "no font named: the default one");
            Font own = MakeFont("Own", false);
            text.font = own;
            Assert.AreEqual("Own", text.font.name, "its own font");
            Object.DestroyImmediate(own);
            Assert.AreEqual("Default", text.font.name, "a destroyed font: the default one again");

            // The font has no material: the default font's, copied once.
            Material copy = text.material;
            Assert.AreEqual("Default Material (Instance)", copy.name, "a copy of the material in use");
            Assert.IsTrue(copy == text.material, "the same copy the second time");

            Material mine = new Material("Shader \"Mine\" { SubShader { Pass { } } }");
            mine.name = "Mine";
            text.material = mine;
            Assert.AreEqual("Mine (Instance)", text.material.name, "a copy of the text's own material");
            Material gone = new Material("Shader \"Gone\" { SubShader { Pass { } } }");
            Object.DestroyImmediate(gone);
            text.material = gone;
            Assert.AreEqual("Default Material (Instance)", text.material.name, "a destroyed material counts as none");
            Object.DestroyImmediate(text.gameObject);
        }

        [Test]
        void WithNoFontMaterialAtAllAGUITextCopiesTheBuiltinTextMaterial()
        {
            Scene.PlaceBuiltinResource(90104, "Font.mat", "Material");
            Resources.GetBuiltinResource(typeof(Material), "Font.mat").name = "Font";
            GUIText text = MakeText();
            Font bare = MakeFont("Bare", false);
            text.font = bare;
            ShowDefaultFont(false);
            Material copy = text.material;
            ShowDefaultFont(true);
            BindingChecks.ExpectLogged("Couldn't load default font!", "no default font");
            Assert.AreEqual("Font (Instance)", copy.name, "a copy of the built-in text material");
            Assert.IsTrue(copy == text.material, "kept as the text's own");
            Object.DestroyImmediate(text.gameObject);
            Object.DestroyImmediate(bare);
        }

        [Test]
        void GUITexturesStoreTheirLookAndAnswerForTheirScreenRectangle()
        {
            GUITexture element = (GUITexture)new GameObject("Logo").AddComponent("GUITexture");
            element.transform.localScale = Vector3.zero;
            element.color = new Color(0.25f, 0.5f, 1, 0.75f);
            Assert.AreEqual(new Color(0.25f, 0.5f, 1, 0.75f).ToString(), element.color.ToString(), "colour");
            Texture2D picture = new Texture2D(4, 4);
            element.texture = picture;
            Assert.IsTrue(element.texture == picture, "texture");
            Texture2D gone = new Texture2D(4, 4);
            Object.DestroyImmediate(gone);
            element.texture = gone;
            Assert.IsTrue(element.texture == null, "a destroyed texture counts as none");
            element.texture = picture;

            element.pixelInset = new Rect(10, 20, 30, 40);
            Assert.AreEqual(new Rect(10, 20, 30, 40).ToString(), element.pixelInset.ToString(), "inset");
            Assert.AreEqual(new Rect(10, 20, 30, 40).ToString(), element.GetScreenRect(null).ToString(),
                            "in the window's pixels");
            Vector3[] points = { new Vector3(10, 20, 0), new Vector3(39.9f, 59.9f, 0), new Vector3(40, 30, 0),
                                 new Vector3(20, 60, 0), new Vector3(9.9f, 30, 0) };
            bool[] hits = { true, true, false, false, false };
            for (int i = 0; i < points.Length; ++i)
                Assert.AreEqual(hits[i], element.HitTest(points[i], null), "point " + points[i]);

            // A layer sees no element before its first draw, and never one
            // outside its camera's viewport.
            Camera camera = (Camera)new GameObject("Eye").AddComponent("Camera");
            GUILayer layer = (GUILayer)camera.gameObject.AddComponent("GUILayer");
            camera.rect = new Rect(0, 0, 0.5f, 1);
            Assert.IsTrue(layer.HitTest(new Vector3(100, 30, 0)) == null, "outside the viewport");
            Assert.IsTrue(layer.HitTest(new Vector3(20, 30, 0)) == null, "before the first draw");
            Object.DestroyImmediate(camera.gameObject);
            Object.DestroyImmediate(element.gameObject);
            Object.DestroyImmediate(picture);
        }

        [Test]
        void TextMeshesAndFontsKeepWhatScriptsGiveThem()
        {
            TextMesh mesh = (TextMesh)new GameObject("Title").AddComponent("TextMesh");
            mesh.text = "KORVA";
            Assert.AreEqual("KORVA", mesh.text, "text");
            Font font = MakeFont("Title Font", true);
            mesh.font = font;
            Assert.IsTrue(mesh.font == font, "font");

            Material material = new Material("Shader \"Letters\" { SubShader { Pass { } } }");
            font.material = material;
            Assert.IsTrue(font.material == material, "material");
            Object.DestroyImmediate(material);
            Assert.IsTrue(font.material == null, "its material destroyed");

            Assert.IsTrue(font.HasCharacter('A'), "inside the 16 x 16 grid");
            Assert.IsFalse(font.HasCharacter('\u4e00'), "past the grid");
            font.hackedOffset = new Vector2(1, -2);
            Assert.AreEqual(new Vector2(1, -2).ToString(), font.hackedOffset.ToString(), "pixel offset");
            Object.DestroyImmediate(mesh.gameObject);
            Object.DestroyImmediate(font);
        }

        [Test]
        void NullDestroyedAndMistakenObjectsRaise()
        {
            GameObject other = new GameObject("Other");
            GUIText text = MakeText();
            GUITexture element = (GUITexture)text.gameObject.AddComponent("GUITexture");
            TextMesh mesh = (TextMesh)text.gameObject.AddComponent("TextMesh");
            GUILayer layer = (GUILayer)text.gameObject.AddComponent("GUILayer");
            Font font = MakeFont("Gone", false);
            Object.DestroyImmediate(text.gameObject);
            Object.DestroyImmediate(font);

            Action<GUIText>[] textCalls = {
                t => t.text = "x", t => { string s = t.text; }, t => { Font f = t.font; }, t => t.font = null,
                t => { Material m = t.material; }, t => t.alignment = 1, t => { float f = t.lineSpacing; },
                t => t.tabSize = 1, t => t.GetScreenRect(null), t => t.HitTest(Vector3.zero, null),
            };
            BindingChecks.ExpectEachRaises(text, other, textCalls, "GUIText");
            Action<GUITexture>[] textureCalls = {
                e => e.color = Color.red, e => { Texture t = e.texture; }, e => e.texture = null,
                e => { Rect r = e.pixelInset; },
            };
            BindingChecks.ExpectEachRaises(element, other, textureCalls, "GUITexture");
            Action<TextMesh>[] meshCalls = { m => m.text = "x", m => { Font f = m.font; }, m => m.font = null };
            BindingChecks.ExpectEachRaises(mesh, other, meshCalls, "TextMesh");
            Action<Font>[] fontCalls = {
                f => { Material m = f.material; }, f => f.material = null, f => f.HasCharacter('A'),
                f => f.hackedOffset = new Vector2(0, 0),
            };
            BindingChecks.ExpectEachRaises(font, other, fontCalls, "Font");
            Action<GUILayer>[] layerCalls = { l => l.HitTest(Vector3.zero) };
            BindingChecks.ExpectEachRaises(layer, other, layerCalls, "GUILayer");
            Object.DestroyImmediate(other);
        }
    }
}
