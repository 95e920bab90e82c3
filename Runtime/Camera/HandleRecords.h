#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The records of a shared batch (halos, lens flares) are kept in
// registration order and known by integer handles: each new record's handle
// is the last record's plus 1, 1 for an empty list.
template <class Record> int32_t NextRecordHandle(const std::vector<Record>& records)
{
    return records.empty() ? 1 : records.back().handle + 1;
}

// The record with the handle, or the end.
template <class Record>
typename std::vector<Record>::iterator FindRecordByHandle(std::vector<Record>& records, int32_t handle)
{
    return std::find_if(records.begin(), records.end(),
                        [handle](const Record& record) { return record.handle == handle; });
}
