/*
 * Checks how a PeerAddress turns into text and back, how it orders, and that printing works from
 * several threads at once. The ip is held in network byte order, so the hex constants here read
 * back to front on a little-endian machine: the first dotted number is the lowest byte. Parsing
 * touches the ip alone, and a text that can't be parsed leaves all bits set, the same value as the
 * unassigned address.
 */
#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Tests/Support/Sockets/DottedAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(PeerAddress, PrintsTheDottedFormWithAndWithoutPort)
{
    const PeerAddress address = DottedAddress("10.0.0.1", 7777);
    EXPECT_EQ(std::string(address.ToString(true)), "10.0.0.1:7777");
    EXPECT_EQ(std::string(address.ToString(false)), "10.0.0.1");
    // ToString without an argument prints the port as well.
    EXPECT_EQ(std::string(UnassignedAddress.ToString()), "255.255.255.255:65535");
    // The ip keeps network byte order: its first byte in memory is the
    // first number of the dotted form.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&address.ip);
    EXPECT_EQ(bytes[0], 10);
    EXPECT_EQ(bytes[3], 1);
}

TEST(PeerAddress, ParsesDottedTexts)
{
    struct Case
    {
        const char* text;
        uint32_t ip;
    };
    const Case cases[] = {
        {"127.0.0.1", 0x0100007F},      {"192.168.1.20", 0x1401A8C0}, {"0.0.0.0", 0},   {"255.255.255.255", 0xFFFFFFFF},
        {"not an address", 0xFFFFFFFF}, {"1.2.3.256", 0xFFFFFFFF},    {"", 0xFFFFFFFF}, {nullptr, 0xFFFFFFFF},
    };
    for (const Case& entry : cases)
    {
        // Starting from ip 0 shows that a refused text overwrites the ip rather than leaving it,
        // and port 42 must survive either way.
        PeerAddress address{0, 42};
        address.FromDotted(entry.text);
        EXPECT_EQ(address.ip, entry.ip) << (entry.text != nullptr ? entry.text : "null");
        EXPECT_EQ(address.port, 42);
    }
}

// Sorted lookups order by the ip's in-memory value, so 10.0.0.2 (stored as
// 0x0200000A) comes before 1.0.0.3 (0x03000001).
TEST(PeerAddress, OrdersByTheInMemoryIpThenPort)
{
    EXPECT_LT(DottedAddress("10.0.0.2", 9), DottedAddress("1.0.0.3", 1));
    EXPECT_LT(DottedAddress("1.0.0.3", 1), DottedAddress("1.0.0.3", 2));
    EXPECT_FALSE(DottedAddress("1.0.0.3", 2) < DottedAddress("1.0.0.3", 2));
    EXPECT_EQ(DottedAddress("1.0.0.3", 2), DottedAddress("1.0.0.3", 2));
    EXPECT_NE(DottedAddress("1.0.0.3", 2), DottedAddress("1.0.0.3", 3));
    EXPECT_NE(DottedAddress("1.0.0.3", 2), DottedAddress("1.0.0.4", 2));
}

// Each thread prints into its own text, so no thread sees another's.
TEST(PeerAddress, ThreadsPrintIntoTheirOwnTexts)
{
    std::vector<std::thread> threads;
    // Sized before the threads start: each thread counts in its own element, so the counters need
    // no lock.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &mismatches]
            {
                const PeerAddress address{uint32_t(0x0000000A | uint32_t(1 + t) << 24), uint16_t(1000 + t)};
                const std::string expected = "10.0.0." + std::to_string(1 + t) + ":" + std::to_string(1000 + t);
                for (int i = 0; i < 2000; ++i)
                {
                    if (expected != address.ToString())
                        ++mismatches[size_t(t)];
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}
} // namespace
