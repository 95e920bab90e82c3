#pragma once

class Object;

// The delayed-call callback behind WWW::CallWhenDone: in each update pass it
// looks whether the request is done, and once it is, runs the waiting
// callback and cancels itself. Script components cancel it for themselves
// when they stop all their coroutines.
void WWWDoneCallStep(Object* object, void* record);
