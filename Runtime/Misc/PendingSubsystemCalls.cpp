#include "Runtime/Misc/PendingSubsystemCalls.h"

namespace Pending
{
} // namespace Pending
