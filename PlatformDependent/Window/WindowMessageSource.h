#pragma once

#include "PlatformDependent/Window/WindowMessage.h"

// Where the message loop takes its messages from: the system's event queue
// (SDLWindowMessageSource), or a test's script of messages.
class WindowMessageSource
{
public:
    virtual ~WindowMessageSource() = default;
    // Takes the next message without waiting; false when none is queued.
    virtual bool PeekMessage(WindowMessage& message) = 0;
    // Takes the next message, sleeping until one arrives.
    virtual void WaitMessage(WindowMessage& message) = 0;
    // Queues kQuit behind every message already queued.
    virtual void PostQuitMessage(int exitCode) = 0;
};
