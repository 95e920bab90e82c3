/*
 * Checks how script stack traces are turned into file and line positions, and how those end up in
 * log records. The fixture tests feed hand-written stack text to the parser and need no runtime.
 * The others run in a child process, where real script frames are on the stack while a record is
 * written, either by a thrown exception or by a script calling back into the engine. Their
 * expected line numbers are looked up through marker comments in the script sources.
 */
#include "Runtime/Mono/ManagedExceptionLog.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
using namespace MonoAPI;

// These tests run in the test process itself, so the base folder set for them is emptied again
// afterwards rather than left for later tests.
class StackTraceLocationTest : public testing::Test
{
protected:
    // The folder decides which absolute paths count as the game's: /games/Data/Foo.cs lies below
    // it, /build/Engine.cs does not.
    void SetUp() override { SetBaseFolder("/games/Data"); }
    void TearDown() override { SetBaseFolder(""); }
};

TEST_F(StackTraceLocationTest, RecordPointsAtTheInnermostFrameOfTheGame)
{
    struct Case
    {
        const char* what;
        const char* stack;
        // True when the first location in the stack lies outside the game, whether or not a later
        // frame of the game is found.
        bool answer;
        const char* file;
        int32_t line;
    };
    const Case cases[] = {
        {"relative first frame", "Foo:Update () (at Assets/Scripts/Foo.js:12)\n", false, "Assets/Scripts/Foo.js", 12},
        {"first frame in the base folder", "Foo:Update () (at /games/Data/Foo.cs:3)\nBar:Run () (at Assets/Bar.cs:9)\n",
         false, "/games/Data/Foo.cs", 3},
        {"engine frames before the game's",
         "Engine:Call () (at /build/Engine.cs:40)\nFoo:Update () (at Assets/Foo.cs:7)\n", true, "Assets/Foo.cs", 7},
        {"no relative frame at all", "Engine:Call () (at /build/Engine.cs:40)\nMore:Call () (at /build/More.cs:2)\n",
         true, "/build/Engine.cs", 40},
        {"backslashes", "Foo:Update () (at Assets\\Scripts\\Foo.cs:5)\n", false, "Assets/Scripts/Foo.cs", 5},
        {"no location", "Foo:Update ()\n", false, "unchanged", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Neither value can come out of the stacks below, so the last case shows that a trace
        // without a location leaves both outputs untouched.
        std::string file = "unchanged";
        int32_t line = -1;
        EXPECT_EQ(ExtractFileAndLineFromStackTrace(c.stack, line, file), c.answer);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(line, c.line);
    }
}

TEST_F(StackTraceLocationTest, EachLocationIsReadInTurn)
{
    const std::string stack = "A:a () (at one.cs:1)\nB:b () (at two.cs:22)\nC:c () (at three.cs)\n";
    // Each call reads from this position and moves it past the location it found. Resetting it
    // between calls would give one.cs again.
    size_t position = 0;
    int32_t line = 0;
    std::string file;
    ASSERT_TRUE(ParseStackTraceLocation(stack, position, line, file));
    EXPECT_EQ(file, "one.cs");
    EXPECT_EQ(line, 1);
    ASSERT_TRUE(ParseStackTraceLocation(stack, position, line, file));
    EXPECT_EQ(file, "two.cs");
    EXPECT_EQ(line, 22);
    // A location without a colon ends the walk.
    EXPECT_FALSE(ParseStackTraceLocation(stack, position, line, file));
}

TEST(ManagedExceptionLog, ScriptExceptionIsLoggedOnceWithItsFileAndLine)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            MonoObject* target = runtime.NewScriptObject("CallTarget");
            // The zero asks for the overload of Throw without parameters.
            MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(target), "Throw", 0);
            LogCapture log;
            EXPECT_EQ(InvokeManagedMethodChecked(nullptr, target, method, nullptr, nullptr), nullptr);
            // The line is searched for by its marker, so editing the script does not break the
            // expectation; 0 would mean that the marker was not found.
            const int line = FindScriptSourceLine("CallTargets.cs", "// throw site");
            ASSERT_NE(line, 0);
            const std::string text = log.GetText();
            // Finding the text at position 0 means the record opens with the exception's message,
            // followed directly by its innermost frame.
            EXPECT_EQ(
                text.find("InvalidOperationException: thrown by a script\nCallTarget:Throw () (at CallTargets.cs:" +
                          std::to_string(line) + ")"),
                0u)
                << text;
            EXPECT_NE(text.find("(Filename: CallTargets.cs Line: " + std::to_string(line) + ")"), std::string::npos)
                << text;
            // One record: the log callback adds no second stack to it.
            EXPECT_EQ(text.find("Filename:"), text.rfind("Filename:")) << text;
        });
}

// Bound below as the body of a managed method taking (String, Int32), so its parameters must match
// that signature. The mode therefore arrives signed and is cast back to the flags it carries.
void LogFromEngine(MonoString* message, int32_t mode)
{
    LogStringMessage(ManagedStringToString(message), 0, "Engine/Source.cpp", 77, static_cast<uint32_t>(mode), nullptr);
}

// Records written while a script runs carry the script's stack and point at
// the script's line; the engine position stays in brackets unless the record
// is a script's own log call.
TEST(ManagedExceptionLog, RecordsWrittenDuringAScriptCarryItsStack)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            // The binding has to exist before the script's first call to the method, because that
            // is when Mono looks it up by this "Class::Method" name.
            mono_add_internal_call("EngineCalls::LogFromEngine", reinterpret_cast<const void*>(&LogFromEngine));
            const std::string scriptLine = std::to_string(FindScriptSourceLine("EngineCalls.cs", "// log site"));
            struct Case
            {
                uint32_t mode;
                const char* expected;
            };
            // The internal call's own frame comes first, without a location.
            const std::string withStack =
                "warning\nEngineCalls:LogFromEngine (String, Int32)\nEngineCalls:Log (String, "
                "Int32) (at EngineCalls.cs:" +
                scriptLine + ")";
            // With kLogStackTraceOnly the bracketed engine position is gone and a lone space
            // remains on its line. Both texts stop before the line number, which the loop appends
            // along with the closing bracket.
            const Case cases[] = {
                {kLogNotice, "\n[Engine/Source.cpp line 77] \n(Filename: EngineCalls.cs Line: "},
                {kLogNotice | kLogStackTraceOnly, "\n \n(Filename: EngineCalls.cs Line: "},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.mode);
                LogCapture log;
                int32_t mode = static_cast<int32_t>(c.mode);
                // Mono takes a reference argument as the object itself but a value argument by
                // address, hence the pointer to mode.
                void* arguments[] = {NewManagedString("warning"), &mode};
                runtime.CallStatic("EngineCalls", "Log", arguments);
                EXPECT_EQ(log.GetText().find(withStack), 0u) << log.GetText();
                EXPECT_NE(log.GetText().find(c.expected + scriptLine + ")"), std::string::npos) << log.GetText();
            }

            // A record that brings its own stack is left alone.
            LogCapture log;
            int32_t mode = kLogNotice | kLogNoStackTrace;
            void* arguments[] = {NewManagedString("plain"), &mode};
            runtime.CallStatic("EngineCalls", "Log", arguments);
            EXPECT_EQ(log.GetText(), "plain (Filename: Engine/Source.cpp Line: 77)\n");

            // Outside script code, and on a thread the runtime does not know,
            // records stay as they are.
            log.Clear();
            LogStringMessage("from the engine", 0, "Engine/Source.cpp", 5, kLogNotice, nullptr);
            // Joining at once ensures that the worker's record is complete and comes second before
            // the log is read.
            std::thread([] { LogStringMessage("from a worker", 0, "Engine/Worker.cpp", 6, kLogNotice, nullptr); })
                .join();
            EXPECT_EQ(log.GetText(), "from the engine (Filename: Engine/Source.cpp Line: 5)\n"
                                     "from a worker (Filename: Engine/Worker.cpp Line: 6)\n");
        });
}
} // namespace
