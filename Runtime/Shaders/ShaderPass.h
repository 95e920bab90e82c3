#pragma once

#include "Runtime/BaseClasses/LazyObjectRef.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/Shaders/ShaderState.h"

#include <cstdint>
#include <vector>

// Values of a pass's "LIGHTMODE" tag: in which lighting passes of the render
// loop the pass is drawn.
enum ShaderLightMode : int32_t
{
    kLightModeVertex = 0,
    kLightModeVertexOrNone,
    kLightModeVertexOnly,
    kLightModePixelOnly,
    kLightModePixel,
    kLightModeVertexOrPixel,
    kLightModeVertexAndPixel,
    kLightModePixelOrNone,
    kLightModeNone,
    kLightModeAlways,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeCount
};

// The upper-case tag value of a light mode.
const char* GetLightModeName(int mode);

// One pass of a sub-shader: its state, its texture stages and the combiners
// the device made for them. Passes are shared between sub-shaders (use-pass
// references), so they are reference counted: a new pass holds one
// reference, Release at the last one deletes it. Special pass kinds derive
// from it and answer the virtual operations their own way.
class ShaderPass : public ShaderState
{
public:
    // Flag bits: required options, light mode, light texture counts.
    enum : uint32_t
    {
        kRequireSoftVegetation = 1u << 0,
        kLightModeShift = 16,
        kLightTexCountShift = 24,
    };

    ShaderPass() = default;
    explicit ShaderPass(const ShaderState& state)
        : ShaderState(state)
    {
    }
    ShaderPass(const ShaderPass&) = delete;

    void AddRef() { ++m_ReferenceCount; }
    void Release();

    void SetStages(std::vector<ShaderTextureStage> stages) { m_Stages = std::move(stages); }
    const std::vector<ShaderTextureStage>& GetStages() const { return m_Stages; }
    TextureCombinersHandle GetCombiners() const { return m_Combiners; }

    // Reads "LIGHTMODE", "REQUIREOPTIONS" and "LIGHTTEXCOUNT" into the flags;
    // bad values are logged and the defaults used.
    void ReadTags();
    uint32_t GetFlags() const { return m_Flags; }
    int GetLightMode() const { return (m_Flags >> kLightModeShift) & 0xFF; }

    // With explicit bindings: the generic texture coordinate expanded to the
    // stages; otherwise the default bindings. Then merged into target.
    void CollectChannelBindings(ChannelBinding& target, bool flag) override;
    // Position always; normal with lighting; colour with colour material; per
    // stage (and per fragment program texture) the texture coordinate or,
    // for texgen modes that need it, the normal.
    void BuildDefaultChannelBindings();

    // Makes this the current pass and sends its state and combiners. Answers
    // whether the object should be drawn now.
    virtual bool ApplyPass();
    virtual bool IsScriptPass() const { return false; }
    // Told when an object drawn with this pass starts or stops being seen;
    // only script passes act on it.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    // Whether the state can run here and the device can make the combiners
    // of the stages (kept for drawing).
    virtual bool IsPassSupported();
    // A use-pass entry replaces itself by the passes it names; other passes
    // have nothing to resolve.
    virtual bool ResolveUsePass(std::vector<ShaderPass*>& /*outPasses*/, std::vector<InstanceID>& /*dependencies*/)
    {
        return false;
    }
    // A new pass of the same kind with this pass's state and stages (flags,
    // combiners and references start afresh).
    virtual ShaderPass* Clone() const;

protected:
    // Use Release.
    ~ShaderPass() override;
    void CopyPassPart(const ShaderPass& source) { m_Stages = source.m_Stages; }

private:
    std::vector<ShaderTextureStage> m_Stages;
    TextureCombinersHandle m_Combiners;
    int32_t m_ReferenceCount = 1;
    uint32_t m_Flags = 0;
};

// The pass applied last; null when none or when it was destroyed.
ShaderPass* GetCurrentShaderPass();
