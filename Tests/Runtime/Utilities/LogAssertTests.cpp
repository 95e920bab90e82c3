/*
 * Checks the exact text LogMessage prints, how a registered callback changes it, and where
 * FormatString cuts long output. The logging tests create a LogCapture before the first message
 * and compare the collected text with the expected bytes. A callback stays set between calls, so
 * the fixture installs it before a test and removes it afterwards.
 */
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct LogFormatCase
{
    const char* message;
    int32_t errorCode;
    // A one-line message is followed by its location on the same line. A message containing a
    // newline gets the location on a line of its own, then an empty line. A non-zero error code
    // comes first in the parentheses.
    const char* expected;
};

class LogMessageFormat : public testing::TestWithParam<LogFormatCase>
{
};

TEST_P(LogMessageFormat, PrintsTheLineByteExact)
{
    const LogFormatCase& c = GetParam();
    LogCapture capture;
    LogMessage(c.message, c.errorCode, "Runtime/File.cpp", 42, kLogError, nullptr, 0);
    EXPECT_EQ(capture.GetText(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AllForms, LogMessageFormat,
    testing::Values(LogFormatCase{"Plain", 0, "Plain (Filename: Runtime/File.cpp Line: 42)\n"},
                    LogFormatCase{"Two\nlines", 0, "Two\nlines \n(Filename: Runtime/File.cpp Line: 42)\n\n"},
                    LogFormatCase{"Failed to connect to NAT facilitator\n", 0,
                                  "Failed to connect to NAT facilitator\n \n(Filename: Runtime/File.cpp Line: 42)\n\n"},
                    LogFormatCase{"Coded", 5, "Coded (Error: 5 Filename: Runtime/File.cpp Line: 42)\n"},
                    LogFormatCase{"Negative", -7, "Negative (Error: -7 Filename: Runtime/File.cpp Line: 42)\n"},
                    LogFormatCase{"Coded\nlines", 13,
                                  "Coded\nlines \n(Error: 13 Filename: Runtime/File.cpp Line: 42)\n\n"},
                    LogFormatCase{"", 0, " (Filename: Runtime/File.cpp Line: 42)\n"}));

// The callback rewrites what is printed, and may try to log from inside.
void AppendTraceCallback(std::string& message, int32_t, std::string& file, int32_t& line, uint32_t, Object*)
{
    // The expected output has no trace of this call: LogMessage drops reports made while the
    // callback runs.
    LogMessage("nested report", 0, "Nested.cpp", 1, kLogError, nullptr, 0);
    message += " [trace]";
    file = "Script.cs";
    line = 7;
}

class LogCallbackTest : public testing::Test
{
protected:
    void SetUp() override { SetLogCallback(AppendTraceCallback); }
    // Without this, messages of later tests would be rewritten too.
    void TearDown() override { SetLogCallback(nullptr); }
};

TEST_F(LogCallbackTest, RewritesMessageFileAndLineAndDropsNestedReports)
{
    LogCapture capture;
    LogMessage("Oops", 0, "Engine.cpp", 3, kLogError, nullptr, 0);
    EXPECT_EQ(capture.GetText(), "Oops [trace] (Filename: Script.cs Line: 7)\n");
}

TEST_F(LogCallbackTest, NoStackTraceModeBypassesTheCallback)
{
    LogCapture capture;
    LogMessage("Oops", 0, "Engine.cpp", 3, kLogError | kLogNoStackTrace, nullptr, 0);
    EXPECT_EQ(capture.GetText(), "Oops (Filename: Engine.cpp Line: 3)\n");
}

TEST(LogMessage, FatalModePrintsLikeAnErrorAndReturns)
{
    LogCapture capture;
    LogMessage("Fatal", 0, "Engine.cpp", 9, kLogFatal, nullptr, 0);
    // Appears in the output only if the fatal call returned.
    LogMessage("After", 0, "Engine.cpp", 10, kLogError, nullptr, 0);
    EXPECT_EQ(capture.GetText(), "Fatal (Filename: Engine.cpp Line: 9)\nAfter (Filename: Engine.cpp Line: 10)\n");
}

TEST(FormatString, KeepsTheLongestOutputThatFitsTheBuffer)
{
    // 10239 characters come back whole, while 20000 are cut to 10239.
    const std::string longest(10239, 'x');
    EXPECT_EQ(FormatString("%s", longest.c_str()), longest);
    const std::string tooLong(20000, 'y');
    EXPECT_EQ(FormatString("%s", tooLong.c_str()).size(), 10239u);
    EXPECT_EQ(FormatString("Allocating view ID %s.\n", "7"), "Allocating view ID 7.\n");
}
} // namespace
