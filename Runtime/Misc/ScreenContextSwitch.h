#pragma once

// Lets a resolution switch that makes the window's OpenGL context again take
// the engine along: the new context waits for the vertical blank when the
// current quality level asks for it; render textures let their device
// targets go before the switch; textures are uploaded again and shaders
// forget their device programs after it. Installed once at player start-up,
// before the first resolution switch.
void InstallScreenContextSwitch();
