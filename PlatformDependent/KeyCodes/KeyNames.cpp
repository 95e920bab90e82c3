/*
 * Builds the two-way table between key codes and their names and answers lookups from it. The
 * names are filled in first, by code, and the reverse map is then derived from them, so both
 * directions agree. The first lookup in either direction triggers the build, and the table stays
 * constant from then on. The script lookups add an error text on top, for keys they refuse.
 */
#include "PlatformDependent/KeyCodes/KeyNames.h"

#include "Runtime/Utilities/LogAssert.h"

#include <array>
#include <map>

namespace
{
struct KeyNameTable
{
    // Indexed by key code; an empty string marks a code without a name.
    std::array<std::string, kKeyCodeCount> names;
    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, KeyCode, std::less<>> codes;
};

// The code must be below kKeyCodeCount, as the array access is unchecked. Naming a code twice
// keeps the later name.
void Name(KeyNameTable& table, KeyCode code, std::string name)
{
    table.names[code] = std::move(name);
}

// Keys whose names are words rather than characters or numbered series.
constexpr struct
{
    KeyCode code;
    const char* name;
} kWordNamedKeys[] = {
    {8, "backspace"},      {9, "tab"},           {12, "clear"},        {13, "return"},      {19, "pause"},
    {27, "escape"},        {32, "space"},        {127, "delete"},      {266, "[.]"},        {267, "[/]"},
    {268, "[*]"},          {269, "[-]"},         {270, "[+]"},         {271, "enter"},      {272, "equals"},
    {273, "up"},           {274, "down"},        {275, "right"},       {276, "left"},       {277, "insert"},
    {278, "home"},         {279, "end"},         {280, "page up"},     {281, "page down"},  {300, "numlock"},
    {301, "caps lock"},    {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
    {306, "left ctrl"},    {307, "right alt"},   {308, "left alt"},    {309, "right cmd"},  {310, "left cmd"},
    {311, "left super"},   {312, "right super"}, {313, "alt gr"},      {314, "compose"},    {315, "help"},
    {316, "print screen"}, {317, "sys req"},     {318, "break"},       {319, "menu"},       {320, "power"},
    {321, "euro"},         {322, "undo"},
};

void NameKeyboardKeys(KeyNameTable& table)
{
    for (const auto& key : kWordNamedKeys)
        Name(table, key.code, key.name);

    // Printable keys are named by their own character. '%' has no key, and
    // letter keys go by their lower-case codes only.
    for (KeyCode code = 33; code <= 122; ++code)
    {
        if (code != '%' && (code < 'A' || code > 'Z'))
            Name(table, code, std::string(1, static_cast<char>(code)));
    }
    for (KeyCode code = 160; code <= 255; ++code)
        Name(table, code, FormatString("world %u", code - 160));
    // Keypad digits: 256 is "[0]" and 265 is "[9]", just below "[.]" at 266.
    for (KeyCode digit = 0; digit <= 9; ++digit)
        Name(table, 256 + digit, FormatString("[%u]", digit));
    // Codes 282 to 296, the same numbers the scancode table gives F1 to F15.
    for (KeyCode i = 1; i <= 15; ++i)
        Name(table, 281 + i, FormatString("f%u", i));
}

void NameButtons(KeyNameTable& table)
{
    for (int button = 0; button < kMouseButtonCount; ++button)
        Name(table, MouseButtonKeyCode(button), FormatString("mouse %d", button));

    for (int joystick = 0; joystick < kJoystickRowCount; ++joystick)
    {
        for (int button = 0; button < kJoystickButtonsPerJoystick; ++button)
        {
            // For example, joystick 2 button 5 is 330 + 20 x 2 + 5 = 375. The last one, joystick 9
            // button 19, is 529, the highest slot of the table.
            Name(table, JoystickButtonKeyCode(joystick, button),
                 joystick == 0 ? FormatString("joystick button %d", button)
                               : FormatString("joystick %d button %d", joystick, button));
        }
    }
}

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable table = []
    {
        KeyNameTable built;
        NameKeyboardKeys(built);
        NameButtons(built);
        for (KeyCode code = 0; code < kKeyCodeCount; ++code)
        {
            // Unnamed codes stay out of the map, so an empty name is never found. Should two codes
            // share a name, emplace keeps the lower one.
            if (!built.names[code].empty())
                built.codes.emplace(built.names[code], code);
        }
        return built;
    }();
    return table;
}
} // namespace

void BuildKeyNameTable()
{
    GetKeyNameTable();
}

KeyCode KeyNameToCode(std::string_view name)
{
    const KeyNameTable& table = GetKeyNameTable();
    auto it = table.codes.find(name);
    return it != table.codes.end() ? it->second : kNoKey;
}

// The reference stays valid after the call, since both the table and the empty fallback are
// statics.
const std::string& KeyCodeToName(KeyCode code)
{
    static const std::string kNoName;
    return code < kKeyCodeCount ? GetKeyNameTable().names[code] : kNoName;
}

ScriptKeyLookup LookupScriptKeyName(std::string_view name)
{
    ScriptKeyLookup result;
    result.code = KeyNameToCode(name);
    // kNoKey can only mean a failed lookup here, because code 0 has no name.
    if (result.code == kNoKey)
        result.error = "Input Key named: " + std::string(name) + " is unknown";
    return result;
}

ScriptKeyLookup LookupScriptKeyCode(int64_t code)
{
    ScriptKeyLookup result;
    // Compared in 64 bits before narrowing; otherwise 4294967297 would wrap to 1 and pass. Only
    // the range is tested, so a code without a name, such as 37, is accepted.
    if (code <= 0 || code >= static_cast<int64_t>(kKeyCodeCount))
        result.error = "Invalid KeyCode enum.";
    else
        result.code = static_cast<KeyCode>(code);
    return result;
}
