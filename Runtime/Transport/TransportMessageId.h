#pragma once

#include <cstdint>

// The first byte of every transport message. Ids 0 to 30 belong to the
// transport itself; the NAT punch-through plug-in uses 60 to 64, the table
// client 65 to 67, and the engine's own protocol ids above those. Ids from 11
// on that the transport does not consume reach the application unchanged.
enum TransportMessageId : uint8_t
{
    MsgLinkPing = 0,
    MsgProbe = 1,
    MsgProbeIfOpen = 2,
    MsgLinkPong = 3,
    MsgJoinRequest = 4,
    MsgKeyChallenge = 5,
    MsgKeyAnswer = 6,
    MsgRpcIndex = 7,
    MsgRateProbe = 8,
    MsgSlotRequest = 9,
    MsgSlotGranted = 10,
    MsgRpcCall = 11,
    MsgRpcReply = 12,
    MsgJoinAccepted = 13,
    MsgJoinFailed = 14,
    MsgAlreadyJoined = 15,
    MsgClientJoined = 16,
    MsgServerFull = 17,
    MsgPeerClosed = 18,
    MsgPeerLost = 19,
    MsgKeyMismatch = 20,
    MsgBanned = 21,
    MsgWrongPassword = 22,
    MsgTampered = 23,
    MsgTimeStamp = 24,
    MsgProbeReply = 25,
    MsgAnnouncement = 26,
    MsgSplitProgress = 30,
    MsgPunchRequest = 60,
    MsgNatTargetNotConnected = 61,
    MsgNatTargetLost = 62,
    MsgPunchConnectAt = 63,
    MsgPunchProbeAt = 64,
    MsgTableQuery = 65,
    MsgTableUpdateRow = 66,
    MsgTableRemoveRow = 67,
};
