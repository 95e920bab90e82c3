#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/GUID.h"

#include <cstdint>
#include <string>
#include <vector>

class BitBuffer;

// What a network instantiation carries: the group of the call, the prefab's
// asset, what of it to copy (kWholeGameObject or a component index),
// where, and the view ids its views take in walk order.
struct InstantiatePayload
{
    static constexpr uint8_t kWholeGameObject = 255;
    // A packed view id takes at least this many bits.
    static constexpr int kMinimumViewIDBits = 16;

    int32_t group = 0;
    GUID asset;
    uint8_t componentIndex = kWholeGameObject;
    Vector3f position = {0.0f, 0.0f, 0.0f};
    Quaternionf rotation = kIdentityQuaternionf;
    std::vector<NetworkViewID> viewIDs;

    void Write(BitBuffer& stream) const;
    // Reads from the stream's read position. A short message leaves the
    // fields it lacks at 0, as every game message does, but the view ids are
    // checked before any is stored: a count that cannot fit in the bits left,
    // or an id that does not read, refuses the whole payload. Empty on
    // success, else why it was refused.
    std::string Read(BitBuffer& stream);
};
