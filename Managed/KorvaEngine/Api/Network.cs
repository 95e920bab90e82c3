using System;

// Network games as scripts see them: starting and joining, the players, the
// views and the methods scripts call on other peers.
namespace KorvaEngine
{
    // Who runs a call: the low two bits pick the peers (the server, everyone
    // else, everyone with this peer first); 4 asks the server to keep the
    // call for players who join later.
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        All = 2,
        OthersBuffered = 5,
        AllBuffered = 6,
    }

    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2,
    }

    public sealed partial class Network
    {
        public static int Connect(string IP, int remotePort)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, "");
        }

        public static int Connect(string IP, int remotePort, string password)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
        }

        // The first address that answers is taken.
        public static int Connect(string[] IPs, int remotePort)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, "");
        }

        public static int Connect(string[] IPs, int remotePort, string password)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, password);
        }

        // Whether this host can serve, and how: -1 until the test has an
        // answer; call again on later frames. A result is kept until a test
        // is forced.
        public static int TestConnection()
        {
            return TestConnection(false);
        }

        public static NetworkPlayer player
        {
            get { return new NetworkPlayer(Internal_GetPlayer()); }
        }

        // The network clock in seconds, the one message time stamps use.
        public static double time
        {
            get
            {
                double t;
                Internal_GetTime(out t);
                return t;
            }
        }

        public static NetworkViewID AllocateViewID()
        {
            NetworkViewID viewID;
            Internal_AllocateViewID(out viewID);
            return viewID;
        }

        // Buffered calls: of one player, of one view, or of one player in
        // one group.
        public static void RemoveRPCs(NetworkPlayer playerID)
        {
            Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, -1);
        }

        public static void RemoveRPCs(NetworkPlayer playerID, int group)
        {
            Internal_RemoveRPCs(playerID.index, NetworkViewID.unassigned, 1 << group);
        }

        public static void RemoveRPCs(NetworkViewID viewID)
        {
            Internal_RemoveRPCs(-1, viewID, -1);
        }

        public static void RemoveRPCsInGroup(int group)
        {
            Internal_RemoveRPCs(-1, NetworkViewID.unassigned, 1 << group);
        }

        public static void SetSendingEnabled(int group, bool enabled)
        {
            Internal_SetSendingGlobal(group, enabled);
        }

        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            Internal_SetSendingSpecific(player.index, group, enabled);
        }

        public static void SetReceivingEnabled(NetworkPlayer player, int group, bool enabled)
        {
            SetReceivingEnabled(player.index, group, enabled);
        }

        public static void CloseConnection(NetworkPlayer target, bool sendDisconnectionNotification)
        {
            CloseConnection(target.index, sendDisconnectionNotification);
        }

        // Milliseconds there and back.
        public static int GetLastPing(NetworkPlayer player)
        {
            return GetLastPing(player.index);
        }

        public static int GetAveragePing(NetworkPlayer player)
        {
            return GetAveragePing(player.index);
        }
    }

    public sealed partial class NetworkView
    {
        public void RPC(string name, RPCMode mode, params object[] args)
        {
            Internal_RPC(name, (int)mode, args);
        }

        // Runs on that player only, never here.
        public void RPC(string name, NetworkPlayer target, params object[] args)
        {
            Internal_RPC_Target(name, target.index, args);
        }

        public NetworkViewID viewID
        {
            get
            {
                NetworkViewID id;
                Internal_GetViewID(out id);
                return id;
            }
            set { Internal_SetViewID(value); }
        }

        // Whether the player gets this view's state; false when it is not
        // connected.
        public bool SetScope(NetworkPlayer player, bool relevancy)
        {
            return SetScope(player.index, relevancy);
        }

        public bool isMine
        {
            get { return viewID.isMine; }
        }

        public NetworkPlayer owner
        {
            get { return viewID.owner; }
        }
    }

    public partial struct NetworkPlayer
    {
        public NetworkPlayer(int playerIndex)
        {
            index = playerIndex;
        }

        // This peer's own player has no connection to itself: its address
        // is this host's and its port the one it listens on.
        public string ipAddress
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalIP() : Internal_GetIPAddress(index); }
        }

        public int port
        {
            get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); }
        }

        // This peer's address and port as the systems it is connected to
        // see them.
        public string externalIP
        {
            get { return Internal_GetExternalIP(); }
        }

        public int externalPort
        {
            get { return Internal_GetExternalPort(); }
        }

        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index == rhs.index;
        }

        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs)
        {
            return lhs.index != rhs.index;
        }

        public override bool Equals(object other)
        {
            return other is NetworkPlayer && ((NetworkPlayer)other).index == index;
        }

        public override int GetHashCode()
        {
            return index.GetHashCode();
        }

        public override string ToString()
        {
            return index.ToString();
        }
    }

    public partial struct NetworkViewID
    {
        public bool isMine
        {
            get { return Internal_IsMine(this); }
        }

        public NetworkPlayer owner
        {
            get { return new NetworkPlayer(Internal_GetOwner(this)); }
        }

        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs)
        {
            return Internal_Compare(lhs, rhs);
        }

        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs)
        {
            return !Internal_Compare(lhs, rhs);
        }

        public override bool Equals(object other)
        {
            return other is NetworkViewID && Internal_Compare(this, (NetworkViewID)other);
        }

        public override int GetHashCode()
        {
            return a ^ (b << 4) ^ (c << 24);
        }

        public override string ToString()
        {
            return Internal_GetString(this);
        }
    }

    public partial struct NetworkMessageInfo
    {
        // Seconds on the network clock when the message was sent.
        public double timestamp
        {
            get { return m_TimeStamp; }
        }

        public NetworkPlayer sender
        {
            get { return m_Sender; }
        }

        public NetworkView networkView
        {
            get { return NetworkView.Find(m_ViewID); }
        }
    }
}
