#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
void PurgeTextMeshCache()
{
}
void ClearTextMeshCache()
{
}
void SendGUIRepaintEvent()
{
}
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
