#pragma once

// SIGTERM and SIGINT ask the player to quit the way its close button does:
// the handlers only set a flag, which the message source turns into a close
// request, so scripts hear "OnApplicationQuit" and may cancel it.

// Installs both handlers; the previous ones are kept for RemoveQuitSignalHandlers.
void InstallQuitSignalHandlers();
void RemoveQuitSignalHandlers();

// Whether a quit signal arrived since the last call; clears it.
bool TakeQuitSignal();
