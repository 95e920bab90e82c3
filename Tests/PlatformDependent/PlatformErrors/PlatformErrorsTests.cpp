/*
 * Checks the texts for system error codes, including negative and unknown ones, and the collecting
 * of reported errors.
 */
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"

#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

TEST(PlatformErrorsTest, SystemErrorMessagesAreTheSystemsTextOrSayUnknown)
{
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {0, "Success"},
        {ENOENT, "No such file or directory"},
        {EACCES, "Permission denied"},
        {ENOSPC, "No space left on device"},
        {-1, "Unknown error [-1]"},
        {100000, "Unknown error [100000]"},
        {INT_MIN, "Unknown error [-2147483648]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatSystemErrorMessage(c.code), c.text) << c.code;
}

TEST(PlatformErrorsTest, ReportsArePrintedAndCollectedAsDetails)
{
    // The details outlive a test, so earlier reports have to go first.
    ClearPlatformErrorDetails();
    LogCapture log;
    ReportPlatformError("first %d", 1);
    ReportPlatformError("%s", std::string(3000, 'x').c_str());
    EXPECT_TRUE(log.Contains("first 1\n")) << log.GetText();
    // Details are joined by "\r\n" with none at the end, and the 3000 letters are cut to 2047.
    EXPECT_EQ(GetPlatformErrorDetails(), "first 1\r\n" + std::string(2047, 'x'));
    ClearPlatformErrorDetails();
    EXPECT_EQ(GetPlatformErrorDetails(), "");
}
