#pragma once

#include <string>
#include <vector>

// One host of a master server's host list.
struct HostData
{
    bool useNat = false;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> ip;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
};
