using System;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using System.Threading;
using KorvaEngine.Testing;

// Web requests made and read by scripts: text, bytes, pictures, a movie and
// an asset bundle from a server on the loopback, files of the data folder,
// refused and failed requests, and a disposed WWW.
namespace KorvaEngine.Tests
{
    public sealed class WWWBindings
    {
        const string kNotCompleted = "which has not completed the download yet";
        const string kDisposed = "WWW class has already been disposed.";

        // "http://127.0.0.1:<port>" and the path.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string Url(string path);
        // The method of the last request for the path, then each of its
        // "X-" headers as "name=value;"; null when none came.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string ReceivedCustomHeaders(string path);
        // Writes the file into the data folder and gives its "file://" URL.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string DataFileUrl(string name, string contents);
        // One frame of 0.02 s as the frame loop runs it for sound: the
        // channels' movie players advance, then the loopback device mixes
        // the frame. Answers how loud its left channel was, 0 to 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float PlayFrame();
        // "/stall" never sends its body. Each waits (at most 30 s) until the
        // server has its request, or until its connection has closed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool StalledRequestArrived();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool StalledConnectionClosed();

        static WWW Downloaded(string path)
        {
            WWW www = new WWW(Url(path));
            WaitUntilDone(www);
            return www;
        }

        // The transfer runs on its own thread; the limit only ends a test
        // that would otherwise hang.
        static void WaitUntilDone(WWW www)
        {
            DateTime limit = DateTime.UtcNow.AddSeconds(30);
            while (!www.isDone && DateTime.UtcNow < limit)
                Thread.Sleep(1);
            Assert.IsTrue(www.isDone, "done in time: " + www.url);
        }

        static void ExpectLogged(string text, string what)
        {
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains(text), what + ": expected the log to say <" + text + ">, it said <" + log + ">");
        }

        static string Hex(byte[] bytes)
        {
            return BitConverter.ToString(bytes);
        }

        [Test]
        void DataReadsAsTextBytesAndSize()
        {
            Scene.TakeLogText();
            using (WWW text = Downloaded("/text"))
            {
                Assert.AreEqual("before", text.data, "a NUL ends the text");
                Assert.AreEqual(12, text.size, "size counts every byte");
                Assert.AreEqual(12, text.bytes.Length, "bytes too");
                Assert.IsNull(text.error, "no error");
                Assert.AreEqual(Url("/text"), text.url, "url");
                Assert.AreEqual(1f, text.progress, "progress of a finished download");
            }
            using (WWW invalid = Downloaded("/invalid"))
            {
                Assert.AreEqual("", invalid.data, "bytes that are no UTF-8 give the empty string");
                Assert.AreEqual("61-62-C3-28", Hex(invalid.bytes), "the bytes stay as they came");
            }
            using (WWW bytes = Downloaded("/bytes"))
            {
                Assert.AreEqual("00-01-FE-FF", Hex(bytes.bytes), "binary bytes");
                Assert.AreEqual(4, bytes.size, "binary size");
                Assert.AreEqual("", bytes.data, "text that starts with a NUL");
            }
            Assert.AreEqual("", Scene.TakeLogText(), "nothing logged");
        }

        [Test]
        void DataBeforeTheDownloadEndsIsRefusedWithTheReason()
        {
            Scene.TakeLogText();
            using (WWW slow = new WWW(Url("/slow")))
            {
                Assert.IsFalse(slow.isDone, "the server holds the body back");
                Assert.AreEqual("", slow.data, "data");
                ExpectLogged(kNotCompleted, "data");
                Assert.AreEqual(0, slow.bytes.Length, "bytes");
                Assert.AreEqual(0, slow.size, "size");
                Assert.IsNull(slow.assetBundle, "asset bundle");
                ExpectLogged(kNotCompleted, "the others");
                Texture2D first = slow.texture;
                ExpectLogged(kNotCompleted, "texture");
                Assert.AreEqual(8, first.width, "the picture of a missing download");
                Assert.IsFalse(first == slow.texture, "a new texture on every call");
            }
        }

        [Test]
        void EveryMemberButErrorRaisesOnceDisposed()
        {
            WWW www = Downloaded("/text");
            www.Dispose();
            www.Dispose();
            Texture2D target = new Texture2D(2, 2);
            var members = new[] {
                new { name = "data", use = (Action)(() => { string s = www.data; }) },
                new { name = "bytes", use = (Action)(() => { byte[] b = www.bytes; }) },
                new { name = "size", use = (Action)(() => { int n = www.size; }) },
                new { name = "texture", use = (Action)(() => { Texture2D t = www.texture; }) },
                new { name = "movie", use = (Action)(() => { MovieTexture m = www.movie; }) },
                new { name = "audioClip", use = (Action)(() => { AudioClip c = www.audioClip; }) },
                new { name = "oggVorbis", use = (Action)(() => { AudioClip c = www.oggVorbis; }) },
                new { name = "LoadImageIntoTexture", use = (Action)(() => www.LoadImageIntoTexture(target)) },
                new { name = "isDone", use = (Action)(() => { bool d = www.isDone; }) },
                new { name = "progress", use = (Action)(() => { float p = www.progress; }) },
                new { name = "uploadProgress", use = (Action)(() => { float p = www.uploadProgress; }) },
                new { name = "LoadKorvaWeb", use = (Action)(() => www.LoadKorvaWeb()) },
                new { name = "url", use = (Action)(() => { string u = www.url; }) },
                new { name = "assetBundle", use = (Action)(() => { AssetBundle a = www.assetBundle; }) },
            };
            foreach (var member in members)
                Assert.Throws<NullReferenceException>(member.use, kDisposed, member.name);
            Assert.AreEqual("WWW request was cancelled", www.error, "error does not raise");
        }

        static void DropUnfinishedRequest()
        {
            new WWW(Url("/slow"));
        }

        [Test]
        void ACollectedWWWLetsGoOfItsRequest()
        {
            DropUnfinishedRequest();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            // The finaliser only queued the release; the next request
            // performs it on this thread.
            using (WWW next = Downloaded("/text"))
                Assert.AreEqual("before", next.data, "requests go on");
        }

        // Made far deeper in the stack than the collection below reaches, so
        // that no stale slot of the making keeps the request alive.
        [MethodImpl(MethodImplOptions.NoInlining)]
        static WeakReference DropStalledRequest(int depth)
        {
            if (depth > 0)
                return DropStalledRequest(depth - 1);
            return new WeakReference(new WWW(Url("/stall")));
        }

        [Test]
        void ACollectedWWWIsClosedByTheNextFrame()
        {
            WeakReference dropped = DropStalledRequest(256);
            Assert.IsTrue(StalledRequestArrived(), "the request reached the server");
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.IsFalse(dropped.IsAlive, "collected and finalised");
            // No web request call follows: the frame itself lets go.
            Scene.AdvanceFrame(0);
            Assert.IsTrue(StalledConnectionClosed(), "the server saw the connection close");
        }

        // Never disposed: the runtime's shutdown finalises it, and its
        // request must go then too (the child process's leak check sees it).
        static WWW s_LeftToShutdown;

        [Test]
        void AWWWLeftUndisposedLetsGoOfItsRequestAtShutdown()
        {
            s_LeftToShutdown = new WWW(Url("/slow"));
            Assert.IsFalse(s_LeftToShutdown.isDone, "still downloading when the suite ends");
        }

        // InitWWW as the constructors reach it, with any header array.
        static WWW MakeWithHeaderArray(string path, string[] headers)
        {
            WWW www = (WWW)FormatterServices.GetUninitializedObject(typeof(WWW));
            MethodInfo init = typeof(WWW).GetMethod("InitWWW", BindingFlags.Instance | BindingFlags.NonPublic);
            init.Invoke(www, new object[] { Url(path), new byte[] { 1 }, headers });
            return www;
        }

        [Test]
        void HeaderArraysAreReadAsPairs()
        {
            var cases = new[] {
                new { path = "/h0", headers = new string[0], seen = "POST " },
                new { path = "/h1", headers = new[] { "X-A" }, seen = "POST " },
                new { path = "/h3", headers = new[] { "X-A", "1", "X-B" }, seen = "POST X-A=1;" },
                new { path = "/h4", headers = new[] { "X-A", "1", "X-B", "2" }, seen = "POST X-A=1;X-B=2;" },
                new { path = "/hsame", headers = new[] { "X-A", "1", "X-A", "2" }, seen = "POST X-A=2;" },
            };
            foreach (var c in cases)
            {
                using (WWW www = MakeWithHeaderArray(c.path, c.headers))
                {
                    WaitUntilDone(www);
                    Assert.AreEqual(c.seen, ReceivedCustomHeaders(c.path), c.path);
                }
            }

            Hashtable table = new Hashtable();
            table["X-Table"] = "yes";
            using (WWW www = new WWW(Url("/htable"), new byte[] { 1, 2 }, table))
            {
                WaitUntilDone(www);
                Assert.AreEqual("POST X-Table=yes;", ReceivedCustomHeaders("/htable"), "a header table");
                Assert.AreEqual(1f, www.uploadProgress, "the body went out");
            }
            using (WWW www = new WWW(Url("/hget"), null))
            {
                WaitUntilDone(www);
                Assert.AreEqual("GET ", ReceivedCustomHeaders("/hget"), "null post data is a GET");
            }
        }

        [Test]
        void RefusedAndFailedRequestsSayWhy()
        {
            Scene.TakeLogText();
            using (WWW empty = new WWW(Url("/hempty"), new byte[0]))
            {
                Assert.IsTrue(empty.isDone, "refused at once");
                Assert.AreEqual("Error when creating request. POST request with a zero-sized post buffer is not " +
                                "supported.", empty.error, "an empty post array");
            }
            Assert.IsNull(ReceivedCustomHeaders("/hempty"), "nothing was sent");
            using (WWW missing = Downloaded("/missing"))
            {
                Assert.IsTrue(missing.error != null && missing.error.Contains("404"), "404: " + missing.error);
                Assert.AreEqual("", missing.data, "no data");
                ExpectLogged("had the following error when downloading.\n" + missing.error, "the guard says why");
            }
        }

        [Test]
        void GetURLAnswersFilesOfTheDataFolderOnly()
        {
            Scene.TakeLogText();
            Assert.AreEqual("from the data folder", WWW.GetURL(DataFileUrl("page.txt", "from the data folder")),
                            "a file inside the data folder");
            Assert.AreEqual("", Scene.TakeLogText(), "nothing logged for a file");
            Assert.AreEqual("", WWW.GetURL(Url("/text")), "an http URL is not waited for");
            ExpectLogged(kNotCompleted, "http");
            Assert.AreEqual("", WWW.GetURL("file:///etc/hostname"), "a file outside the data folder");
            ExpectLogged("A file:// URL must name a file inside the data folder.", "outside");
        }

        [Test]
        void PicturesBecomeTextures()
        {
            Scene.TakeLogText();
            using (WWW png = Downloaded("/png"))
            {
                Texture2D texture = png.texture;
                Assert.AreEqual(2, texture.width, "PNG width");
                Assert.AreEqual((int)TextureFormat.ARGB32, texture.format, "PNG as ARGB32");
                Color topLeft = texture.GetPixel(0, 1);
                Assert.IsTrue(topLeft.r > 0.99f && topLeft.g < 0.01f && topLeft.b < 0.01f, "red top left: " + topLeft);
                Assert.IsFalse(texture == png.texture, "a new texture on every call");

                Texture2D compressed = new Texture2D(4, 4, TextureFormat.DXT5, false);
                png.LoadImageIntoTexture(compressed);
                Assert.AreEqual((int)TextureFormat.DXT5, compressed.format, "compressed into DXT5");
                Assert.AreEqual(2, compressed.width, "to the picture's size");
                Texture2D plain = new Texture2D(4, 4, TextureFormat.RGB24, false);
                png.LoadImageIntoTexture(plain);
                Assert.AreEqual((int)TextureFormat.ARGB32, plain.format, "an uncompressed texture takes the PNG's");
                Assert.Throws<NullReferenceException>(() => png.LoadImageIntoTexture(null), null, "no texture");
            }
            using (WWW jpeg = Downloaded("/jpeg"))
            {
                Texture2D texture = jpeg.texture;
                Assert.AreEqual(8, texture.width, "JPEG width");
                Assert.AreEqual((int)TextureFormat.RGB24, texture.format, "JPEG as RGB24");
            }
            Assert.AreEqual("", Scene.TakeLogText(), "nothing logged");
        }

        [Test]
        void OggVorbisDownloadsBecomeClips()
        {
            Scene.TakeLogText();
            AudioClip stream;
            using (WWW www = Downloaded("/sounds/tone.ogg"))
            {
                AudioClip clip = www.oggVorbis;
                Assert.IsTrue(clip != null, "a clip: " + Scene.TakeLogText());
                Assert.AreEqual("tone.ogg", clip.name, "named after the URL's last part");
                Assert.IsTrue(Math.Abs(clip.length - 0.5f) < 0.01f, "half a second: " + clip.length);
                Assert.IsFalse(clip == www.oggVorbis, "a new clip on every call");
                stream = www.audioClip;
                GameObject speaker = new GameObject("Speaker");
                AudioSource source = (AudioSource)speaker.AddComponent("AudioSource");
                source.clip = clip;
                source.Play();
                Assert.IsTrue(source.isPlaying, "the downloaded clip plays");
                Object.DestroyImmediate(speaker);
            }
            // The clip holds its own reference: the disposed WWW's request is
            // still there to be asked, and it has all of the half second.
            Assert.IsTrue(stream != null, "a stream clip");
            Assert.IsTrue(stream.isReadyToPlay, "a finished download of a short sound is ready");
            using (WWW text = Downloaded("/text"))
            {
                Assert.IsNull(text.oggVorbis, "text is no Ogg Vorbis");
                Assert.IsTrue(text.audioClip != null, "a stream clip is made without looking");
            }
            Assert.AreEqual(0, Array.FindAll(Object.FindObjectsOfTypeAll(typeof(AudioClip)),
                                             c => ((AudioClip)c).name == "text").Length, "the failed clip is gone");
        }

        // What a player hears, frame by frame: the sound of a downloaded
        // stream clip within a second of Play.
        [Test]
        void AStreamClipOfADownloadIsHeard()
        {
            using (WWW www = Downloaded("/sounds/long-tone.ogg"))
            {
                AudioClip clip = www.audioClip;
                GameObject speaker = new GameObject("Speaker");
                AudioSource source = (AudioSource)speaker.AddComponent("AudioSource");
                source.playOnAwake = false;
                source.clip = clip;
                source.Play();
                float loudest = 0;
                for (int frame = 0; frame < 50; ++frame)
                    loudest = Math.Max(loudest, PlayFrame());
                Assert.IsTrue(source.isPlaying, "playing");
                Assert.IsTrue(loudest > 0.1f, "heard: " + loudest);
                Object.DestroyImmediate(speaker);
                Object.DestroyImmediate(clip);
            }
        }

        [Test]
        void AServedMoviePlays()
        {
            using (WWW www = new WWW(Url("/movie.ogv")))
            {
                MovieTexture movie = www.movie;
                WaitUntilDone(www);
                Assert.IsTrue(movie.isReadyToPlay, "the whole movie is there");
                movie.Play();
                Assert.IsTrue(movie.isPlaying, "playing");
                Object.DestroyImmediate(movie);
            }
        }

        [Test]
        void AWebArchiveGivesItsBundleOnce()
        {
            Scene.TakeLogText();
            using (WWW www = Downloaded("/bundle.korvaweb"))
            {
                AssetBundle bundle = www.assetBundle;
                Assert.IsTrue(bundle != null, "a bundle: " + Scene.TakeLogText());
                Assert.AreSame(bundle, www.assetBundle, "the same bundle again");
                TextAsset greeting = (TextAsset)bundle.Load("greeting", typeof(TextAsset));
                Assert.AreEqual("hi there", greeting.text, "an object by name");
                bundle.Unload(true);
            }
            using (WWW text = Downloaded("/text"))
                Assert.IsNull(text.assetBundle, "no web archive");
            ExpectLogged("Failed to load asset bundle", "no web archive");
            using (WWW truncated = Downloaded("/truncated.korvaweb"))
                Assert.IsNull(truncated.assetBundle, "a truncated archive");
            ExpectLogged("Failed to load asset bundle", "a truncated archive");
        }

        [Test]
        void KorvaWebFilesAreOnlyNamed()
        {
            Scene.TakeLogText();
            using (WWW www = Downloaded("/text"))
            {
                www.LoadKorvaWeb();
                ExpectLogged("Requested loading korva web file " + Url("/text") +
                             ". This will only be loaded in the web player.", "the plain line");
            }
        }
    }
}
