#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Remembers which message numbers have arrived, so each message is delivered
// once. Numbers below the base have all arrived or been given up; from the
// base on a ring holds one entry per number: 0 once it has arrived, else the
// time (microseconds) after which the missing number is given up. The base
// moves on as the numbers at its head arrive or expire.
//
// A number given up has not arrived, and still comes through once when it
// does: the numbers given up are kept as ranges (the newest kGivenUpRanges of
// them). A single number from the network far ahead of the others, a damaged
// copy of a datagram, would otherwise move the base past numbers the sender
// has not even sent yet once they expire, and every message under them would
// be taken for a copy.
//
// Numbers come from the network: a number more than kMaxAhead past the base
// is refused instead of growing the ring towards it, and one more than
// kMaxAhead behind it is refused too, so what is acknowledged stays within a
// window around the base.
class DuplicateFilter
{
public:
    // 2^18 numbers either side of the oldest missing one: far more than a
    // sender has in flight while that one is still being resent.
    static constexpr uint32_t kMaxAhead = 1u << 18;
    static constexpr size_t kGivenUpRanges = 256;

    enum class Verdict
    {
        New,
        Duplicate,
        TooFarAhead,
        TooFarBehind,
    };

    // What Accept would say, without changing anything.
    Verdict Check(uint32_t number) const;
    // Records the number as arrived (when new). A number not yet seen from
    // the base on gets, with every number skipped to reach it, the expiry
    // `giveUpTime`; `now` expires head entries.
    Verdict Accept(uint32_t number, uint64_t now, uint64_t giveUpTime);
    // Forgets everything; the next number starts the ring at base 0.
    void Clear();

    uint32_t GetBase() const { return m_Base; }
    int GetLength() const { return m_Length; }
    int GetCapacity() const { return int(m_Ring.size()); }

    int GetGivenUpRangeCount() const { return int(m_GivenUp.size()); }

private:
    struct Range
    {
        uint32_t first;
        uint32_t last;
    };

    uint64_t& At(int i) { return m_Ring[(m_Head + size_t(i)) & (m_Ring.size() - 1)]; }
    // The given-up range holding the number, or end.
    std::vector<Range>::const_iterator FindGivenUp(uint32_t number) const;
    void TakeGivenUp(uint32_t number);
    void PopHead();
    void Append(uint64_t entry);
    void Resize(size_t capacity);

    uint32_t m_Base = 0;
    std::vector<uint64_t> m_Ring; // a power of two long, empty until the first number
    size_t m_Head = 0;
    int m_Length = 0;
    // Below the base, oldest first; the ranges neither touch nor overlap.
    std::vector<Range> m_GivenUp;
};
