using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// What scripts set up and learn beside their own game: the outside
// services' addresses, the connection test, view id batches, connecting to
// the first of several addresses, this host's addresses and pings. Peers in
// one process on loopback on a fake clock (Tests/Runtime/Export/NetworkBindingTests.cpp);
// the Net helpers are the script call suite's.
namespace KorvaEngine.Tests
{
    public static class NetServices
    {
        // Frames of the given length on every peer and every stepped tester.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Run(int frames, int milliseconds);
        // The tester the peer's settings made runs in the test's frames.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StepTester(int peer);
        // This host's addresses are these, whatever its interfaces say.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void HostAddresses(string[] addresses);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int FreeViewIDs(int peer);
        // The peer finds this host's address on its route towards this one.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LocalRoute(int peer, string dotted);
    }

    public sealed class NetworkServiceBindings
    {
        // One setting: what it reads before anything is set, then each value
        // written and what reads back.
        sealed class Setting
        {
            public string name;
            public Func<object> get;
            public Action<object> set;
            public object initial;
            public object[] writes;
            public object[] reads;
        }

        static Setting Make(string name, Func<object> get, Action<object> set, object initial, object[] writes,
                            object[] reads)
        {
            Setting setting = new Setting();
            setting.name = name;
            setting.get = get;
            setting.set = set;
            setting.initial = initial;
            setting.writes = writes;
            setting.reads = reads;
            return setting;
        }

        static int UsePeer()
        {
            Net.Reset();
            int peer = Net.AddPeer();
            Net.Use(peer);
            return peer;
        }

        [Test]
        void EverySettingReadsBackWhatWasWritten()
        {
            UsePeer();
            object[] addresses = { "192.0.2.7", "not an address", "10.1.2.3" };
            object[] addressesRead = { "192.0.2.7", "255.255.255.255", "10.1.2.3" };
            object[] ports = { 1234, 65535, 65536 + 77 };
            object[] portsRead = { 1234, 65535, 77 };
            Setting[] settings = {
                // The facilitator's host is looked up while unset (this host by default).
                Make("natFacilitatorIP", () => Network.natFacilitatorIP, v => Network.natFacilitatorIP = (string)v,
                     "127.0.0.1", addresses, addressesRead),
                Make("natFacilitatorPort", () => Network.natFacilitatorPort, v => Network.natFacilitatorPort = (int)v,
                     50001, ports, portsRead),
                Make("connectionTesterIP", () => Network.connectionTesterIP,
                     v => Network.connectionTesterIP = (string)v, "0.0.0.0", addresses, addressesRead),
                Make("connectionTesterPort", () => Network.connectionTesterPort,
                     v => Network.connectionTesterPort = (int)v, 10735, ports, portsRead),
                Make("proxyIP", () => Network.proxyIP, v => Network.proxyIP = (string)v, "0.0.0.0", addresses,
                     addressesRead),
                Make("proxyPort", () => Network.proxyPort, v => Network.proxyPort = (int)v, 10736, ports, portsRead),
                Make("proxyPassword", () => Network.proxyPassword, v => Network.proxyPassword = (string)v, "",
                     new object[] { "secret", "" }, new object[] { "secret", "" }),
                Make("useProxy", () => Network.useProxy, v => Network.useProxy = (bool)v, false,
                     new object[] { true, false }, new object[] { true, false }),
                Make("minimumAllocatableViewIDs", () => Network.minimumAllocatableViewIDs,
                     v => Network.minimumAllocatableViewIDs = (int)v, 100, new object[] { 7, 500 },
                     new object[] { 7, 500 }),
                Make("incomingPassword", () => Network.incomingPassword, v => Network.incomingPassword = (string)v,
                     "", new object[] { "letmein", "" }, new object[] { "letmein", "" }),
            };
            foreach (Setting setting in settings)
            {
                Assert.AreEqual(setting.initial, setting.get(), setting.name + " at first");
                for (int i = 0; i < setting.writes.Length; ++i)
                {
                    setting.set(setting.writes[i]);
                    Assert.AreEqual(setting.reads[i], setting.get(), setting.name + " = " + setting.writes[i]);
                }
            }
            // An address and its port are set apart: neither changes the other.
            Assert.AreEqual("10.1.2.3", Network.proxyIP, "the proxy's address kept");
            Assert.AreEqual(77, Network.proxyPort, "the proxy's port kept");
            Assert.AreEqual("10.1.2.3", Network.connectionTesterIP, "the tester's address kept");
            Assert.AreEqual("10.1.2.3", Network.natFacilitatorIP, "the facilitator's address kept");

            // Without a network manager nothing is stored and the reads are empty.
            Net.Use(-1);
            Network.proxyIP = "192.0.2.9";
            Network.connectionTesterPort = 5;
            Assert.AreEqual("", Network.proxyIP, "no proxy");
            Assert.AreEqual(0, Network.connectionTesterPort, "no tester");
        }

        [Test]
        void AHigherMinimumOfViewIDsAsksForMoreBatchesAtTheNextAllocation()
        {
            Net.Reset();
            int server = Net.AddPeer();
            Net.Use(server);
            Assert.AreEqual(0, Network.InitializeServer(4, 0), "server starts");
            int client = Net.AddPeer();
            Net.Use(client);
            Assert.AreEqual(0, Network.Connect("127.0.0.1", Net.ListenPort(server)), "client connects");
            NetServices.Run(200, 10);
            Assert.IsTrue(Network.isClient, "client joined");
            Assert.AreEqual(100, NetServices.FreeViewIDs(client), "two batches on joining");

            // 100 free, 300 wanted: four more batches of 50.
            Network.minimumAllocatableViewIDs = 300;
            Assert.IsTrue(Network.AllocateViewID().b != 0, "an id from what is there meanwhile");
            NetServices.Run(50, 10);
            Assert.AreEqual(299, NetServices.FreeViewIDs(client), "the batches came");
        }

        [Test]
        void TheConnectionTestIsSeenFromScripts()
        {
            int peer = UsePeer();
            NetServices.HostAddresses(new string[] { "10.0.0.0" });
            Assert.IsTrue(Network.HavePublicAddress(), "the first address of a private block is public");
            NetServices.HostAddresses(new string[] { "10.0.0.1", "127.0.0.1" });
            Assert.IsFalse(Network.HavePublicAddress(), "private and loopback only");

            // A public host that does not serve learns it on the next frame
            // and keeps the answer until a test is forced or the tester changes.
            NetServices.HostAddresses(new string[] { "192.0.2.2" });
            Network.connectionTesterPort = 1;
            NetServices.StepTester(peer);
            Assert.AreEqual(-1, Network.TestConnection(false), "testing");
            NetServices.Run(1, 10);
            Assert.AreEqual(4, Network.TestConnection(false), "can host but does not");
            Assert.AreEqual(4, Network.TestConnection(), "kept");
            Assert.AreEqual(-1, Network.TestConnection(true), "forced");
            NetServices.Run(1, 10);
            Assert.AreEqual(4, Network.TestConnection(false), "decided again");
            Network.connectionTesterIP = "127.0.0.1";
            Assert.AreEqual(-1, Network.TestConnection(false), "a new tester forgets the result");
        }

        [Test]
        void ATesterThatNeverAnswersEndsInAnErrorThatHoldsForElevenSeconds()
        {
            Net.Reset();
            NetServices.HostAddresses(new string[] { "192.0.2.2" });
            // Takes the tester's connection and ignores its request.
            int silent = Net.AddPeer();
            Net.Use(silent);
            Assert.AreEqual(0, Network.InitializeServer(4, 0), "the silent server starts");
            int server = Net.AddPeer();
            Net.Use(server);
            Assert.AreEqual(0, Network.InitializeServer(4, 0), "the server starts");
            Network.connectionTesterIP = "127.0.0.1";
            Network.connectionTesterPort = Net.ListenPort(silent);
            NetServices.StepTester(server);

            Assert.AreEqual(-1, Network.TestConnection(false), "testing");
            int frames = 0;
            while (Network.TestConnection(false) == -1 && frames < 200)
            {
                NetServices.Run(1, 100);
                ++frames;
            }
            Assert.AreEqual(-2, Network.TestConnection(false), "timed out");
            Assert.AreEqual(101, frames, "after ten seconds");
            Assert.IsTrue(Scene.TakeLogText().Contains("Timeout during connection test"), "logged");

            // Forced or not, no new test until 11 s after the failed one began.
            while (Network.TestConnection(true) == -2 && frames < 200)
            {
                NetServices.Run(1, 100);
                ++frames;
            }
            Assert.AreEqual(110, frames, "eleven seconds");
            Assert.AreEqual(-1, Network.TestConnectionNAT(), "the next test runs");
        }

        [Test]
        void ConnectingToSeveralAddressesJoinsTheFirstThatAnswers()
        {
            Net.Reset();
            int server = Net.AddPeer();
            Net.Use(server);
            Network.incomingPassword = "secret";
            Assert.AreEqual(0, Network.InitializeServer(4, 0), "server starts");
            int port = Net.ListenPort(server);
            int client = Net.AddPeer();
            Net.Use(client);
            Assert.AreEqual(-4, Network.Connect(new string[0], port), "no address");
            Assert.IsTrue(Scene.TakeLogText().Contains("Empty host IP list given in Connect"), "logged");
            // Null and empty entries are passed over; the unused address never answers.
            string[] addresses = { "192.0.2.1", null, "", "127.0.0.1" };
            Assert.AreEqual(0, Network.Connect(addresses, port, "secret"), "probes go");
            NetServices.Run(200, 10);
            Assert.IsTrue(Network.isClient, "joined through the second address");
            Net.Use(server);
            Assert.AreEqual(1, Network.connections.Length, "the server has its client");
            NetworkPlayer player = Network.connections[0];
            Assert.AreEqual("127.0.0.1", player.ipAddress, "the client's address");
            Assert.AreEqual(Network.GetLastPing(player.index), Network.GetAveragePing(player.index),
                            "both pings are the last");
        }

        [Test]
        void ThisPeersOwnAddressIsTheOneOnItsRoute()
        {
            int peer = UsePeer();
            NetServices.LocalRoute(peer, "127.0.0.1");
            Assert.AreEqual("127.0.0.1", Network.player.ipAddress, "own player");
        }

        [Test]
        void APingReadsAsUnmeasuredOnceDestroyedOrWhenItsRecordIsForged()
        {
            MethodInfo destroy = typeof(Ping).GetMethod("DestroyPing", BindingFlags.NonPublic | BindingFlags.Instance);
            FieldInfo pointer = typeof(Ping).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            // With a manager the echo may be in flight while its script lets go.
            UsePeer();
            Ping sent = new Ping("127.0.0.1");
            Assert.AreEqual("127.0.0.1", sent.ip, "its address");
            Net.Use(-1);
            Ping unsent = new Ping("192.0.2.3");
            Assert.IsFalse(unsent.isDone, "nobody sends it");
            Assert.AreEqual(-1, unsent.time, "not measured");
            Ping forged = new Ping("192.0.2.4");
            object own = pointer.GetValue(forged);
            pointer.SetValue(forged, new IntPtr(0x1000));
            foreach (Ping ping in new Ping[] { sent, unsent })
            {
                destroy.Invoke(ping, null);
                destroy.Invoke(ping, null);
            }
            foreach (Ping ping in new Ping[] { sent, unsent, forged })
            {
                Assert.IsFalse(ping.isDone, "not done");
                Assert.AreEqual(-1, ping.time, "no time");
                Assert.AreEqual("", ping.ip, "no address");
            }
            pointer.SetValue(forged, own);
            Assert.AreEqual("192.0.2.4", forged.ip, "the real record is still there");
        }
    }
}
