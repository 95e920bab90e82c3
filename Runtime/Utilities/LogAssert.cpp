/*
 * Formats a report or plain text into one buffer and hands it to a replaceable writer. LogMessage
 * lets the callback rewrite the text, picks a layout and goes through PrintToConsole, which ends
 * in WriteToConsole, where the mutex is taken. A thread-local flag guards the report path alone,
 * so a callback may still print to the console directly.
 */
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
LogCallback g_LogCallback = nullptr;

// One report at a time per thread; a report from inside another is dropped.
thread_local bool t_IsLogging = false;

// Covers both the writer pointer and the call through it, so a writer is not swapped in the middle
// of a write. The mutex is not recursive: a writer must not call WriteToConsole or
// SetConsoleWriter.
std::mutex g_ConsoleMutex;

void WriteToStandardOutput(const char* text, size_t length)
{
    fwrite(text, 1, length, stdout);
    fflush(stdout);
}

ConsoleWriter g_ConsoleWriter = WriteToStandardOutput;

void PrintToConsoleV(const char* format, va_list arguments)
{
    va_list measure;
    // vsnprintf uses up the list it is given, so measuring works on a copy and the original stays
    // fresh for the second pass.
    va_copy(measure, arguments);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Negative means a formatting error, zero an empty result; neither reaches the writer.
    if (length <= 0)
        return;
    // The extra char is for the terminator, which is not written: "abc" needs four chars here and
    // three go out.
    std::vector<char> text(static_cast<size_t>(length) + 1);
    vsnprintf(text.data(), text.size(), format, arguments);
    WriteToConsole(std::string_view(text.data(), static_cast<size_t>(length)));
}
} // namespace

void WriteToConsole(std::string_view text)
{
    if (text.empty())
        return;
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    g_ConsoleWriter(text.data(), text.size());
}

void SetLogCallback(LogCallback callback)
{
    g_LogCallback = callback;
}

ConsoleWriter SetConsoleWriter(ConsoleWriter writer)
{
    std::lock_guard<std::mutex> lock(g_ConsoleMutex);
    ConsoleWriter previous = g_ConsoleWriter;
    // Null brings the standard output writer back.
    g_ConsoleWriter = writer != nullptr ? writer : WriteToStandardOutput;
    return previous;
}

void PrintToConsole(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintToConsoleV(format, arguments);
    va_end(arguments);
}

void LogMessage(const char* message, int32_t errorCode, const char* file, int32_t line, uint32_t mode, Object* context,
                int32_t /*identifier*/)
{
    if (t_IsLogging)
        return;
    t_IsLogging = true;

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    // String copies are made only for the callback, which may rewrite them.
    std::string messageCopy;
    std::string fileCopy;
    // The copies live until the function returns, because message and file point into them from
    // here on.
    if (g_LogCallback != nullptr && (mode & kLogNoStackTrace) == 0)
    {
        messageCopy = message;
        fileCopy = file;
        g_LogCallback(messageCopy, errorCode, fileCopy, line, mode, context);
        message = messageCopy.c_str();
        file = fileCopy.c_str();
    }

    // Checked after the callback, which may have added lines. Multi-line text gets its position on
    // a separate line, followed by a blank one.
    const bool hasLineFeed = strchr(message, '\n') != nullptr;
    const long lineNumber = line;
    if (errorCode == 0)
    {
        if (hasLineFeed)
            PrintToConsole("%s \n(Filename: %s Line: %li)\n\n", message, file, lineNumber);
        else
            PrintToConsole("%s (Filename: %s Line: %li)\n", message, file, lineNumber);
    }
    else
    {
        const long code = errorCode;
        if (hasLineFeed)
            PrintToConsole("%s \n(Error: %li Filename: %s Line: %li)\n\n", message, code, file, lineNumber);
        else
            PrintToConsole("%s (Error: %li Filename: %s Line: %li)\n", message, code, file, lineNumber);
    }

    t_IsLogging = false;
}

void LogStringMessage(const std::string& message, int32_t errorCode, const char* file, int32_t line, uint32_t mode,
                      Object* context, int32_t identifier)
{
    LogMessage(message.c_str(), errorCode, file, line, mode, context, identifier);
}

std::string FormatStringV(const char* format, va_list arguments)
{
    constexpr size_t kBufferSize = 10240;
    char buffer[kBufferSize];
    // Cut output is still terminated, so the string ends at the right place.
    vsnprintf(buffer, kBufferSize, format, arguments);
    return std::string(buffer);
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = FormatStringV(format, arguments);
    va_end(arguments);
    return result;
}
