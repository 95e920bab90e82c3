#pragma once

#include "Runtime/Serialize/SerializedFileManager.h"

#include <cstdint>
#include <vector>

class Object;

// A player file manager in its slot with the wiring table's "file manager"
// row installed, as the player's start-up leaves it: objects load on demand
// and transfers map file references through it. The row is taken out again
// before the manager goes, unless a newer one has been installed since.
class InstalledFileManager final : public PlayerFileManager
{
public:
    InstalledFileManager();
    ~InstalledFileManager() override;
};

// Loads every object of a built file through the player's file manager, as
// a level load does, and answers the one stored under localID (null when
// there is none), no longer bound to the file: the caller destroys it. The
// file's other objects stay alive and bound to nothing.
Object* LoadObjectOfBuiltFile(const std::vector<uint8_t>& file, int32_t localID);
