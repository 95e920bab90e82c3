#pragma once

#include <string>

// Logs "Mirolex error: <message>" as an error and sets the shader-text
// module's error flag, which makes a running parse fail. line and mode are
// accepted for the caller's convenience and change nothing.
void ReportMirolexError(const std::string& message, int line = 0, int mode = 0);

bool HasMirolexError();
// The parser clears it when a parse starts.
void ClearMirolexError();
