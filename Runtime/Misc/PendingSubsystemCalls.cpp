#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
void UpdateAllParticleEmitters()
{
}
void NetworkUpdate()
{
}
void MasterServerNetworkUpdate()
{
}
void ShutdownNetworkOnQuit()
{
}
} // namespace Pending
