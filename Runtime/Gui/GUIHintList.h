#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// The ids of one script's GUI controls: a control asks by a hint and gets
// the same id in every pass that asks for the same hints in the same order
// after a reset of the read index. Ids come from one process-wide counter
// starting at 1. Scripts hold a list by address; FindLive answers only for
// lists that exist. Main thread only.
struct GUIHintList
{
    GUIHintList();
    ~GUIHintList();
    GUIHintList(const GUIHintList&) = delete;
    GUIHintList& operator=(const GUIHintList&) = delete;

    // The list at that address, or null when none lives there.
    static GUIHintList* FindLive(const void* address);

    // Searches from the read index on: a hint found with an id moves the
    // read index past it; otherwise a new id is appended and the read index
    // moves to the end.
    int CalculateNext(int hint);
    void ResetIndex() { index = 0; }
    int GetSize() const { return static_cast<int>(hints.size()); }

    int32_t index = 0;
    // (hint, id) in the order they were first asked for.
    std::vector<std::pair<int32_t, int32_t>> hints;
};
