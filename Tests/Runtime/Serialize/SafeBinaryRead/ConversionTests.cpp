/*
 * Checks how a field stored under one type name is read into a field that asks for another. Each
 * case builds a one-field type tree and matching bytes, reads them into a probe and compares the
 * raw bits of the result. The wanted type name picks the C++ type of the probe. Conversions are
 * looked up by the pair of stored and wanted names, so they have to be registered before a record
 * is read.
 */
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <optional>
#include <string>

namespace
{
// One field "value" asked for under a wanted type name; starts from a
// recognisable reset value.
template <class T> struct Probe
{
    static constexpr const char* kClassName = "Probe";
    const char* wantedType;
    T value;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The type name is passed separately from T, so that names such as "int" and "SInt32" can
        // both be asked for with the same C++ type.
        transfer.TransferWithTypeName(value, "value", wantedType);
    }
};

template <class T> T ResetValue()
{
    if constexpr (std::is_same_v<T, bool>)
        return true;
    else if constexpr (std::is_floating_point_v<T>)
        return T(7.5);
    else
        return T(0x5A5A5A5A);
}

// Copies only the bytes of T and leaves the rest zero, so nothing is sign-extended: an int of -1
// gives 0xFFFFFFFF, not 64 set bits. This is why expected values are written at the width of the
// wanted type. Comparing bits also makes the floating-point cases exact.
template <class T> uint64_t BitsOf(T value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

struct ConversionCase
{
    const char* storedType;
    // Number of bytes the value takes in the stored data; 1, 2 and 4 keep the low bytes of
    // storedBits, and the remaining width in use is 8.
    int storedWidth;
    uint64_t storedBits;
    const char* wantedType;
    // Empty: no conversion exists and the field keeps its reset value.
    std::optional<uint64_t> expectedBits;
};

// The cast to the stored width comes before the bytes are put in order, so a swapped case reverses
// just the bytes of the value and not all eight of storedBits.
Bytes StoredValue(const ConversionCase& c, bool swapped)
{
    StoredBytes bytes(swapped);
    switch (c.storedWidth)
    {
    case 1:
        bytes.Put(uint8_t(c.storedBits));
        break;
    case 2:
        bytes.Put(uint16_t(c.storedBits));
        break;
    case 4:
        bytes.Put(uint32_t(c.storedBits));
        break;
    default:
        bytes.Put(c.storedBits);
        break;
    }
    return bytes.Get();
}

template <class T> void CheckConversion(const ConversionCase& c, bool swapped)
{
    const TypeTree tree = Record("Probe", "Base", {Leaf(c.storedType, "value", c.storedWidth)});
    const Bytes bytes = StoredValue(c, swapped);
    Probe<T> probe{c.wantedType, ResetValue<T>()};
    LogCapture log;
    ReadRecord(probe, tree, bytes, OptionsFor(swapped));
    // With no expected bits the field must still hold its reset value, which shows that a missing
    // conversion leaves it alone. The check after this one requires that to happen without a log
    // message.
    EXPECT_EQ(BitsOf(probe.value), c.expectedBits.value_or(BitsOf(ResetValue<T>())));
    EXPECT_EQ(log.GetText(), "");
}

void CheckConversion(const ConversionCase& c, bool swapped)
{
    // Held as a std::string so that the comparisons below look at the text and not at pointers.
    const std::string wanted = c.wantedType;
    if (wanted == "SInt32" || wanted == "int")
        CheckConversion<int32_t>(c, swapped);
    else if (wanted == "UInt32" || wanted == "unsigned int")
        CheckConversion<uint32_t>(c, swapped);
    else if (wanted == "SInt16")
        CheckConversion<int16_t>(c, swapped);
    else if (wanted == "UInt16")
        CheckConversion<uint16_t>(c, swapped);
    else if (wanted == "SInt8")
        CheckConversion<int8_t>(c, swapped);
    else if (wanted == "UInt8")
        CheckConversion<uint8_t>(c, swapped);
    else if (wanted == "char")
        CheckConversion<char>(c, swapped);
    else if (wanted == "bool")
        CheckConversion<bool>(c, swapped);
    else if (wanted == "float")
        CheckConversion<float>(c, swapped);
    else if (wanted == "double")
        CheckConversion<double>(c, swapped);
    else
        FAIL() << "no field type for " << wanted;
}

class ReadByNameConversion : public ::testing::Test
{
protected:
    // Runs before each test, so none of them depends on another having filled the table.
    void SetUp() override { RegisterDefaultConversions(); }
};

TEST_F(ReadByNameConversion, StoredValuesBecomeTheWantedType)
{
    // Some cases traced: a stored SInt8 of 0xFF is -1 and widens to 0xFFFFFFFF, while a UInt8 of
    // 0xFF stays 255. 258 is 0x102, so its low byte gives 2. 256 has a zero low byte and still
    // becomes true, so a conversion to bool must test the value before narrowing it. 0.1f widened
    // to double keeps the rounding of the float and differs from the double 0.1.
    const ConversionCase cases[] = {
        // Wider: sign extension from signed stored types, zero extension
        // from unsigned ones and from bool.
        {"UInt8", 1, 200, "int", 200},
        {"UInt8", 1, 0xFF, "SInt32", 0xFF},
        {"SInt8", 1, 0xFF, "int", 0xFFFFFFFF},
        {"char", 1, 0xFE, "UInt16", 0xFFFE},
        {"SInt16", 2, 0xFFFE, "UInt32", 0xFFFFFFFE},
        {"UInt16", 2, 0x8001, "SInt32", 0x8001},
        {"bool", 1, 2, "SInt32", 2},
        {"bool", 1, 1, "unsigned int", 1},
        // Same width: the bits.
        {"unsigned int", 4, 0xFFFFFFFF, "int", 0xFFFFFFFF},
        {"int", 4, 0x80000000, "UInt32", 0x80000000},
        {"UInt8", 1, 0x80, "char", 0x80},
        {"char", 1, 0x41, "UInt8", 0x41},
        {"UInt16", 2, 0xABCD, "SInt16", 0xABCD},
        // Narrower: the low bytes.
        {"SInt32", 4, 258, "UInt8", 2},
        {"SInt32", 4, 0x12345678, "SInt16", 0x5678},
        {"SInt16", 2, 0xFF80, "SInt8", 0x80},
        {"UInt32", 4, 0xFFFF0102, "char", 0x02},
        // To bool: every bit of the stored value counts.
        {"UInt16", 2, 256, "bool", 1},
        {"UInt32", 4, 0x100, "bool", 1},
        {"SInt32", 4, 0, "bool", 0},
        {"char", 1, 0x80, "bool", 1},
        // Floating point.
        {"float", 4, BitsOf(0.1f), "double", BitsOf(double(0.1f))},
        {"double", 8, BitsOf(0.1), "float", BitsOf(0.1f)},
        {"double", 8, BitsOf(-3.0), "float", BitsOf(-3.0f)},
        // Same type: read as stored.
        {"SInt16", 2, 0x8000, "SInt16", 0x8000},
        {"double", 8, BitsOf(2.25), "double", BitsOf(2.25)},
        // No conversion between integers and floats, nor from unknown types.
        {"int", 4, 7, "float", std::nullopt},
        {"float", 4, BitsOf(2.5f), "int", std::nullopt},
        {"SInt32", 4, 1, "double", std::nullopt},
        {"SInt64", 8, 5, "SInt32", std::nullopt},
        {"Vector3f", 4, 5, "SInt32", std::nullopt},
    };
    for (const ConversionCase& c : cases)
    {
        // The same case runs in both byte orders with the same expected bits, so swapping has to
        // happen before the value is converted.
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.storedType) + " -> " + c.wantedType + (swapped ? " swapped" : ""));
            CheckConversion(c, swapped);
        }
    }
}

TEST_F(ReadByNameConversion, EveryIntegerPairAndBothFloatDirectionsAreRegistered)
{
    const char* const integers[] = {"SInt32", "UInt32", "int",   "unsigned int", "UInt16",
                                    "SInt16", "UInt8",  "SInt8", "char",         "bool"};
    for (const char* stored : integers)
    {
        // Includes each type paired with itself, so all 100 pairs of the ten names need a
        // converter.
        for (const char* wanted : integers)
            EXPECT_NE(FindConversion(stored, wanted), nullptr) << stored << " -> " << wanted;
        EXPECT_EQ(FindConversion(stored, "float"), nullptr) << stored;
        EXPECT_EQ(FindConversion("float", stored), nullptr) << stored;
    }
    EXPECT_NE(FindConversion("float", "double"), nullptr);
    EXPECT_NE(FindConversion("double", "float"), nullptr);
}

TEST_F(ReadByNameConversion, LaterRegistrationReplacesTheConverter)
{
    // Takes no notice of the reader and writes a fixed value, so a 42 in the field can only have
    // come from this converter.
    const ValueConverter fortyTwo = [](void* destination, SafeBinaryRead&)
    {
        const int32_t value = 42;
        std::memcpy(destination, &value, sizeof(value));
        return true;
    };
    // The stored type name is used by no other test here, so replacing its entry does not disturb
    // the default conversions.
    RegisterConversion("TestFixed16", "SInt32", fortyTwo);
    EXPECT_EQ(FindConversion("TestFixed16", "SInt32"), fortyTwo);
    // Registering null replaces the entry as well, and the lookup then answers as if there were no
    // conversion.
    RegisterConversion("TestFixed16", "SInt32", nullptr);
    EXPECT_EQ(FindConversion("TestFixed16", "SInt32"), nullptr);

    RegisterConversion("TestFixed16", "SInt32", fortyTwo);
    const TypeTree tree = Record("Probe", "Base", {Leaf("TestFixed16", "value", 2)});
    Probe<int32_t> probe{"SInt32", 0};
    // The stored value is 1, so reading 42 shows that the record reader used the registered
    // converter and not the bytes.
    ReadRecord(probe, tree, StoredBytes(false).Put(uint16_t(1)).Get());
    EXPECT_EQ(probe.value, 42);
}
} // namespace
