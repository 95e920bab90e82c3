#pragma once

// The scripts' mouse events of this frame: the managed "SendMouseEvents"
// class's "DoSendMouseEvents". Nothing until the engine assembly is loaded.
// Main thread only.
void SendScriptMouseEvents();
