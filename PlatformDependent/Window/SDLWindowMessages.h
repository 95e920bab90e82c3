#pragma once

#include "PlatformDependent/Window/WindowMessage.h"
#include "PlatformDependent/Window/WindowMessageSource.h"

#include <SDL2/SDL_events.h>

#include <deque>
#include <vector>

// Appends the window messages one SDL event stands for: window events,
// keys with their layout key, typed text as UTF-16 units (Enter, Tab,
// Backspace and Escape, for which SDL sends no text, as characters of their
// key downs), mouse buttons, motion and wheel. Events of other kinds
// (joysticks, the player's own quit event) give nothing.
void TranslateSDLEvent(const SDL_Event& event, std::vector<WindowMessage>& messages);

// Sees every SDL event the message source takes, before it is translated; the
// input devices buffer theirs here. Null removes it.
using SDLEventObserver = void (*)(const SDL_Event& event);
void SetSDLEventObserver(SDLEventObserver observer);

// The player window's messages from SDL's event queue (video started). A
// quit signal (SIGTERM, SIGINT) becomes kClose for the player window
// (window null) when the next message is taken; a sleeping wait notices it
// within a tenth of a second.
class SDLWindowMessageSource final : public WindowMessageSource
{
public:
    SDLWindowMessageSource();

    bool PeekMessage(WindowMessage& message) override;
    void WaitMessage(WindowMessage& message) override;
    void PostQuitMessage(int exitCode) override;

private:
    bool TakeQueued(WindowMessage& message);
    void Translate(const SDL_Event& event);

    uint32_t m_QuitEventType;
    std::deque<WindowMessage> m_Queued;
    std::vector<WindowMessage> m_Translated;
};
