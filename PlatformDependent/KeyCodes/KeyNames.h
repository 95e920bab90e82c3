#pragma once

#include "PlatformDependent/KeyCodes/KeyCodes.h"

#include <string>
#include <string_view>

// The names of key codes ("space", "left ctrl", "mouse 0", "joystick 2
// button 5"), used in stored axes, preferences and script queries. Names
// match exactly, case included. The table is built once per process and
// read-only afterwards; the first use builds it, so BuildKeyNameTable only
// moves that cost to start-up.
void BuildKeyNameTable();

// 0 for a name that is not in the table, the empty name included.
KeyCode KeyNameToCode(std::string_view name);
// "" for a code without a name (0, 37, 65-90, codes past the table...).
const std::string& KeyCodeToName(KeyCode code);

// A key a script asked for: the code, or the message the script binding
// raises as its exception when the key is refused.
struct ScriptKeyLookup
{
    KeyCode code = kNoKey;
    std::string error;

    bool IsValid() const { return error.empty(); }
};

// "Input Key named: <name> is unknown" for a name not in the table.
ScriptKeyLookup LookupScriptKeyName(std::string_view name);
// "Invalid KeyCode enum." for a code outside 1-529.
ScriptKeyLookup LookupScriptKeyCode(int64_t code);
