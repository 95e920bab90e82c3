#pragma once

#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

#include <cstdint>
#include <string>

class AnimationState;

// A script method a clip calls when playback crosses its time.
struct AnimationEvent
{
    // Seconds in clip time.
    float time = 0.0f;
    std::string functionName;
    // Free text handed to the method.
    std::string data;
    // Handed to scripts as stored; the engine gives it no meaning.
    int32_t messageOptions = 0;
    // The state firing the event, only for the duration of the call; not
    // stored.
    AnimationState* firingState = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.TransferWithTypeName(messageOptions, "messageOptions", "int");
    }
    static constexpr int kMinimumStreamSize = 16;
};
