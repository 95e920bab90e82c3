/*
 * Moves strings, arrays and value records between engine and managed memory and checks that
 * contents, lengths and layouts survive. Text is compared in both directions, with malformed input
 * expected to become empty rather than null. Arrays are filled from packed and strided engine
 * data, and arrays of references are put through garbage collections. The layout test compares
 * managed field offsets and sizes with the engine's, since raw copies between the two depend on
 * their agreement.
 */
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedValueLayout.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
using namespace MonoAPI;

// Copies by the string's own length and not up to a terminator, so a zero character inside the
// text would be kept. The string must not be null.
std::u16string ManagedCharacters(MonoString* string)
{
    return std::u16string(reinterpret_cast<const char16_t*>(mono_string_chars(string)),
                          static_cast<size_t>(mono_string_length(string)));
}

// Engine text into scripts and back, through both conversion paths (short
// ASCII narrowed directly, everything else by the runtime).
TEST(ManagedStrings, TextCrossesBothWaysAndBadTextBecomesEmpty)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            struct Case
            {
                const char* what;
                std::string text;
                std::u16string managed;
            };
            // The two lengths lie on either side of 256 characters and must convert alike;
            // different letters keep the results distinguishable.
            const std::string ascii256(256, 'a');
            const std::string ascii257(257, 'b');
            // The non-ASCII case turns six UTF-8 bytes into three UTF-16 units (1, 2 and 3 bytes
            // long). The last turns four bytes into a surrogate pair, so one character there has a
            // managed length of 2.
            const Case cases[] = {
                {"empty", "", u""},
                {"short ascii", "Player", u"Player"},
                {"256 ascii", ascii256, std::u16string(256, u'a')},
                {"257 ascii", ascii257, std::u16string(257, u'b')},
                {"non-ascii", "a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
                {"outside the basic plane", "\xF0\x9F\x8E\xAE", u"\U0001F3AE"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                MonoString* managed = NewManagedStringFromString(c.text);
                ASSERT_NE(managed, nullptr);
                EXPECT_EQ(ManagedCharacters(managed), c.managed);
                EXPECT_EQ(ManagedStringToString(managed), c.text);
            }

            // Counted bytes need no terminating zero.
            EXPECT_EQ(ManagedCharacters(NewManagedStringFromChars("Playerless", 6)), u"Player");
            // A null C string also becomes an empty managed string, so callers get an object they
            // can use.
            EXPECT_EQ(ManagedCharacters(NewManagedString(nullptr)), u"");
            // An empty view has no characters at all.
            EXPECT_EQ(ManagedCharacters(NewManagedStringFromChars(nullptr, 0)), u"");

            // Bytes that are not UTF-8 never reach a script as null.
            for (const char* invalid : {"\xFF\xFE", "ab\xC3", "\xE2\x28\xA1", "\xC0\xAF"})
            {
                // The inputs are bytes that UTF-8 does not use, a lead byte cut off at the end, a
                // lead byte followed by a non-continuation byte, and an overlong encoding. The
                // whole text is given up: the valid "ab" of the second is not kept.
                MonoString* managed = NewManagedString(invalid);
                ASSERT_NE(managed, nullptr) << invalid;
                EXPECT_EQ(mono_string_length(managed), 0) << invalid;
            }

            // A managed string the runtime cannot express in UTF-8.
            EXPECT_EQ(runtime.CallStaticForString("Strings", "LoneSurrogate"), "");
            EXPECT_EQ(ManagedStringToString(nullptr), "");

            // A long string built by a script, past the narrowing buffer.
            void* arguments[] = {NewManagedString("\xC3\xA9x"), nullptr};
            // 300 repeats of a two-character text make 600 UTF-16 units and 900 bytes of UTF-8.
            int32_t count = 300;
            arguments[1] = &count;
            std::string expected;
            for (int i = 0; i < count; ++i)
                expected += "\xC3\xA9x";
            EXPECT_EQ(runtime.CallStaticForString("Strings", "Repeat", arguments), expected);
        });
}

// Works on plain buffers, so no runtime or child process is needed.
TEST(ManagedStrings, AsciiCopyStopsAtTheFirstWideCharacter)
{
    const char16_t characters[] = u"ab\u00E9d";
    char destination[4] = {'-', '-', '-', '-'};
    EXPECT_FALSE(CopyAsciiFromUtf16(destination, reinterpret_cast<const uint16_t*>(characters), 4));
    // The copy writes as it goes: 'a' and 'b' are already in place when U+00E9 stops it, and the
    // rest keeps its dashes. After a false result the destination therefore holds a partial copy.
    EXPECT_EQ(std::string(destination, 4), "ab--");
    // Limited to the first two characters, the same source is pure ASCII and succeeds.
    EXPECT_TRUE(CopyAsciiFromUtf16(destination, reinterpret_cast<const uint16_t*>(characters), 2));
}

TEST(ManagedArrays, EngineDataBecomesValueArrays)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            const CommonScriptingClasses& classes = runtime.GetManager().GetCommonClasses();

            // Without a source the count of 5 is ignored and the array is empty, so nothing is
            // read through the null pointer.
            EXPECT_EQ(GetManagedArrayLength(NewManagedArrayFromData(nullptr, 5, classes.vector3)), 0u);

            const Vector3f points[] = {{1, 2, 3}, {4, 5, 6}};
            MonoArray* packed = NewManagedArrayFromData(points, 2, classes.vector3);
            ASSERT_EQ(GetManagedArrayLength(packed), 2u);
            EXPECT_EQ(GetManagedArrayData<Vector3f>(packed)[1], (Vector3f{4, 5, 6}));

            // Every second float of a strided source.
            const float interleaved[] = {10, -1, 20, -1, 30, -1};
            // The stride is in bytes: 2 * 4 = 8 puts the elements at bytes 0, 8 and 16, which hold
            // 10, 20 and 30.
            MonoArray* strided = NewManagedArrayFromStridedData(interleaved, 3, classes.single, 2 * sizeof(float));
            ASSERT_EQ(GetManagedArrayLength(strided), 3u);
            EXPECT_EQ(GetManagedArrayData<float>(strided)[2], 30.0f);

            // The length of a multidimensional array is its total element count: 3 * 4 = 12, and 2
            // * 3 * 4 = 24 below.
            EXPECT_EQ(GetManagedArrayLength(NewManaged2DArray(3, 4, classes.int32)), 12u);
            EXPECT_EQ(GetManagedArrayLength(NewManaged3DArray(2, 3, 4, classes.byteClass)), 24u);

            LogCapture log;
            // String elements are references, and engine bytes copied over them would not be valid
            // object pointers. The request is refused with an empty array and a log message.
            MonoArray* refused = NewManagedArrayFromData(points, 2, classes.string);
            EXPECT_EQ(GetManagedArrayLength(refused), 0u);
            EXPECT_TRUE(log.Contains("An array of String cannot be filled from engine data")) << log.GetText();
        });
}

// References stored into an array go through the write barrier: the array
// is old and its new elements young, so only the barrier tells the
// collector that they are reachable.
TEST(ManagedArrays, StoredReferencesSurviveCollections)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            constexpr size_t kCount = 64;
            MonoArray* array = NewManagedObjectArray(runtime.GetManager().GetCommonClasses().string, kCount);
            // The 0 makes this a strong handle that does not pin: the array stays alive but may
            // move, so its address is fetched again after collections.
            const uint32_t arrayHandle = mono_gchandle_new(reinterpret_cast<MonoObject*>(array), 0);
            // Collecting before the loop moves the array out of the youngest generation, while the
            // strings stored afterwards are new.
            mono_gc_collect(mono_gc_max_generation());
            array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(arrayHandle));
            for (size_t i = 0; i < kCount; ++i)
                SetManagedArrayElement(array, i,
                                       reinterpret_cast<MonoObject*>(NewManagedStringFromString(std::to_string(i))));
            // The young collection comes first because it relies on the barrier's record of old
            // objects pointing to young ones. A full collection alone would trace the array anyway
            // and could hide a missing barrier.
            mono_gc_collect(0);
            mono_gc_collect(mono_gc_max_generation());
            array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(arrayHandle));
            for (size_t i = 0; i < kCount; ++i)
                EXPECT_EQ(ManagedStringToString(reinterpret_cast<MonoString*>(GetManagedArrayElement(array, i))),
                          std::to_string(i));
            mono_gchandle_free(arrayHandle);
        });
}

TEST(ManagedValueLayout, EngineRecordsMatchAndDifferencesAreNamed)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            LogCapture log;
            EXPECT_TRUE(CheckEngineValueLayouts(runtime.GetManager().GetCommonClasses())) << log.GetText();

            // The expected fields are packed floats at 0, 4 and 8, which makes 12 bytes, so the
            // managed record is refused for its size.
            EXPECT_FALSE(CheckManagedValueLayout(runtime.GetScriptClass("PaddedVector3"), "PaddedVector3",
                                                 sizeof(Vector3f), {{"x", 0}, {"y", 4}, {"z", 8}}));
            EXPECT_TRUE(log.Contains("The managed record PaddedVector3 is 16 bytes but the engine's is 12"))
                << log.GetText();
            // The size of 8 bytes agrees here, so only the comparison of field offsets can notice
            // that x and y have changed places.
            EXPECT_FALSE(CheckManagedValueLayout(runtime.GetScriptClass("SwappedVector2"), "SwappedVector2",
                                                 2 * sizeof(float), {{"x", 0}, {"y", 4}}));
            EXPECT_TRUE(log.Contains("The field SwappedVector2.x lies at byte 4 in the managed record but at 0"))
                << log.GetText();
            // A class that was not found is reported by name and answered with false instead of
            // being inspected.
            EXPECT_FALSE(CheckManagedValueLayout(nullptr, "Missing", 4, {}));
            EXPECT_TRUE(log.Contains("The managed record Missing is missing")) << log.GetText();
        });
}
} // namespace
