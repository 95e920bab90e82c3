/*
 * Defines the base device's constructor, destructor and a DisableLights default that calls
 * DisableLight per index, excluding end.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

GfxDevice::GfxDevice(GfxDeviceRenderer renderer)
    : m_Renderer(renderer)
{
}

GfxDevice::~GfxDevice() = default;

void GfxDevice::DisableLights(int first, int end)
{
    for (int light = first; light < end; ++light)
        DisableLight(light);
}
