#pragma once

// Calls the player makes into subsystems it does not have yet. Each stands
// where the player will need that subsystem, names the operation it will
// provide and does nothing until then. A subsystem that arrives deletes its
// lines here, calls its own code at those places and adds its row to the
// engine's wiring table. Main thread only.
namespace Pending
{
} // namespace Pending
