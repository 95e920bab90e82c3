// The state serializer: what each value costs plainly and against a previous
// state, when a pass counts as changed, and that a reader given the same
// previous state gets back what the writer meant and builds the same new
// state.
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TextHuffmanCoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{
// Every kind of value a pass may carry; a case serializes some of them.
struct Values
{
    bool flag = false;
    char letter = 0;
    int16_t shortValue = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    Vector3f vector = {0.0f, 0.0f, 0.0f};
    // Starts as all zeros, not as the identity rotation, so that a default Values equals what a
    // reader gets from an exhausted previous state.
    Quaternionf rotation = {0.0f, 0.0f, 0.0f, 0.0f};
    NetworkViewID viewID;
    std::string text;

    // Compares floats exactly, with no tolerance: a reader that ends with 2.009 where the table
    // expects the kept 2.0 must fail the case.
    bool operator==(const Values& other) const
    {
        return flag == other.flag && letter == other.letter && shortValue == other.shortValue &&
               intValue == other.intValue && floatValue == other.floatValue && vector.x == other.vector.x &&
               vector.y == other.vector.y && vector.z == other.vector.z && rotation.x == other.rotation.x &&
               rotation.y == other.rotation.y && rotation.z == other.rotation.z && rotation.w == other.rotation.w &&
               viewID == other.viewID && text == other.text;
    }
};

// A previous state built by hand in its byte form.
struct PreviousState
{
    std::vector<uint8_t> bytes;
    // Appends the raw bytes of the value with no padding or type mark, so the deduced type sets
    // the width: Add('k') is one byte, Add(int16_t(-299)) two, Add(2.0f) four. A bare integer
    // literal would go in as an int and shift whatever follows, hence the casts in the table.
    template <typename T> PreviousState& Add(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    // A string is a 32-bit length followed by its characters, without a terminator: "hello" takes
    // 4 + 5 = 9 bytes.
    PreviousState& Text(const std::string& text)
    {
        Add(uint32_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Adds the three fields one by one instead of copying the struct, so padding between them
    // cannot get into the state. The order is part of the byte form.
    PreviousState& ViewID(const NetworkViewID& id) { return Add(id.levelPrefix).Add(id.id).Add(id.type); }
};

using Pass = std::function<void(StateSerializer&, Values&)>;

class StateSerializerTest : public ::testing::Test
{
protected:
    // Each test holds its own reference to the coder; TearDown gives it back even when a fatal
    // assertion ends the test body early.
    void SetUp() override { TextHuffmanCoder::AddReference(); }
    void TearDown() override { TextHuffmanCoder::RemoveReference(); }
};

// Runs each row of the table twice through the same pass: once writing into a fresh stream, then
// reading that stream back with the same previous state. A new kind of value needs a member in
// Values, its comparison in operator== and a pass below.
TEST_F(StateSerializerTest, EachValueCostsItsFormAndReadsBackAgainstTheSamePreviousState)
{
    constexpr float kTolerance = 0.01f;
    const NetworkViewID id = NetworkViewID::Allocated(9);
    struct Case
    {
        const char* name;
        // False hands the serializer no vector for the new state, which is the plain form; true
        // hands it one and makes the previous bytes count.
        bool delta;
        std::vector<uint8_t> previous;
        Values written;
        Pass pass;
        // The exact cost of the pass; a negative number leaves it unchecked, as for the changed
        // string, whose coded length is not fixed here.
        int bits;
        bool changed;
        // Differs from `written` where a tolerance swallows a change, since the reader then keeps
        // the previous value.
        Values read; // what the reader ends with
    };
    // One pass serves both directions: the serializer's own mode decides whether the reference is
    // read from or assigned to.
    const auto Flag = [](StateSerializer& s, Values& v) { s.Serialize(v.flag); };
    const auto Letter = [](StateSerializer& s, Values& v) { s.Serialize(v.letter); };
    const auto Short = [](StateSerializer& s, Values& v) { s.Serialize(v.shortValue); };
    const auto Int = [](StateSerializer& s, Values& v) { s.Serialize(v.intValue); };
    const auto Float = [=](StateSerializer& s, Values& v) { s.Serialize(v.floatValue, kTolerance); };
    const auto Vector = [=](StateSerializer& s, Values& v) { s.Serialize(v.vector, kTolerance); };
    const auto Rotation = [=](StateSerializer& s, Values& v) { s.Serialize(v.rotation, kTolerance); };
    const auto ViewID = [](StateSerializer& s, Values& v) { s.Serialize(v.viewID); };
    const auto Text = [](StateSerializer& s, Values& v) { s.Serialize(v.text); };
    const auto IntThenFloat = [=](StateSerializer& s, Values& v)
    {
        s.Serialize(v.intValue);
        s.Serialize(v.floatValue, kTolerance);
    };
    Values flagOn;
    flagOn.flag = true;
    Values letter;
    letter.letter = 'k';
    Values shortValue;
    shortValue.shortValue = -300;
    Values intValue;
    intValue.intValue = 77;
    Values floatValue;
    floatValue.floatValue = 2.0f;
    // 0.009 above the previous 2.0 and so inside the 0.01 tolerance: one bit goes out and the
    // reader ends with 2.0, which is why its row expects floatValue.
    Values nearlyTwo;
    nearlyTwo.floatValue = 2.0f + 0.009f;
    Values twoPlusTolerance;
    twoPlusTolerance.floatValue = 2.0f + 0.5f;
    Values vector;
    // Against a previous state of three zeros, x is equal (1 bit), y has moved (1 + 32 bits) and z
    // is off by only 0.001 (1 bit): 35 bits, and the reader's z stays 0.
    vector.vector = {0.0f, 1.0f, 0.001f};
    Values rotation;
    // Only w differs from the zeros an empty state yields, so x, y and z cost one bit each and w
    // costs 33.
    rotation.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    Values viewID;
    viewID.viewID = id;
    Values text;
    text.text = "hello";
    Values intAndFloat = intValue;
    intAndFloat.floatValue = 2.0f;

    const Case cases[] = {
        // Plain: every value goes whole and the pass counts as changed.
        {"plain bool", false, {}, flagOn, Flag, 1, true, flagOn},
        {"plain char", false, {}, letter, Letter, 8, true, letter},
        {"plain short", false, {}, shortValue, Short, 16, true, shortValue},
        {"plain int", false, {}, intValue, Int, 32, true, intValue},
        {"plain float ignores the tolerance", false, {}, Values(), Float, 32, true, Values()},
        {"plain vector", false, {}, vector, Vector, 96, true, vector},
        {"plain view id", false, {}, viewID, ViewID, 16, true, viewID},
        // A bool is one bit whether or not it changed.
        {"bool unchanged", true, PreviousState().Add(uint8_t(1)).bytes, flagOn, Flag, 1, false, flagOn},
        {"bool changed", true, PreviousState().Add(uint8_t(0)).bytes, flagOn, Flag, 1, true, flagOn},
        {"bool off against an empty state", true, {}, Values(), Flag, 1, false, Values()},
        // Exact types: a change bit, then the value when it differs.
        {"char unchanged", true, PreviousState().Add('k').bytes, letter, Letter, 1, false, letter},
        {"char changed", true, PreviousState().Add('j').bytes, letter, Letter, 9, true, letter},
        {"short changed", true, PreviousState().Add(int16_t(-299)).bytes, shortValue, Short, 17, true, shortValue},
        {"int unchanged", true, PreviousState().Add(int32_t(77)).bytes, intValue, Int, 1, false, intValue},
        {"int changed", true, PreviousState().Add(int32_t(78)).bytes, intValue, Int, 33, true, intValue},
        {"view id unchanged", true, PreviousState().ViewID(id).bytes, viewID, ViewID, 1, false, viewID},
        {"view id changed", true, PreviousState().ViewID(NetworkViewID::Allocated(8)).bytes, viewID, ViewID, 17, true,
         viewID},
        {"string unchanged by content", true, PreviousState().Text("hello").bytes, text, Text, 1, false, text},
        {"string changed", true, PreviousState().Text("hellO").bytes, text, Text, -1, true, text},
        // Floats: within the tolerance the reader keeps the previous value.
        {"float within the tolerance", true, PreviousState().Add(2.0f).bytes, nearlyTwo, Float, 1, false, floatValue},
        {"float beyond the tolerance", true, PreviousState().Add(2.0f).bytes, twoPlusTolerance, Float, 33, true,
         twoPlusTolerance},
        {"vector: only its moved values", true, PreviousState().Add(0.0f).Add(0.0f).Add(0.0f).bytes, vector, Vector,
         1 + 33 + 1, true,
         [&]
         {
             Values v;
             v.vector = {0.0f, 1.0f, 0.0f};
             return v;
         }()},
        {"quaternion against an empty state", true, {}, rotation, Rotation, 1 + 1 + 1 + 33, true, rotation},
        // An exhausted previous state reads 0: zeros cost one bit each.
        {"exhausted previous state", true, PreviousState().Add(int32_t(77)).bytes, intAndFloat, IntThenFloat, 1 + 33,
         true, intAndFloat},
        {"zeros against an empty state", true, {}, Values(), IntThenFloat, 2, false, Values()},
        {"empty string against an empty state", true, {}, Values(), Text, 1, false, Values()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitBuffer stream;
        std::vector<uint8_t> writtenState;
        // A copy, because a pass takes its values by mutable reference and the row is const.
        Values written = c.written;
        StateSerializer writer(stream, c.delta ? &writtenState : nullptr, c.previous.data(), int(c.previous.size()),
                               false);
        c.pass(writer, written);
        if (c.bits >= 0)
        {
            EXPECT_EQ(stream.GetBitsUsed(), c.bits);
        }
        EXPECT_EQ(writer.GetChanged(), c.changed);
        EXPECT_TRUE(writer.IsWriting());

        std::vector<uint8_t> readState;
        // Starts from defaults rather than from the written values, so an unchanged value can only
        // be right if the reader took it from the previous state.
        Values read;
        StateSerializer reader(stream, c.delta ? &readState : nullptr, c.previous.data(), int(c.previous.size()), true);
        c.pass(reader, read);
        EXPECT_TRUE(reader.IsOk());
        // The reader must take exactly the bits the writer put down; a difference of one bit would
        // garble any value serialized after it.
        EXPECT_EQ(stream.GetUnreadBits(), 0);
        EXPECT_TRUE(read == c.read);
        // Both ends must hold the same state for the next pass to agree.
        EXPECT_EQ(readState, writtenState);
    }
}

TEST_F(StateSerializerTest, DriftBelowTheToleranceIsSentOnceItAddsUpPastIt)
{
    // Each pass moves the value by 0.4 of the tolerance and compares with the
    // state the last pass left: nothing goes until the third pass.
    const float tolerance = 0.1f;
    // Empty before the first pass, which reads as 0: the passes compare 0.04, 0.08 and 0.12 with
    // 0, then 0.16 with 0.12.
    std::vector<uint8_t> lastSent;
    std::vector<bool> sent;
    for (int pass = 1; pass <= 4; ++pass)
    {
        float value = 0.04f * float(pass);
        BitBuffer stream;
        std::vector<uint8_t> next;
        StateSerializer writer(stream, &next, lastSent.data(), int(lastSent.size()), false);
        writer.Serialize(value, tolerance);
        sent.push_back(writer.GetChanged());
        // Carries the state over even when nothing was sent. It must then still hold the old
        // value: if it took the current one, each step of 0.04 would stay under 0.1 and the drift
        // would never go out.
        lastSent = next;
    }
    EXPECT_EQ(sent, (std::vector<bool>{false, false, true, false}));
    float stored = 0.0f;
    std::memcpy(&stored, lastSent.data(), 4);
    // The value of the third pass, not the fourth's 0.16, which was within the tolerance and left
    // the state alone.
    EXPECT_FLOAT_EQ(stored, 0.12f);
}

TEST_F(StateSerializerTest, AShortStreamClearsOkAndKeepsWhatWasThere)
{
    // Holds values unlike the variables' starting 0 and "x", so the checks can tell a fallback to
    // the previous state from a variable left untouched.
    const std::vector<uint8_t> previous = PreviousState().Add(int32_t(5)).Text("kept").bytes;
    BitBuffer stream;
    stream.WriteOneBit(); // a change bit whose value never came
    int32_t value = 0;
    std::string text = "x";
    std::vector<uint8_t> next;
    StateSerializer reader(stream, &next, previous.data(), int(previous.size()), true);
    reader.Serialize(value);
    // By now the stream has not even a change bit left, and the string still falls back to its
    // previous content.
    reader.Serialize(text);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(value, 5);
    EXPECT_EQ(text, "kept");

    // Without a previous state there is nothing to fall back on: a failed read empties the string
    // instead of leaving the caller's "x".
    BitBuffer empty;
    std::string plain = "x";
    StateSerializer plainReader(empty, nullptr, nullptr, 0, true);
    plainReader.Serialize(plain);
    EXPECT_FALSE(plainReader.IsOk());
    EXPECT_EQ(plain, "");
}

TEST_F(StateSerializerTest, LongStringsAreCutAndByteArraysGoUnaligned)
{
    BitBuffer stream;
    std::string longText(5000, 'a');
    uint8_t bytes[3] = {0x12, 0x34, 0x56};
    bool flag = true;
    StateSerializer writer(stream, nullptr, nullptr, 0, false);
    // The single bit goes first so that the byte array starts at bit 1, off a byte boundary.
    writer.Serialize(flag);
    writer.Serialize(bytes, 3);
    writer.Serialize(longText);

    std::string readText;
    uint8_t readBytes[3] = {};
    bool readFlag = false;
    StateSerializer reader(stream, nullptr, nullptr, 0, true);
    reader.Serialize(readFlag);
    EXPECT_EQ(stream.GetReadOffset(), 1);
    reader.Serialize(readBytes, 3);
    reader.Serialize(readText);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_TRUE(readFlag);
    EXPECT_EQ(std::memcmp(readBytes, bytes, 3), 0);
    // The cut is silent: the reader stays ok and gets one character less than kMaxStringChars out
    // of the 5000 written.
    EXPECT_EQ(readText, std::string(StateSerializer::kMaxStringChars - 1, 'a'));
}
} // namespace
