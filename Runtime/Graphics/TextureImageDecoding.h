#pragma once

#include <cstddef>
#include <cstdint>

class Texture2D;

// What a texture shows when the bytes do not decode.
enum class UndecodableImage
{
    // The 8 x 8 picture of a red question mark: a download shows that its
    // picture is missing.
    kShowQuestionMark,
    // The texture stays exactly as it was (nothing uploaded): a script that
    // hands over bad bytes keeps its picture.
    kKeepPicture,
};

// Turns JPEG or PNG bytes (a download, bytes from a script) into the pixels
// of a texture and uploads them. JPEG is tried first, then PNG; the picture
// is decoded whole before the texture is resized and reformatted to fit
// (RGB24 for JPEG, ARGB32 for PNG, or DXT1 / DXT5 when compression is asked
// for and the device takes DXT). When neither decodes, or the texture cannot
// take the picture's size, the answer is false and the texture is what
// onFailure says. compression: 0 none, 1 DXT, 2 DXT with the compressor's
// dithering. Main thread only.
bool DecodeImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, int compression,
                            UndecodableImage onFailure = UndecodableImage::kShowQuestionMark);
