#pragma once

#include <string>

// The text of the sample's per-pixel lit diffuse shader, which receives
// shadows: ambient (and vertex lights) in a first pass, then each pixel
// light added with its shadow, from the light's map (filtered for soft
// shadows), its cube of distances, or the screen-space texture of cascaded
// directional lights. It casts into every kind of map and gathers cascaded
// shadows on screen. Spot lights light their cone through their cookie and
// fade out over their range, point lights fade out over theirs, cookies of
// point and directional lights shape their light, and every pass fogs as
// the level's fog says. Without GPU programs it is lit per vertex alone.
const std::string& GetPixelLitShaderText();
