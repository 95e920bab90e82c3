#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <vector>

// A plain asset listing objects; the player reads and keeps it and does
// nothing else with the list.
class PreloadData : public NamedObject
{
    KORVA_SERIALIZED_CLASS(PreloadData, NamedObject)
public:
    std::vector<PPtr<Object>>& GetAssetsInternal() { return m_Assets; }

private:
    std::vector<PPtr<Object>> m_Assets;
};
