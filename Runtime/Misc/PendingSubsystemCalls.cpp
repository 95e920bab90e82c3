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
void SkinAllVisible()
{
}
void SyncRigidbodyTransforms()
{
}
void PhysicsFixedUpdate()
{
}
void InterpolateRigidbodies()
{
}
void UpdateAllCharacterControllers()
{
}
void ResetEmptyPhysicsScene()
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
