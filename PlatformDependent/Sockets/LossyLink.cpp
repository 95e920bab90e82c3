/*
 * Simulates a bad network in front of real sockets. A send looks up the socket's link, draws the
 * datagram's fate from the link's seeded generators, queues its copies by release time and passes
 * those already due to SendDatagramNow; ReleaseDueDatagrams does that last step for every link.
 * One mutex guards the links and the release counts, while an atomic flag lets sends and releases
 * return early when no link exists. The pattern a seed gives depends on the number and order of
 * the draws, so a change to either changes it.
 */
#include "PlatformDependent/Sockets/LossyLink.h"

#include "PlatformDependent/Sockets/DatagramSend.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <tuple>

namespace
{
// splitmix64: small, and the same sequence on every platform and library.
class LinkRandom
{
public:
    explicit LinkRandom(uint64_t seed)
        : m_State(seed)
    {
    }
    uint64_t Next()
    {
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    uint64_t m_State;
};

struct HeldDatagram
{
    uint64_t releaseMicroseconds;
    uint32_t sequence;
    int copy;
    PeerAddress target;
    std::vector<uint8_t> bytes;
};

// Ties on time go by sending order, then by copy, so the order never depends on insertion: (5000,
// 3, 0) leaves before (5000, 3, 1), and that before (5000, 4, 0).
bool ReleasesFirst(const HeldDatagram& a, const HeldDatagram& b)
{
    return std::tie(a.releaseMicroseconds, a.sequence, a.copy) < std::tie(b.releaseMicroseconds, b.sequence, b.copy);
}

// Damage in one of the ways LossyLink.h lists; the bytes always change.
std::vector<uint8_t> Damage(const uint8_t* bytes, int length, LinkRandom& random)
{
    std::vector<uint8_t> damaged(bytes, bytes + length);
    auto at = [&](size_t size) { return size_t(random.Next() % size); };
    // XOR with a value from 1 to 255 never gives the same byte back, so an overwritten byte is
    // sure to differ.
    auto other = [&](uint8_t byte) { return uint8_t(byte ^ (1 + random.Next() % 255)); };
    // Some kinds do not fit every size. An empty datagram can only grow, a full one has its last
    // byte overwritten instead of growing, and a single byte that drew the cut gets bit flips,
    // since one byte must stay.
    const uint64_t kind = random.Next() % 5;
    if (damaged.size() >= size_t(kMaxDatagramBytes) && kind == 4)
        damaged.back() = other(damaged.back());
    else if (kind == 4 || damaged.empty())
    {
        // Never past what a socket receives.
        for (uint64_t added = 1 + random.Next() % 16; added > 0 && damaged.size() < size_t(kMaxDatagramBytes); --added)
            damaged.push_back(uint8_t(random.Next()));
    }
    else if (kind == 3 && damaged.size() > 1)
        damaged.resize(1 + at(damaged.size() - 1));
    else if (kind == 2)
    {
        // The run is 2 to 8 bytes long but stops at the end of the datagram: from byte 8 of 10, a
        // drawn length of 7 overwrites only two bytes.
        for (size_t i = at(damaged.size()), end = std::min(damaged.size(), i + 2 + at(7)); i < end; ++i)
            damaged[i] = other(damaged[i]);
    }
    else if (kind == 1)
    {
        uint8_t& byte = damaged[at(damaged.size())];
        byte = other(byte);
    }
    else
    {
        // Distinct bits, so no flip undoes another.
        const size_t first = at(damaged.size() * 8);
        const uint64_t flips = 1 + random.Next() % 3;
        for (uint64_t i = 0; i < flips; ++i)
        {
            // Steps of 7 stay distinct even in the smallest case, a single byte: from bit 0, three
            // flips hit bits 0, 7 and 6.
            const size_t bit = (first + i * 7) % (damaged.size() * 8);
            damaged[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
        }
    }
    return damaged;
}

struct Link
{
    // The damage has a random source of its own: a link without damage
    // decides exactly as it did before the damage existed.
    explicit Link(const LossyLinkSettings& settings)
        : settings(settings)
        , random(settings.seed)
        , damageRandom(settings.seed ^ 0xD1B54A32D192ED03ull)
    {
    }

    LossyLinkSettings settings;
    LinkRandom random;
    LinkRandom damageRandom;
    uint32_t nextSequence = 0;
    std::vector<HeldDatagram> held; // in release order
    std::vector<LossyLinkRecord> tap;
    std::vector<uint32_t> releases;
};

std::mutex s_Lock;
std::map<int, Link> s_Links;
// Counts per target address across all links; detaching or replacing a link does not reset them.
std::map<PeerAddress, int> s_Released;
// Lets receives skip the lock while no link exists, as in the player.
std::atomic<bool> s_AnyLink{false};

// The caller must hold s_Lock. The held datagrams are sorted by release time, so the due ones form
// a prefix that can be sent in order and erased in one go. A release is recorded whatever
// SendDatagramNow returns.
void ReleaseDue(int socket, Link& link, uint64_t now)
{
    size_t due = 0;
    while (due < link.held.size() && link.held[due].releaseMicroseconds <= now)
        ++due;
    for (size_t i = 0; i < due; ++i)
    {
        const HeldDatagram& datagram = link.held[i];
        SendDatagramNow(socket, datagram.bytes.data(), int(datagram.bytes.size()), datagram.target.ip,
                        datagram.target.port);
        link.releases.push_back(datagram.sequence);
        ++s_Released[datagram.target];
    }
    link.held.erase(link.held.begin(), link.held.begin() + ptrdiff_t(due));
}
} // namespace

void AttachLossyLink(int socket, const LossyLinkSettings& settings)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    // The whole link is replaced, so its generators start again from the seed, its sequence from
    // 0, and its tap and releases empty.
    s_Links.insert_or_assign(socket, Link(settings));
    s_AnyLink.store(true);
}

void DetachLossyLink(int socket)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Links.erase(socket);
    // Set under the lock, so the flag agrees with the map even when another thread attaches a link
    // at the same time.
    s_AnyLink.store(!s_Links.empty());
}

std::vector<LossyLinkRecord> GetLossyLinkTap(int socket)
{
    // The tap is returned as a copy, since a reference could be changed or destroyed by another
    // thread once the lock is gone.
    std::lock_guard<std::mutex> lock(s_Lock);
    const auto found = s_Links.find(socket);
    return found != s_Links.end() ? found->second.tap : std::vector<LossyLinkRecord>();
}

std::vector<uint32_t> GetLossyLinkReleases(int socket)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    const auto found = s_Links.find(socket);
    return found != s_Links.end() ? found->second.releases : std::vector<uint32_t>();
}

int GetReleasedDatagramCount(const PeerAddress& target)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    const auto found = s_Released.find(target);
    return found != s_Released.end() ? found->second : 0;
}

void ReleaseDueDatagrams()
{
    if (!s_AnyLink.load())
        return;
    const uint64_t now = GetTimeMicroseconds();
    std::lock_guard<std::mutex> lock(s_Lock);
    for (auto& [socket, link] : s_Links)
        ReleaseDue(socket, link, now);
}

bool SendThroughLossyLink(int socket, const void* data, int length, uint32_t ip, uint16_t port, int& outResult)
{
    if (!s_AnyLink.load())
        return false;
    const uint64_t now = GetTimeMicroseconds();
    std::lock_guard<std::mutex> lock(s_Lock);
    const auto found = s_Links.find(socket);
    if (found == s_Links.end())
        return false;
    Link& link = found->second;
    const LossyLinkSettings& settings = link.settings;

    // Every datagram draws the same five numbers, whatever they decide, so
    // one decision never shifts the ones after it.
    const bool lost = link.random.Unit() < settings.lossRate || PeerAddress{ip, port} == settings.blockedTarget;
    // Unit stays below 1, so a rate of 0 never applies and a rate of 1 always does.
    const bool duplicated = link.random.Unit() < settings.duplicateRate;
    const bool reordered = link.random.Unit() < settings.reorderRate;
    uint64_t jitter[2];
    // A jitter of 2 ms draws from 0 to 2000 microseconds, both included. Without jitter nothing is
    // drawn here, so switching it on shifts the decisions of all later datagrams for the same
    // seed.
    for (uint64_t& each : jitter)
        each = settings.jitterMilliseconds == 0
                   ? 0
                   : link.random.Next() % (uint64_t(settings.jitterMilliseconds) * 1000 + 1);

    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    LossyLinkRecord record{link.nextSequence++,
                           PeerAddress{ip, port},
                           length,
                           lost,
                           reordered,
                           0,
                           {0, 0},
                           std::vector<uint8_t>(bytes, bytes + length),
                           0,
                           0};
    // Inserting at the upper bound keeps the queue sorted, which ReleaseDue relies on to stop at
    // the first datagram not yet due.
    auto hold = [&](uint64_t release, int copy, std::vector<uint8_t> copyBytes)
    {
        HeldDatagram datagram{release, record.sequence, copy, record.target, std::move(copyBytes)};
        link.held.insert(std::upper_bound(link.held.begin(), link.held.end(), datagram, ReleasesFirst),
                         std::move(datagram));
    };
    if (!lost)
    {
        record.copies = duplicated ? 2 : 1;
        // Widened before the multiplication, which could overflow 32 bits. A 50 ms delay with 10
        // ms of reordering gives 60000 microseconds, and a jitter of 700 then sets the release at
        // now + 60700.
        const uint64_t delay = uint64_t(settings.delayMilliseconds) * 1000 +
                               (reordered ? uint64_t(settings.reorderMilliseconds) * 1000 : 0);
        for (int copy = 0; copy < record.copies; ++copy)
        {
            record.releaseMicroseconds[copy] = now + delay + jitter[copy];
            // The rate is tested first, so a rate of 0 takes no number from damageRandom.
            const bool damaged = settings.damageRate > 0.0 && link.damageRandom.Unit() < settings.damageRate;
            record.damaged += damaged ? 1 : 0;
            hold(record.releaseMicroseconds[copy], copy,
                 damaged ? Damage(bytes, length, link.damageRandom) : std::vector<uint8_t>(bytes, bytes + length));
        }
        // Within a millisecond after the datagram itself.
        record.injected = std::max(settings.injectedCopies, 0);
        // Injected copies are numbered from 2, which keeps them apart from the network copies 0
        // and 1, and they do not count in record.copies.
        for (int copy = 0; copy < record.injected; ++copy)
            hold(record.releaseMicroseconds[0] + 1 + link.damageRandom.Next() % 1000, 2 + copy,
                 Damage(bytes, length, link.damageRandom));
    }
    link.tap.push_back(record);
    // Runs after the queueing, so a datagram without delay or jitter, whose release time equals
    // now, leaves within this same call.
    ReleaseDue(socket, link, now);
    outResult = 0;
    return true;
}
