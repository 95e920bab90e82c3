/*
 * Checks the stored form of the input axes from several sides: exact bytes in both byte orders, a
 * write and read back, whole serialized files, the type tree, and a reader that looks fields up by
 * name. Key codes are held as numbers in memory but stored as key names, so much of the checking
 * concerns that conversion and what becomes of names or codes without a counterpart. AppendAxis
 * and ExpectedStoredAxis describe the same axis, once as bytes and once as an object, and must be
 * changed together. ExpectSameSettings does the comparing for the tests that read axes back.
 */
#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Input/InputManagerFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
// One axis with its fields in stored order, written by hand.
StoredBytes& AppendAxis(StoredBytes& bytes, const std::string& name, const std::string& negative,
                        const std::string& positive, const std::string& altNegative, const std::string& altPositive,
                        int32_t type)
{
    // The order of these calls is the stored order that StoredLayout lists: three texts, four key
    // names with negative before positive, three floats, two flags and three integers.
    bytes.String(name).String("Move it").String("");
    bytes.String(negative).String(positive).String(altNegative).String(altPositive);
    // The two flags take one byte each, so padding must follow them before the integers; it
    // matches the align flag that StoredLayout expects on "invert".
    bytes.Float(2.5f).Float(0.25f).Float(4.0f).Bool(true).Bool(false).Align();
    // After the type come the axis 3 and the joystick number 4, the same constants that
    // ExpectedStoredAxis sets.
    return bytes.Int(type).Int(3).Int(4);
}

// Compares field by field with non-fatal checks, so one run reports each setting that differs. A
// field added to InputAxis has to be added here too, or the read-back tests will not notice its
// loss.
void ExpectSameSettings(const InputAxis& a, const InputAxis& b)
{
    EXPECT_EQ(a.m_Name, b.m_Name);
    EXPECT_EQ(a.m_DescriptiveName, b.m_DescriptiveName);
    EXPECT_EQ(a.m_DescriptiveNegativeName, b.m_DescriptiveNegativeName);
    EXPECT_EQ(a.m_PositiveButton, b.m_PositiveButton);
    EXPECT_EQ(a.m_NegativeButton, b.m_NegativeButton);
    EXPECT_EQ(a.m_AltPositiveButton, b.m_AltPositiveButton);
    EXPECT_EQ(a.m_AltNegativeButton, b.m_AltNegativeButton);
    EXPECT_EQ(a.m_Gravity, b.m_Gravity);
    EXPECT_EQ(a.m_Dead, b.m_Dead);
    EXPECT_EQ(a.m_Sensitivity, b.m_Sensitivity);
    EXPECT_EQ(a.m_Snap, b.m_Snap);
    EXPECT_EQ(a.m_Invert, b.m_Invert);
    EXPECT_EQ(a.m_Type, b.m_Type);
    EXPECT_EQ(a.m_Axis, b.m_Axis);
    EXPECT_EQ(a.m_JoyNum, b.m_JoyNum);
}

// The axis the hand-written bytes of AppendAxis describe.
InputAxis ExpectedStoredAxis(const char* name, KeyCode negative, KeyCode positive, KeyCode altNegative,
                             KeyCode altPositive, int32_t type)
{
    // m_DescriptiveNegativeName is left as constructed, which has to equal the empty third string
    // that AppendAxis writes.
    InputAxis axis;
    axis.m_Name = name;
    axis.m_DescriptiveName = "Move it";
    axis.m_NegativeButton = negative;
    axis.m_PositiveButton = positive;
    axis.m_AltNegativeButton = altNegative;
    axis.m_AltPositiveButton = altPositive;
    axis.m_Gravity = 2.5f;
    axis.m_Dead = 0.25f;
    axis.m_Sensitivity = 4.0f;
    axis.m_Snap = true;
    axis.m_Invert = false;
    axis.m_Type = type;
    axis.m_Axis = 3;
    axis.m_JoyNum = 4;
    return axis;
}

TEST_F(InputManagerTest, WritesAxesWithKeysAsNamesNegativeFirst)
{
    // The arguments run negative, positive, alternative negative, alternative positive. "Odd"
    // therefore has 37, 0 and 600 in its first three slots, and a type of 9 that must be written
    // out unchanged.
    Manager().GetAxes() = {ExpectedStoredAxis("Steer", KeyNameToCode("left"), KeyNameToCode("right"), kNoKey,
                                              KeyNameToCode("mouse 0"), kJoystickAxis),
                           ExpectedStoredAxis("Odd", 37, 0, 600, KeyNameToCode("["), 9)};
    StoredBytes expected(false);
    // The array starts with its element count, followed directly by the axes.
    expected.Int(2);
    AppendAxis(expected, "Steer", "left", "right", "", "mouse 0", kJoystickAxis);
    // Codes without a name are stored as the empty name.
    AppendAxis(expected, "Odd", "", "", "", "[", 9);
    EXPECT_EQ(WriteObject(Manager()), expected.Get());
}

TEST_F(InputManagerTest, StoredAxesReplaceTheDefaultsInEitherByteOrder)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Puts the defaults back, so the second round cannot pass merely because the first one
        // left the right axes behind.
        Manager().ResetToDefaults();
        StoredBytes stored(bigEndian);
        stored.Int(2);
        AppendAxis(stored, "Steer", "left", "right", "", "joystick 9 button 19", kKeyOrMouseButton);
        // Names that are not keys, case included, read as no key.
        AppendAxis(stored, "Fire", "Left", "mouse 7", "nonsense", "space", kKeyOrMouseButton);
        if (bigEndian)
            ReadObject(Manager(), stored.Get(), true);
        else
            ReadObject(Manager(), stored.Get());

        ASSERT_EQ(Manager().GetAxes().size(), 2u);
        // The codes are spelled out instead of looked up, so a change to the numbers behind the
        // key names shows up here: "left" is 276, "right" 275, "joystick 9 button 19" 529 and
        // "space" 32.
        ExpectSameSettings(Axis(0), ExpectedStoredAxis("Steer", 276, 275, kNoKey, 529, kKeyOrMouseButton));
        ExpectSameSettings(Axis(1), ExpectedStoredAxis("Fire", kNoKey, kNoKey, kNoKey, 32, kKeyOrMouseButton));
    }
}

TEST_F(InputManagerTest, DefaultAxesSurviveAWriteAndReadBack)
{
    // The receiving manager is built with defaults of its own, so values set by the test are
    // needed to show that the data really came from the bytes.
    Axis(3).m_DescriptiveNegativeName = "Hold";
    Axis(12).m_JoyNum = 7;
    std::vector<uint8_t> bytes = WriteObject(Manager());

    InputManager loaded(kCreateObjectUnregistered);
    // Gives the target a length of its own. The read must bring it to the stored count rather than
    // append to the axes already there or keep a tail of them.
    loaded.GetAxes().resize(40);
    ReadObject(loaded, bytes);
    ASSERT_EQ(loaded.GetAxes().size(), Manager().GetAxes().size());
    for (size_t i = 0; i < loaded.GetAxes().size(); ++i)
    {
        SCOPED_TRACE(i);
        ExpectSameSettings(loaded.GetAxes()[i], Axis(i));
    }
}

// Through a whole serialized file of every version the reader accepts, in
// both byte orders; version 3 stores no field flags, so it is read by name.
TEST_F(InputManagerTest, StoredAxesSurviveAFileOfEveryVersion)
{
    Axis(0).m_PositiveButton = 275;
    Axis(2).m_JoyNum = 3;
    for (int version : {2, 3, 4, 5, 6})
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::to_string(version) + (swapped ? " swapped" : ""));
            SerializedFileWriter writer(version, swapped);
            writer.AddEngineObject(1, Manager());
            // Declared ahead of the reader and so destroyed after it, which keeps the bytes valid
            // for as long as the reader may use them.
            const std::vector<uint8_t> file = writer.Build();
            SerializedFile reader;
            ASSERT_TRUE(reader.OpenFromMemory("mainData", file.data(), static_cast<int>(file.size()), 0));
            // The identifier 1 is the one the object was added under. The smart pointer takes over
            // the returned object, so each round frees its own.
            std::unique_ptr<Object> loaded(reader.ReadStoredObject(1, 0, kCreateObjectUnregistered));
            ASSERT_NE(loaded, nullptr);
            // The cast is unchecked and relies on the file holding nothing but an InputManager
            // under that identifier.
            InputManager& manager = static_cast<InputManager&>(*loaded);
            ASSERT_EQ(manager.GetAxes().size(), Manager().GetAxes().size());
            for (size_t i = 0; i < manager.GetAxes().size(); ++i)
                ExpectSameSettings(manager.GetAxes()[i], Axis(i));
        }
    }
}

TEST_F(InputManagerTest, AnAxisCountTheBytesCannotHoldIsRefused)
{
    // Has to exist before the read, so that the message logged during it is caught.
    LogCapture capture;
    StoredBytes stored(false);
    // Room for one axis with empty names, not for two.
    stored.Int(2);
    AppendAxis(stored, "", "", "", "", "", 0);
    ReadObject(Manager(), stored.Get());
    // Neither the defaults nor the one axis that would fit may remain: a bad count empties the
    // list as a whole.
    EXPECT_TRUE(Manager().GetAxes().empty());
    EXPECT_NE(capture.GetText(), "");
}

TEST_F(InputManagerTest, StoredLayout)
{
    TypeTree tree;
    BuildObjectTypeTree(Manager(), tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "InputManager");
    const TypeTree* axes = FindTypeTreeNodeByPath(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_EQ(axes->m_Type, "vector");
    EXPECT_EQ(axes->m_MetaFlag & kFieldFlagSetting, kFieldFlagSetting);
    // In the type tree a vector holds an "Array" node, and the element type is described by the
    // "data" node below it.
    const TypeTree* element = FindTypeTreeNodeByPath(tree, "m_Axes.Array.data");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->m_Type, "InputAxis");

    // One axis on its own, so each field shows its own flags rather than
    // those it inherits from "m_Axes".
    TypeTree axisTree;
    TypeTreeBuildTransfer builder(axisTree, kTransferNoOptions, nullptr, 0);
    InputAxis sample;
    builder.Transfer(sample, "data");
    const TypeTree* axis = &axisTree;
    EXPECT_EQ(axis->m_Type, "InputAxis");
    // This is the layout version of the axis itself, separate from the file versions 2 to 6 used
    // above.
    EXPECT_EQ(axis->m_Version, 3);

    // The rows stand in stored order, because the loop below pairs them with the tree's children
    // by position.
    const struct
    {
        const char* name;
        const char* type;
        bool setting;
        bool alignedAfter;
    } fields[] = {
        {"m_Name", "string", false, false},
        {"descriptiveName", "string", false, false},
        {"descriptiveNegativeName", "string", false, false},
        {"negativeButton", "string", true, false},
        {"positiveButton", "string", true, false},
        {"altNegativeButton", "string", false, false},
        {"altPositiveButton", "string", false, false},
        {"gravity", "float", false, false},
        {"dead", "float", false, false},
        {"sensitivity", "float", true, false},
        {"snap", "bool", false, false},
        {"invert", "bool", false, true},
        {"type", "int", true, false},
        {"axis", "int", false, false},
        {"joyNum", "int", false, false},
    };
    // Must be fatal: the loop advances the child iterator once per row without testing for the
    // end, so a shorter child list would be read past its end.
    ASSERT_EQ(axis->m_Children.size(), std::size(fields));
    auto child = axis->m_Children.begin();
    for (const auto& field : fields)
    {
        SCOPED_TRACE(field.name);
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type);
        EXPECT_EQ((child->m_MetaFlag & kFieldFlagSetting) != 0, field.setting);
        EXPECT_EQ((child->m_MetaFlag & kFieldFlagAlignAfter) != 0, field.alignedAfter);
        ++child;
    }
}
// A reader by field name over stored data that holds only some string
// fields; every other field is absent and must keep its value.
class PartialFieldReader : public TransferKind<true, false, false, false>
{
public:
    explicit PartialFieldReader(std::map<std::string, std::string> stored)
        : TransferKind(kTransferNoOptions)
        , m_Stored(std::move(stored))
    {
    }

    // Copies a value when the field is a string and its name is in the map. In the other cases the
    // data is not touched, which is how an absent field appears to the caller.
    template <class T> void Transfer(T& data, const char* name, FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
        auto it = m_Stored.find(name);
        if constexpr (std::is_same_v<T, std::string>)
        {
            if (it != m_Stored.end())
                data = it->second;
        }
    }
    // The remaining operations do nothing, but they must exist because InputAxis::Transfer is
    // compiled against this class.
    template <class T> void TransferWithTypeName(T&, const char*, const char*, FieldMetaFlags = kFieldFlagsNone) {}
    void AlignTo4() {}
    void DeclareVersion(int) {}

private:
    std::map<std::string, std::string> m_Stored;
};

TEST(InputAxisByName, AbsentKeyFieldsKeepTheirKeys)
{
    InputAxis axis;
    axis.m_Name = "Steer";
    axis.m_PositiveButton = KeyNameToCode("right");
    axis.m_NegativeButton = KeyNameToCode("left");
    axis.m_AltPositiveButton = KeyNameToCode("d");
    axis.m_AltNegativeButton = KeyNameToCode("a");

    // Sets a missing field against an empty one: "negativeButton" is absent and keeps "left",
    // while "altNegativeButton" is present but empty and so clears the key to kNoKey.
    PartialFieldReader reader({{"positiveButton", "joystick 3 button 2"}, {"altNegativeButton", ""}});
    axis.Transfer(reader);
    EXPECT_EQ(axis.m_PositiveButton, JoystickButtonKeyCode(3, 2));
    EXPECT_EQ(axis.m_NegativeButton, KeyNameToCode("left"));
    EXPECT_EQ(axis.m_AltPositiveButton, KeyNameToCode("d"));
    EXPECT_EQ(axis.m_AltNegativeButton, kNoKey);
    EXPECT_EQ(axis.m_Name, "Steer");
}
} // namespace
