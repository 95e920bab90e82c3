using System;
using System.Collections;

namespace KorvaEngine
{
    // A download of one URL, or an upload of a POST body to it, running
    // while the game goes on. Yield it from a coroutine to wait until it is
    // done. Holds its request until Dispose or until it is collected.
    public sealed partial class WWW : IDisposable
    {
        // The engine's request, set by InitWWW and cleared by DestroyWWW;
        // only the engine reads and writes it.
#pragma warning disable 169
        IntPtr m_Ptr;
#pragma warning restore 169

        public WWW(string url)
        {
            InitWWW(url, null, new string[0]);
        }

        // An empty array is a POST of nothing, which the engine refuses.
        public WWW(string url, byte[] postData)
        {
            InitWWW(url, postData, new string[0]);
        }

        // Each entry of the table is one request header.
        public WWW(string url, byte[] postData, Hashtable headers)
        {
            InitWWW(url, postData, FlattenHeaders(headers));
        }

        ~WWW()
        {
            DestroyWWW();
        }

        // Stops the transfer and lets go of its data at once.
        public void Dispose()
        {
            DestroyWWW();
            GC.SuppressFinalize(this);
        }

        // Name and value of each header, one after the other.
        static string[] FlattenHeaders(Hashtable headers)
        {
            if (headers == null)
                return new string[0];
            string[] flat = new string[headers.Count * 2];
            int i = 0;
            foreach (DictionaryEntry entry in headers)
            {
                flat[i++] = entry.Key.ToString();
                flat[i++] = entry.Value != null ? entry.Value.ToString() : "";
            }
            return flat;
        }
    }
}
