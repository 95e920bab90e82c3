#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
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
