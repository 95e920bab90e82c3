#pragma once

struct Collision;
struct MonoObject;

// The scripting "Collision" for the receiver on the record's current side:
// the other side's collider, its velocity against the receiver's, and every
// contact with the receiver's collider first (normals reversed for side B).
// A fresh object per delivery; null when the engine assembly's contact
// record does not have the layout expected (logged once). The engine's
// wiring makes it the converter of collision messages for scripts.
MonoObject* CollisionToScript(Collision* collision);
