#include "PlatformDependent/Sockets/LossyLink.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "Tests/PlatformDependent/Sockets/LoopbackPair.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// A sender with a link and a receiver on loopback, under a fake clock.
// Datagrams carry their index, so the receiver sees which arrived in what
// order.
class LossyLinkTest : public LoopbackPair
{
protected:
    void Send(uint32_t index) { ASSERT_EQ(SendTo(m_Sender, &index, 4, m_Target.ip, m_Target.port), 0); }

    // Receives until every datagram the link has let go to the receiver is
    // in; each wait is for one the link has counted, so it cannot stall.
    void ReceiveReleased()
    {
        ReleaseDueDatagrams();
        while (int(m_Received.datagrams.size()) < GetReleasedDatagramCount(m_Target) - m_ReleasedBefore)
        {
            ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
            while (ReceiveOne(m_Receiver, m_Received, 0) == 1)
            {
            }
        }
    }

    std::vector<uint32_t> ReceivedIndices() const
    {
        std::vector<uint32_t> indices;
        for (const ReceivedDatagrams::Datagram& datagram : m_Received.datagrams)
        {
            // A damaged datagram may be cut short.
            uint32_t index = 0;
            std::memcpy(&index, datagram.bytes.data(), std::min<size_t>(4, datagram.bytes.size()));
            indices.push_back(index);
        }
        return indices;
    }

    FakeTransportClock m_Clock;
    int m_ReleasedBefore = 0;
};

struct Pattern
{
    std::vector<LossyLinkRecord> tap;
    std::vector<uint32_t> releases;
    std::vector<uint32_t> received;
    std::vector<std::vector<uint8_t>> receivedBytes;
};

class LossyLinkPatternTest : public LossyLinkTest
{
protected:
    // 200 datagrams, one per simulated millisecond, through a link that
    // loses, duplicates, holds back and jitters.
    Pattern Run(uint64_t seed, double damageRate = 0.0, int injectedCopies = 0)
    {
        LossyLinkSettings settings;
        settings.seed = seed;
        settings.damageRate = damageRate;
        settings.injectedCopies = injectedCopies;
        settings.lossRate = 0.2;
        settings.duplicateRate = 0.1;
        settings.reorderRate = 0.1;
        settings.delayMilliseconds = 5;
        settings.jitterMilliseconds = 3;
        AttachLossyLink(m_Sender, settings);
        for (uint32_t index = 0; index < 200; ++index)
        {
            Send(index);
            m_Clock.AdvanceMilliseconds(1);
            ReceiveReleased();
        }
        m_Clock.AdvanceMilliseconds(100);
        ReceiveReleased();
        Pattern pattern{GetLossyLinkTap(m_Sender), GetLossyLinkReleases(m_Sender), ReceivedIndices(), {}};
        for (const ReceivedDatagrams::Datagram& datagram : m_Received.datagrams)
            pattern.receivedBytes.push_back(datagram.bytes);
        DetachLossyLink(m_Sender);
        m_ReleasedBefore = GetReleasedDatagramCount(m_Target);
        m_Received.datagrams.clear();
        return pattern;
    }
};

bool SameDecisions(const std::vector<LossyLinkRecord>& a, const std::vector<LossyLinkRecord>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].lost != b[i].lost || a[i].copies != b[i].copies || a[i].reordered != b[i].reordered)
            return false;
    }
    return true;
}

TEST_F(LossyLinkPatternTest, ASeedGivesTheSamePatternEveryRun)
{
    const Pattern first = Run(42);
    m_Clock.SetMicroseconds(1000000);
    SetTransportClockSource(&m_Clock);
    const Pattern second = Run(42);
    const Pattern other = Run(43);

    EXPECT_TRUE(SameDecisions(first.tap, second.tap));
    EXPECT_EQ(first.releases, second.releases);
    EXPECT_EQ(first.received, second.received);
    EXPECT_FALSE(SameDecisions(first.tap, other.tap));

    // What arrived is what the link let go, in that order; every kind of
    // decision came up.
    EXPECT_EQ(first.received, first.releases);
    int lost = 0, duplicated = 0, reordered = 0;
    for (const LossyLinkRecord& record : first.tap)
    {
        lost += record.lost;
        duplicated += record.copies == 2;
        reordered += record.reordered && !record.lost;
    }
    EXPECT_GT(lost, 0);
    EXPECT_GT(duplicated, 0);
    EXPECT_GT(reordered, 0);
    EXPECT_FALSE(std::is_sorted(first.releases.begin(), first.releases.end()));
    EXPECT_EQ(int(first.received.size()), 200 - lost + duplicated);
}

TEST_F(LossyLinkPatternTest, DamageAndInjectedCopiesComeOnTopOfTheSameDecisions)
{
    const Pattern plain = Run(42);
    const Pattern damaged = Run(42, 0.25, 2);
    EXPECT_TRUE(SameDecisions(plain.tap, damaged.tap));

    // Each datagram the link let through comes with two copies a moment
    // after it; every copy, and about a quarter of the datagrams, differ
    // from what was sent.
    int expected = 0;
    int damagedExpected = 0;
    for (const LossyLinkRecord& record : damaged.tap)
    {
        expected += record.copies + record.injected;
        damagedExpected += record.damaged + record.injected;
        EXPECT_EQ(record.injected, record.lost ? 0 : 2);
    }
    ASSERT_EQ(int(damaged.receivedBytes.size()), expected);
    ASSERT_EQ(damaged.releases.size(), damaged.receivedBytes.size());
    int differing = 0;
    for (size_t i = 0; i < damaged.receivedBytes.size(); ++i)
        differing += damaged.receivedBytes[i] != damaged.tap[damaged.releases[i]].bytes;
    EXPECT_EQ(differing, damagedExpected);
    int damagedOriginals = 0;
    for (const LossyLinkRecord& record : damaged.tap)
        damagedOriginals += record.damaged;
    EXPECT_GT(damagedOriginals, 0);
    EXPECT_LT(damagedOriginals, int(damaged.tap.size()) / 2);
}

TEST_F(LossyLinkTest, DelayedDatagramsLeaveWhenTheClockReachesThem)
{
    LossyLinkSettings settings;
    settings.delayMilliseconds = 50;
    AttachLossyLink(m_Sender, settings);
    Send(1);
    m_Clock.AdvanceMilliseconds(20);
    Send(2);
    ReceiveReleased();
    EXPECT_TRUE(m_Received.datagrams.empty());
    EXPECT_TRUE(GetLossyLinkReleases(m_Sender).empty());
    m_Clock.AdvanceMilliseconds(30);
    ReceiveReleased();
    EXPECT_EQ(ReceivedIndices(), std::vector<uint32_t>({1}));
    m_Clock.AdvanceMilliseconds(20);
    ReceiveReleased();
    EXPECT_EQ(ReceivedIndices(), std::vector<uint32_t>({1, 2}));
    const std::vector<LossyLinkRecord> tap = GetLossyLinkTap(m_Sender);
    ASSERT_EQ(tap.size(), 2u);
    EXPECT_EQ(tap[1].releaseMicroseconds[0] - tap[0].releaseMicroseconds[0], 20000u);
    EXPECT_EQ(tap[0].length, 4);
    EXPECT_EQ(tap[0].target, m_Target);
}

// 10 000 datagrams at 10% loss lose 10% +- 1%; the receiver is emptied as it
// goes, so its buffer never overflows.
TEST_F(LossyLinkTest, TheLossRateHolds)
{
    LossyLinkSettings settings;
    settings.seed = 7;
    settings.lossRate = 0.1;
    AttachLossyLink(m_Sender, settings);
    for (uint32_t index = 0; index < 10000; ++index)
    {
        Send(index);
        if (index % 100 == 99)
            ReceiveReleased();
    }
    ReceiveReleased();
    const int lost = 10000 - int(m_Received.datagrams.size());
    EXPECT_GE(lost, 900);
    EXPECT_LE(lost, 1100);
    int tapped = 0;
    for (const LossyLinkRecord& record : GetLossyLinkTap(m_Sender))
        tapped += record.lost;
    EXPECT_EQ(tapped, lost);
}
} // namespace
