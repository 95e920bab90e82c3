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
            Assert.AreEqual("Fast lane", hosts[0].m_GameName, "first name");
            Assert.AreEqual(0, hosts[0].m_Nat, "first without NAT");
            Assert.AreEqual(3, hosts[0].m_ConnectedPlayers, "first players");
            Assert.AreEqual(8, hosts[0].m_PlayerLimit, "first limit");
            Assert.AreEqual(7000, hosts[0].m_Port, "first port");
            Assert.AreEqual(0, hosts[0].m_PasswordProtected, "first open");
            Assert.AreEqual("open", hosts[0].m_Comment, "first comment");
            Assert.AreEqual(1, hosts[0].m_IP.Length, "first addresses");
            Assert.AreEqual("192.0.2.2", hosts[0].m_IP[0], "first address");

            Assert.AreEqual("Slow lane", hosts[1].m_GameName, "second name");
            Assert.AreEqual(1, hosts[1].m_Nat, "second with NAT");
            Assert.AreEqual(1, hosts[1].m_PasswordProtected, "second with a password");
            Assert.AreEqual("", hosts[1].m_Comment, "an empty comment cell is an empty comment");
            Assert.AreEqual(3, hosts[1].m_IP.Length, "second addresses");
            Assert.AreEqual("127.0.0.1", hosts[1].m_IP[2], "third address");

            // Each poll is a copy: changing it changes nothing in the engine.
            hosts[0].m_GameName = "changed";
            Assert.AreEqual("Fast lane", MasterServer.PollHostList()[0].m_GameName, "a fresh copy");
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
