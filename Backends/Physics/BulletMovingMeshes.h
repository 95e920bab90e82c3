#pragma once

// A triangle mesh on a body collides as a moving mesh of Bullet's own, whose
// test throws its contact points away and finds them afresh every step. A
// mesh body resting on the ground then has no point in a step now and then:
// its pair stops and starts touching many times a second, and with no point
// kept from the step before the solver cannot start from last step's pushes,
// so the body bounces on its contacts. Here the points it finds go into a
// manifold that keeps them, as Bullet's convex tests do: a point found again
// takes the place of the one it was, and a kept point goes when the shapes
// part or slide away from it.

class btCollisionDispatcher;

// Has every pair with a moving mesh keep its points.
void RegisterMovingMeshes(btCollisionDispatcher& dispatcher);
