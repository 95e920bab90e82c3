using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using KorvaEngine;
using KorvaEngine.Testing;

// What the scripts of every peer ran, as "<peer> <what>".
public static class RpcLog
{
    public static List<string> Ran = new List<string>();
    // The time stamp of the last call that asked for its message info.
    public static double TimeStamp;

    public static string Sorted()
    {
        List<string> lines = new List<string>(Ran);
        lines.Sort(string.CompareOrdinal);
        return string.Join(", ", lines.ToArray());
    }

    public static string InOrder()
    {
        return string.Join(", ", Ran.ToArray());
    }
}

// The script on every peer's cube.
public class RpcReceiver : MonoBehaviour
{
    public string peer;

    [RPC]
    void Hit(int value, NetworkMessageInfo info)
    {
        RpcLog.Ran.Add(peer + " " + value + " from " + info.sender.index);
    }

    [RPC]
    void Pair(int a, int b)
    {
        RpcLog.Ran.Add(peer + " pair " + a + " " + b);
    }

    [RPC]
    void Text(string text)
    {
        RpcLog.Ran.Add(peer + " text " + (text == null ? "null" : "[" + text.Length + ":" + (text.Length > 8 ? text.Substring(0, 8) : text) + "]"));
    }

    [RPC]
    void Values(bool a, int b, float c, string d, NetworkPlayer e, NetworkViewID f, Vector3 g, Quaternion h, byte[] i, NetworkMessageInfo info)
    {
        RpcLog.TimeStamp = info.timestamp;
        RpcLog.Ran.Add(string.Format("{0} values {1} {2} {3} {4} {5} {6} {7},{8},{9} {10},{11},{12},{13} {14} view {15}",
            peer, a, b, c, d, e.index, f.b, g.x, g.y, g.z, h.x, h.y, h.z, h.w, BitConverter.ToString(i), info.networkView == null ? "none" : info.networkView.name));
    }

    [RPC]
    IEnumerator Later(int value)
    {
        RpcLog.Ran.Add(peer + " started " + value);
        yield return null;
        RpcLog.Ran.Add(peer + " resumed " + value);
    }

    [RPC]
    void Throw()
    {
        RpcLog.Ran.Add(peer + " throws");
        throw new InvalidOperationException("thrown by a remote call");
    }

    [RPC]
    void Wide(double value)
    {
    }

    [RPC]
    void Ints(int[] values)
    {
    }

    [RPC]
    void Bytes(byte[] values)
    {
        RpcLog.Ran.Add(peer + " bytes " + BitConverter.ToString(values));
    }

    void Unmarked(int value)
    {
    }

    [RPC]
    void Vanish()
    {
        RpcLog.Ran.Add(peer + " vanishes");
        KorvaEngine.Object.DestroyImmediate(gameObject);
    }
}

// A second script with some of the same methods.
public class SecondReceiver : MonoBehaviour
{
    public string peer;

    [RPC]
    void Hit(int value)
    {
        RpcLog.Ran.Add(peer + " second " + value);
    }

    [RPC]
    void Throw()
    {
        RpcLog.Ran.Add(peer + " second throws");
    }
}

// A script whose "Hit" takes a string.
public class TextHitReceiver : MonoBehaviour
{
    [RPC]
    void Hit(string value)
    {
    }
}

// Script calls between peers in one process: a server and clients on
// loopback, stepped by the native half (Tests/Runtime/Export/NetworkBindingTests.cpp),
// each with a cube of the same view id whose scripts log what they run.
namespace KorvaEngine.Tests
{
    public static class Net
    {
        // Drops every peer and starts an empty network.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Reset();
        // A new peer, not started; its index.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int AddPeer();
        // The peer the Network class and new views talk to.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Use(int peer);
        // Frames of 10 ms on every peer.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Frames(int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ListenPort(int peer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int BufferedCalls(int peer);
        // A call for one player whose arguments are the 32-bit values less
        // the last bits, as a faulty or hostile peer may send.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SendPacked(NetworkView view, string name, int target, int[] values, int cutBits);
    }

    public sealed class NetworkScriptCalls
    {
        sealed class Peer
        {
            public int index;
            public NetworkView cube;
            public NetworkView ball;
        }

        static bool s_Registered;
        static readonly NetworkViewID kCube = new NetworkViewID { a = 0, b = 1, c = 1 };
        static readonly NetworkViewID kBall = new NetworkViewID { a = 0, b = 2, c = 1 };

        Peer m_Server;
        List<Peer> m_Clients = new List<Peer>();

        static NetworkView MakeView(string name, NetworkViewID id, int group, string peer)
        {
            GameObject holder = new GameObject(name);
            NetworkView view = (NetworkView)holder.AddComponent("NetworkView");
            // Calls only: no state goes.
            view.stateSynchronization = (int)NetworkStateSynchronization.Off;
            view.enabled = false;
            view.enabled = true;
            view.viewID = id;
            view.group = group;
            ((RpcReceiver)holder.AddComponent("RpcReceiver")).peer = peer;
            return view;
        }

        static Peer MakePeer(string name)
        {
            Peer peer = new Peer();
            peer.index = Net.AddPeer();
            Net.Use(peer.index);
            peer.cube = MakeView("Cube", kCube, 0, name);
            peer.ball = MakeView("Ball", kBall, 1, name);
            return peer;
        }

        static bool RunUntil(Func<bool> done)
        {
            for (int frame = 0; frame < 200; ++frame)
            {
                if (done())
                    return true;
                Net.Frames(1);
            }
            return done();
        }

        // Until `count` calls ran, then long enough for one that should not
        // run to arrive.
        static void ExpectRan(int count, string what)
        {
            Assert.IsTrue(RunUntil(() => RpcLog.Ran.Count >= count), what + ": " + count + " calls ran, got " + RpcLog.InOrder());
            Net.Frames(10);
        }

        // Ready for calls before it joins: buffered ones come with its welcome.
        Peer Join(string name)
        {
            Peer client = MakePeer(name);
            Net.Use(client.index);
            Assert.AreEqual(0, Network.Connect("127.0.0.1", Net.ListenPort(m_Server.index)), name + " connects");
            Assert.IsTrue(RunUntil(() => { Net.Use(client.index); return Network.isClient; }), name + " joined");
            return client;
        }

        void StartNetwork()
        {
            if (!s_Registered)
            {
                Scene.RegisterScript("RpcReceiver");
                Scene.RegisterScript("SecondReceiver");
                Scene.RegisterScript("TextHitReceiver");
                s_Registered = true;
            }
            Net.Reset();
            RpcLog.Ran.Clear();
            m_Server = MakePeer("server");
            Assert.AreEqual(0, Network.InitializeServer(8, 0), "server starts");
            Assert.IsTrue(Network.isServer, "a server");
            m_Clients.Add(Join("one"));
            m_Clients.Add(Join("two"));
            Net.Use(m_Clients[0].index);
            Assert.AreEqual(1, Network.player.index, "the first client is player 1");
            Assert.AreEqual((int)NetworkPeerType.Client, Network.peerType, "peer type");
            Assert.AreEqual(1, Network.connections.Length, "a client's one connection is the server");
            Net.Use(m_Server.index);
            Assert.AreEqual(2, Network.connections.Length, "the server's connections");
            Assert.AreEqual(2, Network.connections[1].index, "the second client is player 2");
            Scene.TakeLogText();
        }

        NetworkView CubeOf(int caller)
        {
            return caller < 0 ? m_Server.cube : m_Clients[caller].cube;
        }

        [Test]
        void EachModeRunsOnItsPeers()
        {
            StartNetwork();
            object[][] rows =
            {
                // Whatever the mode, a server's call reaches every client.
                new object[] { "server to server", -1, RPCMode.Server, "one 1 from 0, two 1 from 0" },
                new object[] { "server to others", -1, RPCMode.Others, "one 1 from 0, two 1 from 0" },
                new object[] { "server to all", -1, RPCMode.All, "one 1 from 0, server 1 from -1, two 1 from 0" },
                new object[] { "client to server", 0, RPCMode.Server, "server 1 from 1" },
                // Relayed by the server, which runs it too.
                new object[] { "client to others", 0, RPCMode.Others, "server 1 from 1, two 1 from 0" },
                new object[] { "client to all", 0, RPCMode.All, "one 1 from -1, server 1 from 1, two 1 from 0" },
            };
            foreach (object[] row in rows)
            {
                string what = (string)row[0];
                string expected = (string)row[3];
                RpcLog.Ran.Clear();
                CubeOf((int)row[1]).RPC("Hit", (RPCMode)row[2], 1);
                if ((RPCMode)row[2] == RPCMode.All)
                    Assert.AreEqual(1, RpcLog.Ran.Count, what + ": ran here before anything travelled");
                ExpectRan(expected.Split(',').Length, what);
                Assert.AreEqual(expected, RpcLog.Sorted(), what);
            }
            Net.Use(m_Server.index);
            Assert.AreEqual(0, Net.BufferedCalls(m_Server.index), "nothing buffered without the buffered bit");
            Assert.AreEqual("", Scene.TakeLogText(), "nothing logged");
        }

        [Test]
        void ACallForOnePlayerRunsThereOnlyAndAClientsPassesTheServerBy()
        {
            StartNetwork();
            object[][] rows =
            {
                new object[] { "server to a client", -1, 2, "two 7 from 0" },
                new object[] { "client to the server", 0, 0, "server 7 from 1" },
                // Through the server, which passes it on without running it.
                new object[] { "client to another client", 0, 2, "two 7 from 0" },
            };
            foreach (object[] row in rows)
            {
                string what = (string)row[0];
                RpcLog.Ran.Clear();
                CubeOf((int)row[1]).RPC("Hit", new NetworkPlayer((int)row[2]), 7);
                Assert.AreEqual(0, RpcLog.Ran.Count, what + ": never here");
                ExpectRan(1, what);
                Assert.AreEqual((string)row[3], RpcLog.InOrder(), what);
            }
            m_Server.cube.RPC("Hit", new NetworkPlayer(9), 7);
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains("Can't send RPC function because the target is not connected to the server."), log);
        }

        [Test]
        void BufferedCallsReachALateJoinerUntilRemoved()
        {
            StartNetwork();
            // Each case buffers the same three calls again, removes some and
            // lets a new player join: it gets what is left, in buffer order.
            object[][] rows =
            {
                new object[] { "the calls of one player", (Action)(() => { Net.Use(m_Clients[0].index); Network.RemoveRPCs(Network.player); }), "late 1 from 0, late pair 2 0" },
                new object[] { "the calls of one view", (Action)(() => { Net.Use(m_Server.index); Network.RemoveRPCs(kBall); }), "late 1 from 0, late 3 from 0" },
                new object[] { "one player's calls in one group", (Action)(() => { Net.Use(m_Server.index); Network.RemoveRPCs(Network.player, 0); }), "late pair 2 0, late 3 from 0" },
                new object[] { "the calls of one group", (Action)(() => { Net.Use(m_Server.index); Network.RemoveRPCsInGroup(1); }), "late 1 from 0, late 3 from 0" },
            };
            int joined = 0;
            foreach (object[] row in rows)
            {
                string what = (string)row[0];
                Net.Use(m_Server.index);
                Network.RemoveRPCs(new NetworkPlayer(-1));
                Assert.AreEqual(0, Net.BufferedCalls(m_Server.index), what + ": empty buffer");
                RpcLog.Ran.Clear();
                m_Server.cube.RPC("Hit", RPCMode.OthersBuffered, 1);
                m_Server.ball.RPC("Pair", RPCMode.OthersBuffered, 2, 0);
                // A client's buffered call is kept under its own id.
                m_Clients[0].cube.RPC("Hit", RPCMode.AllBuffered, 3);
                Assert.IsTrue(RunUntil(() => Net.BufferedCalls(m_Server.index) == 3), what + ": three buffered");
                ((Action)row[1])();
                Net.Frames(10);
                RpcLog.Ran.Clear();
                Peer late = Join("late");
                ExpectRan(2, what);
                Assert.AreEqual((string)row[2], RpcLog.InOrder(), what);
                // The late player leaves before the next case.
                Net.Use(late.index);
                Network.Disconnect(0);
                Net.Frames(20);
                ++joined;
            }
            Assert.AreEqual(rows.Length, joined, "every case ran");
        }

        [Test]
        void ArgumentsThatDoNotFitAreRefusedWithTheirReason()
        {
            StartNetwork();
            object[][] rows =
            {
                new object[] { "Hit", new object[0], "Sending RPC 'Hit' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 2 but got 0 parameters." },
                new object[] { "Hit", new object[] { 1, 2, 3 }, "Sending RPC 'Hit' failed because the number of supplied parameters doesn't match the rpc declaration. Expected 2 but got 3 parameters." },
                // Only a trailing message info may be left out.
                new object[] { "Pair", new object[] { 1 }, "Sending RPC 'Pair' failed because the number of supplied parameters doesn't match the RPC declaration. Expected 2 but got 1 parameters." },
                new object[] { "Hit", new object[] { "one" }, "Sending RPC failed because 'Hit' parameter 0 didn't match the RPC declaration. Expected 'System.Int32' but got 'System.String'" },
                new object[] { "Text", new object[] { null }, "Sending RPC failed because 'Text' parameter 0 was null" },
                new object[] { "Hit", new object[] { 1, new NetworkMessageInfo() }, "Sending RPC failed because 'Hit' parameter 1 (KorvaEngine.NetworkMessageInfo) is not supported." },
                new object[] { "Wide", new object[] { 1.5 }, "Sending RPC failed because 'Wide' parameter 0 (System.Double) is not supported." },
                new object[] { "Ints", new object[] { new int[] { 1 } }, "Sending RPC failed because 'Ints' parameter 0 (System.Int32[]) is not supported." },
                new object[] { "Bytes", new object[] { new int[] { 1 } }, "Sending RPC failed because 'Bytes' parameter 0 didn't match the RPC declaration. Expected 'System.Byte[]' but got 'System.Int32[]'" },
                new object[] { "Unmarked", new object[] { 1 }, "RPC call failed because the function 'Unmarked' in 'RpcReceiver' does not have the RPC attribute. You need to add the RPC attribute in front of the function declaration" },
                new object[] { "Missing", new object[0], "RPC call failed because the function 'Missing' does not exist in the any script attached to'Cube'" },
            };
            foreach (object[] row in rows)
            {
                string what = (string)row[2];
                RpcLog.Ran.Clear();
                m_Clients[0].cube.RPC((string)row[0], RPCMode.All, (object[])row[1]);
                Net.Frames(20);
                string log = Scene.TakeLogText();
                Assert.IsTrue(log.Contains(what), "logged " + what + ", got " + log);
                Assert.AreEqual("", RpcLog.InOrder(), what + ": ran nowhere");
            }
            // A call for one player goes through its own overload, which
            // writes the target after the mode.
            foreach (int mode in new int[] { 3, 7, 8 })
            {
                RpcLog.Ran.Clear();
                m_Clients[0].cube.RPC("Hit", (RPCMode)mode, 1, 2);
                Net.Frames(20);
                string log = Scene.TakeLogText();
                string what = "RPC Hit was not sent: " + mode + " is no call mode";
                Assert.IsTrue(log.Contains(what), "logged " + what + ", got " + log);
                Assert.AreEqual("", RpcLog.InOrder(), what + ": ran nowhere");
            }
        }

        [Test]
        void EveryKindOfArgumentArrivesAsSent()
        {
            StartNetwork();
            Quaternion turn = new Quaternion();
            turn.x = 0.5f;
            turn.y = -0.5f;
            turn.z = 0.25f;
            turn.w = 1f;
            Net.Use(m_Server.index);
            double sentAt = Network.time;
            m_Server.cube.RPC("Values", new NetworkPlayer(1), true, -12, 2.5f, "caf\u00e9", new NetworkPlayer(2), kBall,
                              new Vector3(1, 2, 3), turn, new byte[] { 1, 0, 255 });
            ExpectRan(1, "values");
            Assert.AreEqual("one values True -12 2.5 caf\u00e9 2 2 1,2,3 0.5,-0.5,0.25,1 01-00-FF view Cube", RpcLog.InOrder(), "values");
            // In seconds of the receiver's network clock: the sender's stamp
            // moved by the clock difference the transport estimates, a few
            // frames at most here.
            Assert.IsTrue(Math.Abs(RpcLog.TimeStamp - sentAt) < 0.1, "stamped when sent: " + RpcLog.TimeStamp + " for " + sentAt);

            object[][] texts =
            {
                new object[] { "an empty string", "", "one text [0:]", "" },
                // Cut to what the compressor carries, and said so.
                new object[] { "a string too long", new string('a', 5000), "one text [4095:aaaaaaaa]", "Strings sent via RPC calls may not be larger than 4096 UTF8 characters" },
                // Two bytes a letter: cut before the letter that does not fit.
                new object[] { "a string of wide letters too long", new string('\u00e9', 3000), "one text [2047:\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9]", "Strings sent via RPC calls may not be larger than 4096 UTF8 characters" },
            };
            foreach (object[] row in texts)
            {
                string what = (string)row[0];
                RpcLog.Ran.Clear();
                Scene.TakeLogText();
                m_Server.cube.RPC("Text", new NetworkPlayer(1), (string)row[1]);
                ExpectRan(1, what);
                Assert.AreEqual((string)row[2], RpcLog.InOrder(), what);
                string log = Scene.TakeLogText();
                Assert.IsTrue(((string)row[3]).Length == 0 ? !log.Contains("Strings sent") : log.Contains((string)row[3]), what + " logged " + log);
            }
        }

        [Test]
        void ArgumentsThatDoNotReadAreRefusedOnArrival()
        {
            StartNetwork();
            const string kRefused = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration. '{0}' of 'RpcReceiver'.";
            object[][] rows =
            {
                new object[] { "a byte array within the payload", "Bytes", new int[] { 2, 0x0201 }, 16, "one bytes 01-02", "" },
                // The length comes from the sender: it must fit what is left.
                new object[] { "a byte array longer than the payload", "Bytes", new int[] { int.MaxValue, 7 }, 0, "", "Bytes" },
                new object[] { "a negative byte array length", "Bytes", new int[] { -1, 7 }, 0, "", "Bytes" },
                new object[] { "an int cut short", "Pair", new int[] { 1, 2 }, 8, "", "Pair" },
                // A string that does not read arrives as null.
                new object[] { "a string that does not read", "Text", new int[0], 0, "one text null", "" },
            };
            foreach (object[] row in rows)
            {
                string what = (string)row[0];
                string refused = ((string)row[5]).Length == 0 ? "" : string.Format(kRefused, row[5]);
                RpcLog.Ran.Clear();
                Scene.TakeLogText();
                Net.SendPacked(m_Server.cube, (string)row[1], 1, (int[])row[2], (int)row[3]);
                Net.Frames(20);
                Assert.AreEqual((string)row[4], RpcLog.InOrder(), what);
                string log = Scene.TakeLogText();
                Assert.IsTrue(refused.Length == 0 ? !log.Contains("Failed to invoke") : log.Contains(refused), what + " logged " + log);
            }
        }

        [Test]
        void EveryScriptWithTheMethodRunsUntilOneFails()
        {
            StartNetwork();
            foreach (Peer peer in new Peer[] { m_Server, m_Clients[0], m_Clients[1] })
                ((SecondReceiver)peer.cube.gameObject.AddComponent("SecondReceiver")).peer = peer == m_Server ? "server" : peer == m_Clients[0] ? "one" : "two";

            RpcLog.Ran.Clear();
            m_Server.cube.RPC("Hit", new NetworkPlayer(2), 5);
            ExpectRan(2, "two scripts");
            Assert.AreEqual("two 5 from 0, two second 5", RpcLog.InOrder(), "both, in component order");

            // The first script's exception stops the walk.
            RpcLog.Ran.Clear();
            Scene.TakeLogText();
            m_Server.cube.RPC("Throw", new NetworkPlayer(2));
            ExpectRan(1, "throws");
            Assert.AreEqual("two throws", RpcLog.InOrder(), "the second is not called");
            string log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains("thrown by a remote call"), "the exception is logged: " + log);

            // Every script with the method must take the arguments.
            m_Server.cube.gameObject.AddComponent("TextHitReceiver");
            RpcLog.Ran.Clear();
            m_Server.cube.RPC("Hit", RPCMode.All, 6);
            Net.Frames(20);
            log = Scene.TakeLogText();
            Assert.IsTrue(log.Contains("Sending RPC failed because 'Hit' parameter 0 didn't match the RPC declaration. Expected 'System.String' but got 'System.Int32'"), log);
            Assert.AreEqual("", RpcLog.InOrder(), "refused before it ran anywhere");
        }

        // What a script switches off holds calls back: its own sending in a
        // group, the server's receiving from a player in a group, and a
        // held message queue, which keeps them until it runs again.
        [Test]
        void GroupsAndTheMessageQueueHoldCallsBack()
        {
            StartNetwork();
            Net.Use(m_Clients[0].index);
            Network.SetSendingEnabled(0, false);
            m_Clients[0].cube.RPC("Hit", RPCMode.All, 1);
            Net.Frames(20);
            Assert.AreEqual("", RpcLog.InOrder(), "a group this peer does not send in: not even here");
            Network.SetSendingEnabled(0, true);
            m_Clients[0].ball.RPC("Pair", RPCMode.Server, 1, 2);
            ExpectRan(1, "another group");
            Assert.AreEqual("server pair 1 2", RpcLog.InOrder(), "the group was switched back on");

            RpcLog.Ran.Clear();
            Net.Use(m_Server.index);
            Network.SetReceivingEnabled(new NetworkPlayer(1), 1, false);
            m_Clients[0].ball.RPC("Pair", RPCMode.Others, 3, 4);
            m_Clients[0].cube.RPC("Hit", RPCMode.Server, 5);
            ExpectRan(1, "the other group");
            Assert.AreEqual("server 5 from 1", RpcLog.InOrder(), "neither run nor relayed from a group the server does not receive");

            RpcLog.Ran.Clear();
            Net.Use(m_Clients[1].index);
            Network.isMessageQueueRunning = false;
            m_Server.cube.RPC("Hit", new NetworkPlayer(2), 6);
            Net.Frames(20);
            Assert.AreEqual("", RpcLog.InOrder(), "held while the queue stands");
            Net.Use(m_Clients[1].index);
            Assert.IsFalse(Network.isMessageQueueRunning, "still held");
            Network.isMessageQueueRunning = true;
            ExpectRan(1, "queue runs");
            Assert.AreEqual("two 6 from 0", RpcLog.InOrder(), "delivered once the queue runs");
        }

        // Run here first, the call destroys the view that makes it; it still
        // goes out whole.
        [Test]
        void AViewDestroyedByItsOwnCallStillSendsIt()
        {
            StartNetwork();
            m_Clients[0].cube.RPC("Vanish", RPCMode.All);
            Assert.IsTrue(m_Clients[0].cube == null, "destroyed here at once");
            ExpectRan(3, "vanished");
            Assert.AreEqual("one vanishes, server vanishes, two vanishes", RpcLog.Sorted(), "run everywhere");
        }

        [Test]
        void AnEnumeratorResultRunsAsACoroutine()
        {
            StartNetwork();
            m_Server.cube.RPC("Later", new NetworkPlayer(1), 4);
            ExpectRan(1, "started");
            Assert.AreEqual("one started 4", RpcLog.InOrder(), "the first step runs at once");
            Scene.AdvanceFrame(0.1f);
            Assert.AreEqual("one started 4, one resumed 4", RpcLog.InOrder(), "the rest in the next frame");
        }
    }
}
