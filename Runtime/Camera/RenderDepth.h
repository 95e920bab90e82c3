#pragma once

// How deeply the engine is inside camera culling and rendering. Cameras raise
// it around their cull and their render, and each cull raises it again. Work
// that would release render records under a running render (flushing
// cullers) is deferred until the depth is back at 0. Main thread only.
void ChangeRenderDepth(bool enter);
int GetRenderDepth();

// Runs `work(owner)` when the depth next comes back to 0, in request order.
// A second request of the same owner is dropped; work may request again.
using DeferredRenderWork = void (*)(void* owner);
void DeferUntilRenderingEnds(void* owner, DeferredRenderWork work);
// Withdraws the owner's request (an owner that dies before rendering ends).
void CancelDeferredRenderWork(void* owner);
