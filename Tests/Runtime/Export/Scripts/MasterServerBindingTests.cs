using System;
using System.Runtime.CompilerServices;
using KorvaEngine.Testing;

// The master server link's settings and host list as scripts see them.
namespace KorvaEngine.Tests
{
    public sealed class MasterServerBindings
    {
        // Two hosts arrive from the master server.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DeliverHostList();

        [Test]
        void PollHostListGivesEveryHostWithItsAddresses()
        {
            MasterServer.ClearHostList();
            Assert.AreEqual(0, MasterServer.PollHostList().Length, "nothing before a list came");
            DeliverHostList();
            HostData[] hosts = MasterServer.PollHostList();
            Assert.AreEqual(2, hosts.Length, "hosts");
            Assert.AreEqual("Fast lane", hosts[0].gameName, "first name");
            Assert.IsFalse(hosts[0].useNat, "first without NAT");
            Assert.AreEqual(3, hosts[0].connectedPlayers, "first players");
            Assert.AreEqual(8, hosts[0].playerLimit, "first limit");
            Assert.AreEqual(7000, hosts[0].port, "first port");
            Assert.IsFalse(hosts[0].passwordProtected, "first open");
            Assert.AreEqual("open", hosts[0].comment, "first comment");
            Assert.AreEqual(1, hosts[0].ip.Length, "first addresses");
            Assert.AreEqual("192.0.2.2", hosts[0].ip[0], "first address");

            Assert.AreEqual("Slow lane", hosts[1].gameName, "second name");
            Assert.IsTrue(hosts[1].useNat, "second with NAT");
            Assert.IsTrue(hosts[1].passwordProtected, "second with a password");
            Assert.AreEqual("", hosts[1].comment, "an empty comment cell is an empty comment");
            Assert.AreEqual(3, hosts[1].ip.Length, "second addresses");
            Assert.AreEqual("127.0.0.1", hosts[1].ip[2], "third address");

            // Each poll is a copy: changing it changes nothing in the engine.
            hosts[0].gameName = "changed";
            Assert.AreEqual("Fast lane", MasterServer.PollHostList()[0].gameName, "a fresh copy");
            MasterServer.ClearHostList();
            Assert.AreEqual(0, MasterServer.PollHostList().Length, "cleared");
        }

        [Test]
        void SettingsKeepWhatScriptsSet()
        {
            MasterServer.ipAddress = "10.1.2.3";
            MasterServer.port = 34567;
            Assert.AreEqual("10.1.2.3", MasterServer.ipAddress, "address");
            Assert.AreEqual(34567, MasterServer.port, "port");
            Assert.AreEqual(10f, MasterServer.updateRate, "update rate by default");
            MasterServer.updateRate = 0;
            Assert.AreEqual(0f, MasterServer.updateRate, "update rate off");
            Assert.IsFalse(MasterServer.dedicatedServer, "not dedicated by default");
            MasterServer.dedicatedServer = true;
            Assert.IsTrue(MasterServer.dedicatedServer, "dedicated");
        }
    }
}
