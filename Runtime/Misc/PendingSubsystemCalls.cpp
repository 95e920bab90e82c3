#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
void MasterServerNetworkUpdate()
{
}
void ShutdownMasterServerOnQuit()
{
}
} // namespace Pending
