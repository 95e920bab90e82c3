#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

#include <string>
#include <string_view>

// An asset holding a text from the game data, and the base of the assets
// whose content is source text (scripts, shaders, GPU programs). The content
// is a counted byte string: any bytes, zeros included.
class TextAsset : public NamedObject
{
    KORVA_SERIALIZED_CLASS(TextAsset, NamedObject)
public:
    ~TextAsset() override = default;

    // Replaces the content and marks the object changed. Subclasses that
    // parse their content answer whether it produced something of their own.
    virtual bool SetScriptText(std::string_view text);
    // The name the content gives the asset; empty for a plain text.
    virtual std::string GetCustomName() const;

    // Replaces the content without marking the object changed.
    void SetScript(std::string_view text) { m_Script = text; }
    const std::string& GetScript() const { return m_Script; }
    const std::string& GetPathName() const { return m_PathName; }

protected:
    std::string m_PathName;
    std::string m_Script;
};
