#pragma once

#include "Runtime/GfxDevice/Image.h"

#include <string_view>
#include <vector>

// PNG encoding of image views kept bottom row first (the view's last row is
// the picture's top). RGB24 and RGB565 views become RGB files, every other
// view format an RGB-with-alpha file. The callers word the failure messages.
// Main thread only.

// Appends the file's bytes to out; false when the view has no data or the
// encoder fails (out may then hold a part of a file).
bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& out);

// Encodes first, then replaces the file at path (made absolute against the
// base folder) in one step, so a failure leaves any old file as it was.
bool WriteImageToPNGFile(const ImageReference& image, std::string_view path);
