/*
 * Checks how SDL events become the engine's window messages and how SDL key codes become engine
 * key codes. Each event goes through Translate, which runs TranslateSDLEvent and turns every
 * resulting message into a short text with Describe. A case then compares the whole list, so a
 * missing, extra or misordered message fails it. One event may give no message, one or several.
 */
#include "PlatformDependent/Window/SDLKeyCodes.h"
#include "PlatformDependent/Window/SDLWindowMessages.h"
#include "Tests/Support/Window/SDLTestEvents.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
// One message as text: the type and the fields that type carries.
std::string Describe(const WindowMessage& message)
{
    std::ostringstream text;
    switch (message.type)
    {
    case WindowMessageType::kActivate:
        text << "activate";
        break;
    case WindowMessageType::kDeactivate:
        text << "deactivate";
        break;
    case WindowMessageType::kPaint:
        text << "paint";
        break;
    case WindowMessageType::kSize:
        // A size message carries the width in x and the height in y.
        text << "size " << message.x << "x" << message.y;
        break;
    case WindowMessageType::kClose:
        text << "close";
        break;
    case WindowMessageType::kKeyDown:
    case WindowMessageType::kKeyUp:
        text << (message.type == WindowMessageType::kKeyDown ? "down " : "up ") << message.key
             << (message.repeat ? " repeat" : "");
        break;
    case WindowMessageType::kChar:
        text << "char " << message.character;
        break;
    case WindowMessageType::kMouseMove:
        // Held buttons are a bit mask, unlike the single button number of a press or release.
        text << "move held " << message.heldButtons;
        break;
    case WindowMessageType::kMouseDown:
    case WindowMessageType::kMouseUp:
        text << (message.type == WindowMessageType::kMouseDown ? "press " : "release ") << message.button << " x"
             << message.clickCount;
        break;
    case WindowMessageType::kMouseWheel:
        text << "wheel " << message.wheelX << "," << message.wheelY;
        break;
    default:
        // A type without a text of its own still shows up in the list, so an unexpected message
        // can't go unnoticed.
        text << "other";
        break;
    }
    // Written only when set, so an expected text without "mod" also states that the message
    // carries no modifiers.
    if (message.modifiers != 0)
        text << " mod " << message.modifiers;
    return text.str();
}

std::vector<std::string> Translate(const SDL_Event& event)
{
    std::vector<WindowMessage> messages;
    TranslateSDLEvent(event, messages);
    std::vector<std::string> described;
    for (const WindowMessage& message : messages)
        described.push_back(Describe(message));
    return described;
}

SDL_Event Key(uint32_t type, SDL_Keycode key, uint16_t modifiers = 0, uint8_t repeat = 0)
{
    // The scancode stays unknown: the expected results must follow from the key code alone.
    return SDLKeyEvent(type, SDL_SCANCODE_UNKNOWN, key, modifiers, repeat);
}

SDL_Event Of(uint32_t type)
{
    // Zeroed first, so fields the test doesn't set hold no stray values.
    SDL_Event event{};
    event.type = type;
    return event;
}

using Messages = std::vector<std::string>;

TEST(SDLWindowMessagesTest, EventsBecomeTheWindowMessagesOfTheirMeaning)
{
    struct Case
    {
        const char* what;
        SDL_Event event;
        // In the order the translation adds them; an empty list means the event is ignored.
        Messages expected;
    };
    // Modifiers add up as bits: shift is 1 and alt 4, and control with the GUI key gives 10.
    // Buttons are numbered left 0, right 1, middle 2, and the held mask has one bit for each
    // number, so left and middle give 1 + 4 = 5, where SDL's own mask would be 3. Characters above
    // U+FFFF become two UTF-16 units: U+1F600 gives 55357 and 56832. One bad byte drops the whole
    // text, even the valid bracket in it. A flipped wheel negates both axes, which turns 0 into
    // -0.
    const Case cases[] = {
        {"alt+enter repeating", Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT, 1), {"down 13 repeat mod 4", "char 13 mod 4"}},
        {"keypad enter types a return", Key(SDL_KEYDOWN, SDLK_KP_ENTER), {"down 271", "char 13"}},
        {"tab", Key(SDL_KEYDOWN, SDLK_TAB), {"down 9", "char 9"}},
        {"backspace", Key(SDL_KEYDOWN, SDLK_BACKSPACE), {"down 8", "char 8"}},
        {"escape", Key(SDL_KEYDOWN, SDLK_ESCAPE), {"down 27", "char 27"}},
        {"letter keys type through text events", Key(SDL_KEYDOWN, SDLK_a, KMOD_RSHIFT), {"down 97 mod 1"}},
        {"key release", Key(SDL_KEYUP, SDLK_RETURN, KMOD_CTRL | KMOD_GUI), {"up 13 mod 10"}},
        {"right control", Key(SDL_KEYDOWN, SDLK_RCTRL), {"down 305"}},
        {"a key with no code", Key(SDL_KEYDOWN, SDLK_AUDIOPLAY), {"down 0"}},
        {"text as UTF-16 units",
         SDLTextEvent("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"),
         {"char 233", "char 8364", "char 55357", "char 56832"}},
        {"text that is not UTF-8", SDLTextEvent("\xC3(\xFF"), {}},
        {"right double click", SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2), {"press 1 x2"}},
        {"triple click counts as double", SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3), {"press 2 x2"}},
        {"release after a double click", SDLButtonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2), {"release 0 x1"}},
        {"side buttons mean nothing to the window", SDLButtonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1), {}},
        {"drag with left and middle", SDLMotionEvent(0, 0, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK), {"move held 5"}},
        {"wheel towards the user", SDLWheelEvent(0.0f, -1.0f), {"wheel 0,-1"}},
        {"flipped wheel", SDLWheelEvent(1.0f, 0.0f, SDL_MOUSEWHEEL_FLIPPED), {"wheel -1,-0"}},
        {"focus gained", SDLWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {"activate"}},
        {"focus lost", SDLWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {"deactivate"}},
        {"uncovered", SDLWindowEvent(SDL_WINDOWEVENT_EXPOSED), {"paint"}},
        {"resized", SDLWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 0, 800, 600), {"size 800x600"}},
        {"close button", SDLWindowEvent(SDL_WINDOWEVENT_CLOSE), {"close"}},
        {"session end", Of(SDL_QUIT), {"close"}},
        {"moved", SDLWindowEvent(SDL_WINDOWEVENT_MOVED), {}},
        {"joystick events are the devices'", Of(SDL_JOYAXISMOTION), {}},
    };
    // Every case runs even after one fails, and its description names it in the output.
    for (const Case& c : cases)
        EXPECT_EQ(Translate(c.event), c.expected) << c.what;
}

TEST(SDLWindowMessagesTest, LayoutKeysGetTheEnginesKeyCodes)
{
    struct Case
    {
        SDL_Keycode key;
        KeyCode expected;
    };
    // Keys that type an ASCII character keep its code, such as 97 for a. Others are numbered from
    // 256 in runs: keypad 0 is 256 and keypad 5 is 261, F1 is 282 and F15 is 282 + 14 = 296. Right
    // shift, 303, comes before left shift, 304. A key without an engine code gives 0, and so does
    // 'A', because SDL names letter keys by their lower-case character.
    const Case cases[] = {
        {SDLK_a, 97},          {SDLK_z, 122},    {SDLK_0, 48},     {SDLK_SPACE, 32},        {SDLK_DELETE, 127},
        {SDLK_F1, 282},        {SDLK_F12, 293},  {SDLK_F15, 296},  {SDLK_KP_0, 256},        {SDLK_KP_5, 261},
        {SDLK_KP_PERIOD, 266}, {SDLK_UP, 273},   {SDLK_LEFT, 276}, {SDLK_PAGEDOWN, 281},    {SDLK_LSHIFT, 304},
        {SDLK_RSHIFT, 303},    {SDLK_LALT, 308}, {SDLK_RGUI, 309}, {SDLK_APPLICATION, 319}, {SDLK_CAPSLOCK, 301},
        {SDLK_AUDIOPLAY, 0},   {'A', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyCodeFromSDLKeycode(c.key), c.expected) << c.key;
}
} // namespace
