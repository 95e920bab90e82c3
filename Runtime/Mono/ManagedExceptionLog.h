#pragma once

class Object;
struct MonoObject;

// Logs a managed exception that reached the engine, with its managed stack
// when the engine assembly can describe it, as an error about context (may
// be null).
void LogManagedException(MonoObject* exception, Object* context);
