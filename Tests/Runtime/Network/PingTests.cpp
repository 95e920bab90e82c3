// Pings on the worker thread: an echo to loopback, a text that is no
// address, and three pings made in one frame that finish on three frames.
// Skipped where neither kind of ICMP socket can be opened. Every wait is for
// an outcome, bounded only so a fault ends the test instead of hanging it.
#include "PlatformDependent/Sockets/IcmpEcho.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Network/Ping.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace
{
constexpr uint32_t kPatienceMilliseconds = 60000;

class PingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const uint8_t data[1] = {'X'};
        if (SendIcmpEcho(inet_addr("127.0.0.1"), data, 1, 1000).status == IcmpEchoResult::Status::NoSocket)
            GTEST_SKIP() << "no ICMP socket can be opened here";
    }
    // The frame loop's part: waits until the worker is idle.
    bool WaitForWorker()
    {
        const uint32_t start = GetTime();
        while (m_Queue.IsWorking())
        {
            if (GetTime() - start > kPatienceMilliseconds)
                return false;
            SleepMilliseconds(1);
        }
        return true;
    }

    PingQueue m_Queue;
};

TEST_F(PingTest, LoopbackAnswersAndATextThatIsNoAddressDoesNot)
{
    struct Case
    {
        const char* ip;
        bool done;
        const char* printed;
    };
    const Case cases[] = {
        {"127.0.0.1", true, ""},
        {"no address", false, "Ping: Error performing ICMP transmission. Possibly because of a timeout\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ip);
        LogCapture log;
        auto ping = std::make_shared<Ping>(c.ip);
        m_Queue.Start(ping);
        ASSERT_TRUE(WaitForWorker());
        m_Queue.Terminate();
        EXPECT_EQ(ping->GetIsDone(), c.done);
        if (c.done)
        {
            EXPECT_GE(ping->GetTime(), 0);
        }
        else
        {
            EXPECT_EQ(ping->GetTime(), -1);
        }
        EXPECT_EQ(log.GetText(), c.printed);
    }
}

TEST_F(PingTest, PingsOfOneFrameFinishOnePerFrame)
{
    std::shared_ptr<Ping> pings[3];
    for (std::shared_ptr<Ping>& ping : pings)
    {
        ping = std::make_shared<Ping>("127.0.0.1");
        m_Queue.Start(ping);
    }
    EXPECT_EQ(m_Queue.GetQueuedCount(), 2u);
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(WaitForWorker());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pings[i]->GetIsDone(), i <= frame) << i;
        m_Queue.Update();
    }
    EXPECT_EQ(m_Queue.GetQueuedCount(), 0u);
}

TEST_F(PingTest, APingDroppedInFlightStaysAliveForTheWorker)
{
    m_Queue.Start(std::make_shared<Ping>("127.0.0.1"));
    m_Queue.Start(std::make_shared<Ping>("127.0.0.1"));
    ASSERT_TRUE(WaitForWorker());
    m_Queue.Update();
    m_Queue.Terminate();
    EXPECT_FALSE(m_Queue.IsWorking());
}
} // namespace
