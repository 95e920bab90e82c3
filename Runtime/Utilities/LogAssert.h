#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

class Object;

// Flag bits passed with every report. The logger itself reads only
// kLogNoStackTrace; the other bits are handed on to the log callback.
enum LogMode : uint32_t
{
    kLogError = 1,
    kLogAssert = 2,
    kLogNotice = 4,
    kLogFatalMarker = 0x10,
    kLogNoStackTrace = 0x20,
    kLogScriptException = 0x100,
    kLogScriptingNotice = 0x1000,
    kLogStackTraceOnly = 0x4000,
    kLogFatalMarker2 = 0x8000,
    kLogFatal = kLogError | kLogFatalMarker | kLogFatalMarker2,
};

// May rewrite message, file and line before the line is printed. Installed by
// the scripting host to append managed stack traces.
using LogCallback = void (*)(std::string& message, int32_t errorCode, std::string& file, int32_t& line, uint32_t mode,
                             Object* context);

// The engine's one reporting channel: formats one line and prints it with
// PrintToConsole. A report made while another is being printed on the same
// thread (including from inside the callback) is dropped. Never throws and
// never stops the program, whatever the mode.
void LogMessage(const char* message, int32_t errorCode, const char* file, int32_t line, uint32_t mode, Object* context,
                int32_t identifier = 0);
void LogStringMessage(const std::string& message, int32_t errorCode, const char* file, int32_t line, uint32_t mode,
                      Object* context, int32_t identifier = 0);

// Installs or (with null) removes the callback. Main thread only.
void SetLogCallback(LogCallback callback);

// printf-style output without file or line; one whole write per call,
// serialised across threads, flushed at once.
void PrintToConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same channel for text that needs no formatting; empty text writes nothing.
void WriteToConsole(std::string_view text);

// Where PrintToConsole writes. The default writes to standard output and
// flushes; tests install their own to read what was printed.
using ConsoleWriter = void (*)(const char* text, size_t length);
ConsoleWriter SetConsoleWriter(ConsoleWriter writer);

// printf-style formatting into a 10240-byte buffer; longer output is cut to
// 10239 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list arguments);

// Shorthands for reports from engine code, with this source position.
#define ErrorString(message) LogStringMessage((message), 0, __FILE__, __LINE__, kLogError, nullptr)
#define ErrorStringObject(message, object) LogStringMessage((message), 0, __FILE__, __LINE__, kLogError, (object))
#define WarningString(message) LogStringMessage((message), 0, __FILE__, __LINE__, kLogNotice, nullptr)
#define WarningStringObject(message, object) LogStringMessage((message), 0, __FILE__, __LINE__, kLogNotice, (object))
#define LogString(message) LogStringMessage((message), 0, __FILE__, __LINE__, kLogNotice, nullptr)
