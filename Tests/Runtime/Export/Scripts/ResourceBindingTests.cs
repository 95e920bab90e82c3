using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// Objects by path from the game's resources, from an asset bundle and from
// the files the game knows, and the engine's built-in resources.
namespace KorvaEngine.Tests
{
    public sealed class ResourceBindings
    {
        // Adds an entry to the game's resources, after those already there.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PlaceResource(string path, Object target);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern TextAsset MakeTextAsset(string text);
        // A bundle ("CAB-greetings") as a finished download hands it over:
        // under "greeting" an animation clip, then the text asset "Hello" ("hi
        // there", the main asset); under "holder" a game object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern AssetBundle LoadGreetingsBundle();
        // Whether the object is in memory, without loading it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool IsInMemory(int instanceID);

        [Test]
        void BuiltinResourcesAreFoundOnlyAsTheirOwnTypeOrABase()
        {
            Scene.PlaceBuiltinResource(90001, "Probe.psd", "Texture2D");

            Object texture = Resources.GetBuiltinResource(typeof(Texture2D), "Probe.psd");
            Assert.IsTrue(texture is Texture2D, "by its own type");
            Assert.AreSame(texture, Resources.GetBuiltinResource(typeof(Texture), "Probe.psd"), "by a base type");
            Assert.AreEqual(15, texture.hideFlags, "hidden and never saved");

            // A type the engine knows only through its base must not be handed
            // a sibling class's object.
            Assert.IsNull(Resources.GetBuiltinResource(typeof(MovieTexture), "Probe.psd"), "a sibling type");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(GameObject), "Probe.psd"), "another class");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(string), "Probe.psd"), "no engine class");
            Assert.IsNull(Resources.GetBuiltinResource(null, "Probe.psd"), "no type");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(Texture2D), "probe.psd"), "name in another case");
            Assert.IsNull(Resources.GetBuiltinResource(typeof(Texture2D), "Missing.psd"), "missing name");
        }

        [Test]
        void ResourcesLoadByPathTypeAndFolder()
        {
            GameObject holder = new GameObject("Holder");
            TextAsset first = MakeTextAsset("first"), second = MakeTextAsset("second");
            TextAsset other = MakeTextAsset("other"), beside = MakeTextAsset("beside");
            PlaceResource("texts/greeting", holder);
            PlaceResource("texts/greeting", first);
            PlaceResource("texts/greeting", second);
            PlaceResource("texts/other", other);
            PlaceResource("textsbeside", beside);

            Assert.AreSame(first, Resources.Load("TEXTS/Greeting", typeof(TextAsset)), "upper case finds the entry");
            Assert.AreSame(holder, Resources.Load("texts/greeting"), "any type: the first entry");
            Assert.AreSame(holder.transform, Resources.Load("texts/greeting", typeof(Transform)),
                           "a game object's component of the type");
            Assert.IsNull(Resources.Load("texts/greeting", typeof(AnimationClip)), "no entry of the type");
            Assert.IsNull(Resources.Load("texts", typeof(TextAsset)), "a folder is no entry");
            Assert.Throws<NullReferenceException>(() => Resources.Load("texts/greeting", null), null, "null type");

            Object[] texts = Resources.LoadAll("TEXTS", typeof(TextAsset));
            Assert.AreEqual("first second other",
                            string.Format("{0} {1} {2}", ((TextAsset)texts[0]).text, ((TextAsset)texts[1]).text,
                                          ((TextAsset)texts[2]).text),
                            "under the folder, in container order; not \"textsbeside\"");
            Assert.AreEqual(3, texts.Length, "three texts");
            Assert.AreEqual(typeof(Object[]), texts.GetType(), "an Object array");
            Object[] all = Resources.LoadAll("");
            Assert.AreEqual(6, all.Length, "\"\" visits every entry; the game object and its transform both count");
            Assert.AreSame(holder.transform, all[1], "the component follows its game object");
            Assert.Throws<NullReferenceException>(() => Resources.LoadAll("", null), null, "LoadAll with a null type");
        }

        [Test]
        void UnloadAssetUnloadsAssetsOnly()
        {
            GameObject holder = new GameObject("Kept");
            Resources.UnloadAsset(holder);
            BindingChecks.ExpectLogged("Resources.UnloadAsset unloads assets only", "a game object is refused");
            Assert.IsTrue(holder != null, "the game object lives");
            Resources.UnloadAsset(holder.transform);
            Assert.IsTrue(holder.transform != null, "so does its transform");
            Scene.TakeLogText();

            TextAsset made = MakeTextAsset("made");
            int madeID = made.GetInstanceID();
            Resources.UnloadAsset(made);
            Assert.IsFalse(IsInMemory(madeID), "an asset of no file is gone");
            Assert.IsTrue(made == null, "and its wrapper counts as null");
            Resources.UnloadAsset(null);
            BindingChecks.ExpectNothingLogged("null does nothing");
        }

        [Test]
        void BundlesLoadByNameAndUnloadOnce()
        {
            AssetBundle bundle = LoadGreetingsBundle();
            Assert.IsTrue(bundle != null, "the bundle loaded");
            TextAsset hello = (TextAsset)bundle.Load("GREETING", typeof(TextAsset));
            Assert.AreEqual("hi there", hello.text, "by name, of the type");
            Assert.IsTrue(bundle.Load("greeting") is AnimationClip, "any type: the first entry");
            Assert.AreSame(hello, bundle.mainAsset, "the main asset");
            Assert.IsTrue(bundle.Load("holder", typeof(Transform)) is Transform, "a game object's component");
            Assert.IsNull(bundle.Load("missing", typeof(Object)), "no such name");
            Assert.Throws<NullReferenceException>(() => bundle.Load("greeting", null), null, "null type");
            Assert.AreEqual(1, bundle.LoadAll(typeof(TextAsset)).Length, "one text");
            Assert.AreEqual(4, bundle.LoadAll().Length, "every entry, and the holder's transform");

            // A stored asset unloads and comes back under its id when used.
            int id = hello.GetInstanceID();
            Resources.UnloadAsset(hello);
            Assert.IsFalse(IsInMemory(id), "unloaded");
            TextAsset again = (TextAsset)bundle.Load("greeting", typeof(TextAsset));
            Assert.AreEqual(id, again.GetInstanceID(), "the same id");
            Assert.AreEqual("hi there", again.text, "read again from the bundle");

            Assert.IsTrue(AssetUtility.GetObjectCountAtPath("CAB-greetings") >= 5, "the bundle's file is known");
            Assert.IsNull(AssetUtility.LoadWithPathAndFileID("CAB-greetings", -1), "index -1");
            Assert.IsTrue(AssetUtility.LoadWithPathAndFileID("CAB-greetings", 0) != null, "index 0");
            string[] elsewhere = { "/etc/passwd", "../CAB-greetings", "" };
            foreach (string path in elsewhere)
            {
                Assert.AreEqual(0, AssetUtility.GetObjectCountAtPath(path), "count of " + path);
                Assert.IsNull(AssetUtility.LoadWithPathAndFileID(path, 0), "object of " + path);
            }

            bundle.Unload(false);
            Assert.IsTrue(bundle == null, "the bundle itself is gone");
            Assert.AreEqual("hi there", again.text, "loaded objects stay");
            Scene.TakeLogText();
            bundle.Unload(false);
            BindingChecks.ExpectLogged("Resource file has already been unloaded.", "a second Unload");

            GameObject notABundle = new GameObject("no bundle");
            Action<AssetBundle>[] calls = {
                b => { Object main = b.mainAsset; }, b => b.Load("greeting", typeof(Object)),
                b => b.LoadAll(typeof(Object)),
            };
            BindingChecks.ExpectEachRaises(bundle, notABundle, calls, "AssetBundle");
            Assert.Throws<NullReferenceException>(() => BindingChecks.Impostor<AssetBundle>(notABundle).Unload(true), null,
                                                  "Unload of a live object that is no bundle");
            Assert.IsTrue(notABundle != null, "and it is left alone");
        }

        [Test]
        void AssetUtilityCreatesButNeverSaves()
        {
            Scene.TakeLogText();
            AnimationClip clip = (AnimationClip)AssetUtility.CreateEngineObject("AnimationClip");
            Assert.IsTrue(clip != null, "a known class");
            Assert.IsNull(AssetUtility.CreateEngineObject("NoSuchClass"), "an unknown class");
            BindingChecks.ExpectNothingLogged("creating logs nothing");

            AssetUtility.CreateAsset(clip, "Assets/walk.anim");
            BindingChecks.ExpectLogged("SaveAsset is not supported in the player!", "CreateAsset");
            AssetUtility.SaveAsset(clip);
            BindingChecks.ExpectLogged("SaveAsset is not supported in the player!", "SaveAsset");
            AssetUtility.AddAssetToSameFile(clip, clip);
            BindingChecks.ExpectLogged("AddAssetToSameFile is not supported in the player!", "AddAssetToSameFile");
        }
    }
}
