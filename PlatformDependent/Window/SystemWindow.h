#pragma once

// The system's top-level windows for OpenGL drawing, as opaque handles (the
// handles GLContextRecord and the display back end take). Main thread only.

// A hidden, fixed-size window with an empty title and a pixel format of
// requestedSamples samples per pixel, or the nearest lower count the system
// can give, down to none; chosenSamples receives the count used. Null, with
// the system's reason logged, when no window can be made.
void* CreateSystemWindow(int width, int height, int requestedSamples, int& chosenSamples);
void DestroySystemWindow(void* window);

// The title is UTF-8.
void SetSystemWindowTitle(void* window, const char* title);
void ShowSystemWindow(void* window);
