// The key exchange of secure connections: the library's SHA-1 and RSA
// through our wrappers against known answers, the exchange's cookie rules,
// and secure peers on loopback whose datagrams never show what they carry.
#include "PlatformDependent/Crypto/RsaKey.h"
#include "PlatformDependent/Crypto/Sha1Digest.h"
#include "Runtime/Transport/ConnectionSecurity.h"
#include "Tests/Runtime/Transport/HexBytes.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// Two fixed 128-bit primes, their modulus and a message's cipher under
// e = 65537, all little-endian.
const char* const kPrimeP = "93ceab9078563412efcdab9078563492";
const char* const kPrimeQ = "6d446587a9cbed0f21436587a9cbedcf";
const char* const kModulus = "9700054186756df24bc231d31648c6d5fd90386f40f318fa77f90addaf20c076";
const char* const kCipherOf1To20 = "fee55ca3a65a648ddd64349112a3b493b10e78163a38acc67e6bd8e1f42bc618";

TEST(CryptoWrappers, Sha1AndRsaGiveTheKnownAnswers)
{
    const std::string abc = "abc";
    const Sha1Value digest = ComputeSha1(reinterpret_cast<const uint8_t*>(abc.data()), abc.size());
    EXPECT_EQ(Bytes(digest.begin(), digest.end()), FromHex("a9993e364706816aba3e25717850c26c9cd0d89d"));

    // The primes in either order make the same key.
    std::unique_ptr<RsaPrivateKey> key =
        RsaPrivateKey::FromPrimes(ArrayFromHex<16>(kPrimeQ), ArrayFromHex<16>(kPrimeP));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetPublicKey().exponent, 65537u);
    EXPECT_EQ(key->GetPublicKey().modulus, ArrayFromHex<32>(kModulus));
    RsaBlock message = {};
    for (int i = 0; i < 20; ++i)
        message[size_t(i)] = uint8_t(i + 1);
    const std::optional<RsaBlock> cipher = RsaPublicOperation(key->GetPublicKey(), message);
    ASSERT_TRUE(cipher.has_value());
    EXPECT_EQ(*cipher, ArrayFromHex<32>(kCipherOf1To20));
    EXPECT_EQ(key->PrivateOperation(*cipher), message);

    // A hostile modulus computes nothing; primes that make no key make none.
    RsaPublicKey even = key->GetPublicKey();
    even.modulus[0] &= 0xFE;
    EXPECT_FALSE(RsaPublicOperation(even, message).has_value());
    EXPECT_FALSE(RsaPublicOperation(RsaPublicKey{}, message).has_value());
    EXPECT_EQ(RsaPrivateKey::FromPrimes(ArrayFromHex<16>(kPrimeP), ArrayFromHex<16>(kPrimeP)), nullptr);
    EXPECT_EQ(RsaPrivateKey::FromPrimes(ArrayFromHex<16>("04"), ArrayFromHex<16>(kPrimeQ)), nullptr);

    std::unique_ptr<RsaPrivateKey> fresh = RsaPrivateKey::Generate();
    ASSERT_NE(fresh, nullptr);
    const std::optional<RsaBlock> freshCipher = RsaPublicOperation(fresh->GetPublicKey(), message);
    ASSERT_TRUE(freshCipher.has_value());
    EXPECT_EQ(fresh->PrivateOperation(*freshCipher), message);
}

PeerAddress Client()
{
    PeerAddress address;
    address.FromDotted("10.1.2.3");
    address.port = 4567;
    return address;
}

// A server with the fixed key, and what a client answers to its challenge.
struct Exchange
{
    Exchange()
    {
        const RsaPrime p = ArrayFromHex<16>(kPrimeP);
        const RsaPrime q = ArrayFromHex<16>(kPrimeQ);
        EXPECT_TRUE(server.Enable(nullptr, nullptr, p.data(), q.data(), 0));
    }
    ConnectionSecurity::ChallengeResult Answer(uint32_t now)
    {
        const ConnectionSecurity::Challenge challenge = server.MakeChallenge(Client(), now);
        std::optional<ConnectionSecurity::ChallengeResult> result =
            client.AnswerChallenge(challenge.data(), int(challenge.size()));
        EXPECT_TRUE(result.has_value());
        return result.value_or(ConnectionSecurity::ChallengeResult{});
    }
    ConnectionSecurity server;
    ConnectionSecurity client; // security off: it answers all the same
};

TEST(ConnectionSecurity, TheServerTakesAnswersOfTheCurrentAndThePreviousSecret)
{
    struct Case
    {
        const char* what;
        int renewalsAfterChallenge;
        int flipByte; // -1 for none
        bool otherAddress;
        bool accepted;
    };
    const Case cases[] = {
        {"current secret", 0, -1, false, true},
        {"previous secret, after one renewal", 1, -1, false, true},
        {"older secret, after two renewals", 2, -1, false, false},
        {"cookie changed", 0, 5, false, false},
        {"answer from another address", 0, -1, true, false},
    };
    for (const Case& c : cases)
    {
        Exchange exchange;
        ConnectionSecurity::ChallengeResult answer = exchange.Answer(100);
        ASSERT_FALSE(answer.keyMismatch);
        // Challenges renew an expired secret first.
        for (int i = 0; i < c.renewalsAfterChallenge; ++i)
            exchange.server.MakeChallenge(Client(), 100 + uint32_t(i + 1) * ConnectionSecurity::kSecretLifetime);
        if (c.flipByte >= 0)
            answer.answer[size_t(c.flipByte)] ^= 0x40;
        PeerAddress from = Client();
        if (c.otherAddress)
            ++from.port;
        const std::optional<ConnectionSecurity::SessionKey> key =
            exchange.server.CheckAnswer(answer.answer.data(), int(answer.answer.size()), from);
        EXPECT_EQ(key.has_value(), c.accepted) << c.what;
        if (key)
        {
            EXPECT_EQ(*key, answer.key) << c.what << ": both sides hold the same key";
        }
    }
    Exchange exchange;
    EXPECT_FALSE(exchange.server.CheckAnswer(nullptr, 53, Client()).has_value());
    const ConnectionSecurity::Challenge challenge = exchange.server.MakeChallenge(Client(), 0);
    EXPECT_FALSE(exchange.client.AnswerChallenge(challenge.data(), 56).has_value());
}

TEST(ConnectionSecurity, AClientGivenAServerKeyAcceptsOnlyThatKey)
{
    Exchange exchange;
    const RsaPublicKey& real = *exchange.server.GetPublicKey();
    const uint8_t exponent[4] = {uint8_t(real.exponent), uint8_t(real.exponent >> 8), uint8_t(real.exponent >> 16),
                                 uint8_t(real.exponent >> 24)};
    RsaBlock wrongModulus = real.modulus;
    wrongModulus[3] ^= 1;
    struct Case
    {
        const uint8_t* modulus;
        bool mismatch;
    };
    for (const Case c : {Case{real.modulus.data(), false}, Case{wrongModulus.data(), true}})
    {
        ConnectionSecurity client;
        ASSERT_TRUE(client.Enable(exponent, c.modulus, nullptr, nullptr, 0));
        const ConnectionSecurity::Challenge challenge = exchange.server.MakeChallenge(Client(), 0);
        const std::optional<ConnectionSecurity::ChallengeResult> result =
            client.AnswerChallenge(challenge.data(), int(challenge.size()));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->keyMismatch, c.mismatch);
    }
}

// A secure server on 127.0.0.1 and its client on 127.0.0.2.
class SecurePeersTest : public testing::Test
{
protected:
    UdpTransportPeer& AddServer()
    {
        return m_Network.AddPeer("127.0.0.1", 4, 4, LossyLinkSettings{},
                                 [](UdpTransportPeer& peer)
                                 { peer.EnableSecurity(nullptr, nullptr, nullptr, nullptr); });
    }
    PeerNetwork m_Network;
};

// What the secure connection carries, as an eavesdropper on each socket
// sees it after the client's acceptance: whole blocks only, never the text.
TEST_F(SecurePeersTest, EveryDatagramAfterTheAcceptanceIsSealed)
{
    UdpTransportPeer& server = AddServer();
    UdpTransportPeer& client = m_Network.AddPeer("127.0.0.2", 4, 0);
    ASSERT_TRUE(server.GetSecurity().IsOn());
    ASSERT_TRUE(m_Network.ConnectPeers(client, server));
    // Both sides encrypt from here on: the client since the acceptance, the
    // server since the client's first sealed datagram.
    const size_t clientStart = GetLossyLinkTap(client.GetSocket(0)).size();
    const size_t serverStart = GetLossyLinkTap(server.GetSocket(0)).size();

    const std::string secret = "KORVA-SECRET-PAYLOAD";
    // A message identifier byte, then the text. Written into a buffer of its
    // final size: g++ 12 at -O2 reports a false bounds error for a text
    // inserted after one element.
    const Bytes message = [&]
    {
        Bytes bytes(1 + secret.size());
        bytes[0] = 100;
        std::copy(secret.begin(), secret.end(), bytes.begin() + 1);
        return bytes;
    }();
    const PeerAddress serverAddress = PeerNetwork::AddressOf(server);
    const PeerAddress clientAddress = PeerNetwork::AddressOf(client);
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(client.SendBytes(message.data(), int(message.size()), SendPriority::High,
                                     SendReliability::ReliableOrdered, 0, serverAddress, false));
        ASSERT_TRUE(server.SendBytes(message.data(), int(message.size()), SendPriority::High,
                                     SendReliability::ReliableOrdered, 0, clientAddress, false));
    }
    ASSERT_TRUE(m_Network.RunUntil(
        [&]
        {
            auto count = [&](UdpTransportPeer& peer)
            {
                return std::count_if(m_Network.Received(peer).begin(), m_Network.Received(peer).end(),
                                     [&](const ReceivedPacket& p) { return p.bytes == message; });
            };
            return count(server) == 3 && count(client) == 3;
        },
        5000));
    m_Network.RunFor(100);

    struct Side
    {
        const char* who;
        UdpTransportPeer& peer;
        size_t start;
    };
    for (const Side& side : {Side{"client", client, clientStart}, Side{"server", server, serverStart}})
    {
        const std::vector<LossyLinkRecord> tap = GetLossyLinkTap(side.peer.GetSocket(0));
        ASSERT_GE(tap.size(), side.start + 3) << side.who;
        for (size_t i = 0; i < tap.size(); ++i)
        {
            const std::string seen(tap[i].bytes.begin(), tap[i].bytes.end());
            EXPECT_EQ(seen.find("SECRET"), std::string::npos) << side.who << " datagram " << i;
            if (i >= side.start)
            {
                EXPECT_TRUE(tap[i].length >= 16 && tap[i].length % 16 == 0)
                    << side.who << " datagram " << i << " of " << tap[i].length << " bytes";
            }
        }
    }
}

// The key exchange survives a lost datagram: the challenge and the answer
// are sent again until they arrive, and the join completes with neither
// side told of tampering.
TEST_F(SecurePeersTest, AJoinCompletesWhenItsFirstChallengeOrAnswerIsLost)
{
    struct Case
    {
        const char* what;
        bool fromServer;
        // The first datagram of the exchange longer than this carries it:
        // the challenge is 57 bytes, the answer 53, and every datagram
        // before them is shorter.
        int longerThan;
    };
    const Case cases[] = {
        {"the challenge", true, 57},
        {"the answer", false, 53},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        // Held back a while, so the datagram can still be dropped once the
        // tap shows it was sent.
        LossyLinkSettings held;
        held.delayMilliseconds = 10;
        UdpTransportPeer& server =
            network.AddPeer("127.0.0.1", 4, 4, held,
                            [](UdpTransportPeer& peer) { peer.EnableSecurity(nullptr, nullptr, nullptr, nullptr); });
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0, held);
        UdpTransportPeer& sender = c.fromServer ? server : client;
        const PeerAddress target = PeerNetwork::AddressOf(server);
        ASSERT_TRUE(client.Connect(target.ToString(false), target.port, nullptr, 0, 0));
        auto carriesIt = [&]
        {
            const std::vector<LossyLinkRecord> tap = GetLossyLinkTap(sender.GetSocket(0));
            return std::any_of(tap.begin(), tap.end(),
                               [&](const LossyLinkRecord& record) { return record.length > c.longerThan; });
        };
        ASSERT_TRUE(network.RunUntil(carriesIt, 5000));
        // A new link drops what the old one still held.
        AttachLossyLink(sender.GetSocket(0), held);

        ASSERT_TRUE(network.RunUntil(
            [&]
            { return network.HasReceived(client, MsgJoinAccepted) && network.HasReceived(server, MsgClientJoined); },
            9000));
        network.RunFor(3000, 10);
        EXPECT_FALSE(network.HasReceived(client, MsgJoinFailed));
        EXPECT_FALSE(network.HasReceived(server, MsgTampered));
        EXPECT_FALSE(network.HasReceived(client, MsgTampered));
    }
}

// The client seals from the server's acceptance on, and the server from the
// client's first sealed datagram on; a path that delays datagrams by
// different times lets the last plain ones of each side arrive after the
// first sealed ones. Six clients join through such a path and a fifth of
// the datagrams lost, and nobody is told of tampering: nothing was changed.
TEST_F(SecurePeersTest, SixClientsJoinThroughLossAndReorderingAndNobodyHearsOfTampering)
{
    LossyLinkSettings path;
    path.lossRate = 0.2;
    path.delayMilliseconds = 20;
    path.jitterMilliseconds = 40;
    path.seed = 200;
    UdpTransportPeer& server =
        m_Network.AddPeer("127.0.0.1", 10, 8, path,
                          [](UdpTransportPeer& peer) { peer.EnableSecurity(nullptr, nullptr, nullptr, nullptr); });
    std::vector<UdpTransportPeer*> clients;
    const PeerAddress target = PeerNetwork::AddressOf(server);
    for (int i = 0; i < 6; ++i)
    {
        path.seed = 201 + uint64_t(i);
        const std::string ip = "127.0.0." + std::to_string(2 + i);
        clients.push_back(&m_Network.AddPeer(ip.c_str(), 2, 0, path));
        ASSERT_TRUE(clients.back()->Connect(target.ToString(false), target.port, nullptr, 0, 0));
    }
    m_Network.RunFor(20000, 5);
    for (UdpTransportPeer* client : clients)
    {
        SCOPED_TRACE(PeerNetwork::AddressOf(*client).ToString());
        EXPECT_TRUE(m_Network.HasReceived(*client, MsgJoinAccepted));
        EXPECT_FALSE(m_Network.HasReceived(*client, MsgJoinFailed));
        EXPECT_FALSE(m_Network.HasReceived(*client, MsgTampered));
    }
    EXPECT_FALSE(m_Network.HasReceived(server, MsgTampered));
    int connections = 0;
    server.ListConnections(nullptr, connections);
    EXPECT_EQ(connections, 6);
}

TEST_F(SecurePeersTest, AClientExpectingAnotherKeyHearsKeyMismatchAndNoConnection)
{
    UdpTransportPeer& server = AddServer();
    RsaPublicKey wrong = *server.GetSecurity().GetPublicKey();
    wrong.modulus[0] ^= 2;
    const uint8_t exponent[4] = {uint8_t(wrong.exponent), uint8_t(wrong.exponent >> 8), uint8_t(wrong.exponent >> 16),
                                 uint8_t(wrong.exponent >> 24)};
    UdpTransportPeer& client = m_Network.AddPeer(
        "127.0.0.2", 4, 0, LossyLinkSettings{},
        [&](UdpTransportPeer& peer) { peer.EnableSecurity(exponent, wrong.modulus.data(), nullptr, nullptr); });
    const PeerAddress target = PeerNetwork::AddressOf(server);
    ASSERT_TRUE(client.Connect(target.ToString(false), target.port, nullptr, 0, 0));
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Network.HasReceived(client, MsgKeyMismatch); }, 5000));
    m_Network.RunFor(12000, 50);
    int connections = 0;
    client.ListConnections(nullptr, connections);
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(m_Network.HasReceived(client, MsgJoinAccepted));
    EXPECT_FALSE(m_Network.HasReceived(server, MsgClientJoined));
}
} // namespace
