#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"

// The OpenAL 1.1 enumerants the sound code passes, with their values from
// the library's interface (the engine does not include the library's own
// headers outside the platform layer).
namespace OpenALEnum
{
inline constexpr ALenum kPosition = 0x1004;
inline constexpr ALenum kVelocity = 0x1006;
inline constexpr ALenum kLooping = 0x1007;
inline constexpr ALenum kBuffer = 0x1009;
inline constexpr ALenum kGain = 0x100A;
inline constexpr ALenum kMinGain = 0x100D;
inline constexpr ALenum kMaxGain = 0x100E;
inline constexpr ALenum kOrientation = 0x100F;
inline constexpr ALenum kPitch = 0x1003;
inline constexpr ALenum kSourceState = 0x1010;
inline constexpr ALenum kInitial = 0x1011;
inline constexpr ALenum kPlaying = 0x1012;
inline constexpr ALenum kPaused = 0x1013;
inline constexpr ALenum kStopped = 0x1014;
inline constexpr ALenum kBuffersQueued = 0x1015;
inline constexpr ALenum kBuffersProcessed = 0x1016;
inline constexpr ALenum kRolloffFactor = 0x1021;
inline constexpr ALenum kSampleOffset = 0x1025;
inline constexpr ALenum kByteOffset = 0x1026;
inline constexpr ALenum kFormatMono8 = 0x1100;
inline constexpr ALenum kFormatMono16 = 0x1101;
inline constexpr ALenum kFormatStereo8 = 0x1102;
inline constexpr ALenum kFormatStereo16 = 0x1103;
inline constexpr ALenum kInverseDistanceClamped = 0xD002;
} // namespace OpenALEnum
