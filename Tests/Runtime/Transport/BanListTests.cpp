#include "Runtime/Transport/BanList.h"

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

TEST(BanList, AutomaticBansAreCappedOldestFirst)
{
    BanList bans;
    bans.SetAutomaticLimit(3);
    for (int i = 1; i <= 5; ++i)
        bans.BanAutomatically("10.0.0." + std::to_string(i), 10000, kNow);
    EXPECT_EQ(bans.GetAutomaticCount(), 3);
    const bool expected[] = {false, false, true, true, true};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(bans.IsBanned("10.0.0." + std::to_string(i), kNow), expected[i - 1]) << i;
    EXPECT_FALSE(bans.IsBanned("10.0.0.3", kNow + 10000));
    EXPECT_EQ(bans.GetAutomaticCount(), 2);

    // The application's ban stands over the peer's own, and takes it over.
    bans.Ban("10.0.0.9", 0, kNow);
    bans.BanAutomatically("10.0.0.9", 10, kNow);
    EXPECT_TRUE(bans.IsBanned("10.0.0.9", kNow + 20));
    bans.Ban("10.0.0.4", 0, kNow);
    EXPECT_EQ(bans.GetAutomaticCount(), 1);
    EXPECT_TRUE(bans.IsBanned("10.0.0.4", kNow + 20000));
    bans.Clear();
    EXPECT_FALSE(bans.IsBanned("10.0.0.4", kNow));
    EXPECT_FALSE(bans.IsBanned("10.0.0.5", kNow));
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
                bans.IsBanned("10.0.0." + std::to_string(i % 200), kNow);
                bans.BanAutomatically("10.1.0." + std::to_string(i % 200), 1000, kNow);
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
