#pragma once

#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/Sockets/ServiceProcess.h"

#include <chrono>
#include <functional>
#include <thread>

// Frames of 1 ms until `done`, each followed by a real pause that gives the
// service programs, which run on the system's clock, their turn: the fake
// clock never runs ahead of theirs, so none of their time-outs can pass for
// the managers' peers. `beforeFrame` steps whatever else the test steps.
// Bounded only against a hang.
inline bool RunWithServices(SteppedNetworkManagers& net, const std::function<bool()>& done,
                            const std::function<void()>& beforeFrame = {})
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ServiceProcess::kPatienceMilliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (beforeFrame)
            beforeFrame();
        net.Frame(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
