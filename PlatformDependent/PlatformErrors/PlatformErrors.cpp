#include "PlatformDependent/PlatformErrors/PlatformErrors.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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
    if (!g_Details.empty())
        g_Details += "\r\n";
    g_Details += line;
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
