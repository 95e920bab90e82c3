/*
 * Keeps bans in two stores: a short vector of text patterns searched from front to back, and a map
 * from address to automatic ban, paired with a second map from a rising order number to the
 * address. An automatic ban has one entry in each map, so both are changed together. Public
 * methods take the lock and the private helpers rely on it being held, since the mutex is not
 * recursive. Expired bans go only when a check comes across them, not by a timer.
 */
#include "Runtime/Transport/BanList.h"

#include <algorithm>

uint32_t BanList::ExpiryOf(uint32_t milliseconds, uint32_t now)
{
    if (milliseconds == 0)
        return 0;
    const uint32_t expiry = now + milliseconds;
    // 0 means never; a ban that happens to end at 0 ends a moment later.
    return expiry != 0 ? expiry : 1;
}

bool BanList::Matches(const std::string& pattern, const std::string& ip)
{
    size_t i = 0;
    while (i < pattern.size() && i < ip.size() && pattern[i] == ip[i])
        ++i;
    if (i == pattern.size() && i == ip.size())
        return true;
    return i < pattern.size() && pattern[i] == '*' && i < ip.size();
}

void BanList::Ban(const std::string& text, uint32_t milliseconds, uint32_t now)
{
    if (text.empty() || text.size() > kMaxTextLength)
        return;
    const std::lock_guard<std::mutex> lock(m_Lock);
    const uint32_t expiry = ExpiryOf(milliseconds, now);
    for (Pattern& pattern : m_Patterns)
    {
        if (pattern.text == text)
        {
            // The new expiry replaces the old one even when it is sooner, or 0.
            pattern.expiry = expiry;
            return;
        }
    }
    m_Patterns.push_back({text, expiry});
}

void BanList::BanAutomatically(const PeerAddress& address, uint32_t milliseconds, uint32_t now)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    const uint32_t expiry = ExpiryOf(milliseconds, now);
    if (auto found = m_Automatic.find(address); found != m_Automatic.end())
    {
        // The order number stays, so a renewed ban keeps its age and is not saved from being
        // dropped as the oldest.
        found->second.expiry = expiry;
        return;
    }
    // Makes room for one more, hence >= here. With a limit of 0 or less this empties both maps,
    // and the return below adds nothing.
    while (!m_AutomaticOrder.empty() && int(m_Automatic.size()) >= m_AutomaticLimit)
        ForgetOldestAutomatic();
    if (m_AutomaticLimit <= 0)
        return;
    m_Automatic.emplace(address, AutomaticBan{expiry, m_NextOrder});
    m_AutomaticOrder.emplace(m_NextOrder++, address);
}

void BanList::Unban(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    std::erase_if(m_Patterns, [&](const Pattern& pattern) { return pattern.text == text; });
}

void BanList::Clear()
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Patterns.clear();
    m_Automatic.clear();
    m_AutomaticOrder.clear();
}

bool BanList::IsBanned(const std::string& ip, uint32_t now)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return MatchesPattern(ip, now);
}

bool BanList::IsBanned(const PeerAddress& sender, uint32_t now, bool includeAutomatic)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    if (auto found = m_Automatic.find(sender); includeAutomatic && found != m_Automatic.end())
    {
        if (!HasExpired(found->second.expiry, now))
            return true;
        // Expired, so the application's patterns still decide about this sender.
        ForgetAutomatic(sender);
    }
    // Most senders are judged without a single pattern to match.
    return !m_Patterns.empty() && MatchesPattern(sender.ToString(false), now);
}

bool BanList::MatchesPattern(const std::string& ip, uint32_t now)
{
    // Erasing first means the match below sees live patterns only.
    std::erase_if(m_Patterns, [&](const Pattern& pattern) { return HasExpired(pattern.expiry, now); });
    return std::any_of(m_Patterns.begin(), m_Patterns.end(),
                       [&](const Pattern& pattern) { return Matches(pattern.text, ip); });
}

void BanList::SetAutomaticLimit(int limit)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_AutomaticLimit = limit;
    while (!m_AutomaticOrder.empty() && int(m_Automatic.size()) > std::max(limit, 0))
        ForgetOldestAutomatic();
}

int BanList::GetAutomaticCount() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    // May include expired bans whose sender has not been checked since.
    return int(m_Automatic.size());
}

void BanList::ForgetAutomatic(const PeerAddress& address)
{
    const auto found = m_Automatic.find(address);
    if (found == m_Automatic.end())
        return;
    // The order number is read through the iterator, so this entry goes before the ban itself.
    m_AutomaticOrder.erase(found->second.order);
    m_Automatic.erase(found);
}

void BanList::ForgetOldestAutomatic()
{
    // Order numbers only rise, so the first entry is the oldest. The maps must not be empty;
    // callers test that.
    const auto oldest = m_AutomaticOrder.begin();
    // The address is stored in the order entry, so that entry has to outlive this erase.
    m_Automatic.erase(oldest->second);
    m_AutomaticOrder.erase(oldest);
}
