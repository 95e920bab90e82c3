#pragma once

#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdint>
#include <span>
#include <vector>

class Texture2D;

// The built-in skin of the scripted GUI: a script object of the engine's
// skin class whose stored fields are the styles of the built-in controls,
// and the framed background textures those styles name.

struct GameSkinTexture
{
    int32_t localID;
    // Its name in the built-in resources, "GameSkin/" and this.
    const char* name;
};

// The skin's textures by ascending local id.
std::span<const GameSkinTexture> GetGameSkinTextures();
// Draws the texture of that local id.
void DrawGameSkinTexture(int32_t localID, Texture2D& texture);
// The skin's fields in the skin class's order: its font at fontLocalID and
// its styles, whose backgrounds are the textures above, all in the built-in
// resources file itself.
std::vector<SerializedFileWriter::TrailingField> StoreGameSkinFields(int32_t fontLocalID);
