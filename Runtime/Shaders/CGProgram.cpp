/*
 * Registers the asset class and takes its name from its path.
 */
#include "Runtime/Shaders/CGProgram.h"

#include "Runtime/Utilities/PathNameUtility.h"

KORVA_IMPLEMENT_CLASS(CGProgram);

std::string CGProgram::GetCustomName() const
{
    return GetLastPathComponent(m_ProgramPath);
}
