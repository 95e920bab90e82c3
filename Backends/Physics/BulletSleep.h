#pragma once

// When bodies fall asleep. Bullet puts a body to sleep once its speeds have
// stayed under the sleep thresholds for two seconds, and starts the count
// afresh at the first step above them. A ragdoll on the ground, or a body
// resting on a mesh, keeps twitching: a limb knocked by its neighbour's
// joint or contact moves for a step now and then, and such a body never
// sleeps. Here a step above the thresholds breaks the count only when the
// body has also left the place where it came to rest: a twitch that leaves
// it where it was counts as rest, while a body that keeps moving (a swinging
// pendulum, a rolling ball) soon leaves its place and stays awake.

#include "Backends/Physics/BulletRecords.h"

// Bullet's step of the bodies' sleep counts, with twitches counted as rest.
void UpdateSleepCounts(BulletScene& scene, float timeStep);
