// What the connection messages hand to scripts: a script declares the
// parameter of "OnFailedToConnect", "OnDisconnectedFromServer",
// "OnMasterServerEvent" and their master server twins with these types (or
// as int) and gets the engine's code unchanged. The codes of the transport's
// own events are its message ids.
namespace KorvaEngine
{
    // Why a connection could not be made.
    public enum NetworkConnectionError
    {
        NoError = 0,
        // The network interface did not start: its port is taken, or no
        // socket or thread could be made.
        PeerStartFailed = -2,
        // The connection was refused before anything went out.
        ConnectRefused = -3,
        // Connect was given no address.
        EmptyAddressList = -4,
        // None of the addresses tried answered.
        NoAnswerFromAddresses = -5,
        ConnectionFailed = 14,
        ServerFull = 17,
        // The server's key is not the one this client was given.
        KeyMismatch = 20,
        Banned = 21,
        WrongPassword = 22,
        NatTargetNotConnected = 61,
        NatTargetLost = 62,
    }

    // How a connection ended.
    public enum NetworkDisconnection
    {
        // Closed on purpose, here or by the other side.
        Closed = 18,
        // The other side stopped answering.
        Lost = 19,
    }

    // What became of this host's registration and host list requests.
    public enum MasterServerEvent
    {
        EmptyGameType = 0,
        EmptyGameName = 1,
        // A host registers only once its server runs.
        HostNotRunning = 2,
        Registered = 3,
        HostListReceived = 4,
    }
}
