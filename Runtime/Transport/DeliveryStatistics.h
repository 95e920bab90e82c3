#pragma once

#include "Runtime/Transport/SendOptions.h"

#include <cstdint>

// What a reliability layer has done since it was created or last reset.
struct DeliveryStatistics
{
    uint64_t messagesSent[kSendPriorityCount] = {};
    uint64_t messageBitsSent[kSendPriorityCount] = {};
    uint64_t messagesResent = 0;
    uint64_t messageBitsResent = 0;
    uint64_t acknowledgementsSent = 0; // ranges
    uint64_t acknowledgementBitsSent = 0;
    uint64_t messagesUnsplit = 0;
    uint64_t messagesSplit = 0;
    uint64_t fragmentsMade = 0;
    uint64_t datagramsSent = 0;
    uint64_t bitsSent = 0;
    uint64_t encryptionBitsAdded = 0;
    uint64_t datagramsReceived = 0;
    uint64_t bitsReceived = 0;
    uint64_t datagramsRejected = 0;
    uint64_t bitsRejected = 0;
    uint64_t sequencedInOrder = 0;
    uint64_t sequencedOutOfOrder = 0;
    uint64_t duplicateAcknowledgements = 0;
    uint64_t messagesReceived = 0;
    uint64_t duplicateMessages = 0;
    // Dropped on arrival: newest-only messages that came late, unreliable
    // reassemblies that starved, fragments that contradict their message,
    // numbers too far ahead and messages refused by the held-bytes limit.
    uint64_t messagesDropped = 0;
    uint64_t bitsSentThisWindow = 0;

    // Filled on request.
    int queuedMessages[kSendPriorityCount] = {};
    int messagesAwaitingAcknowledgement = 0;
    int fragmentsHeld = 0;
    int earlyMessagesHeld = 0;
    int64_t bytesHeld = 0;
    int messagesWaitingToBeTaken = 0;
};
