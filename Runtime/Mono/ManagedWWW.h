#pragma once

struct MonoObject;
class WWW;

// The web request a managed KorvaEngine.WWW holds in its first field, for
// the web request bindings and the coroutine scheduler. The field is learnt
// from the engine assembly on the main thread when the first request is
// stored, so finalisers can read and clear it afterwards without asking the
// runtime.

// The request of a managed WWW; null for null, for a disposed one and for
// one that never got a request. Any thread.
WWW* GetWWWFromManaged(MonoObject* managedWWW);
// Stores the request (null clears it); false when the engine assembly's WWW
// has no field for it. The caller keeps the reference the field stands for.
bool SetWWWOfManaged(MonoObject* managedWWW, WWW* request);

// Gives up the managed WWW's request: clears the field, then cancels the
// transfer and releases the field's reference. On the thread that stores
// requests (the main thread) both happen at once; from any other (a
// finaliser on the runtime's finaliser thread, where no request may be
// touched) they are queued for the main thread, which performs them at its
// next web request binding or in ProcessQueuedWWWReleases, which the player
// loop runs once a frame. Nothing for a WWW without a request.
void ReleaseWWWOfManaged(MonoObject* managedWWW);
void ProcessQueuedWWWReleases();
