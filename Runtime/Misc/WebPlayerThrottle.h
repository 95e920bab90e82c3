#pragma once

// A script's request to slow the game down while it runs beside other
// programs. Kept for the scripts; the player does nothing else with it.
// Main thread only.
bool IsWebPlayerThrottled();
void SetWebPlayerThrottled(bool throttled);
