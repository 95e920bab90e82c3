using System;

namespace KorvaEngine
{
    // The round-trip time to an IPv4 address, measured by one echo request
    // that starts when the ping is made. Poll isDone: the answer comes on a
    // later frame, or never when the address does not answer within a
    // second.
    public sealed partial class Ping
    {
        // The engine's record of the echo; written and read by the engine only.
#pragma warning disable 169
        IntPtr m_Ptr;
#pragma warning restore 169

        ~Ping()
        {
            DestroyPing();
        }
    }
}
