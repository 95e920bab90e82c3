#pragma once

class Font;

// The font of every text that names none: the built-in resources' font,
// which sits above this folder, so the player installs where it comes from
// at start-up (tests install their own). Main thread only.
using DefaultFontSource = Font* (*)();

// Null uninstalls.
void SetDefaultFontSource(DefaultFontSource source);
// The installed source's font; null without a source or when it has none.
Font* GetDefaultFont();
