#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

// The indexes a remote system gave the names of its procedures, so calls to
// it can carry the index instead of the name. The peer's update thread
// writes it when an index arrives and the application thread reads it when
// it calls, hence the lock.
class LearnedProcedureNames
{
public:
    static constexpr int kNotLearned = -1;

    // Index 255 is never given out and is ignored.
    void Learn(uint8_t index, const std::string& name);
    void Clear();
    int IndexOf(const char* name) const;
    // Empty when nothing was learned at the index.
    std::string NameAt(uint8_t index) const;

private:
    mutable std::mutex m_Lock;
    std::array<std::string, 255> m_Names;
};
