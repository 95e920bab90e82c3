/*
 * Gathers error lines in g_Details and can end the process showing them. ReportPlatformError logs
 * and appends each line; ShowFatalErrorAndExit gives its message and all that was gathered to
 * g_Presenter, then exits. Both globals are used without a lock, while FormatSystemErrorMessage
 * touches neither.
 */
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::string g_Details;

void PrintToStandardError(const char* message, const std::string& details)
{
    std::fprintf(stderr, "%s\n", message);
    if (!details.empty())
        std::fprintf(stderr, "Details:\n%s\n", details.c_str());
}

FatalErrorPresenter g_Presenter = &PrintToStandardError;
} // namespace

void ReportPlatformError(const char* format, ...)
{
    char line[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);

    PrintToConsole("%s\n", line);
    // The separator goes between lines only: reports "a" and "b" give "a\r\nb".
    if (!g_Details.empty())
        g_Details += "\r\n";
    g_Details += line;
}

std::string FormatSystemErrorMessage(int code)
{
    // The C library words an unknown value in its own way; the description
    // table says whether there is a text at all.
    if (strerrordesc_np(code) == nullptr)
    {
        char unknown[100];
        std::snprintf(unknown, sizeof(unknown), "Unknown error [%i]", code);
        return unknown;
    }
    char buffer[256];
    // This is the GNU strerror_r, which returns the text's address; that need not be buffer, so
    // the result must be used.
    return strerror_r(code, buffer, sizeof(buffer));
}

const std::string& GetPlatformErrorDetails()
{
    return g_Details;
}

void ClearPlatformErrorDetails()
{
    g_Details.clear();
}

void ShowFatalErrorAndExit(const char* message)
{
    PrintToConsole("%s\n", message);
    g_Presenter(message, g_Details);
    std::exit(1);
}

void SetFatalErrorPresenter(FatalErrorPresenter presenter)
{
    g_Presenter = presenter != nullptr ? presenter : &PrintToStandardError;
}
