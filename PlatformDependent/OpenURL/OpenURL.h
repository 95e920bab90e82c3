#pragma once

#include <string>
#include <string_view>
#include <vector>

// Opens a web or mail address in the user's programs (xdg-open). Only
// http, https and mailto addresses are opened, each as one argument of a
// fixed argument vector: no shell ever reads it, and it can never pose as an
// option. Main thread only.

// False, with a log line, when the address is refused or cannot be handed on.
// Addresses of 400 UTF-16 units or more are refused.
bool OpenURL(std::string_view url);

// Starts a program with this argument vector (the first element names it) and
// does not wait for it; false when it cannot be started. Tests install one
// that records the vector; null restores the real one.
using ProgramLauncher = bool (*)(const std::vector<std::string>& arguments);
void SetURLProgramLauncher(ProgramLauncher launcher);
