#pragma once

#include <string>
#include <string_view>

class IntShader;

// A canonical text of a parsed shader: name, fallback, queue and flags,
// property definitions, each sub-shader with its LOD, tags and state, each
// pass with its kind, flags, state and texture stages (combiners as hex
// words), and the program sets. State fields are listed where they differ
// from a fresh state, so two equal shaders give equal text.
std::string DumpShader(const IntShader& shader);

// Parses text, chooses the sub-shader for the level of detail and answers
// what was printed meanwhile (one "console:" line each, source positions
// dropped), then the dump, or "no shader".
std::string ParseAndDumpShader(std::string_view text);
