#pragma once

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/BitBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

// Registers `method` with the manager and runs each arriving call of it that
// carries an int32 by adding "<name> <argument> from <sender>" to `ran`; any
// other call is not found.
inline void RecordCallsOf(NetworkManager& manager, const char* method, const std::string& name,
                          std::vector<std::string>& ran)
{
    manager.RegisterRPC(method);
    manager.SetRPCReceiver(
        [method = std::string(method), name, &ran](NetworkView&, const char* called, BitBuffer& arguments,
                                                   const NetworkMessageInfo& info)
        {
            int32_t value = 0;
            if (called != method || !arguments.Read(value))
                return false;
            ran.push_back(name + " " + std::to_string(value) + " from " + std::to_string(info.sender));
            return true;
        });
}
