#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

class BitBuffer;

// Moves one value at a time between a bit stream and the engine's values, in
// either direction. Given a new-state buffer it compresses against a previous
// state: every value but a bool goes as a change bit, followed by the value
// only when it differs, and the new state collects every value in its
// previous-state form so that the next pass compares with what was really
// sent. Without a new-state buffer values go plainly and the previous state is
// never looked at.
//
// Previous-state form, in call order: bool and char 1 byte, SInt16 2, SInt32
// and float 4, a view id 12 (prefix, id, type), a string its 4-byte length and
// its bytes. Whatever lies beyond the end of the previous state reads as 0.
class StateSerializer
{
public:
    // The longest string that goes through, in characters.
    static constexpr int kMaxStringChars = 4096;

    StateSerializer(BitBuffer& stream, std::vector<uint8_t>* newState, const uint8_t* previous, int previousSize,
                    bool reading);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(int16_t& value);
    void Serialize(int32_t& value);
    // Floats count as unchanged when they differ by strictly less than the
    // tolerance.
    void Serialize(float& value, float tolerance);
    void Serialize(Vector3f& value, float tolerance);
    void Serialize(Quaternionf& value, float tolerance);
    void Serialize(NetworkViewID& value);
    void Serialize(std::string& value);
    // Plain bytes, not aligned; both ends know the length. Never compressed
    // against a previous state.
    void Serialize(uint8_t* data, int length);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    // Something went out that the receiver did not have.
    bool GetChanged() const { return m_Changed; }
    // Every read so far found its bits.
    bool IsOk() const { return m_Ok; }

private:
    bool IsDelta() const { return m_NewState != nullptr; }
    // The next `size` bytes of the previous state, zeros past its end.
    void TakePrevious(void* target, int size);
    void AppendNew(const void* source, int size);
    // The change bit of a delta read; false when the value stays the previous.
    bool ReadChangeBit();
    template <typename T, typename WriteValue, typename ReadValue>
    void SerializePlain(T& value, WriteValue write, ReadValue read);
    // The value both ends keep in the new state.
    template <typename T, typename WriteValue, typename ReadValue, typename Same>
    T SerializeAgainst(T& value, const T& previous, WriteValue write, ReadValue read, Same same);
    template <typename T, typename Same> void SerializeNumber(T& value, Same same);
    std::string TakePreviousString();
    void AppendNewString(const std::string& value);
    void WriteString(const std::string& value);
    bool ReadString(std::string& value);

    BitBuffer& m_Stream;
    std::vector<uint8_t>* m_NewState;
    const uint8_t* m_Previous;
    int m_PreviousSize;
    int m_PreviousOffset = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_Ok = true;
};
