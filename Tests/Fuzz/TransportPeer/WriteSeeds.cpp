#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryRecord.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Tests/Fuzz/SeedFile.h"
#include "Tests/Fuzz/TransportPeer/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A datagram of one reliable message, as a connection's layer reads it.
Bytes CarryingMessage(uint32_t number, const Bytes& message)
{
    DeliveryRecord record;
    record.messageNumber = number;
    record.reliability = SendReliability::Reliable;
    // The record counts bits, so the three-byte message {100, 1, 2} is given as 24.
    record.bitLength = int(message.size()) * 8;
    record.data.reset(new uint8_t[message.size()]);
    std::copy(message.begin(), message.end(), record.data.get());
    BitBuffer out;
    // Two single bits and a 32-bit value stand ahead of the message block. Their order and widths
    // belong to the format: with one missing, a reader would look for the block at the wrong bit.
    out.WriteZeroBit();
    out.WriteOneBit();
    out.Write(uint32_t(1000));
    WriteBlock(out, record);
    return Bytes(out.GetData(), out.GetData() + out.GetBytesUsed());
}
} // namespace

// Writes the fuzzer's seed corpus into the folder named on the command line:
// the connecting side's handshake, pings and goodbyes on the connection the
// fuzzer makes, datagrams from senders without a slot, and the application's
// sends and closes.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: TransportPeerFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Taken before any message is built and held until the process ends.
    TextHuffmanCoder::AddReference();
    bool written = true;
    {
        Bytes input;
        // Call 0 connects to sender 1 with "pw" as the password bytes. The grant below must then
        // come from sender 1 too, since a datagram is told apart by its source address.
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 0, 1, {'p', 'w'});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 1, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 1, 0, {MsgSlotGranted, 0});
        // The address is spelled out as four bytes and a port with its low byte first: 0x88, 0x13
        // is 0x1388, or 5000.
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgJoinAccepted, 127, 0, 0, 1, 0x88, 0x13, 1, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgWrongPassword});
        // 250 steps of 50 ms move the clock by 12.5 seconds at once, so whatever timers the
        // attempt left behind see a long silence.
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 250, 0, {});
        // WriteSeed stands before "&& written" so that it runs even after an earlier seed failed.
        // The other way round, one failure would skip all the seeds after it.
        written = WriteSeed(folder + "/connecting", input) && written;
    }
    {
        Bytes input;
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgLinkPing, 1, 0, 0, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgLinkPong, 1, 0, 0, 0, 9, 0, 0, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgTimeStamp, 1, 2, 3, 4, 100});
        // Sent as a raw datagram from sender 0, this message passes through the connection's
        // layer, while the SlotMessage steps around it enter above that layer, as if already
        // completed.
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 0, 0, CarryingMessage(0, {100, 1, 2}));
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 2, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgPeerClosed});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 2, 0, {});
        written = WriteSeed(folder + "/connection", input) && written;
    }
    {
        Bytes input;
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 2, 0, {MsgProbe, 1, 2, 3, 4});
        // The second argument picks the socket, so the two probes arrive on different ones.
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 2, 1, {MsgProbeIfOpen, 1, 2, 3, 4});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 3, 0, {MsgProbeReply, 1, 2, 3, 4, 'x'});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 3, 0, {MsgAnnouncement, 0});
        // Sender 4 has the same IP as sender 0 but port 5001 instead of 5000: 4 % 4 + 1 gives the
        // same last byte, and 4 / 4 % 2 adds one to the port. It is a stranger by port alone.
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 4, 0, {MsgSlotRequest, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 4, 0, CarryingMessage(0, {100}));
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 5, 0, Bytes(600, 7));
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 5, 0, {MsgSlotRequest, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 7, 0, {});
        written = WriteSeed(folder + "/strangers", input) && written;
    }
    {
        Bytes input;
        // The argument is 140, which the fuzzer splits up: 140 % 4 gives priority 0, 140 / 4 % 5
        // gives reliability 0, 140 % 32 gives 12, and the top bit sets the last flag of SendBytes.
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 2, 0x80 | 12, {100, 1, 2, 3});
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 5, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 1, 0, {});
        // 0x80 still selects sender 0, as 128 % 4 and 128 / 4 % 2 are both 0, so this closes the
        // fuzzer's own connection with the flag set.
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 1, 0x80, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 3, 0, {});
        // An even argument bans the pattern "127.0.*", which covers sender 1, whose slot request
        // follows. The ban has to come first for that request to meet it.
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 3, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 1, 0, {MsgSlotRequest, 0});
        written = WriteSeed(folder + "/application", input) && written;
    }
    {
        // Calls by name and by index, one cut short, and an index taught.
        Bytes input;
        BitBuffer byName;
        const uint8_t parameters[2] = {1, 2};
        WriteRemoteCall({.name = "Echo", .wantsReply = true, .parameters = parameters, .bitLength = 16}, byName);
        const Bytes named(byName.GetData(), byName.GetData() + byName.GetBytesUsed());
        BitBuffer byIndex;
        const uint32_t time = 77;
        // No parameters here: the call carries a time, an index and an object id in place of a
        // name.
        WriteRemoteCall({.timeStamp = &time, .index = 1, .objectId = 4}, byIndex);
        AppendPeerFuzzStep(input, PeerFuzzStep::RemoteCall, 0, 0, named);
        AppendPeerFuzzStep(input, PeerFuzzStep::RemoteCall, 0, 0,
                           Bytes(byIndex.GetData(), byIndex.GetData() + byIndex.GetBytesUsed()));
        // Dropping the last two bytes leaves the header announcing more parameter bits than
        // remain.
        AppendPeerFuzzStep(input, PeerFuzzStep::RemoteCall, 0, 0, Bytes(named.begin(), named.end() - 2));
        // The same call again, now by way of the peer: it is queued as a slot's message, and the
        // drain that follows dispatches it because of its first byte.
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, named);
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 7, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::RemoteCall, 1, 0, {9, 9});
        // 0x61 is odd, so this is an outgoing call, and 0x61 / 2 % 4 = 0 picks "Echo". Bit 0x40
        // adds a time and bit 0x20 passes 128 in place of 65535; the top bit of 0x80 makes it a
        // broadcast.
        AppendPeerFuzzStep(input, PeerFuzzStep::RemoteCall, 0x61, 0x80, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 1, 0, {});
        written = WriteSeed(folder + "/calls", input) && written;
    }
    {
        // Both sides of the key exchange: a stranger joins and answers the
        // challenge with a made-up cookie; the peer connects out and gets a
        // challenge, then its acceptance, after which it opens every
        // datagram of that connection as a sealed one.
        Bytes input;
        Bytes answer(53, 0x11);
        answer[0] = MsgKeyAnswer;
        Bytes challenge(57, 0x22);
        challenge[0] = MsgKeyChallenge;
        challenge[21] = 3;                                        // e = 3
        // Fills bytes 25 to 56, the last 32 of the 57.
        std::fill(challenge.begin() + 25, challenge.end(), 0xFF); // odd modulus
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 2, 0, {MsgSlotRequest, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgJoinRequest});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, answer);
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 0, 3, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 1, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 3, 0, {MsgSlotGranted, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 2, 0, challenge);
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 2, 0, {MsgJoinAccepted, 127, 0, 0, 1, 0x88, 0x13, 2, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 3, 0, Bytes(32, 0x5A));
        // An odd first argument seals and reopens the block. Eleven bytes are no multiple of 16,
        // while the fuzzer demands a sealed size that is, so the padding gets exercised.
        AppendPeerFuzzStep(input, PeerFuzzStep::Sealed, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        // An even first argument only opens the block; 48 bytes are three whole units of 16, so
        // the size alone does not rule it out.
        AppendPeerFuzzStep(input, PeerFuzzStep::Sealed, 0, 0, Bytes(48, 0x33));
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 1, 0, {});
        written = WriteSeed(folder + "/secure", input) && written;
    }
    {
        // Punch-through messages on the peer's connection: a request for a
        // known and an unknown target, the times, and the answers.
        Bytes input;
        const Bytes known{MsgPunchRequest, 127, 0, 0, 2, 0x88, 0x13};
        AppendPeerFuzzStep(input, PeerFuzzStep::Datagram, 1, 0, {MsgSlotRequest, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgJoinRequest});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgClientJoined, 127, 0, 0, 1, 0x88, 0x13});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, known);
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgPunchRequest, 10, 0, 0, 9, 1, 0});
        // The NAT plug-in reads packets as they are handed out, so the requests need this drain to
        // reach it.
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 7, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 3, 0, {});
        // A time stamp wraps the real message: its id, four bytes of time, then the id of the
        // message inside.
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0, {MsgTimeStamp, 100, 0, 0, 0, MsgPunchConnectAt});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 0, 0,
                           {MsgTimeStamp, 200, 0, 0, 0, MsgPunchProbeAt, 127, 0, 0, 3, 1, 0});
        AppendPeerFuzzStep(input, PeerFuzzStep::SlotMessage, 1, 0, {MsgNatTargetLost, 127, 0, 0, 2, 0x88, 0x13});
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 7, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Cycle, 20, 0, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 1, 1, {});
        AppendPeerFuzzStep(input, PeerFuzzStep::Application, 7, 0, {});
        written = WriteSeed(folder + "/punch", input) && written;
    }
    return written ? 0 : 1;
}
