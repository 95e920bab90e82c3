#pragma once

// The object system's part of engine start-up, in its fixed order. Before the
// graphics device exists: register every class (building the derivation
// matrix), number the messages, set the manager slots' classes, reset tags
// and layers. Once it exists: run every class init function (message
// handlers, field renames), then build the message tables.
void RegisterEngineClasses();
void InitializeEngineClasses();
// Class cleanup functions at shutdown, after the message list is freed.
void CleanupEngineClasses();
