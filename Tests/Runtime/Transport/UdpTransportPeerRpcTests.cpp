// Remote procedure calls: the call's bits (by name, then by the index the
// receiver taught), what the receiver checks before it runs a call, and the
// registry and learned names behind both.
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Tests/Runtime/Transport/BitStrings.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// What the last procedure run here was given.
struct CallRecord
{
    // Counts runs instead of flagging one, so a test can tell that nothing ran (0) from a second
    // run (2).
    int calls = 0;
    std::vector<uint8_t> input;
    // Kept apart from the input bytes, which end up empty both for a null pointer and for a call
    // of zero bits.
    bool inputWasNull = false;
    // Starts at -1 so that a recorded call of 0 bits differs from no call at all.
    int bitLength = -1;
    PeerAddress sender;
    uint32_t time = 0;
    std::string name;
};
// Global because a registered procedure is a plain function with no object to write to. It
// outlives each test, so PeerRpcTest resets it in SetUp.
CallRecord g_LastCall;

void Record(RemoteCallArguments& arguments)
{
    ++g_LastCall.calls;
    g_LastCall.inputWasNull = arguments.input == nullptr;
    // Rounds the bits up to whole bytes, so 12 bits copy 2 bytes. With 0 bits the range is empty
    // and a null input is not read.
    g_LastCall.input.assign(arguments.input, arguments.input + (arguments.bitLength + 7) / 8);
    g_LastCall.bitLength = arguments.bitLength;
    g_LastCall.sender = arguments.sender;
    g_LastCall.time = arguments.time;
    g_LastCall.name = arguments.functionName;
}

// Gives the registry tests a second function to tell from Record, and leaves g_LastCall untouched.
void Other(RemoteCallArguments&)
{
}

std::vector<uint8_t> BytesOf(const BitBuffer& stream)
{
    return {stream.GetData(), stream.GetData() + stream.GetBytesUsed()};
}

// Holds a reference to the text coder while a test runs. The destructor gives it back even when an
// ASSERT leaves the test body early, so the count stays balanced.
class TextCoderUser : public testing::Test
{
protected:
    TextCoderUser() { TextHuffmanCoder::AddReference(); }
    ~TextCoderUser() override { TextHuffmanCoder::RemoveReference(); }
};

using RemoteCallMessageTest = TextCoderUser;

TEST_F(RemoteCallMessageTest, FieldsAppearOnlyWhenTheyAreGiven)
{
    // At 12 bits, all of 0xAB and the upper half of 0xC0 are sent, so the stream ends in 10101011
    // 1100.
    const uint8_t parameters[2] = {0xAB, 0xC0};
    const uint32_t time = 0x01020304;
    PeerAddress relayTarget;
    relayTarget.FromDotted("1.2.3.4");
    relayTarget.port = 0x0506;
    struct Case
    {
        const char* what;
        RemoteCallFields call;
        const char* bits;
    };
    // After the id byte 00001011 come the name flag, the index, the reply flag, the packed length
    // and the object id flag. A small index takes a 1 and four bits (3 is 1 0011), while 200 takes
    // a 0 and eight. In the packed length three 1s stand for zero upper bytes, and the next bit is
    // 1 when half a byte is enough: 12 is 111 1 1100. The object id goes low byte first, so 0x1234
    // is sent as 34 12.
    const Case cases[] = {
        {"bare call by index 3: no parameters writes a packed 0 after the length",
         {.index = 3},
         "00001011 0 1 0011 0 11110000 0 11110000"},
        {"relay target, time stamp, index 200, reply, object id and 12 bits not right-aligned",
         {.relayId = kRelayToClientId,
          .relayTarget = relayTarget,
          .timeStamp = &time,
          .index = 200,
          .wantsReply = true,
          .objectId = 0x1234,
          .parameters = parameters,
          .bitLength = 12},
         "01001110 00000001 00000010 00000011 00000100 00000110 00000101"
         " 00011000 00000100 00000011 00000010 00000001"
         " 00001011 0 0 11001000 1 111 1 1100 1 00110100 00010010 10101011 1100"},
        {"another relay id carries no target",
         {.relayId = 90, .relayTarget = relayTarget, .index = 0},
         "01011010 00001011 0 1 0000 0 11110000 0 11110000"},
        {"a relay id without a relay target is not written",
         {.relayId = 78, .index = 0},
         "00001011 0 1 0000 0 11110000 0 11110000"},
    };
    for (const Case& c : cases)
    {
        BitBuffer out;
        WriteRemoteCall(c.call, out);
        EXPECT_EQ(BitString(out), Compact(c.bits)) << c.what;
    }
}

TEST_F(RemoteCallMessageTest, ANameTravelsAsTextAndReadsBack)
{
    const uint8_t parameters[1] = {0x5A};
    BitBuffer out;
    // With no index given, the name itself goes into the message, and the header read back has
    // nameIsText set.
    WriteRemoteCall({.name = "__RPCNetworkInstantiate", .wantsReply = true, .parameters = parameters, .bitLength = 8},
                    out);
    BitBuffer in(out.GetData(), out.GetBytesUsed(), false);
    RemoteCallHeader header;
    ASSERT_EQ(ReadRemoteCallHeader(in, header), nullptr);
    EXPECT_TRUE(header.nameIsText);
    EXPECT_STREQ(header.name, "__RPCNetworkInstantiate");
    EXPECT_TRUE(header.wantsReply);
    EXPECT_EQ(header.bitLength, 8u);
    EXPECT_FALSE(header.hasObjectId);
    uint8_t read = 0;
    // Reading the header stops at the first parameter bit, so the next 8 bits are the parameter
    // byte itself.
    ASSERT_TRUE(in.ReadBits(&read, 8, false));
    EXPECT_EQ(read, 0x5A);
}

// A call cut at each field: the receiver names the field it could not read.
TEST_F(RemoteCallMessageTest, ACutCallNamesTheFieldItLacks)
{
    const uint8_t parameters[2] = {1, 2};
    struct Case
    {
        bool byName;
        // Bits left in the message. A cut at the end of a field still lets that field be read and
        // blames the next one: 13 breaks the index, 14 completes it and lacks the reply flag. At
        // 44 the header is whole, so reading succeeds although the 16 parameter bits are gone;
        // checking those is left to the dispatch.
        int cutBits;
        const char* expected;
    };
    // By index 1: id 8, nameIsText 9, index 14, wantsReply 15, length 27,
    // hasObjectId 28, object id 44.
    const Case cases[] = {
        {false, 8, "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded."},
        {true, 9, "Internal RPC error. Could not decode unique RPC name identifier."},
        {true, 20, "Internal RPC error. Could not decode unique RPC name identifier."},
        {false, 9, "Internal RPC error. Could not read RPC index value from bitstream."},
        {false, 13, "Internal RPC error. Could not read RPC index value from bitstream."},
        {false, 14, "Internal RPC error. Bitstream not long enough, could not check blocking command status."},
        {false, 15, "Internal RPC error. Could not get RPC parameter length."},
        {false, 26, "Internal RPC error. Could not get RPC parameter length."},
        {false, 27, "Internal RPC error. Bitstream not long enough, could not see if network ID was encoded."},
        {false, 28, "Internal RPC error. Could not read encoded network ID."},
        {false, 43, "Internal RPC error. Could not read encoded network ID."},
        {false, 44, nullptr},
    };
    for (const Case& c : cases)
    {
        BitBuffer out;
        // An index of -1 makes the writer use the name, so one set of fields serves both kinds of
        // case.
        WriteRemoteCall({.name = "Echo",
                         .index = c.byName ? -1 : 1,
                         .wantsReply = true,
                         .objectId = 7,
                         .parameters = parameters,
                         .bitLength = 16},
                        out);
        BitBuffer in(out.GetData(), out.GetBytesUsed(), false);
        // Moves the end of the readable bits back to the cut, so a read that needs more fails as
        // it would on a short message.
        in.SetWritePosition(c.cutBits);
        RemoteCallHeader header;
        const char* error = ReadRemoteCallHeader(in, header);
        // EXPECT_STREQ takes two null pointers as equal and null as different from any text, so
        // nullptr in the table means that the header was read.
        EXPECT_STREQ(error, c.expected) << (c.byName ? "by name" : "by index") << ", cut at " << c.cutBits;
    }
}

TEST(RemoteProcedureRegistry, KeepsTheFirstOfANameAndReusesFreedPositions)
{
    RemoteProcedureRegistry registry;
    registry.Register("A", Record, false);
    registry.Register("B", Other, true);
    // This registration and the next two change nothing: the name is taken, the name is empty, the
    // function is null.
    registry.Register("A", Other, false);
    registry.Register("", Other, false);
    registry.Register("C", nullptr, false);
    ASSERT_EQ(registry.IndexOf("A"), 0);
    EXPECT_EQ(registry.At(0)->function, &Record);
    EXPECT_EQ(registry.IndexOf("C"), RemoteProcedureRegistry::kNotRegistered);

    // An unregistered entry leaves a hole instead of moving later ones down. B keeps index 1, so a
    // peer that has learned that index still reaches B.
    registry.Unregister("A");
    registry.Unregister("nobody");
    EXPECT_EQ(registry.At(0), nullptr);
    EXPECT_EQ(registry.IndexOf("B"), 1);
    registry.Register("D", Other, false);
    EXPECT_EQ(registry.IndexOf("D"), 0);

    // D sits at 0 and B at 1, so F0 takes 2 and F252 takes 254, the last position. From F253 on
    // the names are dropped.
    for (int i = 0; i < 300; ++i)
        registry.Register(("F" + std::to_string(i)).c_str(), Other, false);
    EXPECT_EQ(registry.IndexOf("F252"), 254);
    EXPECT_EQ(registry.IndexOf("F253"), RemoteProcedureRegistry::kNotRegistered);
}

TEST(LearnedProcedureNames, ANameMovesToItsNewIndex)
{
    LearnedProcedureNames names;
    names.Learn(3, "Fire");
    names.Learn(9, "Fire");
    // 255 is not accepted as an index, so this name stays unknown.
    names.Learn(255, "Never");
    EXPECT_EQ(names.IndexOf("Fire"), 9);
    // The old position has to be emptied, or index 3 would still read as "Fire" too.
    EXPECT_EQ(names.NameAt(3), "");
    EXPECT_EQ(names.IndexOf("Never"), LearnedProcedureNames::kNotLearned);
}

// A server on 127.0.0.1 and a client on 127.0.0.2, connected; the server's
// packets are kept, calls included.
class PeerRpcTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_LastCall = CallRecord{};
        m_Server = &m_Network.AddPeer("127.0.0.1", 4, 4);
        m_Client = &m_Network.AddPeer("127.0.0.2", 4, 0);
        // The order of registration fixes the indices First 0, Echo 1 and Member 2, which the
        // tests below write as plain numbers. Another procedure has to go after these.
        m_Server->RegisterFunction("First", Other);
        m_Server->RegisterFunction("Echo", Record);
        m_Server->RegisterMemberFunction("Member", Record);
        // Calls then wait in the received list, and a test runs one by handing it to DispatchRpc
        // itself.
        m_Network.KeepCalls(*m_Server);
        ASSERT_TRUE(m_Network.ConnectPeers(*m_Client, *m_Server));
        // Drops what connecting left in the list, so that NextCall finds a call at the front.
        m_Network.Received(*m_Server).clear();
    }
    PeerAddress ServerAddress() { return PeerNetwork::AddressOf(*m_Server); }
    PeerAddress ClientAddress() { return PeerNetwork::AddressOf(*m_Client); }
    // Steps until the server has a call, and takes it.
    PacketBytes NextCall()
    {
        std::vector<ReceivedPacket>& got = m_Network.Received(*m_Server);
        // ASSERT cannot be used in a function that returns a value, so a time-out is recorded here
        // and an empty message goes back to the caller.
        EXPECT_TRUE(m_Network.RunUntil([&] { return !got.empty(); }, 5000));
        if (got.empty())
            return {};
        // Copied before the erase, which destroys the packet it comes from.
        PacketBytes call = got.front().bytes;
        got.erase(got.begin());
        return call;
    }
    // Null means that the call passed the checks; otherwise the text tells what was wrong with it.
    const char* Dispatch(const PacketBytes& call)
    {
        return m_Server->DispatchRpc(call.data(), int(call.size()), ClientAddress());
    }

    PeerNetwork m_Network;
    UdpTransportPeer* m_Server = nullptr;
    UdpTransportPeer* m_Client = nullptr;
};

TEST_F(PeerRpcTest, TheFirstCallCarriesTheNameAndLaterOnesTheTaughtIndex)
{
    const uint8_t parameters[2] = {0xBE, 0xEF};
    auto call = [&]
    {
        return m_Client->CallRemote("Echo", parameters, 16, SendPriority::High, SendReliability::Reliable, 0,
                                    ServerAddress(), false, nullptr, kNoObjectId, nullptr);
    };
    ASSERT_TRUE(call());
    const PacketBytes byName = NextCall();
    BitBuffer expectedByName;
    WriteRemoteCall({.name = "Echo", .parameters = parameters, .bitLength = 16}, expectedByName);
    EXPECT_EQ(byName, BytesOf(expectedByName));
    // GetRpcName takes its length in bits, hence the factor of 8. The message holds the name, so
    // no known sender is needed to find it.
    EXPECT_STREQ(m_Server->GetRpcName(byName.data(), int(byName.size()) * 8, UnassignedAddress), "Echo");

    ASSERT_EQ(Dispatch(byName), nullptr);
    EXPECT_EQ(g_LastCall.calls, 1);
    EXPECT_EQ(g_LastCall.input, (std::vector<uint8_t>{0xBE, 0xEF}));
    EXPECT_EQ(g_LastCall.sender, ClientAddress());
    EXPECT_EQ(g_LastCall.name, "Echo");

    // The server taught the client index 1 for "Echo".
    BitBuffer byIndex;
    // Serves as a probe: the client can put a name to a message that holds just the index once the
    // teaching has reached it. Calling again before that could still send the name.
    WriteRemoteCall({.index = 1, .parameters = parameters, .bitLength = 16}, byIndex);
    ASSERT_TRUE(m_Network.RunUntil(
        [&] {
            return std::string(m_Client->GetRpcName(byIndex.GetData(), byIndex.GetBitsUsed(), ServerAddress())) ==
                   "Echo";
        },
        2000));
    ASSERT_TRUE(call());
    const PacketBytes second = NextCall();
    // The message is 28 bits of header and 16 of parameters, 44 in all, but arrives as 6 whole
    // bytes. The 4 padding bits at the end are left out of the comparison.
    EXPECT_EQ(BitString(BitBuffer(second.data(), int(second.size()), false)).substr(0, 44),
              Compact("00001011 0 1 0001 0 111 0 00010000 0 10111110 11101111"));
    ASSERT_EQ(Dispatch(second), nullptr);
    EXPECT_EQ(g_LastCall.calls, 2);
}

TEST_F(PeerRpcTest, ACallWithoutParametersHandsOverNoInput)
{
    const uint32_t time = 1234;
    // The time stamp puts an id byte and four time bytes, low byte first, ahead of the call. The
    // last check rebuilds the time from bytes 1 to 4.
    ASSERT_TRUE(m_Client->CallRemote("Echo", nullptr, SendPriority::High, SendReliability::Reliable, 0, ServerAddress(),
                                     false, &time, kNoObjectId, nullptr));
    const PacketBytes call = NextCall();
    ASSERT_EQ(Dispatch(call), nullptr);
    EXPECT_TRUE(g_LastCall.inputWasNull);
    EXPECT_EQ(g_LastCall.bitLength, 0);
    // ReceiveAny put the time on this peer's clock; the call hands it on.
    EXPECT_EQ(g_LastCall.time, uint32_t(call[1] | call[2] << 8 | call[3] << 16 | call[4] << 24));
}

TEST_F(PeerRpcTest, CallsThatCannotGoAreRefused)
{
    const std::string longest(256, 'n');
    const std::string tooLong(257, 'n');
    auto call = [&](const char* name, const PeerAddress& to, bool broadcast)
    {
        return m_Client->CallRemote(name, nullptr, 0, SendPriority::High, SendReliability::Reliable, 0, to, broadcast,
                                    nullptr, kNoObjectId, nullptr);
    };
    // The one call here that goes out, so it is the one NextCall returns below.
    EXPECT_TRUE(call(longest.c_str(), ServerAddress(), false));
    EXPECT_FALSE(call(tooLong.c_str(), ServerAddress(), false));
    EXPECT_FALSE(call(nullptr, ServerAddress(), false));
    PeerAddress stranger;
    stranger.FromDotted("127.0.0.9");
    stranger.port = 4000;
    EXPECT_FALSE(call("Echo", stranger, false)) << "no connection and no router";
    EXPECT_FALSE(call("Echo", ServerAddress(), true)) << "a broadcast that leaves out the only connection";
    const PacketBytes sent = NextCall();
    RemoteCallHeader header;
    BitBuffer in(sent.data(), int(sent.size()), false);
    ASSERT_EQ(ReadRemoteCallHeader(in, header), nullptr);
    EXPECT_EQ(std::string(header.name), longest) << "a name of 256 characters travels whole";
}

TEST_F(PeerRpcTest, DispatchChecksTheProcedureBeforeRunningIt)
{
    const uint8_t two[2] = {1, 2};
    struct Case
    {
        const char* what;
        RemoteCallFields call;
        int cutBytes; // 0 keeps the whole message
        const char* expected;
    };
    // With index 1 and 8 parameter bits the header takes 8 + 1 + 5 + 1 + 8 + 1 = 24 bits, so 3
    // bytes hold it and nothing else. With 16 bits the length field grows to 12 and the header to
    // 28, so 4 bytes leave 4 of the 16 parameter bits. Index 255 is answered like an unknown name,
    // while 7 is reported as missing from the map.
    const Case cases[] = {
        {"unregistered name", {.name = "Nobody"}, 0, "Internal RPC error. Invalid RPC index, function not registered."},
        {"index 255", {.index = 255}, 0, "Internal RPC error. Invalid RPC index, function not registered."},
        {"index of no entry", {.index = 7}, 0, "Internal RPC error. Unable to retreive RPC node from map."},
        {"member without object id",
         {.index = 2},
         0,
         "Internal RPC error. Using pointer to class member without network ID."},
        {"static with object id",
         {.index = 1, .objectId = 3},
         0,
         "Internal RPC error. Network ID used for static RPC function, function incorrectly called."},
        // With 8 parameter bits the fields before them end on a byte.
        {"parameters announced, none there",
         {.index = 1, .parameters = two, .bitLength = 8},
         3,
         "Internal RPC error. No data appended to call."},
        {"parameters cut short",
         {.index = 1, .parameters = two, .bitLength = 16},
         4,
         "Internal RPC error. Not enough data to read."},
        {"member with object id runs nothing", {.index = 2, .objectId = 3}, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        BitBuffer out;
        WriteRemoteCall(c.call, out);
        const int length = c.cutBytes != 0 ? c.cutBytes : out.GetBytesUsed();
        EXPECT_STREQ(m_Server->DispatchRpc(out.GetData(), length, ClientAddress()), c.expected) << c.what;
    }
    // Covers the last case as well: a member called with an object id returns no error, yet Record
    // must not have run.
    EXPECT_EQ(g_LastCall.calls, 0);
    EXPECT_STREQ(m_Server->DispatchRpc(nullptr, 0, ClientAddress()),
                 "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded.");
}
} // namespace
