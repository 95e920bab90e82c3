#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/KorvaPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class PropertySheet;

// The asset pairing a shader with values for its properties. It keeps two
// views of them: the saved sheet (KorvaPropertySheet), which is stored and
// which scripts read back, and a runtime PropertySheet, built on first need
// from the shader's defaults, the saved values and the shader's statics,
// which the passes read while drawing. Setters write both views, but the
// saved one only where it already has an entry of that name; matrices,
// rotations, property blocks and statics live only in the runtime sheet and
// are lost when it is rebuilt. A material without a usable shader draws and
// answers with the placeholder shader. Main thread only.
class Material : public NamedObject
{
    KORVA_SERIALIZED_CLASS(Material, NamedObject)
public:
    static constexpr int32_t kDefaultRenderQueue = 2000;
    // Set in the stored queue when a script chose it: the queue then no
    // longer follows the shader.
    static constexpr uint32_t kRenderQueueSetByScript = 0x80000000u;

    explicit Material(ObjectCreationMode mode);
    ~Material() override;

    // Drops the runtime sheet; takes the render queue (unless a script set
    // it) and the script-pass flag from the shader.
    void AfterLoad(AfterLoadMode mode) override;
    // Saved values back to the shader's defaults.
    void ResetToDefaults() override;

    // New materials: for a shader (its name, its defaults), as a copy of
    // another (its name, shader and saved values), or with a new shader
    // made from a shader text. Each gets the hide flags given.
    static Material* CreateMaterial(Shader& shader, uint32_t hideFlags);
    static Material* CreateMaterialCopy(const Material& source, uint32_t hideFlags);
    static Material* CreateMaterialFromShaderText(std::string_view text, uint32_t hideFlags);
    // The one placeholder material (hide flags 13, no shader).
    static Material* GetDefaultMaterial();
    // What a renderer draws with once its own material was asked for: the
    // material itself when it already is that renderer's instance, else a
    // new instance named "<name> (Instance)" sharing the shader and copying
    // the values. A null material stands for the built-in default diffuse
    // one (null when there is none). The caller keeps the instance.
    static Material* GetInstantiatedMaterial(Material* shared, const Object* renderer);

    // The shader (loaded if needed), else the placeholder shader.
    Shader* GetShader() const;
    const PPtr<Shader>& GetShaderPPtr() const { return m_Shader; }
    // Rebuilds the runtime sheet for the new shader; null keeps the sheet.
    void SetShader(Shader* shader);
    std::string GetTag(const std::string& key, bool firstSubShaderOnly, const std::string& defaultValue) const;
    // Passes of the first sub-shader.
    int GetPassCount() const;
    // Sets a pass of the first sub-shader up with this material's values;
    // answers whether to draw the geometry now.
    bool SetPass(int pass);
    // The same with a shader and sub-shader the render loop chose.
    bool SetPassWithShader(int pass, Shader& shader, int subShader);
    void NotifyBecameVisible();
    void NotifyBecameInvisible();
    // Whether the shader copies the screen behind it (a grab pass).
    bool GetShaderFlag() const;

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBA& color);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    // Component 0-3; others are refused with an error.
    void SetColorComponent(FastPropertyName name, int component, float value);
    // Component 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetTextureRotation(FastPropertyName name, float degrees);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value);

    // Runtime values; 0, (0, 0, 0, 0) and the identity when absent.
    float GetFloat(FastPropertyName name);
    Vector4f GetColor(FastPropertyName name);
    Matrix4x4f GetMatrix(FastPropertyName name);
    bool HasProperty(FastPropertyName name);
    // Saved values; null, (0, 0) and (1, 1) when absent.
    Texture* GetTexture(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTextureScale(FastPropertyName name);

    // Builds the runtime sheet afresh and joins the shader's users.
    void BuildProperties();
    // Drops the runtime sheet and leaves the shader's users.
    void UnloadProperties();
    // The runtime sheet, built when there is none.
    PropertySheet& GetProperties();
    bool HasRuntimeProperties() const { return m_Properties != nullptr; }

    // Without the script bit.
    int32_t GetRenderQueue() const { return static_cast<int32_t>(m_RenderQueue & ~kRenderQueueSetByScript); }
    uint32_t GetStoredRenderQueue() const { return m_RenderQueue; }
    // A script's choice: kept whatever the shader says from now on.
    void SetRenderQueueFromScript(int32_t queue)
    {
        m_RenderQueue = static_cast<uint32_t>(queue) | kRenderQueueSetByScript;
    }
    // The renderer this is an instance for; 0 for a shared material.
    InstanceID GetOwner() const { return m_Owner; }
    bool HasScriptPass() const { return m_HasScriptPass; }
    KorvaPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    ListNode<Material>& GetUserNode() { return m_UserNode; }

private:
    void DeleteRuntimeSheet();
    // The shader when it resolves, else null.
    Shader* ResolveShader() const { return m_Shader.Dereference(); }
    void RefreshRenderQueue(const Shader& shader);
    void InstallSheetIn(Shader& shader);

    PPtr<Shader> m_Shader;
    std::unique_ptr<PropertySheet> m_Properties;
    uint32_t m_RenderQueue = kDefaultRenderQueue;
    InstanceID m_Owner = 0;
    // The shader whose parsed shader was last handed the runtime sheet.
    InstanceID m_SheetShader = 0;
    KorvaPropertySheet m_SavedProperties;
    bool m_HasScriptPass = false;
    ListNode<Material> m_UserNode{this};
};

// The last pass set up for drawing through a material.
struct LastSetPass
{
    Material* material = nullptr;
    Shader* shader = nullptr;
    int subShader = 0;
    int pass = 0;
};
LastSetPass GetLastSetPass();
