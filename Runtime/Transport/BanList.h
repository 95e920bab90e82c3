#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The addresses a transport peer refuses, by their dotted text. Times are
// the transport clock's milliseconds, compared as plain numbers; an expiry
// of 0 never comes.
//
// Bans the application sets are patterns: a text matches an address when it
// equals it, or when at the first position where they differ the text has
// an asterisk and the address goes on ("192.168.*" bans a range). Bans the
// peer sets itself, against a connection that misbehaved after its
// handshake, name that address and port alone: everyone else behind the same
// router or carrier address keeps their way in. At most a set number are
// kept and the oldest goes first.
//
// Thread-safe: the application sets bans while the update thread checks
// every datagram's sender; one lock guards the list.
class BanList
{
public:
    static constexpr int kMaxTextLength = 15;
    static constexpr int kDefaultAutomaticLimit = 4096;

    // Bans for `milliseconds` (0: until unbanned); a text that is already
    // banned gets the new expiry. Texts empty or over 15 characters are
    // ignored.
    void Ban(const std::string& text, uint32_t milliseconds, uint32_t now);
    // The peer's own ban of one address and port; renews an automatic ban
    // of it.
    void BanAutomatically(const PeerAddress& address, uint32_t milliseconds, uint32_t now);
    // Removes the application's ban with exactly this text.
    void Unban(const std::string& text);
    void Clear();
    // Whether the application's bans cover the dotted IP text; drops
    // expired entries on the way.
    bool IsBanned(const std::string& ip, uint32_t now);
    // The same for a sender, and without includeAutomatic only the
    // application's bans count: a sender that holds a connection is judged
    // by those alone.
    bool IsBanned(const PeerAddress& sender, uint32_t now, bool includeAutomatic);

    void SetAutomaticLimit(int limit);
    int GetAutomaticCount() const;

private:
    struct Pattern
    {
        std::string text;
        uint32_t expiry;
    };
    struct AutomaticBan
    {
        uint32_t expiry;
        uint64_t order;
    };

    static uint32_t ExpiryOf(uint32_t milliseconds, uint32_t now);
    static bool HasExpired(uint32_t expiry, uint32_t now) { return expiry != 0 && now >= expiry; }
    static bool Matches(const std::string& pattern, const std::string& ip);
    bool MatchesPattern(const std::string& ip, uint32_t now);
    void ForgetAutomatic(const PeerAddress& address);
    void ForgetOldestAutomatic();

    mutable std::mutex m_Lock;
    std::vector<Pattern> m_Patterns;
    std::map<PeerAddress, AutomaticBan> m_Automatic;
    // The automatic bans from oldest to newest.
    std::map<uint64_t, PeerAddress> m_AutomaticOrder;
    uint64_t m_NextOrder = 0;
    int m_AutomaticLimit = kDefaultAutomaticLimit;
};
