#pragma once

// The version text of content this player builds as its own; also part of
// the user agent the player's web requests send.
inline constexpr const char* kEngineVersion = "3.0.0f1";
