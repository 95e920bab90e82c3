#pragma once

class InputManager;

// Applies the player's own bindings, kept in the player preferences under
// names made of a fixed text and the axis name:
//   "__Input Key Pos", "__Input Key Neg", "__Input Key Alt Pos",
//   "__Input Key Alt Neg" + name     a key name, for key axes
//   "__Input Joystick Number " + name
//   "__Input Joystick Axis " + name  a decimal number, for joystick axes
// Every axis of that name and type takes the value. A missing value, a text
// that is no key name or no number leaves the field as it is. Changes the
// axes in memory only.
void ApplyStoredInputOverrides(InputManager& manager);
