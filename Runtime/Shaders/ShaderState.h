#pragma once

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/FloatOrProperty.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

class ProgramSet;

// Tag keys are looked up by any string view without making a string of them.
using ShaderTagMap = std::map<std::string, std::string, CaseInsensitiveLess>;

// The tags of a state block. A nested block shares the table of the block it
// inherits from until it adds tags of its own: most passes add none, and a
// copy per pass was a good part of the cost of parsing.
class SharedShaderTags
{
public:
    const ShaderTagMap& Get() const { return m_Map != nullptr ? *m_Map : Empty(); }
    // Adds the pairs whose key is not present yet, moving them out of tags.
    void Merge(ShaderTagMap&& tags);

private:
    static const ShaderTagMap& Empty();
    // A table of its own, copied first when it is shared.
    ShaderTagMap& Edit();

    std::shared_ptr<ShaderTagMap> m_Map;
};

// Which parts of a state apply may reach the device; all allowed at start.
// The shadow caster rendering masks the colour mask while it draws.
enum AppliedStateBits : uint32_t
{
    kAppliedStateFog = 1,
    kAppliedStateColorMask = 2,
};
void EnableAppliedStates(uint32_t bits);
void DisableAppliedStates(uint32_t bits);
uint32_t GetAppliedStateMask();

// The fixed-function state of a shader category, sub-shader or pass: depth,
// alpha test, culling, blending, colour mask, lighting and material, fog,
// constant colours, depth bias, vertex channel bindings, GPU program sets,
// tags, name and level of detail. Nested blocks start as a copy of their
// enclosing block. Values may name shader properties; they are resolved in
// the current property sheet at every Apply.
class ShaderState
{
public:
    ShaderState() = default;
    // Inheritance: copies everything but the name. The program sets are
    // shared references (the shader owns them).
    ShaderState(const ShaderState& parent);
    ShaderState& operator=(const ShaderState&) = delete;
    virtual ~ShaderState() = default;

    virtual const ShaderTagMap& GetTags() const { return m_Tags.Get(); }
    // This block's contribution to a draw's channel table. The flag is
    // handed on unchanged (the grab pass sets it).
    virtual void CollectChannelBindings(ChannelBinding& target, bool flag);
    virtual const ChannelBinding& GetChannels() const { return m_Channels; }
    virtual int GetShadowVariantFlags() const;

    // Every field back to its default; bindings and tags stay, programs go.
    void Reset();
    // Stored in upper case.
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_Name; }
    // Adds the pairs whose key is not present yet.
    void MergeTags(const ShaderTagMap& tags) { m_Tags.Merge(ShaderTagMap(tags)); }
    // The same, moving the added pairs out of tags.
    void MergeTags(ShaderTagMap&& tags) { m_Tags.Merge(std::move(tags)); }
    // Attaches a program block's set by the stages it supports; a set that
    // does not support all it asked for marks the state unsupported.
    void SetPrograms(ProgramSet* programs);
    // stageMask bit 1 vertex set, bit 2 fragment set.
    bool HasPrograms(int stageMask) const;
    void AddBindings(const ChannelBinding& bindings) { m_Channels.MergeFrom(bindings); }

    // Sends the whole block to the device in its fixed order. Always true.
    bool Apply() const;
    // Whether this hardware can draw the block.
    bool IsSupported() const;

    std::string m_Name;
    CompareFunction m_DepthCompare = kFuncLEqual;
    CompareFunction m_AlphaTestFunction = kFuncDisabled;
    FloatOrProperty m_AlphaTestReference;
    FloatOrProperty m_Shininess;
    CullMode m_Cull = kCullBack;
    DepthWriteMode m_DepthWrite = kDepthWriteEngine;
    bool m_Lighting = false;
    bool m_AlphaToMask = false;
    BlendFactor m_SourceBlend = kBlendOne;
    BlendFactor m_DestinationBlend = kBlendZero;
    int m_ColorMask = kColorWriteAll;
    VectorOrProperty m_Color{0.0f, 0.0f, 0.0f, 1.0f};
    VectorOrProperty m_BlendConstantColor{0.0f, 0.0f, 0.0f, 1.0f};
    VectorOrProperty m_Diffuse{0.0f, 0.0f, 0.0f, 1.0f};
    VectorOrProperty m_Ambient{0.0f, 0.0f, 0.0f, 1.0f};
    VectorOrProperty m_Specular{0.0f, 0.0f, 0.0f, 1.0f};
    VectorOrProperty m_Emission{0.0f, 0.0f, 0.0f, 1.0f};
    // 0 smooth, 1 flat; kept but never sent.
    int m_ShadeModel = 0;
    bool m_SeparateSpecular = false;
    FloatOrProperty m_FogStart{0.0f};
    FloatOrProperty m_FogEnd{1.0f};
    FloatOrProperty m_FogDensity{1.0f};
    // Read when m_FogMode is -1.
    FloatOrProperty m_FogModeValue;
    VectorOrProperty m_FogColor{0.0f, 0.0f, 0.0f, 0.0f};
    // A FogMode, or -1 for the mode in m_FogModeValue.
    int m_FogMode = kFogOff;
    FloatOrProperty m_DepthBiasFactor;
    FloatOrProperty m_DepthBiasUnits;
    ChannelBinding m_Channels;
    ProgramSet* m_VertexPrograms = nullptr;
    ProgramSet* m_FragmentPrograms = nullptr;
    ColorMaterialMode m_ColorMaterial = kColorMaterialOff;
    int m_LOD = 0;
    bool m_ProgramError = false;

private:
    SharedShaderTags m_Tags;
};
