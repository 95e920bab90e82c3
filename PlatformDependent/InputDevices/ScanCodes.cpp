/*
 * Turns SDL scancodes into engine key codes through a flat array with one slot per scancode. The
 * array is filled once, on the first lookup, and only read afterwards, so a lookup is a range
 * check and one index. Consecutive runs such as letters and digits are filled by arithmetic, the
 * remaining keys from a list of pairs.
 */
#include "PlatformDependent/InputDevices/ScanCodes.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace
{
struct ScanCodeTable
{
    // Zero-initialised, and zero is kNoKey, so a position the constructor leaves out reads as no
    // key.
    std::array<KeyCode, SDL_NUM_SCANCODES> codes{};

    ScanCodeTable()
    {
        for (int letter = 0; letter < 26; ++letter)
            codes[SDL_SCANCODE_A + letter] = 'a' + letter;
        for (int digit = 1; digit <= 9; ++digit)
            codes[SDL_SCANCODE_1 + digit - 1] = '0' + digit;
        // SDL places 0 after 9, so it cannot join the run that starts at 1; the keypad below has
        // the same order.
        codes[SDL_SCANCODE_0] = '0';
        for (int key = 0; key < 12; ++key)
            codes[SDL_SCANCODE_F1 + key] = 282 + key;
        // A separate run because SDL's F13 does not follow F12, though the key codes do: F12 is
        // 293, F13 is 294.
        for (int key = 0; key < 3; ++key)
            codes[SDL_SCANCODE_F13 + key] = 294 + key;
        for (int digit = 1; digit <= 9; ++digit)
            codes[SDL_SCANCODE_KP_1 + digit - 1] = 256 + digit;
        codes[SDL_SCANCODE_KP_0] = 256;

        const std::pair<SDL_Scancode, KeyCode> named[] = {
            {SDL_SCANCODE_ESCAPE, 27},        {SDL_SCANCODE_MINUS, '-'},       {SDL_SCANCODE_EQUALS, '='},
            {SDL_SCANCODE_BACKSPACE, 8},      {SDL_SCANCODE_TAB, 9},           {SDL_SCANCODE_LEFTBRACKET, '['},
            {SDL_SCANCODE_RIGHTBRACKET, ']'}, {SDL_SCANCODE_RETURN, 13},       {SDL_SCANCODE_LCTRL, 306},
            {SDL_SCANCODE_SEMICOLON, ';'},    {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
            {SDL_SCANCODE_LSHIFT, 304},       {SDL_SCANCODE_BACKSLASH, '\\'},  {SDL_SCANCODE_NONUSBACKSLASH, '\\'},
            {SDL_SCANCODE_COMMA, ','},        {SDL_SCANCODE_PERIOD, '.'},      {SDL_SCANCODE_SLASH, '/'},
            {SDL_SCANCODE_RSHIFT, 303},       {SDL_SCANCODE_KP_MULTIPLY, 268}, {SDL_SCANCODE_LALT, 308},
            {SDL_SCANCODE_SPACE, ' '},        {SDL_SCANCODE_CAPSLOCK, 301},    {SDL_SCANCODE_NUMLOCKCLEAR, 300},
            {SDL_SCANCODE_SCROLLLOCK, 302},   {SDL_SCANCODE_KP_MINUS, 269},    {SDL_SCANCODE_KP_PLUS, 270},
            {SDL_SCANCODE_KP_PERIOD, 266},    {SDL_SCANCODE_KP_EQUALS, 272},   {SDL_SCANCODE_KP_ENTER, 271},
            {SDL_SCANCODE_RCTRL, 305},        {SDL_SCANCODE_KP_DIVIDE, 267},   {SDL_SCANCODE_SYSREQ, 317},
            {SDL_SCANCODE_PRINTSCREEN, 317},  {SDL_SCANCODE_RALT, 307},        {SDL_SCANCODE_PAUSE, 19},
            {SDL_SCANCODE_HOME, 278},         {SDL_SCANCODE_UP, 273},          {SDL_SCANCODE_PAGEUP, 280},
            {SDL_SCANCODE_LEFT, 276},         {SDL_SCANCODE_RIGHT, 275},       {SDL_SCANCODE_END, 279},
            {SDL_SCANCODE_DOWN, 274},         {SDL_SCANCODE_PAGEDOWN, 281},    {SDL_SCANCODE_INSERT, 277},
            {SDL_SCANCODE_DELETE, 127},       {SDL_SCANCODE_LGUI, 310},        {SDL_SCANCODE_RGUI, 309},
            {SDL_SCANCODE_APPLICATION, 319},
        };
        // Positions may share a code, as both backslash keys give 92, so the table cannot be
        // inverted.
        for (const auto& [scanCode, key] : named)
            codes[scanCode] = key;
    }
};
} // namespace

KeyCode KeyCodeFromScanCode(int scanCode)
{
    static const ScanCodeTable s_Table;
    // The parameter is signed, so both ends need checking before it indexes the array.
    if (scanCode < 0 || scanCode >= SDL_NUM_SCANCODES)
        return kNoKey;
    return s_Table.codes[scanCode];
}
