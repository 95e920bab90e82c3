#pragma once

#include "Runtime/Shaders/ShaderPass.h"

#include <optional>
#include <string>

class RenderTexture;

// The passes that render into a texture of their own. All passes of one
// kind share one texture (a slot of the pass texture list), taken from the
// temporary render-texture pool and replaced when the wanted size changes.
class TexturePass : public ShaderPass
{
public:
    using ShaderPass::ShaderPass;

    // False without render textures or without rendering into rectangle
    // textures; otherwise the ordinary pass's test.
    bool IsPassSupported() override;
    bool ReadsPerObjectValues() const override { return true; }
    // The slot's texture at the wanted size: m_TextureSize square, else the
    // active target's (or the screen's) size times m_TextureScale. Null when
    // the pool has none to give.
    RenderTexture* GetTexture();
    // "_BorderSize" in the engine-wide sheet: border scale x width x 0.1.
    void PublishBorderSize(const RenderTexture& texture) const;

    FloatOrProperty m_BorderScale;
    // 0: the size follows the target times m_TextureScale.
    int32_t m_TextureSize = 0;
    float m_TextureScale = 0.5f;
    FastPropertyName m_TextureName;
    int32_t m_TextureSlot = 0;

protected:
    void CopyTexturePassPart(const TexturePass& source);
};

// Copies what has been drawn so far into "_GrabTexture" (or its
// TextureName) for later passes. One copy serves every grab pass drawn in
// the same frame with the same camera.
class GrabPass : public TexturePass
{
public:
    GrabPass();
    explicit GrabPass(const ShaderState& state);
    ShaderPass* Clone() const override;
    // Copies when due and publishes the texture; never draws the object.
    bool ApplyPass() override;
};

// Draws the object into its own texture and publishes it as
// "_OffScreenTexture" once the object is drawn, when the target that was
// active comes back.
class OffscreenPass : public TexturePass
{
public:
    OffscreenPass();
    explicit OffscreenPass(const ShaderState& state);
    ShaderPass* Clone() const override;
    bool ApplyPass() override;
    // Run once after the object was drawn (through the pending pass
    // callback): the remembered target back, the picture published.
    void Finish();

    VectorOrProperty m_ClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_ClearColorSet = false;
    bool m_ClearDepth = false;

private:
    struct SavedTarget
    {
        InstanceID target = 0;
        int cubeFace = -1;
        RectInt viewport{};
        InstanceID picture = 0;
    };
    std::optional<SavedTarget> m_Saved;
};

// A pass whose set-up a script class does. Its script object is made on
// first need (support test, set-up or visibility call), kept while the pass
// lives and filled with the material and renderer before each call.
class ScriptPass : public ShaderPass
{
public:
    using ShaderPass::ShaderPass;
    bool IsScriptPass() const override { return true; }
    bool ReadsPerObjectValues() const override { return true; }
    ShaderPass* Clone() const override;
    // False when the script object cannot be made; true when the script has
    // no "OnIsSupported"; else its answer. Without a scripting host, the
    // ordinary pass's test.
    bool IsPassSupported() override;
    // Leaves "OnCleanup" for after the draw; answers "OnApply" (false
    // without it or without a script object).
    bool ApplyPass() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    InstanceID GetScriptObject() const { return m_ScriptObject; }

    std::string m_ScriptName;

protected:
    ~ScriptPass() override;

private:
    // Makes the script object when there is none (tried again next time
    // when that fails) and fills it.
    bool PrepareScriptObject();
    std::optional<bool> CallPrepared(const char* methodName);

    InstanceID m_ScriptObject = 0;
};

// Shows a pass's render texture under the property in the engine-wide
// sheet, with a texture matrix that maps the drawn object's positions to
// where they land on the target (0..1), and object-linear texture
// coordinates. Nothing while no object is being drawn.
void PublishPassTexture(RenderTexture& texture, FastPropertyName name);
// Forgets the textures of the pass slots and gives them back to the pool,
// which owns them. Asset unloading and the player's clean-up call it.
void ClearShaderPassList();
// Frees the grab copy shader and forgets the slots and the last copy; the
// shader system's clean-up calls it.
void CleanupShaderPassKinds();
