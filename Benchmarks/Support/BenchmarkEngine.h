#pragma once

#include "Runtime/BaseClasses/EngineClassInitialization.h"

// Starts the classes linked into a benchmark program once, as the engine
// does at start-up; later calls do nothing.
inline void InitializeEngineForBenchmarks()
{
    static const bool initialized = []
    {
        RegisterEngineClasses();
        InitializeEngineClasses();
        return true;
    }();
    (void)initialized;
}
