/*
 * Writes script exceptions to the log and adds the script stack to other records. Both paths get
 * their text from a managed helper in the common classes, then let
 * ExtractFileAndLineFromStackTrace choose the source location the record points at. Exception
 * records carry the no-stack flag, which makes AppendManagedStackTrace return at once, so they do
 * not get a second stack.
 */
#include "Runtime/Mono/ManagedExceptionLog.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cctype>

using namespace MonoAPI;

namespace
{
// A script exception carries its own stack, so the log callback leaves it.
constexpr uint32_t kScriptExceptionMode = kLogNotice | kLogNoStackTrace | kLogScriptException;

bool IsRunningScriptCode()
{
    // The domain is read from thread-local storage and is null on a thread
    // the runtime does not know; only then may the runtime be asked more.
    return mono_domain_get() != nullptr && mono_thread_current() != nullptr &&
           mono_method_get_last_managed() != nullptr;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}
} // namespace

// For "(at Assets/A.cs:42)" the file is Assets/A.cs and the line is 42. The outputs are written
// only after both the opening mark and the colon are found, so a false result leaves them as they
// were.
bool ParseStackTraceLocation(std::string_view text, size_t& position, int32_t& line, std::string& file)
{
    constexpr std::string_view kOpening = "(at ";
    const size_t opening = text.find(kOpening, position);
    if (opening == std::string_view::npos)
        return false;
    const size_t fileStart = opening + kOpening.size();
    const size_t colon = text.find(':', fileStart);
    if (colon == std::string_view::npos)
        return false;
    file = std::string(text.substr(fileStart, colon - fileStart));
    ConvertBackslashesToSlashes(file);
    int64_t number = 0;
    for (size_t i = colon + 1; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        number = number < INT32_MAX ? number * 10 + (text[i] - '0') : number;
    line = static_cast<int32_t>(number < INT32_MAX ? number : INT32_MAX);
    // Leaving position beyond the opening mark lets a caller's loop reach the next location
    // instead of finding this one again.
    position = colon;
    return true;
}

bool ExtractFileAndLineFromStackTrace(std::string_view text, int32_t& line, std::string& file)
{
    size_t position = 0;
    int32_t firstLine = 0;
    std::string firstFile;
    if (!ParseStackTraceLocation(text, position, firstLine, firstFile))
        return false;
    file = firstFile;
    line = firstLine;
    const std::string& baseFolder = GetBaseFolder();
    if ((!baseFolder.empty() && StartsWith(firstFile, baseFolder)) || !IsAbsolutePath(firstFile))
        return false;
    int32_t nextLine = 0;
    std::string nextFile;
    // Only a relative path ends the search. If /lib/List.cs:10 lies outside the base folder and
    // Assets/A.cs:42 follows, the result is Assets/A.cs and 42; without a relative path the first
    // location stays.
    while (ParseStackTraceLocation(text, position, nextLine, nextFile))
    {
        if (!IsAbsolutePath(nextFile))
        {
            file = nextFile;
            line = nextLine;
            break;
        }
    }
    return true;
}

void LogManagedException(MonoObject* exception, Object* context, std::string_view prefix)
{
    if (exception == nullptr)
        return;
    MonoManager* manager = GetMonoManager();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromException : nullptr;
    std::string text;
    if (extract != nullptr)
    {
        void* arguments[] = {exception};
        MonoObject* nested = nullptr;
        MonoObject* result = mono_runtime_invoke(extract, nullptr, arguments, &nested);
        if (nested != nullptr)
        {
            // One plain notice replaces the whole record; logging the nested exception through
            // this same function could repeat without end.
            LogMessage("Couldn't extract exception string from exception", 0, __FILE__, __LINE__, kLogNotice, context);
            return;
        }
        text = ManagedStringToString(reinterpret_cast<MonoString*>(result));
    }
    else
    {
        // Without the engine assembly the type is all that can be told.
        MonoClass* klass = mono_object_get_class(exception);
        text = std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
    }
    if (!prefix.empty())
        text.insert(0, prefix);

    // Text that names no location keeps these values: an empty file name and line -1.
    std::string file;
    int32_t line = -1;
    ExtractFileAndLineFromStackTrace(text, line, file);
    LogStringMessage(text, 0, file.c_str(), line, kScriptExceptionMode, context);
}

void AppendManagedStackTrace(std::string& message, int32_t /*errorCode*/, std::string& file, int32_t& line,
                             uint32_t mode, Object* /*context*/)
{
    if ((mode & kLogNoStackTrace) != 0 || !IsRunningScriptCode())
        return;
    MonoManager* manager = GetMonoManager();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStackTrace : nullptr;
    if (extract == nullptr)
        return;
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(extract, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        // Printed straight to the console, since a log record made inside the log callback could
        // lead back into it.
        PrintToConsole("Failed to extract mono stacktrace from Log message\n");
        return;
    }
    const std::string stack = ManagedStringToString(reinterpret_cast<MonoString*>(result));
    if (stack.empty())
        return;
    const std::string callerFile = file;
    const int32_t callerLine = line;
    ExtractFileAndLineFromStackTrace(stack, line, file);
    if ((mode & kLogStackTraceOnly) != 0)
        message = message + "\n" + stack;
    else
        message = message + "\n" + stack + "\n[" + callerFile + " line " + std::to_string(callerLine) + "]";
}
