/*
 * Supplies the default real-time source: one shared, stateless object, built on first call,
 * passing on the platform timer's reading.
 */
#include "Runtime/Misc/RealtimeClock.h"

#include "PlatformDependent/SystemInfo/Timer.h"

namespace
{
class SystemRealtimeClock final : public RealtimeClock
{
public:
    double GetRealtime() const override { return GetTimeSinceStartup(); }
};
} // namespace

const RealtimeClock& GetSystemRealtimeClock()
{
    static const SystemRealtimeClock clock;
    return clock;
}
