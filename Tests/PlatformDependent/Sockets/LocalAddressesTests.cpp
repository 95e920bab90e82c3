/*
 * Checks how a list of network interfaces becomes a fixed table of ten address texts, plus a count
 * of the entries filled. Most tests pass made-up interfaces to SelectLocalAddresses, so their
 * results do not depend on the machine; the last one asks the host itself.
 */
#include "PlatformDependent/Sockets/LocalAddresses.h"
#include "PlatformDependent/Sockets/PeerAddress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Describes an IPv4 interface that is up; callers clear a flag afterwards to get one that should
// be left out.
InterfaceAddress Up(const char* dotted, bool loopback = false)
{
    PeerAddress address;
    address.FromDotted(dotted);
    return {address.ip, true, true, loopback};
}

std::vector<std::string> Texts(const LocalAddressTable& table)
{
    std::vector<std::string> texts;
    for (const auto& text : table)
        texts.emplace_back(text);
    return texts;
}

TEST(LocalAddresses, UpIpv4InterfacesComeFirstAndLoopbackLast)
{
    InterfaceAddress down = Up("10.0.0.9");
    down.isUp = false;
    InterfaceAddress ipv6 = Up("0.0.0.0");
    ipv6.isIpv4 = false;
    struct Case
    {
        const char* what;
        std::vector<InterfaceAddress> interfaces;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> untouched(10, "x");
    const Case cases[] = {
        {"a Debian host", {Up("127.0.0.1", true), ipv6, Up("192.168.1.20")}, {"192.168.1.20", "127.0.0.1"}},
        {"down and other families left out",
         {down, ipv6, Up("10.0.0.1"), Up("172.16.0.1")},
         {"10.0.0.1", "172.16.0.1"}},
        {"loopback only", {Up("127.0.0.1", true)}, {"127.0.0.1"}},
        {"nothing", {}, {}},
    };
    for (const Case& entry : cases)
    {
        LocalAddressTable table;
        // Marks every entry with "x", so that writes beyond the returned count show up.
        for (auto& text : table)
            std::strcpy(text, "x");
        EXPECT_EQ(SelectLocalAddresses(entry.interfaces, table), int(entry.expected.size())) << entry.what;
        std::vector<std::string> expected = entry.expected;
        // Pads the expectation to the full table: two addresses are followed by eight untouched
        // "x" entries.
        expected.resize(10, "x");
        EXPECT_EQ(Texts(table), expected) << entry.what;
    }
}

TEST(LocalAddresses, TakesAtMostTen)
{
    std::vector<InterfaceAddress> interfaces = {Up("127.0.0.1", true)};
    for (int i = 1; i <= 12; ++i)
        interfaces.push_back(Up(("10.0.0." + std::to_string(i)).c_str()));
    LocalAddressTable table;
    EXPECT_EQ(SelectLocalAddresses(interfaces, table), 10);
    EXPECT_EQ(std::string(table[0]), "10.0.0.1");
    EXPECT_EQ(std::string(table[9]), "10.0.0.10");
}

// The machine's own list always holds its loopback interface, last.
TEST(LocalAddresses, TheHostListEndsWithLoopback)
{
    LocalAddressTable table;
    const int count = GetLocalAddresses(table);
    // At least one entry is needed before the table is indexed with count - 1.
    ASSERT_GE(count, 1);
    EXPECT_EQ(std::string(table[count - 1]).rfind("127.", 0), 0u) << table[count - 1];
}
} // namespace
