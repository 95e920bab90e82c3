#pragma once

#include "Runtime/Transport/Table.h"

// An empty host list as a master server sends it: the eight columns of the
// master server link's host rows, in the order the link sends them, written
// out here so that tests do not take them from the code they check.
inline Table HostListTable()
{
    Table table;
    table.AddColumn("NAT", kTableNumeric);
    table.AddColumn("Game name", kTableText);
    table.AddColumn("Connected players", kTableNumeric);
    table.AddColumn("Player limit", kTableNumeric);
    table.AddColumn("Password protected", kTableNumeric);
    table.AddColumn("IP address", kTableBinary);
    table.AddColumn("Port", kTableNumeric);
    table.AddColumn("Comment", kTableText);
    return table;
}
