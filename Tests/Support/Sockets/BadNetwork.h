#pragma once

#include "PlatformDependent/Sockets/LossyLink.h"

#include <cstdint>

// The seeded bad network of the transport and network tests: a tenth of the
// datagrams lost, one in twenty copied and one in twenty overtaken, each
// delayed by `delayMilliseconds` plus up to `jitterMilliseconds`.
inline LossyLinkSettings BadNetwork(uint64_t seed, uint32_t delayMilliseconds = 20, uint32_t jitterMilliseconds = 40)
{
    LossyLinkSettings settings;
    settings.seed = seed;
    settings.lossRate = 0.10;
    settings.duplicateRate = 0.05;
    settings.reorderRate = 0.05;
    settings.delayMilliseconds = delayMilliseconds;
    settings.jitterMilliseconds = jitterMilliseconds;
    return settings;
}
