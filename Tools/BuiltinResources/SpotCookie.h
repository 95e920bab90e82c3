#pragma once

class Texture2D;

// The spot light cookie of the built-in resources ("Soft.psd"), which every
// spot light without a cookie of its own shines through: a soft round disc
// in alpha, full in its middle and fading out towards the rim of the
// square, whose outermost texels are dark so that nothing beyond the cone
// is lit.
void DrawSpotCookie(Texture2D& texture);
