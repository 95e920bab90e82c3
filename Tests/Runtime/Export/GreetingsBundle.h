#pragma once

#include <cstdint>
#include <vector>

// The only file of the suites' asset bundle, "CAB-greetings": the bundle at
// local id 1, naming under "greeting" an animation clip first and the text
// asset "Hello" ("hi there", its main asset) second, and under "holder" a
// game object with a transform. The objects it was written from are gone.
std::vector<uint8_t> WriteGreetingsFile();

constexpr const char* kGreetingsBundleFile = "CAB-greetings";
