#include "Player/PlayerMain.h"

// Leak checking builds: the scripting runtime and the system's message bus
// library (under SDL's X11 driver) keep allocations they never free; the
// engine's own are still reported.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\nleak:libdbus-1.so\n";
}

extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}

int main(int argc, char** argv)
{
    return PlayerMain(argc, argv);
}
