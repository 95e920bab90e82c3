#pragma once

#include "Runtime/BaseClasses/TextAsset.h"

#include <string>

// The source of a GPU program kept beside the shaders that include it. The
// player only loads it (stored exactly as a text asset) and names it.
class CGProgram final : public TextAsset
{
    KORVA_CLASS(CGProgram, TextAsset)
public:
    // The last component of the program path; empty while there is none.
    std::string GetCustomName() const override;

    const std::string& GetProgramPath() const { return m_ProgramPath; }

private:
    // Nothing in the player fills it.
    std::string m_ProgramPath;
};
