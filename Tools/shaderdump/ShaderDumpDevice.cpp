/*
 * Installs graphics capabilities and a program factory that hands out inert programs, and puts the
 * previous ones back on destruction.
 */
#include "Tools/shaderdump/ShaderDumpDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
class StandInProgram final : public GpuProgram
{
public:
    explicit StandInProgram(GpuProgramKind kind)
        : GpuProgram(kind)
    {
        m_DeviceHandle = 1;
    }
    void ApplyParameters(const GpuProgramParameters&) override {}
};

GpuProgram* MakeStandInProgram(GpuProgramKind kind, const std::string&, GpuProgramParameters*, ChannelBinding*)
{
    if (kind == kGpuProgramAtiTextFragment)
        return nullptr;
    return new StandInProgram(kind);
}
} // namespace

ShaderDumpDevice::ShaderDumpDevice()
{
    // caps refers to the live settings; m_SavedCaps copied them when the members were initialized,
    // before this body changes them.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasVertexPrograms = true;
    caps.hasFragmentPrograms = true;
    caps.hasGLSL = true;
    caps.hasBlendConstantColor = true;
    caps.hasBlendSquare = true;
    caps.hasSeparateSpecular = true;
    caps.hasRenderToTexture = true;
    caps.hasRenderToRectTexture = true;
    caps.hasRectTextures = true;
    caps.hasCubeMaps = true;
    m_PreviousFactory = SetGpuProgramFactory(m_Device->GetRenderer(), MakeStandInProgram);
}

ShaderDumpDevice::~ShaderDumpDevice()
{
    // The destructor body runs before m_Device is destroyed, so its renderer can still be asked
    // for.
    SetGpuProgramFactory(m_Device->GetRenderer(), m_PreviousFactory);
    GetGraphicsCaps() = m_SavedCaps;
}
