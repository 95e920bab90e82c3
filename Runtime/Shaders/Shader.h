#pragma once

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/KorvaPropertySheet.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <memory>
#include <string>
#include <string_view>

class IntShader;
class Material;
class PropertySheet;
class ShaderPass;

// Data built by an engine older than this packed version names its shaders
// by their asset names; later data by the names written in their texts.
inline constexpr int32_t kShaderNamesFromTextVersion = 0x01500000;

// A shader asset: a shader text and its parsed form. It parses at load and
// whenever its text changes; a text that yields nothing usable here leaves
// it with the shared error shader (grey, dark red back faces), so a shader
// always has a parsed shader. It keeps the property defaults and static
// values materials start from, its shadow passes, and the materials whose
// runtime sheets were built against it. Main thread only.
class Shader final : public TextAsset
{
    KORVA_SERIALIZED_CLASS(Shader, TextAsset)
public:
    // Makes sure the shader system's defaults exist; starts with the error
    // shader.
    explicit Shader(ObjectCreationMode mode);
    ~Shader() override;

    // Parses the stored text.
    void AfterLoad(AfterLoadMode mode) override;
    // Stores and parses a new text; false when it yields the error shader.
    bool SetScriptText(std::string_view text) override;
    // The parsed shader's name.
    std::string GetCustomName() const override;
    // The asset name for data older than kShaderNamesFromTextVersion,
    // otherwise the name in the text ("Default" after a failed parse).
    const std::string& GetName() const override;

    // Null only while the shader's own parse runs.
    IntShader* GetParsedShader() const { return m_ParsedShader; }
    bool IsParsing() const { return m_Parsing; }
    bool NeedsParse() const { return m_NeedsParse; }
    // Parses the text when the shader was dropped by ClearAll.
    void ParseIfNeeded();
    // False exactly when the shader draws with the error shader.
    bool IsSupported() const;

    std::string GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const;
    // The first sub-shader whose tags hold key (without case) with exactly
    // value; -1 when none.
    int FindSubShaderWithTag(const std::string& key, const std::string& value) const;
    // Over every sub-shader and pass in order, the first pass whose
    // "LIGHTMODE" names that light mode (without case); null when none.
    static ShaderPass* FindPassWithLightMode(const IntShader& shader, int lightMode);
    ShaderPass* GetShadowCasterPass() const { return m_ShadowCaster; }
    ShaderPass* GetShadowCollectorPass() const { return m_ShadowCollector; }

    // A new sheet copied from the parsed shader's property defaults.
    std::unique_ptr<PropertySheet> MakeProperties() const;
    // Builds the material's runtime sheet when it has none, overwrites its
    // values with this shader's statics and moves the material to the end
    // of the users.
    void AddMaterialUser(Material& material);

    // Static properties, shared by every material drawing with the shader.
    // A float or texture reaches every user's runtime sheet, stored or not;
    // a colour the shader does not store as static changes nothing. A static
    // the shader declares also changes in the parsed shader, so reading it
    // back and materials joining later see the new value.
    void SetStaticFloat(FastPropertyName name, float value);
    void SetStaticColor(FastPropertyName name, const ColorRGBA& color);
    void SetStaticTexture(FastPropertyName name, Texture* texture);
    // 0, (0, 0, 0, 0) or null when the shader has no such static.
    float GetStaticFloat(FastPropertyName name) const;
    Vector4f GetStaticColor(FastPropertyName name) const;
    Texture* GetStaticTexture(FastPropertyName name) const;

    // The vertex channels the passes of a sub-shader read (0 out of range).
    uint32_t GetSubShaderChannels(int subShader) const;

    // Sets a pass up for drawing with the property sheet the caller made
    // current; answers whether to draw the geometry now. A broken shader
    // draws with the error shader's own sheet. Out-of-range indices are
    // reported and draw nothing.
    bool SetPass(int subShader, int pass);
    // The same for a stored shadow pass with sub-shader 0 current; the sheet
    // (the parsed shader's defaults when null) becomes the current one.
    bool SetShadowCasterPass(PropertySheet* sheet);
    bool SetShadowCollectorPass(PropertySheet* sheet);

    KorvaPropertySheet& GetDefaultProperties() { return m_DefaultProperties; }
    KorvaPropertySheet& GetStaticProperties() { return m_StaticProperties; }
    IntrusiveList<Material>& GetUsers() { return m_Users; }

    // The placeholder that materials without a shader draw with (hide flags
    // 13, empty text), created on first use.
    static Shader* GetDefault();
    // Parses every loaded shader again (after the device changed). Materials
    // keep their runtime sheets.
    static void ClearAll();

private:
    void ReleaseParsedShader();
    // Parses text into a fresh parsed shader, freeing the previous one first.
    void Parse(std::string_view text);
    // Chooses the sub-shader, adds the parsed defaults and statics the
    // stored sheets lack and finds the shadow passes.
    void ExtractProperties();
    bool SetStoredPass(ShaderPass* pass, PropertySheet* sheet);

    IntShader* m_ParsedShader = nullptr;
    ShaderPass* m_ShadowCaster = nullptr;
    ShaderPass* m_ShadowCollector = nullptr;
    KorvaPropertySheet m_DefaultProperties;
    KorvaPropertySheet m_StaticProperties;
    IntrusiveList<Material> m_Users;
    bool m_NeedsParse = false;
    bool m_Parsing = false;
    // Run-time shaders leave the registry when destroyed; loaded ones stay.
    bool m_LoadedFromFile = false;
};

// Once: the shader language's globals, the base state of every parsed
// shader and the error shader. Needs the graphics device.
void InitShaderDefaults();
// At shut-down, after every shader is gone: frees the error shader and the
// shader language's globals.
void CleanupShaderSystem();
IntShader* GetErrorShader();

// Sets up a pass of a parsed shader that belongs to no asset (the engine's
// own shaders), leaving its current sheet alone.
bool SetPassDirect(IntShader& shader, int subShader, int pass);

// The vertex channels the pass applied last reads (0 when none).
uint32_t GetCurrentPassChannels();

// The shader whose pass was set up last (null when none, or when it was
// destroyed) and the sub-shader index used.
Shader* GetLastSetShader();
int GetLastSetSubShaderIndex();

// Setting an equal value does nothing; otherwise every loaded shader
// chooses its sub-shader again.
void SetShaderGlobalMaximumLOD(int lod);
int GetShaderGlobalMaximumLOD();
