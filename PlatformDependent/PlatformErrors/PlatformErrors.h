#pragma once

#include <string>

// Failures of the platform layers that the player may turn fatal. Each report
// is printed to the log at once and kept, so the fatal error dialog can show
// everything that went wrong before it under its details. Main thread only.

// printf-style; the text is cut to 2047 characters. Printed followed by a line
// feed, then appended to the details after "\r\n" when they are not empty.
void ReportPlatformError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The system's text of an errno value, as the C library words it for the
// user's language; "Unknown error [<code>]" for a value the system has no
// text for. Any thread.
std::string FormatSystemErrorMessage(int code);

// Every line reported so far, separated by "\r\n".
const std::string& GetPlatformErrorDetails();
void ClearPlatformErrorDetails();

// Shows the message with the collected details and ends the process with exit
// code 1 (a normal exit: the exit handlers run, so the display mode is
// restored). Never returns.
[[noreturn]] void ShowFatalErrorAndExit(const char* message);

// Shows a fatal error to the person at the machine: the player installs its
// message box; the default only prints the message and the details to
// standard error. Null restores the default.
using FatalErrorPresenter = void (*)(const char* message, const std::string& details);
void SetFatalErrorPresenter(FatalErrorPresenter presenter);
