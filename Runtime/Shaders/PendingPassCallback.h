#pragma once

#include <functional>

// One slot for work a pass leaves to be done once after the object it set
// up has been drawn. Every pass set-up runs it before applying the next
// pass, and the render loop runs it after each renderer's draw; running
// clears the slot first, so the work may set a new one. Main thread only.
void SetPendingPassCallback(std::function<void()> callback);
bool HasPendingPassCallback();
void RunPendingPassCallback();
