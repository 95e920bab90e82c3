#pragma once

// A person can be shown a window: SDL is not told to draw off screen or
// nowhere, and an X or Wayland display is named.
bool IsDisplayAvailable();
