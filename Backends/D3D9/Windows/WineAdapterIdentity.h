#pragma once

#include <cstdint>

// Wine's Direct3D reads the PCI ids its adapter reports from the user's
// registry ("Software\Wine\Direct3D", values VideoPciVendorID and
// VideoPciDeviceID) when its library loads; the adapter's capabilities stay
// those of the renderer underneath. The Windows build's tests set them to
// see the vendor corrections on a real runtime.
namespace d3d9
{
// False when the registry refuses the values.
bool SetWineAdapterIdentity(uint32_t vendorId, uint32_t deviceId);
// Removes both values: Wine names its adapter itself again.
void ClearWineAdapterIdentity();
} // namespace d3d9
