#pragma once

#include "Runtime/Transport/Table.h"

#include <cstdint>
#include <string>
#include <vector>

// A table request as a table server receives it: a query for a table's rows
// (MsgTableQuery), a new or changed row (MsgTableUpdateRow) or the removal
// of a row (MsgTableRemoveRow). Fields that the request's kind does not
// carry stay at their defaults.
struct TableRequest
{
    struct Cell
    {
        std::string column;
        uint8_t type = kTableNumeric;
        TableCell value;
    };
    struct Filter
    {
        Cell cell; // no value for operations 4 and 5
        uint8_t operation = 0;
    };

    uint8_t id = 0;
    uint8_t header[3] = {};
    std::string table;
    bool hasSecondText = false;
    std::string secondText;
    // Query.
    std::vector<std::string> columns;
    std::vector<Filter> filters;
    std::vector<uint32_t> rowIds;
    // Row update (rowId also for a removal).
    uint8_t updateMode = 0;
    bool hasRowId = false;
    uint32_t rowId = 0;
    std::vector<Cell> cells;
};

// Reads a request from a received message. False for another id, a message
// cut short, an empty table name or a row update without cells. Needs the
// transport's text coder (a running peer holds it).
bool ReadTableRequest(const uint8_t* data, int length, TableRequest& out);
