/*
 * Packs a network instantiation into a BitBuffer and unpacks it. Both directions make the same
 * StateSerializer calls in the same order: group, asset words, component index, position, rotation
 * and id count, then the ids straight on the stream. A change to one side must be made to the
 * other, or the fields behind it are misread.
 */
#include "Runtime/Network/InstantiatePayload.h"

#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Plain values: a payload is never compressed against an earlier one, so
// float tolerances never come into it.
constexpr float kNoTolerance = -1.0f;
} // namespace

void InstantiatePayload::Write(BitBuffer& stream) const
{
    // Serialize takes its value by reference for both directions, so this const method hands it
    // copies.
    StateSerializer writer(stream, nullptr, nullptr, 0, false);
    int32_t groupValue = group;
    writer.Serialize(groupValue);
    for (uint32_t word : asset.data)
    {
        int32_t value = int32_t(word);
        writer.Serialize(value);
    }
    char index = char(componentIndex);
    writer.Serialize(index);
    Vector3f where = position;
    Quaternionf turn = rotation;
    writer.Serialize(where, kNoTolerance);
    writer.Serialize(turn, kNoTolerance);
    int32_t count = int32_t(viewIDs.size());
    writer.Serialize(count);
    for (const NetworkViewID& id : viewIDs)
        id.Write(stream);
}

std::string InstantiatePayload::Read(BitBuffer& stream)
{
    StateSerializer reader(stream, nullptr, nullptr, 0, true);
    reader.Serialize(group);
    for (uint32_t& word : asset.data)
    {
        int32_t value = 0;
        reader.Serialize(value);
        word = uint32_t(value);
    }
    char index = char(kWholeGameObject);
    reader.Serialize(index);
    componentIndex = uint8_t(index);
    reader.Serialize(position, kNoTolerance);
    reader.Serialize(rotation, kNoTolerance);
    int32_t count = 0;
    reader.Serialize(count);
    viewIDs.clear();
    // The count comes from the sender: nothing is set aside for it until
    // the message is known to hold that many ids.
    const int64_t room = int64_t(stream.GetUnreadBits()) / kMinimumViewIDBits;
    // With 40 bits left there is room for 40 / 16 = 2 ids, so a count of 3 is refused before the
    // resize.
    if (count < 0 || int64_t(count) > room)
        return FormatString("Network.Instantiate was refused because the message claims %d view id's but has room "
                            "for at most %d",
                            count, int(room));
    viewIDs.resize(size_t(count));
    for (NetworkViewID& id : viewIDs)
    {
        if (!id.Read(stream))
        {
            // Ids read so far are dropped, so a refused payload never carries part of its list.
            viewIDs.clear();
            return FormatString("Network.Instantiate was refused because the message holds fewer than the %d view "
                                "id's it claims",
                                count);
        }
    }
    return std::string();
}
