#pragma once

#include <cstdint>
#include <string>

class BitBuffer;

// Names one network view on every peer. A scene id comes from the level the
// view was saved in, under the level prefix in force when that level was
// loaded; an allocated id was handed out while playing (prefix 0). The
// all-zero id is unassigned.
struct NetworkViewID
{
    enum Type : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    // The largest values each wire form holds.
    static constexpr uint32_t kMaxShortSceneID = 1023;
    static constexpr uint32_t kMaxShortScenePrefix = 15;
    static constexpr uint32_t kMaxSceneID = 16383;
    static constexpr uint32_t kMaxScenePrefix = 32767;
    static constexpr uint32_t kMaxShortAllocatedID = 16383;
    static constexpr uint32_t kMaxAllocatedID = 536870911;

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    static NetworkViewID Allocated(uint32_t id) { return {0, id, kAllocated}; }
    static NetworkViewID Scene(uint32_t id, uint32_t levelPrefix) { return {levelPrefix, id, kScene}; }

    bool IsUnassigned() const { return levelPrefix == 0 && id == 0 && type == 0; }
    bool IsScene() const { return type == kScene; }
    friend bool operator==(const NetworkViewID&, const NetworkViewID&) = default;

    // "SceneID: %d Level Prefix: %d" or "AllocatedID: %d".
    std::string ToString() const;

    // The packed form, first bit first: a form bit (0 short, 1 long), for the
    // long form a 0 (32-bit), then the type bit (0 scene, 1 allocated) and
    // the fields: short scene prefix 4 + id 10 bits, long scene prefix 15 +
    // id 14, short allocated id 14, long allocated id 29. The short form is
    // taken when the values fit. An id that no form holds writes nothing.
    void Write(BitBuffer& stream) const;
    // False, leaving the id unassigned, when fewer than 16 bits remain
    // (nothing is read), or fewer than 32 for a long form (its first two bits
    // are). A long-form bit followed by a 1 (a 64-bit form no peer writes) is
    // accepted with no fields read: the id stays unassigned and the two bits
    // are consumed.
    bool Read(BitBuffer& stream);
};
