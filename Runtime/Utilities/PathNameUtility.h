#pragma once

#include <string>
#include <string_view>

// Helpers for the engine's paths: UTF-8 strings with '/' between components.

std::string AppendPathName(std::string_view first, std::string_view second);
std::string AppendPathNameWithSeparator(std::string_view first, std::string_view second, char separator);
// path + "." + extension; the path unchanged when the extension is empty.
std::string AppendPathExtension(std::string_view path, std::string_view extension);
// The text before the last '.', unless there is none or a '/' follows it.
std::string DeletePathExtension(std::string_view path);
// The text before the last '/'; empty when there is none.
std::string DeleteLastPathComponent(std::string_view path);
// The text after the last '/'; the whole path when there is none.
std::string GetLastPathComponent(std::string_view path);
void ConvertBackslashesToSlashes(std::string& path);
// Case-insensitive (ASCII) prefix test that only matches whole components.
bool PathStartsWith(std::string_view path, std::string_view prefix);
