#include "Runtime/GfxDevice/GfxDevice.h"

GfxDevice::GfxDevice(GfxDeviceRenderer renderer)
    : m_Renderer(renderer)
{
}

GfxDevice::~GfxDevice() = default;
