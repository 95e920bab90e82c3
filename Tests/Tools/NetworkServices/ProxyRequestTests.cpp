// What the relay proxy reads from the messages games send it: the requests
// the engine writes come out as written, and a message that is cut short or
// states more password than it holds is refused whole.
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tools/NetworkServices/ProxyRequest.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Copies the bytes out, so they outlive the stream; ClientInit returns them from a local one.
std::vector<uint8_t> BytesOf(const BitBuffer& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}

// An empty vector passes length 0, with a data pointer that may be null.
std::optional<ProxyRequest> Parse(const std::vector<uint8_t>& bytes)
{
    return ParseProxyRequest(bytes.data(), uint32_t(bytes.size()));
}

// Fills the engine's own message and lets its Write lay out the bytes, so the parser is held to
// what the engine sends. An empty optional stands for a request without a password, which differs
// from an empty password.
std::vector<uint8_t> ClientInit(std::optional<std::string> password, bool useNat)
{
    ProxyClientInitRequest message;
    message.proxyVersion = 1;
    message.server.FromDotted("192.0.2.7");
    message.server.port = 47001;
    message.password = std::move(password);
    message.useNat = useNat;
    message.networkVersion = 1;
    BitBuffer stream;
    message.Write(stream);
    return BytesOf(stream);
}

TEST(ProxyRequest, TheEnginesClientRequestReadsAsWritten)
{
    // Runs all four pairs of password and NAT flag, because the flag's place in the message shifts
    // with the password.
    for (const std::optional<std::string>& password : {std::optional<std::string>(), std::optional<std::string>("pw")})
    {
        for (bool useNat : {false, true})
        {
            const std::optional<ProxyRequest> request = Parse(ClientInit(password, useNat));
            // Ends the test on a refusal, since reading through an empty optional is undefined.
            ASSERT_TRUE(request.has_value());
            EXPECT_EQ(request->kind, ProxyRequest::kClientInit);
            EXPECT_EQ(request->version, 1);
            EXPECT_EQ(std::string(request->address.ToString()), "192.0.2.7:47001");
            EXPECT_EQ(request->hasPassword, password.has_value());
            // Behind the password, when there is one.
            EXPECT_EQ(request->useNat, useNat);
            EXPECT_EQ(request->networkVersion, 1);
        }
    }
    BitBuffer serverInit;
    WriteProxyServerInitRequest(serverInit);
    const std::optional<ProxyRequest> request = Parse(BytesOf(serverInit));
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->kind, ProxyRequest::kServerInit);
    EXPECT_EQ(request->version, 1);
}

TEST(ProxyRequest, RelayHeadersPointAtWhatIsPassedOn)
{
    BitBuffer toClient;
    PeerAddress client;
    client.FromDotted("127.0.0.5");
    client.port = 4000;
    WriteProxyToClientHeader(toClient, client);
    // One payload byte behind the header; a header with nothing behind it is refused, as the last
    // test shows.
    toClient.Write(uint8_t(73));
    const std::optional<ProxyRequest> relayed = Parse(BytesOf(toClient));
    ASSERT_TRUE(relayed.has_value());
    EXPECT_EQ(relayed->kind, ProxyRequest::kToClient);
    EXPECT_EQ(relayed->address, client);
    // The id takes 1 byte, the address 4 and the port 2, so the payload byte 73 sits at index 7.
    EXPECT_EQ(relayed->payloadOffset, 7u);

    // Only the id 77 is header here, so the payload starts at index 1. Its first byte, 24, is
    // passed over as plain payload, although a message that itself starts with 24 is refused
    // below.
    const std::optional<ProxyRequest> toServer = Parse({77, 24, 1, 2, 3, 4, 71});
    ASSERT_TRUE(toServer.has_value());
    EXPECT_EQ(toServer->kind, ProxyRequest::kToServer);
    EXPECT_EQ(toServer->payloadOffset, 1u);
}

TEST(ProxyRequest, ShortOrOverstatedMessagesAreRefused)
{
    // The same request parses in the first test, so once its last four bytes are cut off, the cut
    // alone can be the reason for a refusal.
    std::vector<uint8_t> withPassword = ClientInit("pw", true);
    // The stated password length (after the id, version, address and bit:
    // 1 + 4 + 6 bytes and one bit) grows past the message's end.
    BitBuffer overstated;
    // Written field by field, because ClientInit would state the password's true length.
    overstated.Write(uint8_t(76));
    overstated.Write(int32_t(1));
    overstated.Write(uint32_t(0));
    overstated.Write(uint16_t(1));
    overstated.WriteOneBit();
    // States 200 bytes of password while only the four bytes of the next write follow.
    overstated.Write(uint32_t(200));
    overstated.Write(uint32_t(0));
    // Each row spoils one thing. The server request has three version bytes where four belong, and
    // the time-stamped row carries that request with all four, so there it is the leading 24 that
    // gets it refused.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"nothing", {}},
        {"a server request without its version", {80, 1, 0, 0}},
        {"a client request cut before its network version",
         std::vector<uint8_t>(withPassword.begin(), withPassword.end() - 4)},
        {"a password longer than the message", BytesOf(overstated)},
        {"a message for the server with nothing in it", {77}},
        {"a message for a client with nothing behind the header", {78, 127, 0, 0, 1, 0x10, 0x27}},
        {"a time-stamped message", {24, 1, 2, 3, 4, 80, 1, 0, 0, 0}},
        {"an id the proxy does not take", {75, 1, 0, 0, 0}},
    };
    // EXPECT_FALSE goes on after a failure, so one run names every row that was wrongly accepted.
    for (const auto& row : rows)
        EXPECT_FALSE(Parse(row.bytes).has_value()) << row.what;
}
} // namespace
