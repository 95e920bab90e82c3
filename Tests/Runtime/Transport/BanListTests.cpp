#include "Runtime/Transport/BanList.h"
#include "Tests/Support/Sockets/DottedAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kNow = 50000;

struct MatchCase
{
    const char* ban;
    const char* ip;
    bool banned;
};

TEST(BanList, PatternsMatchAtTheirAsterisk)
{
    const MatchCase cases[] = {
        {"127.0.0.2", "127.0.0.2", true},   {"127.0.0.2", "127.0.0.20", false},
        {"127.0.0.20", "127.0.0.2", false}, {"127.0.*", "127.0.0.2", true},
        {"127.0.*", "127.1.0.2", false},    {"127.0.*", "127.0.", false}, // nothing left for the asterisk
        {"10.0.*", "10.0.255.1", true},     {"*", "192.168.1.1", true},
        {"1*", "10.0.0.1", true},           {"1*", "20.0.0.1", false},
    };
    for (const MatchCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.ban) + " against " + test.ip);
        BanList bans;
        bans.Ban(test.ban, 0, kNow);
        EXPECT_EQ(bans.IsBanned(test.ip, kNow), test.banned);
    }
}

TEST(BanList, BansExpireRenewAndLift)
{
    BanList bans;
    bans.Ban("10.0.0.1", 1000, kNow);
    EXPECT_TRUE(bans.IsBanned("10.0.0.1", kNow + 999));
    EXPECT_FALSE(bans.IsBanned("10.0.0.1", kNow + 1000));

    // Banning again renews: for good with 0, until Unban.
    bans.Ban("10.0.0.2", 1000, kNow);
    bans.Ban("10.0.0.2", 0, kNow);
    EXPECT_TRUE(bans.IsBanned("10.0.0.2", kNow + 100000));
    bans.Unban("10.0.*");
    EXPECT_TRUE(bans.IsBanned("10.0.0.2", kNow + 100000));
    bans.Unban("10.0.0.2");
    EXPECT_FALSE(bans.IsBanned("10.0.0.2", kNow + 100000));

    // A text no address can have is ignored.
    bans.Ban("1234567890123456", 0, kNow);
    bans.Ban("", 0, kNow);
    EXPECT_FALSE(bans.IsBanned("", kNow));
    EXPECT_FALSE(bans.IsBanned("1234567890123456", kNow));
}

TEST(BanList, AutomaticBansNameOneAddressAndPortAndAreCappedOldestFirst)
{
    BanList bans;
    bans.SetAutomaticLimit(3);
    for (uint16_t port = 1; port <= 5; ++port)
        bans.BanAutomatically(DottedAddress("10.0.0.1", port), 10000, kNow);
    EXPECT_EQ(bans.GetAutomaticCount(), 3);
    const bool expected[] = {false, false, true, true, true};
    for (uint16_t port = 1; port <= 5; ++port)
        EXPECT_EQ(bans.IsBanned(DottedAddress("10.0.0.1", port), kNow, true), expected[port - 1]) << port;
    // Not the other ports of the address, not the address for the
    // application's view, and not while the sender holds a connection.
    EXPECT_FALSE(bans.IsBanned(DottedAddress("10.0.0.1", 6), kNow, true));
    EXPECT_FALSE(bans.IsBanned("10.0.0.1", kNow));
    EXPECT_FALSE(bans.IsBanned(DottedAddress("10.0.0.1", 5), kNow, false));
    EXPECT_FALSE(bans.IsBanned(DottedAddress("10.0.0.1", 3), kNow + 10000, true));
    EXPECT_EQ(bans.GetAutomaticCount(), 2);

    // The application's bans cover every port of what they match.
    bans.Ban("10.0.0.*", 0, kNow);
    EXPECT_TRUE(bans.IsBanned(DottedAddress("10.0.0.9", 7), kNow + 20, false));
    bans.Clear();
    EXPECT_FALSE(bans.IsBanned(DottedAddress("10.0.0.9", 7), kNow, true));
    EXPECT_FALSE(bans.IsBanned(DottedAddress("10.0.0.1", 5), kNow, true));
    EXPECT_EQ(bans.GetAutomaticCount(), 0);
}

// The application bans while the update thread checks senders; run under
// ThreadSanitizer, this shows the list is guarded. What each check answers
// depends on timing and is not asserted.
TEST(BanList, IsSafeToBanWhileSendersAreChecked)
{
    BanList bans;
    bans.SetAutomaticLimit(64);
    std::thread checker(
        [&bans]()
        {
            for (int i = 0; i < 2000; ++i)
            {
                bans.IsBanned(DottedAddress("10.0.0.1", uint16_t(i % 200)), kNow, true);
                bans.BanAutomatically(DottedAddress("10.1.0.1", uint16_t(i % 200)), 1000, kNow);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        bans.Ban("10.0.0." + std::to_string(i % 200), 1000, kNow);
        bans.Unban("10.0.0." + std::to_string((i + 100) % 200));
    }
    checker.join();
    EXPECT_LE(bans.GetAutomaticCount(), 64);
}
} // namespace
