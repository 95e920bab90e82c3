using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Shaders, materials, renderers and movie textures as scripts use them, on a
// real graphics device with no display: shaders parse and passes draw.
namespace KorvaEngine.Tests
{
    public sealed class MaterialBindings
    {
        // Clears the active target and draws untransformed: positions are
        // clip-space coordinates.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PrepareTarget(Color background);
        // A movie texture streaming a short movie from a finished download.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern MovieTexture ServeMovie();

        const string kTinted = "Shader \"Script/Tinted\" { Properties { _Color (\"Tint\", Color) = (1,1,1,1) " +
                               "_Glow (\"Glow\", Float) = 0.5 _MainTex (\"Base\", 2D) = \"white\" { } } " +
                               "SubShader { Tags { Look = Plain } Pass { Cull Off ZTest Always Color [_Color] } } " +
                               "SubShader { Tags { Look = Fancy Extra = Yes } Pass { } } }";
        const string kOverlay = "Shader \"Script/Overlay\" { Properties { _Color (\"Tint\", Color) = (0,0,1,1) } " +
                                "SubShader { Tags { Queue = Overlay } Pass { Cull Off ZTest Always Color [_Color] } } }";

        static string Bytes(Color color)
        {
            return string.Format("{0},{1},{2},{3}", (int)Math.Round(color.r * 255), (int)Math.Round(color.g * 255),
                                 (int)Math.Round(color.b * 255), (int)Math.Round(color.a * 255));
        }

        static string Show(Matrix4x4 m)
        {
            return string.Format("{0} {1} {2} {3} / {4} {5} {6} {7}", m.m00, m.m11, m.m22, m.m33, m.m03, m.m13, m.m23,
                                 m.m10);
        }

        static Renderer MakeRenderer(string name, Mesh mesh)
        {
            GameObject holder = new GameObject(name);
            MeshFilter filter = (MeshFilter)holder.AddComponent("MeshFilter");
            filter.sharedMesh = mesh;
            return (Renderer)holder.AddComponent("MeshRenderer");
        }

        // Two triangles over the whole target.
        static Mesh MakeScreenQuad()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0),
                                            new Vector3(-1, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            mesh.RecalculateBounds();
            return mesh;
        }

        [Test]
        void PropertiesReadBackAndMissingOnesHaveDefaults()
        {
            Material material = new Material(kTinted);
            Assert.IsTrue(material.shader.isSupported, "the text parsed");
            Assert.AreEqual("Script/Tinted", material.shader.name, "its shader");
            Assert.AreEqual("RGBA(1.000, 1.000, 1.000, 1.000)", material.color.ToString(), "the shader's default");
            Assert.AreEqual(0.5f, material.GetFloat("_Glow"), "default float");
            Assert.IsTrue(material.HasProperty("_Glow"), "declared");

            // Absent properties answer fixed defaults.
            Assert.IsFalse(material.HasProperty("_Nothing"), "not declared");
            string[] absent = { material.GetColor("_Nothing").ToString(), material.GetFloat("_Nothing").ToString(),
                                Show(material.GetMatrix("_Nothing")), (material.GetTexture("_Nothing") == null).ToString(),
                                material.GetTextureOffset("_Nothing").ToString(),
                                material.GetTextureScale("_Nothing").ToString() };
            string[] defaults = { "RGBA(0.000, 0.000, 0.000, 0.000)", "0", "1 1 1 1 / 0 0 0 0", "True", "(0.0, 0.0)",
                                  "(1.0, 1.0)" };
            for (int i = 0; i < absent.Length; ++i)
                Assert.AreEqual(defaults[i], absent[i], "absent property " + i);

            material.color = new Color(0.25f, 0.5f, 0.75f, 1);
            material.SetFloat("_Glow", 2);
            Matrix4x4 moved = Matrix4x4.identity;
            moved.m03 = 5;
            material.SetMatrix("_Moved", moved);
            Texture2D picture = new Texture2D(4, 4);
            material.mainTexture = picture;
            material.mainTextureOffset = new Vector2(0.5f, 0.25f);
            material.mainTextureScale = new Vector2(2, 3);
            Assert.AreEqual("64,128,191,255", Bytes(material.color), "colour");
            Assert.AreEqual(2f, material.GetFloat("_Glow"), "float");
            Assert.AreEqual("1 1 1 1 / 5 0 0 0", Show(material.GetMatrix("_Moved")), "matrix");
            Assert.AreSame(picture, material.mainTexture, "texture");
            Assert.AreEqual("(0.5, 0.3)", material.mainTextureOffset.ToString(), "offset");
            Assert.AreEqual("(2.0, 3.0)", material.mainTextureScale.ToString(), "scale");
            material.SetTexture("_MainTex", null);
            Assert.IsNull(material.mainTexture, "null clears the texture");

            // Matrices live in the runtime values only: a new shader rebuilds them.
            Shader overlay = new Material(kOverlay).shader;
            material.shader = overlay;
            Assert.AreEqual("1 1 1 1 / 0 0 0 0", Show(material.GetMatrix("_Moved")), "the matrix went with the sheet");
            Assert.AreEqual("64,128,191,255", Bytes(material.color), "the saved colour stays");

            material.shader = new Material(kTinted).shader;
            Assert.AreEqual("Plain", material.GetTag("Look", false), "the first sub-shader's tag");
            Assert.AreEqual("", material.GetTag("Extra", false), "only the first sub-shader without fallbacks");
            Assert.AreEqual("Yes", material.GetTag("Extra", true), "every sub-shader with them");
            Assert.AreEqual("none", material.GetTag("Missing", true, "none"), "the default");
            Assert.AreEqual(1, material.passCount, "passes of the first sub-shader");
        }

        [Test]
        void AScriptsRenderQueueOutlivesAShaderChange()
        {
            Material follows = new Material(kTinted);
            Material chosen = new Material(kTinted);
            Assert.AreEqual(2000, chosen.renderQueue, "the shader's queue");
            chosen.renderQueue = 3000;
            Assert.AreEqual(3000, chosen.renderQueue, "as set, without the script's mark");
            Shader overlay = new Material(kOverlay).shader;
            Assert.AreEqual(4000, overlay.renderQueue, "the overlay shader's queue");
            chosen.shader = overlay;
            follows.shader = overlay;
            Assert.AreEqual(3000, chosen.renderQueue, "kept across the shader change");
            Assert.AreEqual(4000, follows.renderQueue, "a material without a script queue follows its shader");
        }

        [Test]
        void LerpClampsAndCopiesLastUntilTheSheetIsRebuilt()
        {
            Material start = new Material(kTinted);
            start.color = new Color(0, 0, 0, 0);
            start.SetFloat("_Glow", 0);
            Material end = new Material(kTinted);
            end.color = new Color(1, 1, 1, 1);
            end.SetFloat("_Glow", 4);
            Material mixed = new Material(start);

            float[] ts = { 1.5f, -1, 0.25f };
            float[] glows = { 4, 0, 1 };
            string[] colors = { "255,255,255,255", "0,0,0,0", "64,64,64,64" };
            for (int i = 0; i < ts.Length; ++i)
            {
                mixed.Lerp(start, end, ts[i]);
                Assert.AreEqual(glows[i], mixed.GetFloat("_Glow"), "float at t " + ts[i]);
                Assert.AreEqual(colors[i], Bytes(mixed.color), "colour at t " + ts[i]);
            }

            Material copy = new Material(start);
            copy.CopyPropertiesFromMaterial(end);
            Assert.AreEqual(4f, copy.GetFloat("_Glow"), "copied");
            copy.shader = new Material(kOverlay).shader;
            Assert.AreEqual("0,0,0,0", Bytes(copy.color), "a rebuilt sheet reads the saved values again");

            Material gone = new Material(kTinted);
            Object.DestroyImmediate(gone);
            Action[] required = { () => mixed.Lerp(null, end, 0.5f), () => mixed.Lerp(start, gone, 0.5f),
                                  () => mixed.CopyPropertiesFromMaterial(null), () => new Material((Shader)null),
                                  () => new Material((Material)gone) };
            for (int i = 0; i < required.Length; ++i)
                Assert.Throws<NullReferenceException>(required[i], null, "required argument " + i);
            Assert.AreEqual(1f, mixed.GetFloat("_Glow"), "a refused Lerp changes nothing");
        }

        [Test]
        void ShadersAnswerQueriesAndKeepEngineWideValues()
        {
            Scene.TakeLogText();
            Assert.IsNull(Shader.Find("No/Such Shader"), "an unknown name");
            Assert.AreEqual(2147483647, Shader.globalMaximumLOD, "no limit at first");
            Shader shader = new Material(kTinted).shader;
            shader.maximumLOD = 300;
            Assert.AreEqual(300, shader.maximumLOD, "the shader's own limit");
            Shader.globalMaximumLOD = 100;
            Assert.AreEqual(100, Shader.globalMaximumLOD, "set");
            Shader.globalMaximumLOD = 2147483647;

            Assert.Throws<NullReferenceException>(() => Shader.SetGlobalTexture("_Global", null), null,
                                                  "a texture is required");
            Texture2D gone = new Texture2D(2, 2);
            Object.DestroyImmediate(gone);
            Assert.Throws<NullReferenceException>(() => Shader.SetGlobalTexture("_Global", gone), null, "destroyed");
            Shader.SetGlobalTexGenMode("_NeverATexture", 2);
            Shader.SetGlobalTextureMatrixName("_NeverATexture", "_SomeMatrix");
            Shader.SetGlobalColor("_GlobalTint", Color.red);
            Shader.SetGlobalFloat("_GlobalFloat", 1);
            Shader.SetGlobalMatrix("_GlobalMatrix", Matrix4x4.identity);
            Shader.SetGlobalTexture("_GlobalTexture", new Texture2D(2, 2));
            Shader.SetGlobalTexGenMode("_GlobalTexture", 1);
            Shader.EnableKeyword("SCRIPT_KEYWORD");
            Shader.DisableKeyword("SCRIPT_KEYWORD");
            BindingChecks.ExpectNothingLogged("engine-wide values");
        }

        [Test]
        void StaticPropertiesReachEveryShaderDeclaringThemAndItsMaterials()
        {
            const string powered = "Shader \"Script/Powered\" { Properties { _Power (\"P\", static Float) = 2 " +
                                   "_Shine (\"S\", static Color) = (1,0,0,1) } SubShader { Pass { } } }";
            Material first = new Material(powered);
            Material second = new Material(powered);
            Material plain = new Material(kTinted);
            Assert.AreEqual(2f, Shader.GetStaticFloat("_Power"), "the declared value");
            Shader.SetStaticFloat("_Power", 3);
            Shader.SetStaticColor("_Shine", Color.blue);
            Assert.AreEqual(3f, Shader.GetStaticFloat("_Power"), "set");
            Assert.AreEqual(Color.blue.ToString(), Shader.GetStaticColor("_Shine").ToString(), "set");
            Assert.AreEqual(3f, first.GetFloat("_Power"), "reaches the materials of one shader");
            Assert.AreEqual(3f, second.GetFloat("_Power"), "and of the other");
            Assert.IsFalse(plain.HasProperty("_Power"), "a shader without it is left alone");
            Assert.AreEqual(0f, Shader.GetStaticFloat("_Glow"), "a property that is not static");
            Assert.IsNull(Shader.GetStaticTexture("_Nothing"), "no texture");
        }

        [Test]
        void RenderersCopyTheirOwnMaterialsOnceAndShareTheRest()
        {
            Scene.PlaceBuiltinResource(10, "Default-Diffuse.mat", "Material");
            Renderer bare = MakeRenderer("Bare", MakeScreenQuad());
            bare.sharedMaterials = new Material[0];
            Assert.IsNull(bare.sharedMaterial, "no slot, no shared material");
            Assert.AreEqual(0, bare.sharedMaterials.Length, "no slots");
            Material own = bare.material;
            Assert.IsTrue(own.name.EndsWith(" (Instance)"), "a copy of the built-in default: " + own.name);
            Assert.AreSame(own, bare.material, "made once");
            Assert.AreEqual(1, bare.sharedMaterials.Length, "one slot now");
            Assert.AreSame(own, bare.sharedMaterial, "holding the copy");

            Material first = new Material(kTinted);
            first.name = "First";
            Material third = new Material(kOverlay);
            Renderer three = MakeRenderer("Three", MakeScreenQuad());
            three.sharedMaterials = new Material[] { first, null, third };
            Material[] shared = three.sharedMaterials;
            Assert.AreEqual(3, shared.Length, "three slots");
            Assert.AreSame(first, shared[0], "the asset itself");
            Assert.IsNull(shared[1], "an empty slot");
            Assert.AreSame(third, shared[2], "the asset itself");

            Material[] owned = three.materials;
            Assert.AreEqual("First (Instance)", owned[0].name, "copied");
            Assert.AreSame(owned[0], three.material, "the same copy through material");
            Assert.AreSame(owned[2], three.materials[2], "copies are made once");
            Assert.AreEqual(4000, owned[2].renderQueue, "a copy keeps the queue");

            three.material = null;
            Assert.AreEqual(3, three.sharedMaterials.Length, "still three slots");
            Assert.IsNull(three.sharedMaterial, "slot 0 emptied");
            three.materials = new Material[] { first };
            Assert.AreSame(first, three.sharedMaterial, "materials stores the asset, not a copy");
            Assert.AreEqual(1, three.sharedMaterials.Length, "one slot");
            Assert.Throws<NullReferenceException>(() => three.sharedMaterials = null, "", "a null array");
            Assert.Throws<NullReferenceException>(() => three.materials = null, "", "a null array");

            Assert.AreEqual(-1, three.lightmapIndex, "no lightmap");
            three.lightmapIndex = 7;
            Assert.AreEqual(7, three.lightmapIndex, "set");
            three.lightmapIndex = 255;
            BindingChecks.ExpectLogged("Lightmap index must be less than 256", "255 means none");
            Assert.AreEqual(7, three.lightmapIndex, "unchanged");
            three.lightmapIndex = -1;
            Assert.AreEqual(-1, three.lightmapIndex, "none again");
            three.lightmapTilingOffset = new Vector4(2, 2, 0.5f, 0);
            Assert.AreEqual("(2.0, 2.0, 0.5, 0.0)", three.lightmapTilingOffset.ToString(), "tiling and offset");
            three.castShadows = false;
            three.receiveShadows = false;
            Assert.IsFalse(three.castShadows || three.receiveShadows, "shadow flags");
            three.transform.position = new Vector3(10, 0, 0);
            Assert.AreEqual("Center: (10.0, 0.0, 0.0), Extents: (1.0, 1.0, 0.0)", three.bounds.ToString(),
                            "world bounds of the quad");
            three.enabled = false;
            Assert.IsFalse(three.enabled, "switched off");
        }

        [Test]
        void AMaterialFromTextDrawsAMeshBuiltByScript()
        {
            RenderTexture target = new RenderTexture(32, 32, 0);
            RenderTexture.active = target;
            Renderer quad = MakeRenderer("Quad", MakeScreenQuad());
            Material material = new Material(kTinted);
            quad.sharedMaterial = material;
            Texture2D readBack = new Texture2D(32, 32, TextureFormat.ARGB32, false);

            Color[] tints = { Color.green, new Color(1, 0, 0, 1) };
            foreach (Color tint in tints)
            {
                PrepareTarget(Color.black);
                material.color = tint;
                Assert.IsTrue(material.SetPass(0), "pass set up");
                quad.Render(0);
                readBack.ReadPixels(new Rect(0, 0, 32, 32), 0, 0, false);
                Assert.AreEqual(Bytes(tint), Bytes(readBack.GetPixel(16, 16)), "drawn in " + tint);
                Assert.AreEqual(Bytes(tint), Bytes(readBack.GetPixel(1, 30)), "the whole target");
            }
            RenderTexture.active = null;
        }

        [Test]
        void AServedMoviePlaysAndStops()
        {
            MovieTexture movie = ServeMovie();
            Assert.IsTrue(movie.isReadyToPlay, "all of it arrived");
            Assert.IsFalse(movie.isPlaying, "not yet");
            movie.Play();
            Assert.IsTrue(movie.isPlaying, "playing");
            movie.Pause();
            Assert.IsFalse(movie.isPlaying, "paused");
            movie.Play();
            movie.Stop();
            Assert.IsFalse(movie.isPlaying, "stopped");
            movie.loop = true;
            Assert.IsTrue(movie.loop, "looping");
            Assert.IsNull(movie.audioClip, "a movie without sound has no clip");
        }

        [Test]
        void NullDestroyedAndMistakenObjectsRaise()
        {
            GameObject other = new GameObject("Other");
            Material goneMaterial = new Material(kTinted);
            Object.DestroyImmediate(goneMaterial);
            Action<Material>[] materialCalls = {
                m => { Color c = m.color; }, m => m.SetFloat("_Glow", 1), m => m.renderQueue = 1,
                m => { Shader s = m.shader; }, m => m.SetPass(0), m => m.Lerp(m, m, 0),
                m => m.GetTag("Look", true), m => { Vector2 v = m.mainTextureOffset; },
            };
            BindingChecks.ExpectEachRaises(goneMaterial, other, materialCalls, "Material");

            Material holder = new Material(kTinted);
            Shader goneShader = new Material(kOverlay).shader;
            Object.DestroyImmediate(goneShader);
            Action<Shader>[] shaderCalls = { s => { bool b = s.isSupported; }, s => s.maximumLOD = 1,
                                             s => { int q = s.renderQueue; } };
            BindingChecks.ExpectEachRaises(goneShader, holder, shaderCalls, "Shader");

            Renderer goneRenderer = MakeRenderer("Gone", null);
            GameObject goneObject = goneRenderer.gameObject;
            Object.DestroyImmediate(goneRenderer);
            Action<Renderer>[] rendererCalls = {
                r => { Material m = r.material; }, r => { Material[] m = r.sharedMaterials; },
                r => r.sharedMaterial = null, r => r.materials = new Material[0], r => { int i = r.lightmapIndex; },
                r => { Bounds b = r.bounds; }, r => r.Render(0), r => r.enabled = true,
            };
            BindingChecks.ExpectEachRaises(goneRenderer, other, rendererCalls, "Renderer");

            MovieTexture goneMovie = ServeMovie();
            Object.DestroyImmediate(goneMovie);
            Action<MovieTexture>[] movieCalls = { m => m.Play(), m => m.Stop(), m => { bool b = m.isPlaying; },
                                                  m => m.loop = true };
            BindingChecks.ExpectEachRaises(goneMovie, holder, movieCalls, "MovieTexture");
            Object.DestroyImmediate(other);
            Object.DestroyImmediate(goneObject);
        }
    }
}
