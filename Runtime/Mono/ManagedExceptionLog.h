#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Object;
struct MonoObject;

// Script exceptions and script stack traces in the player log.

// Logs a managed exception that reached the engine as one record: its type,
// message and managed stack, placed at the innermost frame that lies in the
// game's own folder ("(at file:line)"), about context (may be null), with an
// optional prefix.
void LogManagedException(MonoObject* exception, Object* context, std::string_view prefix = {});

// The log callback installed with the scripting runtime: while a script
// is on the calling thread's stack, every record that does not carry its own
// stack gets the script stack appended and points at the script's file and
// line. Returns at once on a thread the runtime does not know or that runs
// no managed code, so any thread may log.
void AppendManagedStackTrace(std::string& message, int32_t errorCode, std::string& file, int32_t& line, uint32_t mode,
                             Object* context);

// Reads the next "(at file:line)" at or after position: the file (with
// backslashes turned into slashes) and the line; position moves to the ':'.
// False when there is none.
bool ParseStackTraceLocation(std::string_view text, size_t& position, int32_t& line, std::string& file);
// Points file and line at the first location of the stack when it lies in
// the base folder or is relative; otherwise at the first later location that
// is relative, else still the first (then answers true). False and nothing
// changed when the text names no location; false as well when the first
// location is used.
bool ExtractFileAndLineFromStackTrace(std::string_view text, int32_t& line, std::string& file);
