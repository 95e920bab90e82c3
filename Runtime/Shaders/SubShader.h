#pragma once

#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Shaders/ShaderState.h"

#include <string>
#include <vector>

class ShaderPass;
class UsePassEntry;

// One alternative of a shader: the state of its body and its passes. The
// sub-shader holds one reference on each pass.
class SubShader : public ShaderState
{
public:
    explicit SubShader(const ShaderState& state)
        : ShaderState(state)
    {
    }
    // For fallbacks: the state and a clone of every pass.
    SubShader(const SubShader& other);
    ~SubShader() override;

    // Takes over the caller's reference.
    void AddPass(ShaderPass* pass);
    // The same for an entry ExpandUsePasses will replace.
    void AddUsePassEntry(UsePassEntry* entry);
    bool HasUsePassEntries() const { return m_HasUsePassEntries; }
    const std::vector<ShaderPass*>& GetPasses() const { return m_Passes; }
    // May be less than the passes held: unsupported shadow passes are not counted.
    int GetPassCount() const { return m_PassCount; }

    void CollectChannelBindings(ChannelBinding& target, bool flag) override;

    // False when a pass cannot run here, unless that pass is a shadow caster
    // or collector, which only lowers the pass count.
    bool IsUsable();
    // Replaces each use-pass entry by the passes it names.
    void ExpandUsePasses(std::vector<InstanceID>& dependencies);
    // Appends every pass whose stored name equals name exactly.
    void FindPassesByName(const std::string& name, std::vector<ShaderPass*>& outPasses) const;

private:
    std::vector<ShaderPass*> m_Passes;
    int m_PassCount = 0;
    // Most sub-shaders have no use-pass entries; their passes need no walk.
    bool m_HasUsePassEntries = false;
};
