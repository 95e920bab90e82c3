#pragma once

#include "Runtime/Filters/Misc/LineBuilder.h"

// Builds the band through count points (count >= 2) for the render manager's
// current camera straight into the device's dynamic vertex buffer and draws
// it with the pass set up now. params gets its output, bounds and camera
// matrix filled here; bounds is grown with the points. False, with nothing
// drawn and bounds untouched, when there is no device, camera or chunk.
// Main thread only.
bool DrawLineStrip(LineParameters& params, const Vector3f* points, int count, BoundsMinMax& bounds);
