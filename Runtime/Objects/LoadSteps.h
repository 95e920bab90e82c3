#pragma once

#include "Runtime/Objects/BaseObject.h"

#include <span>

// The steps every loader runs over the objects it has just made: a file load
// (each object as soon as it is read, before the next one is read), a clone
// (every object of the clone), an in-memory copy (the destination) and an
// asset bundle load (every object of the bundle). Each step is one pass over
// the whole batch, in batch order:
//   1. CheckConsistency clamps stored values;
//   2. PostLoad does work on the object's own loaded data that its after-load
//      step takes up: a mesh cooks its collision data here and turns the
//      cooked data into physics meshes in AfterLoad, so this pass comes first;
//   3. AfterLoad(mode) does the class's after-load work, which may reach the
//      other objects of the batch, all clamped and post-loaded by then.
// Objects are looked up by instance id before each step: one destroyed by an
// earlier step is skipped. Main thread only.
void RunLoadSteps(std::span<const InstanceID> batch, AfterLoadMode mode);

// The same steps for one object that may be unregistered (id 0).
void RunLoadSteps(Object& object, AfterLoadMode mode);
