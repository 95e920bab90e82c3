#pragma once

class Object;

// A sound setting a script hands in reaches OpenAL, which refuses a value
// that is not a number or infinite and keeps its old one: such a value is
// refused here too, so what the engine stores is what is heard. Logs
// "<setting> must be a finite number." against owner (may be null) and
// answers false; true for a finite value.
bool IsFiniteAudioSetting(float value, const char* setting, Object* owner);
