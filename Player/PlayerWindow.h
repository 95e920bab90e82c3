#pragma once

#include <string_view>

// The one player window. Main thread only.

// Makes the hidden player window, as large as the virtual screen, with an
// empty title (start-up sets the title, the resolution and then shows it). Its pixel format takes the
// current quality level's anti-aliasing, fitted to the video memory at the
// desktop's size, or fewer samples when the system has no such format: the
// sample count of a window is settled when it is made, so the quality level
// must be loaded first. The system clipboard serves the clipboard from now on.
// False, with a reported platform error, when no window can be made.
bool CreatePlayerWindow();
// The player window; null before it is made and after it was destroyed.
void* GetPlayerWindow();
// The sample count the window's pixel format has.
int GetPlayerWindowSamples();

// The title is UTF-8.
void SetPlayerWindowTitle(std::string_view title);
void ShowPlayerWindow();

// The window procedure gets kDestroy first; destroying the player window
// forgets it and gives the clipboard back to the process's own.
void DestroyPlayerWindow(void* window);
