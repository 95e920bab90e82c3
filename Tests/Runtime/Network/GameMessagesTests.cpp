// The game layer's messages: where the id of a message stands, 73 and 75 as
// golden bytes, the proxy forms, and messages cut short.
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Transport/BitStrings.h"
#include "Tests/Runtime/Transport/HexBytes.h"
#include "Tests/Support/Sockets/DottedAddress.h"

#include <gtest/gtest.h>

namespace
{
// The tests hold the messages' layout against bytes and bits written out by hand, so a change made
// alike in a writer and its reader still shows. Writers fill a BitBuffer that is compared with hex
// text, then the reader takes the same buffer from its start, id included. Whole numbers stand low
// byte first. Where a single bit shifts what follows off the byte edges, the comparison is made on
// bit strings instead.
std::vector<uint8_t> BytesOf(const BitBuffer& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}

TEST(GameMessages, TheIdStandsBehindTheHeaders)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t id;
        // Empty when the message is not relayed or when no id stands behind the headers.
        std::optional<uint8_t> relayedId;
    };
    // A time stamp is 24 and four bytes, so the id behind it is byte 5. The relay header is 79 and
    // six bytes, so the inner id is byte 7, or byte 12 behind a stamp. With nothing after it, a
    // plain stamp gives its own 24, but a relayed one gives no id.
    const Case cases[] = {
        {"plain", {71, 1}, 71, std::nullopt},
        {"time-stamped", {24, 1, 2, 3, 4, 72}, 72, std::nullopt},
        {"a bare time stamp is id 24", {24, 1, 2, 3, 4}, 24, std::nullopt},
        {"relayed", {79, 1, 2, 3, 4, 5, 6, 75, 0}, 79, 75},
        {"relayed with a time stamp", {79, 1, 2, 3, 4, 5, 6, 24, 9, 9, 9, 9, 71}, 79, 71},
        {"relayed header alone", {79, 1, 2, 3, 4, 5, 6}, 79, std::nullopt},
        {"relayed time stamp cut short", {79, 1, 2, 3, 4, 5, 6, 24, 9, 9, 9, 9}, 79, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // For a relayed message this stays 79; the inner id comes only from the second call.
        EXPECT_EQ(GetMessageId(c.bytes.data(), int(c.bytes.size())), c.id);
        EXPECT_EQ(GetRelayedMessageId(c.bytes.data(), int(c.bytes.size())), c.relayedId);
    }
}

TEST(GameMessages, ClientInitAndItsRequestAsGoldenBytes)
{
    ClientInitMessage init;
    init.protocolVersion = kNetworkProtocolVersion;
    init.serverPlayerID = 0;
    init.playerID = 2;
    init.batchSize = 50;
    init.batches = {3, 4};
    BitBuffer stream;
    init.Write(stream);
    // 0x49 is 73. The batch count, 2, stands before the batches themselves, and the batch size 50
    // is 0x32.
    EXPECT_EQ(BytesOf(stream), FromHex("49"
                                       "01000000"
                                       "00000000"
                                       "02000000"
                                       "32000000"
                                       "02000000"
                                       "03000000"
                                       "04000000"));
    ClientInitMessage read;
    read.Read(stream);
    EXPECT_EQ(read.playerID, 2);
    EXPECT_EQ(read.batchSize, 50);
    EXPECT_EQ(read.batches, init.batches);

    // For a proxied client the 78 header comes first, so 73 is byte 7.
    BitBuffer proxied;
    const PeerAddress client = DottedAddress("10.0.0.7", 0x1234);
    init.Write(proxied, &client);
    // Only the first eight bytes are compared: one of id, four of address, two of port, then the
    // 73.
    EXPECT_EQ(FromHex("4e"
                      "0a000007"
                      "3412"
                      "49"),
              std::vector<uint8_t>(proxied.GetData(), proxied.GetData() + 8));

    BitBuffer request;
    WriteClientInitRequest(request);
    // 0x4b is 75, followed by the protocol version 1 in 32 bits.
    EXPECT_EQ(BytesOf(request), FromHex("4b01000000"));
    EXPECT_EQ(ReadClientInitRequest(request), 1);
}

TEST(GameMessages, ShortMessagesLeaveTheirUnreadFieldsAtZero)
{
    // A 73 that claims a million batches and holds one.
    const std::vector<uint8_t> bytes = FromHex("49"
                                               "01000000"
                                               "00000000"
                                               "05000000"
                                               "32000000"
                                               "40420f00"
                                               "07000000");
    // The count 40420f00 is 1000000. Reading ends where the bytes do, so the list holds the single
    // 7 and not a million entries.
    BitBuffer stream(bytes.data(), int(bytes.size()), false);
    ClientInitMessage init;
    init.Read(stream);
    EXPECT_EQ(init.playerID, 5);
    EXPECT_EQ(init.batches, (std::vector<int32_t>{7}));

    const std::vector<uint8_t> cut = FromHex("49"
                                             "01000000"
                                             "0000");
    BitBuffer cutStream(cut.data(), int(cut.size()), false);
    // The same object is read into again. It still held the batch size 50 and the batch 7, so the
    // zero and the empty list below show that Read clears what it cannot fill.
    init.Read(cutStream);
    EXPECT_EQ(init.protocolVersion, 1);
    EXPECT_EQ(init.serverPlayerID, 0);
    EXPECT_EQ(init.batchSize, 0);
    EXPECT_TRUE(init.batches.empty());

    // 74 refuses only a view id without its bits.
    const std::vector<uint8_t> remove = FromHex("4a"
                                                "ffffffff"
                                                "40");
    BitBuffer removeStream(remove.data(), int(remove.size()), false);
    RemoveRPCsMessage message;
    // After the id 74 and the player ffffffff, which reads as -1, only eight bits are left, while
    // the view id in the round trip below takes sixteen.
    EXPECT_FALSE(message.Read(removeStream));
    EXPECT_EQ(message.playerID, -1);
    EXPECT_TRUE(message.viewID.IsUnassigned());
}

TEST(GameMessages, RemoveRPCsAndTheProxyMessagesRoundTrip)
{
    RemoveRPCsMessage remove{3, NetworkViewID::Allocated(60), 0x5};
    BitBuffer stream;
    remove.Write(stream);
    // Id, player, view id and group mask: 88 bits.
    EXPECT_EQ(stream.GetBitsUsed(), 8 + 32 + 16 + 32);
    RemoveRPCsMessage readRemove;
    EXPECT_TRUE(readRemove.Read(stream));
    EXPECT_EQ(readRemove.viewID, remove.viewID);
    EXPECT_EQ(readRemove.groupMask, 5u);

    struct Case
    {
        const char* what;
        std::optional<std::string> password;
        const char* afterAddress; // bits between the server address and the version
    };
    // The first bit tells whether a password follows. For "ab" come the length 2 in 32 bits, low
    // byte first, then 0x61 and 0x62 with their high bits first, then the NAT bit: 50 bits in all
    // against 2 without a password.
    const Case cases[] = {
        {"no password: a single 0 bit, then use NAT", std::nullopt, "0 1"},
        {"a password", "ab", "1 00000010000000000000000000000000 01100001 01100010 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProxyClientInitRequest request{kProxyProtocolVersion, DottedAddress("1.2.3.4", 80), c.password, true,
                                       kNetworkProtocolVersion};
        BitBuffer written;
        request.Write(written);
        const std::string bits = BitString(written);
        const std::string middle = Compact(c.afterAddress);
        // The id, the proxy version and the 48-bit server address take 88 bits, so the part
        // compared starts at bit 88.
        EXPECT_EQ(bits.substr(8 + 32 + 48, middle.size()), middle);
        // The network version closes the message in 32 bits: 122 bits without a password, 170 with
        // "ab".
        EXPECT_EQ(int(bits.size()), 8 + 32 + 48 + int(middle.size()) + 32);
        ProxyClientInitRequest read;
        read.Read(written);
        EXPECT_EQ(read.server, request.server);
        // A missing password comes back as missing, not as an empty text.
        EXPECT_EQ(read.password, c.password);
        EXPECT_TRUE(read.useNat);
        EXPECT_EQ(read.networkVersion, 1);
    }

    // 0x50 is 80. The port bytes 34 12 read as 0x1234.
    const std::vector<uint8_t> answer = FromHex("50"
                                                "01000000"
                                                "3412");
    BitBuffer answerStream(answer.data(), int(answer.size()), false);
    ProxyServerInitAnswer proxy;
    proxy.Read(answerStream);
    EXPECT_EQ(proxy.proxyVersion, 1);
    EXPECT_EQ(proxy.relayPort, 0x1234);
    BitBuffer serverInit;
    WriteProxyServerInitRequest(serverInit);
    // Request and answer share the id 80; the request ends after the version and carries no port.
    EXPECT_EQ(BytesOf(serverInit), FromHex("5001000000"));
}
} // namespace
