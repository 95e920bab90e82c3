#pragma once

#include <cstdint>

// Ids of the game layer's own messages, above the transport's and the NAT
// plug-in's (TransportMessageId.h). 68 to 70 and 200 to 202 come from the
// master server.
enum GameMessageId : uint8_t
{
    MsgHostList = 68,
    MsgGameTypeUnknown = 69,
    MsgMasterServerWrongPassword = 70,
    MsgStateUpdate = 71,
    MsgInitialState = 72,
    MsgClientInit = 73,
    MsgRemoveRPCs = 74,
    MsgClientInitRequest = 75,
    MsgProxyClientInitRequest = 76,
    MsgProxyToServer = 77,
    MsgProxyToClient = 78,
    MsgProxyRelayed = 79,
    MsgProxyServerInit = 80,
    MsgHostIdentifier = 200,
    MsgHostUpdateRedirect = 201,
    MsgMasterServerText = 202,
};
