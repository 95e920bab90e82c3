/*
 * Pulls events from SDL's queue one at a time and turns them into window messages, which wait in
 * m_Queued until the caller takes them. PeekMessage and WaitMessage share one loop: take a waiting
 * message if there is one, otherwise fetch an event, translate it and try again. The loop is
 * needed because one event may give no message, one or several. Quitting has two routes: a signal
 * or SDL_QUIT asks with kClose, while PostQuitMessage sends a private event through SDL's queue
 * that comes back as kQuit.
 */
#include "PlatformDependent/Window/SDLWindowMessages.h"

#include "PlatformDependent/Window/QuitSignals.h"
#include "PlatformDependent/Window/SDLKeyCodes.h"
#include "Runtime/Utilities/UTF8.h"

#include <SDL2/SDL.h>

namespace
{
// One observer serves the whole process, whichever message source takes the event.
SDLEventObserver g_Observer = nullptr;

// A sleeping wait wakes this often to look for quit signals.
constexpr int kSignalCheckMilliseconds = 100;

// SDL gives null for an ID that no window has, for instance when the window was destroyed while
// its event was still queued.
void* WindowOf(uint32_t windowID)
{
    return SDL_GetWindowFromID(windowID);
}

uint32_t ModifiersOf(uint16_t sdlModifiers)
{
    uint32_t modifiers = 0;
    // SDL's combined masks cover the left and the right key, so either one sets the flag.
    if (sdlModifiers & KMOD_SHIFT)
        modifiers |= kModifierShift;
    if (sdlModifiers & KMOD_CTRL)
        modifiers |= kModifierControl;
    if (sdlModifiers & KMOD_ALT)
        modifiers |= kModifierAlt;
    if (sdlModifiers & KMOD_GUI)
        modifiers |= kModifierCommand;
    // SDL's caps-lock modifier is the toggle; the key itself must be down.
    if (SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_CAPSLOCK])
        modifiers |= kModifierCapsLockHeld;
    return modifiers;
}

// SDL's mask has middle at bit 1 and right at bit 2, the reverse of the engine's order, so the
// bits are moved one by one. With only the right button held, SDL's state 4 becomes 2.
uint32_t HeldButtonsOf(uint32_t sdlState)
{
    uint32_t held = 0;
    if (sdlState & SDL_BUTTON_LMASK)
        held |= 1u << 0;
    if (sdlState & SDL_BUTTON_RMASK)
        held |= 1u << 1;
    if (sdlState & SDL_BUTTON_MMASK)
        held |= 1u << 2;
    return held;
}

void TranslateWindowEvent(const SDL_WindowEvent& event, std::vector<WindowMessage>& messages)
{
    WindowMessage message;
    message.window = WindowOf(event.windowID);
    switch (event.event)
    {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        message.type = WindowMessageType::kActivate;
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        message.type = WindowMessageType::kDeactivate;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        message.type = WindowMessageType::kPaint;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        message.type = WindowMessageType::kClose;
        break;
    // SDL sends this for every size change, by the program or by the user, and adds a resized
    // event for the user's. That second event falls to the default, so one change gives one kSize.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        message.type = WindowMessageType::kSize;
        message.x = event.data1;
        message.y = event.data2;
        break;
    default:
        return;
    }
    messages.push_back(message);
}

// A key down may give two messages: the key, then the character it types. Keys the engine has no
// code for are still passed on, with kNoKey.
void TranslateKeyEvent(const SDL_KeyboardEvent& event, std::vector<WindowMessage>& messages)
{
    WindowMessage message;
    message.type = event.type == SDL_KEYDOWN ? WindowMessageType::kKeyDown : WindowMessageType::kKeyUp;
    message.window = WindowOf(event.windowID);
    message.key = KeyCodeFromSDLKeycode(event.keysym.sym);
    message.repeat = event.repeat != 0;
    message.modifiers = ModifiersOf(event.keysym.mod);
    messages.push_back(message);

    if (event.type == SDL_KEYDOWN)
    {
        if (const uint16_t character = ControlCharacterOfSDLKeycode(event.keysym.sym))
        {
            // The message already pushed is a copy, so this one can be changed and pushed again;
            // window and modifiers carry over. Automatic repeats come through here too, so holding
            // Backspace keeps giving characters.
            message.type = WindowMessageType::kChar;
            message.key = kNoKey;
            message.repeat = false;
            message.character = character;
            messages.push_back(message);
        }
    }
}

void TranslateTextEvent(const SDL_TextInputEvent& event, std::vector<WindowMessage>& messages)
{
    // Text that is not UTF-8 types nothing.
    std::vector<uint16_t> units;
    ConvertUTF8ToUTF16(event.text, units);
    WindowMessage message;
    message.type = WindowMessageType::kChar;
    message.window = WindowOf(event.windowID);
    message.modifiers = ModifiersOf(SDL_GetModState());
    // A character outside the basic plane takes two messages, one for each half of its surrogate
    // pair: U+1F600 arrives as 0xD83D, then 0xDE00.
    for (uint16_t unit : units)
    {
        message.character = unit;
        messages.push_back(message);
    }
}

void TranslateButtonEvent(const SDL_MouseButtonEvent& event, std::vector<WindowMessage>& messages)
{
    // The window knows the three main buttons only.
    const int button = MouseButtonOfSDLButton(event.button);
    if (button < 0 || button >= kWindowMouseButtonCount)
        return;
    WindowMessage message;
    message.type = event.type == SDL_MOUSEBUTTONDOWN ? WindowMessageType::kMouseDown : WindowMessageType::kMouseUp;
    message.window = WindowOf(event.windowID);
    message.button = button;
    // SDL goes on counting quick clicks, but the engine knows only single and double: a third
    // click still reports 2, and a release reports 1.
    message.clickCount = event.type == SDL_MOUSEBUTTONDOWN && event.clicks >= 2 ? 2 : 1;
    message.modifiers = ModifiersOf(SDL_GetModState());
    message.x = event.x;
    message.y = event.y;
    messages.push_back(message);
}
} // namespace

void TranslateSDLEvent(const SDL_Event& event, std::vector<WindowMessage>& messages)
{
    switch (event.type)
    {
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window, messages);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKeyEvent(event.key, messages);
        break;
    case SDL_TEXTINPUT:
        TranslateTextEvent(event.text, messages);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        TranslateButtonEvent(event.button, messages);
        break;
    case SDL_MOUSEMOTION:
    {
        WindowMessage message;
        message.type = WindowMessageType::kMouseMove;
        message.window = WindowOf(event.motion.windowID);
        message.heldButtons = HeldButtonsOf(event.motion.state);
        message.modifiers = ModifiersOf(SDL_GetModState());
        message.x = event.motion.x;
        message.y = event.motion.y;
        messages.push_back(message);
        break;
    }
    case SDL_MOUSEWHEEL:
    {
        // With flipped scrolling SDL reports the opposite sign; multiplying by -1 restores it, so
        // a flipped -1.5 becomes 1.5. The precise values keep fractions of a notch.
        const float direction = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        WindowMessage message;
        message.type = WindowMessageType::kMouseWheel;
        message.window = WindowOf(event.wheel.windowID);
        message.modifiers = ModifiersOf(SDL_GetModState());
        message.wheelX = event.wheel.preciseX * direction;
        message.wheelY = event.wheel.preciseY * direction;
        messages.push_back(message);
        break;
    }
    case SDL_QUIT:
    {
        // Only a system that ends the session sends this (the player's
        // signals and last-window rule are off): a close request.
        WindowMessage message;
        message.type = WindowMessageType::kClose;
        messages.push_back(message);
        break;
    }
    default:
        break;
    }
}

void SetSDLEventObserver(SDLEventObserver observer)
{
    g_Observer = observer;
}

SDLWindowMessageSource::SDLWindowMessageSource()
{
    // Static, so the event number is reserved once and every later source shares it.
    static const uint32_t s_QuitEventType = SDL_RegisterEvents(1);
    m_QuitEventType = s_QuitEventType;
}

bool SDLWindowMessageSource::TakeQueued(WindowMessage& message)
{
    // The signal is looked at before the queue, so a close request overtakes messages already
    // waiting; they stay queued for later calls. Resetting the message first clears whatever the
    // caller's last one left in it, including its window.
    if (TakeQuitSignal())
    {
        message = WindowMessage();
        message.type = WindowMessageType::kClose;
        return true;
    }
    if (m_Queued.empty())
        return false;
    message = m_Queued.front();
    m_Queued.pop_front();
    return true;
}

void SDLWindowMessageSource::Translate(const SDL_Event& event)
{
    if (g_Observer != nullptr)
        g_Observer(event);
    // This must come before the general translation, which drops event types it doesn't know and
    // would lose the exit code.
    if (event.type == m_QuitEventType)
    {
        WindowMessage quit;
        quit.type = WindowMessageType::kQuit;
        quit.exitCode = event.user.code;
        m_Queued.push_back(quit);
        return;
    }
    // TranslateSDLEvent appends, so without the clear the previous event's messages would be
    // queued a second time. Keeping the vector as a member reuses its memory.
    m_Translated.clear();
    TranslateSDLEvent(event, m_Translated);
    m_Queued.insert(m_Queued.end(), m_Translated.begin(), m_Translated.end());
}

bool SDLWindowMessageSource::PeekMessage(WindowMessage& message)
{
    SDL_Event event;
    while (!TakeQueued(message))
    {
        if (SDL_PollEvent(&event) == 0)
            return false;
        Translate(event);
    }
    return true;
}

void SDLWindowMessageSource::WaitMessage(WindowMessage& message)
{
    SDL_Event event;
    while (!TakeQueued(message))
    {
        // A timeout returns 0 and leaves nothing to translate; the loop then goes back to
        // TakeQueued, which is where a signal is noticed.
        if (SDL_WaitEventTimeout(&event, kSignalCheckMilliseconds) != 0)
            Translate(event);
    }
}

// Going through SDL's queue keeps the order: messages in m_Queued are taken before SDL is polled
// again, and events already in SDL's queue come out ahead of this one.
void SDLWindowMessageSource::PostQuitMessage(int exitCode)
{
    SDL_Event event{};
    event.type = m_QuitEventType;
    event.user.code = exitCode;
    SDL_PushEvent(&event);
}
