#pragma once

#include <cstdint>

// How a message travels: its send queue and what the reliability layer
// promises about it.

// One send queue each; a lower value is sent first.
enum class SendPriority : uint8_t
{
    Immediate = 0, // the transport's own handshake, ping and refusal messages
    High = 1,      // procedure calls and the engine's messages
    Normal = 2,
    Low = 3,
};
inline constexpr int kSendPriorityCount = 4;

enum class SendReliability : uint8_t
{
    Unreliable = 0,       // not resent, delivered as received
    UnreliableNewest = 1, // not resent; older than the newest delivered is dropped
    Reliable = 2,         // resent until acknowledged, each delivered once
    ReliableOrdered = 3,  // resent, delivered per channel in sending order
    ReliableNewest = 4,   // resent; older than the newest delivered is dropped
};

// Ordered and newest-only messages are delivered per channel.
inline constexpr int kOrderingChannelCount = 32;

// Values from callers and from the network are taken leniently: an unknown
// priority sends as High, an unknown reliability as Reliable, a channel
// beyond the last as channel 0.
inline SendPriority ClampPriority(int value)
{
    return value >= 0 && value < kSendPriorityCount ? SendPriority(value) : SendPriority::High;
}
inline SendReliability ClampReliability(int value)
{
    return value >= 0 && value <= int(SendReliability::ReliableNewest) ? SendReliability(value)
                                                                       : SendReliability::Reliable;
}
inline int ClampChannel(int value)
{
    return value >= 0 && value < kOrderingChannelCount ? value : 0;
}

// Resent until the other side acknowledges it.
inline bool IsReliable(SendReliability reliability)
{
    return reliability == SendReliability::Reliable || reliability == SendReliability::ReliableOrdered ||
           reliability == SendReliability::ReliableNewest;
}
// Carries a channel and an ordering index.
inline bool IsSequenced(SendReliability reliability)
{
    return reliability == SendReliability::UnreliableNewest || reliability == SendReliability::ReliableOrdered ||
           reliability == SendReliability::ReliableNewest;
}
inline bool IsNewestOnly(SendReliability reliability)
{
    return reliability == SendReliability::UnreliableNewest || reliability == SendReliability::ReliableNewest;
}
