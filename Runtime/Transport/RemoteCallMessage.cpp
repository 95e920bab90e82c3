/*
 * Writes a remote call into a bit stream and reads its header back. The fields carry no tags, so
 * order and widths in the two functions must change together, on both ends of a connection. The
 * reader does not parse a relay prefix; it expects the stream to start at the time stamp or the
 * call id.
 */
#include "Runtime/Transport/RemoteCallMessage.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/RemoteProcedureRegistry.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"

void WriteRemoteCall(const RemoteCallFields& call, BitBuffer& out)
{
    if (call.relayTarget != UnassignedAddress)
    {
        out.Write<uint8_t>(call.relayId);
        if (call.relayId == kRelayToClientId)
        {
            out.Write<uint32_t>(call.relayTarget.ip);
            out.Write<uint16_t>(call.relayTarget.port);
        }
    }
    if (call.timeStamp != nullptr)
    {
        out.Write<uint8_t>(MsgTimeStamp);
        out.Write<uint32_t>(*call.timeStamp);
    }
    out.Write<uint8_t>(MsgRpcCall);
    out.WriteBit(call.index < 0);
    // The limit is 257, the size of RemoteCallHeader::name, which the receiver decodes into.
    if (call.index < 0)
        TextHuffmanCoder::Get()->Encode(call.name, RemoteProcedureRegistry::kMaxNameChars + 1, out);
    else
        out.WritePacked<uint8_t>(uint8_t(call.index));
    out.WriteBit(call.wantsReply);
    out.WritePacked<uint32_t>(uint32_t(call.bitLength));
    out.WriteBit(call.objectId != kNoObjectId);
    if (call.objectId != kNoObjectId)
        out.Write<uint16_t>(call.objectId);
    if (call.bitLength > 0)
        out.WriteBits(call.parameters, call.bitLength, false);
    else
        out.WritePacked<uint32_t>(0);
}

const char* ReadRemoteCallHeader(BitBuffer& in, RemoteCallHeader& out)
{
    uint8_t id = 0;
    // The call id is read but not compared, so the caller must already know that this is a remote
    // call.
    if (in.Read(id) && id == MsgTimeStamp)
    {
        in.Read(out.time);
        in.Read(id);
    }
    if (!in.ReadBit(out.nameIsText))
        return "Internal RPC error. Bitstream not long enough, could not see if RPC name was encoded.";
    if (out.nameIsText)
    {
        if (!TextHuffmanCoder::Get()->Decode(out.name, int(sizeof(out.name)), in))
            return "Internal RPC error. Could not decode unique RPC name identifier.";
    }
    else if (!in.ReadPacked(out.index))
    {
        return "Internal RPC error. Could not read RPC index value from bitstream.";
    }
    if (!in.ReadBit(out.wantsReply))
        return "Internal RPC error. Bitstream not long enough, could not check blocking command status.";
    // The count is handed on as sent; comparing it with the bits left in the stream is the
    // caller's part.
    if (!in.ReadPacked(out.bitLength))
        return "Internal RPC error. Could not get RPC parameter length.";
    if (!in.ReadBit(out.hasObjectId))
        return "Internal RPC error. Bitstream not long enough, could not see if network ID was encoded.";
    if (out.hasObjectId && !in.Read(out.objectId))
        return "Internal RPC error. Could not read encoded network ID.";
    // The stream now stands at the first parameter bit, or at the packed 0 when bitLength is 0.
    return nullptr;
}
