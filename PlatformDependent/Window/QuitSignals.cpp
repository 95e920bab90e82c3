/*
 * Records SIGTERM and SIGINT in an atomic flag that TakeQuitSignal reads and clears in one step,
 * so several signals between two calls count as one.
 */
#include "PlatformDependent/Window/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <iterator>

namespace
{
std::atomic<bool> g_QuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is written from a signal handler");

constexpr int kQuitSignals[] = {SIGTERM, SIGINT};
struct sigaction g_Previous[std::size(kQuitSignals)];
bool g_Installed = false;

void OnQuitSignal(int)
{
    // A handler can interrupt any code, so it does nothing but this lock-free store.
    g_QuitSignalled.store(true);
}
} // namespace

void InstallQuitSignalHandlers()
{
    // A second install would save OnQuitSignal as the previous handler, and removing could no
    // longer restore the real one.
    if (g_Installed)
        return;
    struct sigaction action = {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // System calls that support it resume after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &action, &g_Previous[i]);
    g_Installed = true;
}

void RemoveQuitSignalHandlers()
{
    if (!g_Installed)
        return;
    for (size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &g_Previous[i], nullptr);
    g_Installed = false;
}

bool TakeQuitSignal()
{
    return g_QuitSignalled.exchange(false);
}
