#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderTextureStage.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/ShaderStorage.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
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
// reference, Release at the last one destroys it. The parser makes passes in
// its shader's storage (Create); others are made with new. Special pass
// kinds derive from it and answer the virtual operations their own way.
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

    // A pass of kind T in storage, holding a reference on it until the pass
    // is destroyed.
    template <class T, class... Args> static T* Create(ShaderStorage& storage, Args&&... args)
    {
        T* pass = storage.New<T>(std::forward<Args>(args)...);
        static_cast<ShaderPass*>(pass)->m_Storage = &storage;
        storage.AddRef();
        return pass;
    }

    void AddRef() { ++m_ReferenceCount; }
    void Release();

    // Copies the stages (into the pass's storage when it has one).
    void SetStages(std::span<const ShaderTextureStage> stages);
    std::span<const ShaderTextureStage> GetStages() const { return {m_Stages, m_StageCount}; }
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
    // of the stages (kept for drawing). Also works out ReadsPerObjectValues.
    virtual bool IsPassSupported();
    // Whether what applying this pass sends may differ between two objects
    // drawn one after the other with the same material although no sheet,
    // TexEnv or device state changed through their own operations: the pass
    // has GPU programs (their parameters and the variant chosen follow the
    // object and its lights), or a value of its state or of its stages names
    // a per-object property (IsPerObjectPropertyName). True until
    // IsPassSupported has looked; pass kinds with work of their own in
    // ApplyPass always answer true.
    virtual bool ReadsPerObjectValues() const { return m_ReadsPerObjectValues; }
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
    void CopyPassPart(const ShaderPass& source) { SetStages(source.GetStages()); }

private:
    // Null for a pass made with new.
    ShaderStorage* m_Storage = nullptr;
    const ShaderTextureStage* m_Stages = nullptr;
    uint32_t m_StageCount = 0;
    // Where the stages of a pass made with new live.
    std::unique_ptr<ShaderTextureStage[]> m_OwnedStages;
    TextureCombinersHandle m_Combiners;
    int32_t m_ReferenceCount = 1;
    uint32_t m_Flags = 0;
    bool m_ReadsPerObjectValues = true;
};

// The pass applied last; null when none or when it was destroyed.
ShaderPass* GetCurrentShaderPass();
