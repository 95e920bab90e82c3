#pragma once

#include <cstdint>
#include <string_view>

// Packs an engine version text such as "7.3.4a12" into one number that
// orders versions by plain comparison: major tens in bits 28-31, major units
// 24-27, minor 20-23, patch 16-19, release type 12-15 (a 4, b 6, d 2, f or r
// 8, any other letter 0; r when the text ends before it) and a three-digit
// release number in 0-11. Reading stops wherever the text ends; characters
// are not checked, each stands for its distance from '0'. Empty text gives 0.
int32_t VersionStringToNumber(std::string_view text);
