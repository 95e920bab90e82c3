/*
 * Writes or removes two values in the current user's registry that name the graphics adapter.
 */
#include "Backends/D3D9/Windows/WineAdapterIdentity.h"

#include <windows.h>

namespace
{
constexpr const char* kDirect3DKey = "Software\\Wine\\Direct3D";
} // namespace

namespace d3d9
{
// The key is created when absent; when it exists it is opened and its other values stay.
bool SetWineAdapterIdentity(uint32_t vendorId, uint32_t deviceId)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kDirect3DKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const DWORD values[] = {vendorId, deviceId};
    const char* names[] = {"VideoPciVendorID", "VideoPciDeviceID"};
    bool ok = true;
    // After a failed write the remaining one is skipped, and the key is still closed below.
    for (int i = 0; i < 2; ++i)
        ok = ok && RegSetValueExA(key, names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values[i]),
                                  sizeof(DWORD)) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

void ClearWineAdapterIdentity()
{
    HKEY key = nullptr;
    // Opens without creating: no key means nothing to remove.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDirect3DKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, "VideoPciVendorID");
    RegDeleteValueA(key, "VideoPciDeviceID");
    RegCloseKey(key);
}
} // namespace d3d9
