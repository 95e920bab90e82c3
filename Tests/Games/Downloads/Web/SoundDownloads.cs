using System.Collections;
using System.Collections.Generic;
using System.IO;
using KorvaEngine;

// Serves the Ogg Vorbis files of the level's two tones (found whole in the
// level's data) and downloads each: the clip made on the download is ready
// within a few frames of the download's end, however short the sound, and
// it plays.
public class SoundDownloads : MonoBehaviour
{
    // Each Ogg stream of the data, from its first page to its last.
    static List<byte[]> FindOggStreams(byte[] data)
    {
        List<byte[]> streams = new List<byte[]>();
        int start = -1;
        for (int at = 0; at + 27 <= data.Length;)
        {
            bool page = data[at] == 'O' && data[at + 1] == 'g' && data[at + 2] == 'g' && data[at + 3] == 'S' &&
                        data[at + 4] == 0;
            if (!page || at + 27 + data[at + 26] > data.Length)
            {
                ++at;
                continue;
            }
            int segments = data[at + 26];
            int size = 27 + segments;
            for (int i = 0; i < segments; ++i)
                size += data[at + 27 + i];
            int flags = data[at + 5];
            if ((flags & 2) != 0)
                start = at;
            at += size;
            if ((flags & 4) != 0 && start >= 0 && at <= data.Length)
            {
                byte[] stream = new byte[at - start];
                System.Array.Copy(data, start, stream, 0, stream.Length);
                streams.Add(stream);
                start = -1;
            }
        }
        return streams;
    }

    IEnumerator Start()
    {
        List<byte[]> streams = FindOggStreams(File.ReadAllBytes(Path.Combine(Application.dataPath, "mainData")));
        if (!Check.That("two-tones-found", streams.Count == 2, streams.Count + " Ogg streams in the level"))
        {
            Application.Quit();
            yield break;
        }
        // The shorter is the blip.
        if (streams[0].Length > streams[1].Length)
            streams.Reverse();
        LoopbackServer server = new LoopbackServer();
        string[] names = { "blip", "hum" };
        float[] lengths = { 0.2f, 2f };
        for (int i = 0; i < 2; ++i)
        {
            Reply reply = new Reply();
            reply.body = streams[i];
            server.Serve("/" + names[i] + ".ogg", reply);
            WWW download = new WWW(server.Url("/" + names[i] + ".ogg"));
            AudioClip clip = download.audioClip;
            yield return download;
            int frames = 0;
            while (!clip.isReadyToPlay && frames < 10)
            {
                ++frames;
                yield return null;
            }
            Check.That(names[i] + "-ready", clip.isReadyToPlay,
                       "not ready " + frames + " frames after its " + download.size + " bytes arrived");
            AudioClip whole = download.oggVorbis;
            Check.Near(names[i] + "-length", whole != null ? whole.length : -1, lengths[i], 0.05f);
            GameObject speaker = new GameObject("Speaker " + names[i]);
            AudioSource source = (AudioSource)speaker.AddComponent("AudioSource");
            source.clip = clip;
            source.Play();
            yield return null;
            Check.That(names[i] + "-plays", source.isPlaying, "the source does not play its downloaded clip");
            download.Dispose();
        }
        Application.Quit();
    }
}
