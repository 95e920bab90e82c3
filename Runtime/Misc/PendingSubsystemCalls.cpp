#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
void UpdateAllParticleEmitters()
{
}
void UpdateAllCharacterControllers()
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
