/*
 * Announces a game to the master server and fetches its host lists, over two separate peers. The
 * network manager's peer carries the host row through m_RegistrationPlugin; m_QueryPeer, owned
 * here, carries list queries through m_QueryPlugin. Work asked for without a connection starts one
 * and sets a pending flag, and HandleConnected clears the flag and repeats the call. NetworkUpdate
 * sends the periodic updates, stops an idle query peer and hands its packets to HandlePacketFrom.
 * m_HostRow holds the last row built, against which RebuildHostRow finds changes, and
 * m_HostIdentifier is negative until the master server has named the row.
 */
#include "Runtime/Network/MasterServerInterface.h"

#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/HostAddresses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Transport/HostRowColumns.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

KORVA_IMPLEMENT_CLASS(MasterServerInterface);

// Nothing but the base's fields is serialized, so address, names and update rate are runtime
// state.
template <class TransferFunction> void MasterServerInterface::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(MasterServerInterface);

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Network\\MasterServerInterface";
// Every table request starts with these option bytes.
constexpr TableRequestHeader kTableOptions = {0, 1, 0};
constexpr uint8_t kUpdateMode = 1;
constexpr int kQueryPeerSleepMilliseconds = 30;
// One dotted address, at most 15 characters, filled up with zeros. RebuildHostRow packs such slots
// and HandleHostList splits them, so both depend on this size.
constexpr int kAddressSlotBytes = 16;
// An address on the wire: IP and port.
constexpr int kAddressBits = 48;

// The host row's cells, in the order they are sent.
enum HostRowCell
{
    kCellNat,
    kCellGameName,
    kCellConnectedPlayers,
    kCellPlayerLimit,
    kCellPasswordProtected,
    kCellIPAddress,
    kCellPort,
    kCellComment,
};
// SendHostRow pairs cells and columns by index, so a cell without a column, or the reverse, must
// not build.
static_assert(MasterServerInterface::kHostRowCells == kHostRowColumnCount);

uint64_t NowSeconds()
{
    return GetTimeMicroseconds() / 1000000;
}

// A connection that finished its handshake, not one still on its way.
bool IsConnectedTo(const TransportPeer& peer, const PeerAddress& address)
{
    if (!peer.IsRunning())
        return false;
    int count = 0;
    // The first call, without an array, gets the count that sizes the vector; the search then goes
    // by the count the second call leaves.
    peer.ListConnections(nullptr, count);
    std::vector<PeerAddress> addresses(size_t(std::max(count, 0)));
    peer.ListConnections(addresses.data(), count);
    return std::find(addresses.begin(), addresses.begin() + std::max(count, 0), address) != addresses.end();
}

// The cell of the named column in a row, or null when the table has no such
// column of that type.
const TableCell* FindCell(const Table& table, const TableRow& row, const char* name, uint8_t type)
{
    const int column = table.FindColumn(name);
    if (column < 0 || table.GetColumns()[size_t(column)].type != type)
        return nullptr;
    return &row[size_t(column)];
}

// A missing column, an empty cell and a stored 0 all read as 0, so a caller that must tell them
// apart has to look at the cell itself.
int CellNumber(const TableCell* cell)
{
    return cell != nullptr && !cell->IsEmpty() ? int(cell->GetNumber()) : 0;
}
} // namespace

MasterServerInterface::MasterServerInterface(ObjectCreationMode mode)
    : Super(mode)
    , m_QueryPeer(CreatePeer())
{
    m_ScriptMessageSink = [](const MessageIdentifier& message, MessageData data)
    { SendMessageToAllGameObjects(message, data); };
}

// The manager lets go of this object first, so it has no pointer left to hand packets to. Both
// plugins are members and must leave their peers before they are destroyed, and the query peer is
// stopped before its plugin is taken out and the peer destroyed.
MasterServerInterface::~MasterServerInterface()
{
    if (m_Network != nullptr && m_Network->GetMasterServer() == this)
        m_Network->SetMasterServerInterface(nullptr);
    DetachRegistrationPlugin();
    if (m_QueryPeer->IsRunning())
        m_QueryPeer->Stop(0, 0);
    if (m_QueryPlugin.GetPeer() != nullptr)
        m_QueryPeer->RemovePlugin(&m_QueryPlugin);
    DestroyPeer(m_QueryPeer);
}

// The manager set on this object comes before the global one. The result can be null: public entry
// points check it, while ConnectNetworkPeer, SendHostRow and RebuildHostRow rely on their callers
// having done so.
NetworkManager* MasterServerInterface::GetNetwork() const
{
    return m_Network != nullptr ? m_Network : GetNetworkManager();
}

// Without a manager the level is 0, so Info (from level 1) and Trace (from level 2) stay silent.
// Error does not come through here and is logged at every level.
void MasterServerInterface::Log(int minimumLevel, uint32_t mode, const char* format, va_list arguments) const
{
    const NetworkManager* network = GetNetwork();
    const int level = network != nullptr ? network->GetDebugLevel() : 0;
    if (level >= minimumLevel)
        LogStringMessage(FormatStringV(format, arguments), 0, kSourceFile, __LINE__, mode, nullptr);
}

void MasterServerInterface::Error(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    LogStringMessage(FormatStringV(format, arguments), 0, kSourceFile, __LINE__, kLogError, nullptr);
    va_end(arguments);
}

void MasterServerInterface::Info(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Log(1, kLogNotice, format, arguments);
    va_end(arguments);
}

void MasterServerInterface::Trace(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    Log(2, kLogNotice, format, arguments);
    va_end(arguments);
}

void MasterServerInterface::SendScriptMessage(const MessageIdentifier& message, int value) const
{
    // The type name is chosen by the message object's address, not its content. Callers must pass
    // the EngineMessages constants themselves; a copy would go out as a NetworkConnectionError.
    const char* type = &message == &EngineMessages::kOnMasterServerEvent              ? "MasterServerEvent"
                       : &message == &EngineMessages::kOnDisconnectedFromMasterServer ? "NetworkDisconnection"
                                                                                      : "NetworkConnectionError";
    if (m_ScriptMessageSink)
        m_ScriptMessageSink(message, MessageData::FromInt(type, value));
}

// May look up the default host's name first. When that fails the address comes back with IP 0,
// after an error in the log.
PeerAddress MasterServerInterface::GetMasterServerAddress()
{
    ResolveAddress();
    return m_MasterServerAddress;
}

// The manager keeps a copy for its packet dispatch, so a change has to reach both.
void MasterServerInterface::SetMasterServerAddress(const PeerAddress& address)
{
    m_MasterServerAddress = address;
    if (NetworkManager* network = GetNetwork())
        network->SetMasterServerAddress(address);
}

bool MasterServerInterface::ResolveAddress()
{
    // An IP of 0 means not looked up yet. Once one is set, by lookup or by SetMasterServerAddress,
    // no further lookup is made.
    if (m_MasterServerAddress.ip == 0)
    {
        const char* dotted = ResolveName(m_DefaultHost.c_str());
        PeerAddress resolved;
        if (dotted != nullptr)
            resolved.FromDotted(dotted);
        if (dotted == nullptr || resolved.ip == UnassignedAddress.ip)
        {
            Error("Cannot resolve master server address, you must be connected to the internet before using it or "
                  "set the address to something accessible to you.");
            return false;
        }
        // Only the IP is filled in; a port set beforehand stays.
        m_MasterServerAddress.ip = resolved.ip;
    }
    // The manager's dispatch hands what comes from this address to us.
    if (NetworkManager* network = GetNetwork())
        network->SetMasterServerAddress(m_MasterServerAddress);
    return true;
}

// Runs up to twice for one registration: the first call may only start the connection, and
// HandleConnected then calls again to send the row.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    // While one registration waits for its connection, a further call is dropped, new names
    // included.
    if (m_RegistrationPending)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given during host registration, aborting");
        // The event's value tells scripts what happened: 0 for an empty game type, 1 for an empty
        // name, 2 when no host runs. HandlePacketFrom sends 3 for a received identifier and
        // HandleHostList 4 for a listed host.
        SendScriptMessage(EngineMessages::kOnMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        Error("Empty game name given during host registration, aborting");
        SendScriptMessage(EngineMessages::kOnMasterServerEvent, 1);
        return;
    }
    NetworkManager* network = GetNetwork();
    if (network == nullptr)
        return;
    TransportPeer& peer = network->GetPeer();
    peer.AddPlugin(&m_RegistrationPlugin);
    // Kept in members because the connection may take many frames; HandleConnected reads them back
    // for the second call.
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    if (!peer.IsRunning() || network->GetInternalPort() == 0)
    {
        Error("It's not possible to register a host until it is running.");
        SendScriptMessage(EngineMessages::kOnMasterServerEvent, 2);
        return;
    }
    if (!ResolveAddress())
        return;
    if (IsConnectedTo(peer, m_MasterServerAddress))
    {
        bool changed = false;
        // The changed flag is ignored on purpose of the call: an explicit registration sends the
        // row as a new one even if it equals the last.
        if (!RebuildHostRow(changed) || !SendHostRow(true))
            return;
        Trace("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, "
              "\"%s\"",
              network->GetUseNat() ? "" : "non-", m_GameName.c_str(), int(m_HostRow[kCellConnectedPlayers].GetNumber()),
              int(m_HostRow[kCellPlayerLimit].GetNumber()),
              m_HostRow[kCellPasswordProtected].GetNumber() != 0 ? "password protected" : "not password protected",
              m_Comment.c_str());
        m_Registered = true;
        return;
    }
    if (!ConnectNetworkPeer("Internal error while attempting to connect to master server\n"))
        return;
    // Set only after the attempt has started. Set earlier, a failed Connect would leave the flag
    // up and block later registrations.
    m_RegistrationPending = true;
}

// True means that the attempt has started, not that a connection exists; the outcome arrives later
// as a packet. The caller sets the pending flag that fits its work.
bool MasterServerInterface::ConnectNetworkPeer(const char* internalError)
{
    TransportPeer& peer = GetNetwork()->GetPeer();
    if (!peer.Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0))
    {
        Error("%s", internalError);
        SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer, -5);
        return false;
    }
    Info("Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false),
         int(m_MasterServerAddress.port));
    return true;
}

void MasterServerInterface::SendHostUpdate()
{
    // One waiting update is enough: the row is built when it is sent, so it carries the values of
    // that moment.
    if (m_HostUpdatePending)
    {
        Info("Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    NetworkManager* network = GetNetwork();
    if (network == nullptr || !ResolveAddress())
        return;
    TransportPeer& peer = network->GetPeer();
    if (!peer.IsRunning() || !IsConnectedTo(peer, m_MasterServerAddress))
    {
        // A connection still on its way gets the update once it is made.
        if (peer.IsRunning() && peer.HasConnection(m_MasterServerAddress))
        {
            m_HostUpdatePending = true;
            return;
        }
        // Connect is tried on a stopped peer too; the peer's state only picks the text of the
        // error.
        if (!ConnectNetworkPeer(peer.IsRunning()
                                    ? "Internal error while attempting to connect to master server\n"
                                    : "Internal error while attempting to connect to master server (interface "
                                      "inactive)\n"))
            return;
        m_HostUpdatePending = true;
        return;
    }
    bool changed = false;
    // An unchanged row causes no traffic, which keeps the periodic call from NetworkUpdate cheap.
    if (!RebuildHostRow(changed) || !changed)
        return;
    // Without an identifier there is no row to update, so a new one is sent. With identifier 17, a
    // change from 3 to 4 players goes out as an update of row 17.
    if (!SendHostRow(m_HostIdentifier < 0))
        return;
    if (m_HostIdentifier < 0)
        Info("Sent new host update to master server");
    else
        Info("Sent host update to master server with identifier %d", m_HostIdentifier);
    m_Registered = true;
}

bool MasterServerInterface::SendHostRow(bool asNewRow)
{
    // UnregisterHost and ForgetNetworkManager detach the plugin, so it may have to be put back
    // before a send.
    if (m_RegistrationPlugin.GetPeer() == nullptr)
        GetNetwork()->GetPeer().AddPlugin(&m_RegistrationPlugin);
    // The cells point into m_HostRow rather than copy it, so the row must stay as it is until
    // UpdateRow returns.
    NamedTableCell cells[kHostRowCells];
    for (int i = 0; i < kHostRowCells; ++i)
        cells[i] = {kHostRowColumns[i].name, kHostRowColumns[i].type, &m_HostRow[size_t(i)]};
    return m_RegistrationPlugin.UpdateRow(kTableOptions, m_GameType.c_str(), nullptr, kUpdateMode, !asNewRow,
                                          uint32_t(m_HostIdentifier), cells, kHostRowCells, m_MasterServerAddress,
                                          false);
}

// False only when the host has no local address; outChanged is then false and m_HostRow untouched.
// Otherwise outChanged tells whether the row differs from the one built before.
bool MasterServerInterface::RebuildHostRow(bool& outChanged)
{
    outChanged = false;
    LocalAddressTable addresses = {};
    const int count = std::clamp(GetHostAddressTexts(addresses), 0, kMaxLocalAddresses);
    if (count == 0)
    {
        Error("Could not retreive internal IP address. Host registration failed.");
        return false;
    }
    NetworkManager& network = *GetNetwork();
    // A server that is not dedicated counts its own player. With 3 connections of at most 8 the
    // row says 4 of 9, on a dedicated server 3 of 8.
    const int self = m_DedicatedServer ? 0 : 1;
    uint8_t addressBytes[kMaxLocalAddresses * kAddressSlotBytes] = {};
    // The array starts zeroed, so short texts are padded. Two addresses make a cell of 32 bytes,
    // which the receiver cuts back into slots of 16.
    for (int i = 0; i < count; ++i)
        std::memcpy(addressBytes + i * kAddressSlotBytes, addresses[i], strnlen(addresses[i], kAddressSlotBytes));

    std::array<TableCell, kHostRowCells> row;
    row[kCellNat].SetNumber(network.GetUseNat() ? 1 : 0);
    row[kCellGameName].SetText(m_GameName.c_str());
    row[kCellConnectedPlayers].SetNumber(uint32_t(network.GetConnectionCount() + self));
    row[kCellPlayerLimit].SetNumber(uint32_t(network.GetMaxConnections() + self));
    row[kCellPasswordProtected].SetNumber(network.GetIncomingPassword().empty() ? 0 : 1);
    row[kCellIPAddress].SetBinary(addressBytes, uint32_t(count * kAddressSlotBytes));
    row[kCellPort].SetNumber(uint32_t(network.GetInternalPort()));
    row[kCellComment].SetText(m_Comment.c_str());
    // Stops at the first cell that differs, since one is enough to send the row.
    // ForgetRegistration and UnregisterHost empty the old cells so that the next row counts as
    // changed.
    for (int i = 0; i < kHostRowCells && !outChanged; ++i)
        outChanged = !row[size_t(i)].HoldsSameAs(m_HostRow[size_t(i)]);
    if (outChanged)
        m_HostRow = std::move(row);
    return true;
}

// The row is taken off the master server only by a server still connected to it. In other cases
// just the local state is forgotten.
void MasterServerInterface::UnregisterHost()
{
    NetworkManager* network = GetNetwork();
    if (network != nullptr && network->IsServer() && IsConnectedTo(network->GetPeer(), m_MasterServerAddress))
    {
        if (m_RegistrationPlugin.GetPeer() == nullptr)
            network->GetPeer().AddPlugin(&m_RegistrationPlugin);
        // Must come before the resets below, because it names the row by the game type and
        // identifier that they clear.
        m_RegistrationPlugin.RemoveRow(m_GameType.c_str(), nullptr, uint32_t(m_HostIdentifier), m_MasterServerAddress,
                                       false);
        DetachRegistrationPlugin();
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
    for (TableCell& cell : m_HostRow)
        cell.Clear();
}

// Does nothing when the plugin sits in no peer, so it can be called repeatedly.
void MasterServerInterface::DetachRegistrationPlugin()
{
    if (TransportPeer* peer = m_RegistrationPlugin.GetPeer())
        peer->RemovePlugin(&m_RegistrationPlugin);
}

void MasterServerInterface::ForgetNetworkManager(NetworkManager& manager)
{
    // The plugin is removed only from this manager's peer; if it sits in another one, that
    // registration goes on.
    if (m_RegistrationPlugin.GetPeer() == &manager.GetPeer())
        DetachRegistrationPlugin();
    if (m_Network == &manager)
        m_Network = nullptr;
}

void MasterServerInterface::OnNetworkDisconnect()
{
    // The row's removal is queued on the manager's peer, so this has to run while that peer is
    // still connected.
    UnregisterHost();
    StopQueryPeer(200);
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    // Noted before the checks, so even a call that is then dropped postpones the idle stop in
    // NetworkUpdate.
    m_LastQueryTime = NowSeconds();
    // One query waits at a time. A call for another game type is dropped too, and the waiting
    // query keeps its own.
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        Error("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (IsConnectedTo(*m_QueryPeer, m_MasterServerAddress))
    {
        SendQuery();
        return;
    }
    // The query itself goes out from HandleConnected, which calls this method again with the
    // stored type.
    if (ConnectQueryPeer())
        m_QueryPending = true;
}

// Needs a finished connection to the master server. The answer comes back as a MsgHostList packet,
// handled by HandleHostList.
void MasterServerInterface::SendQuery()
{
    m_QueryPlugin.QueryTable(kTableOptions, m_GameType.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                             m_MasterServerAddress, false);
}

// True when a connection exists or is on its way, so the caller may wait for HandleConnected. The
// peer is started here on first use and again after StopQueryPeer.
bool MasterServerInterface::ConnectQueryPeer()
{
    if (!ResolveAddress())
        return false;
    if (!m_QueryPeer->IsRunning())
    {
        SocketBinding binding;
        if (!m_QueryPeer->Start(1, kQueryPeerSleepMilliseconds, &binding, 1))
        {
            SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer, -2);
            return false;
        }
    }
    m_QueryPeer->AddPlugin(&m_QueryPlugin);
    // A second Connect to the same address is not needed; an attempt already under way will report
    // its own result.
    if (m_QueryPeer->HasConnection(m_MasterServerAddress))
        return true;
    if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false), m_MasterServerAddress.port, nullptr, 0, 0))
    {
        // Full slots are only logged; any other failure also reaches the scripts as a failed
        // connection.
        if (m_QueryPeer->CountActiveSlots() >= m_QueryPeer->GetSlotCount())
        {
            Error("Internal error while connecting to master server. Too many connected peers.");
        }
        else
        {
            Error("Internal error while attempting to connect to master server.");
            SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer, -3);
        }
        return false;
    }
    return true;
}

// The plugin leaves after the peer has stopped. The pending flag must fall with the connection it
// waited for, or QueryHostList would drop every later call.
void MasterServerInterface::StopQueryPeer(uint32_t waitMilliseconds)
{
    if (m_QueryPeer->IsRunning())
        m_QueryPeer->Stop(waitMilliseconds, 0);
    if (m_QueryPlugin.GetPeer() != nullptr)
        m_QueryPeer->RemovePlugin(&m_QueryPlugin);
    m_QueryPending = false;
}

void MasterServerInterface::NetworkUpdate()
{
    if (m_QueryPeer == nullptr)
        return;
    const uint64_t now = NowSeconds();
    // A rate of 0 or less turns periodic updates off. The comparison is strict: with a rate of 60
    // and a last update at second 1000, the next goes out at 1061.
    if (m_UpdateRate > 0 && m_Registered && now - m_RegistrationTime > uint64_t(m_UpdateRate) && !m_GameName.empty() &&
        !m_RegistrationPending)
    {
        SendHostUpdate();
        // Set whether or not a row was sent, so an unchanged host is looked at again only after a
        // full interval.
        m_RegistrationTime = now;
    }
    // Runs only while no host is registered or about to be; a registered host keeps its query peer
    // however long no query is made.
    if (m_QueryPeer->IsRunning() && !m_Registered && !m_RegistrationPending &&
        now - m_LastQueryTime > kQueryPeerIdleSeconds)
        StopQueryPeer(50);
    // Only the query peer is drained here. The manager's peer is read by the manager, which passes
    // on what comes from the master server's address.
    while (TransportPacket* packet = m_QueryPeer->ReceiveAny())
    {
        HandlePacketFrom(*packet, true);
        m_QueryPeer->ReleasePacket(packet);
    }
}

void MasterServerInterface::HandleConnected(const PeerAddress& sender, bool fromQueryPeer)
{
    Info("Connected to master server at %s", sender.ToString());
    // Each peer carries its own work: the query peer the query, the
    // manager's peer the registration and the updates.
    if (fromQueryPeer)
    {
        if (m_QueryPending)
        {
            // Cleared before the call, which would otherwise take the query as still waiting and
            // return at once.
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        return;
    }
    if (m_RegistrationPending)
    {
        m_RegistrationPending = false;
        // RegisterHost takes references and writes these same members, so it is given copies.
        const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
        RegisterHost(type, name, comment);
        // The periodic interval counts from here, so the first update does not follow right behind
        // the registration.
        m_RegistrationTime = NowSeconds();
    }
    // When a registration was sent just above, SendHostUpdate normally finds the row unchanged and
    // sends nothing more.
    if (m_HostUpdatePending)
    {
        m_HostUpdatePending = false;
        SendHostUpdate();
    }
}

// Serves both peers; fromQueryPeer matters only for a new connection and for a redirect, where the
// two carry different work. Messages too short for their fields break out of the switch and are
// reported like unknown ids.
void MasterServerInterface::HandlePacketFrom(TransportPacket& packet, bool fromQueryPeer)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    BitBuffer stream(packet.data, int(packet.length), false);
    stream.SkipBits(8);
    switch (packet.data[0])
    {
    case MsgJoinAccepted:
        HandleConnected(packet.sender, fromQueryPeer);
        return;
    case MsgJoinFailed:
        Error("Failed to connect to master server at %s", packet.sender.ToString());
        SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer, MsgJoinFailed);
        // Without this the next QueryHostList would go on waiting for a connection that is not
        // coming.
        m_QueryPending = false;
        return;
    case MsgPeerClosed:
        Info("Disconnected from master server");
        SendScriptMessage(EngineMessages::kOnDisconnectedFromMasterServer, MsgPeerClosed);
        m_QueryPending = false;
        return;
    case MsgPeerLost:
        Error("Connection with master server lost");
        SendScriptMessage(EngineMessages::kOnDisconnectedFromMasterServer, MsgPeerLost);
        m_QueryPending = false;
        return;
    case MsgBanned:
        Error("Temporarily banned from the master server");
        SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer, MsgBanned);
        return;
    case MsgHostList:
        HandleHostList(packet);
        return;
    case MsgGameTypeUnknown:
        Error("Unkown game type");
        return;
    case MsgMasterServerWrongPassword:
        Error("Incorrect master server password");
        return;
    case MsgHostIdentifier:
    {
        uint32_t identifier = 0;
        if (!stream.Read(identifier))
            break;
        Info("Received identifier %u from master server", identifier);
        SendScriptMessage(EngineMessages::kOnMasterServerEvent, 3);
        // From now on SendHostUpdate changes the row with this identifier instead of adding a new
        // one.
        m_HostIdentifier = int(identifier);
        return;
    }
    case MsgHostUpdateRedirect:
        if (fromQueryPeer)
            HandleQueryRedirect(packet);
        else
            RedirectHostUpdates(packet);
        return;
    case MsgMasterServerText:
    {
        int32_t length = 0;
        if (!stream.Read(length))
            break;
        // The text is what the packet holds, whatever its count claims.
        const int64_t available = int64_t(packet.length) - 5;
        // The text starts at byte 5, behind the id and the 32-bit length. A packet of 9 bytes that
        // claims 100 characters gives 4, a negative length none. The read above succeeded, so the
        // packet has at least 5 bytes and the upper bound is not negative.
        const std::string text(reinterpret_cast<const char*>(packet.data) + 5,
                               size_t(std::clamp<int64_t>(length, 0, available)));
        LogStringMessage(FormatString("Message from master server: %s", text.c_str()), 0, kSourceFile, __LINE__,
                         kLogNotice, nullptr);
        return;
    }
    default:
        break;
    }
    // Reached by unknown ids and by messages cut short. A negative debug level silences the
    // report.
    if (const NetworkManager* network = GetNetwork(); network == nullptr || network->GetDebugLevel() >= 0)
        Error("Unknown message from master server (%s) %d", packet.sender.ToString(), int(packet.data[0]));
}

void MasterServerInterface::HandleHostList(const TransportPacket& packet)
{
    if (const NetworkManager* network = GetNetwork(); network != nullptr && network->GetDebugLevel() >= 1)
        LogStringMessage("Incoming host list query response from master server.", 0, kSourceFile, __LINE__, kLogNotice,
                         nullptr);
    Table table;
    const bool whole = table.Read(packet.data + 1, int(packet.length) - 1);
    // Each answer replaces the list as a whole, even a malformed one; rows that could be read from
    // it are still listed.
    m_HostList.clear();
    if (!whole)
        Error("Received malformed data in the host list from the master server\n");
    for (const auto& [id, row] : table.GetRows())
    {
        // Columns are found by name and type, so their order in the received table does not
        // matter.
        const TableCell* name = FindCell(table, row, "Game name", kTableText);
        const TableCell* ip = FindCell(table, row, "IP address", kTableBinary);
        const TableCell* port = FindCell(table, row, "Port", kTableNumeric);
        // A host without name, address or port cannot be listed and is skipped, while the loop
        // goes on with the next row. The other columns are optional and fall back to 0, false or
        // an empty text.
        if (name == nullptr || name->IsEmpty() || ip == nullptr || !ip->HasData() || CellNumber(port) == 0)
        {
            Error("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = CellNumber(FindCell(table, row, "NAT", kTableNumeric)) != 0;
        host.gameType = m_GameType;
        host.gameName = name->GetText();
        host.connectedPlayers = CellNumber(FindCell(table, row, "Connected players", kTableNumeric));
        host.playerLimit = CellNumber(FindCell(table, row, "Player limit", kTableNumeric));
        host.port = CellNumber(port);
        host.passwordProtected = CellNumber(FindCell(table, row, "Password protected", kTableNumeric)) != 0;
        if (const TableCell* comment = FindCell(table, row, "Comment", kTableText); comment != nullptr)
            host.comment = comment->GetText();
        // For a binary cell the number is its size in bytes.
        const uint32_t ipBytes = ip->GetNumber();
        // A size of 40 is no multiple of 16, so no slot is read; the host is still listed, with an
        // empty address list.
        if (ipBytes % kAddressSlotBytes != 0)
        {
            Error("Malformed data inside IP information packet. Size was %d", int(ipBytes));
        }
        else
        {
            // A slot that starts with zero ends the list: 48 bytes with an empty third slot give
            // two addresses. strnlen keeps a slot without a closing zero from running into the
            // next.
            for (uint32_t at = 0; at < ipBytes && ip->GetData()[at] != 0; at += kAddressSlotBytes)
            {
                const char* slot = reinterpret_cast<const char*>(ip->GetData()) + at;
                host.ip.emplace_back(slot, strnlen(slot, kAddressSlotBytes));
            }
        }
        m_HostList.push_back(std::move(host));
        // Sent once for each listed host, after it is in the list, so a script that reads the list
        // on this event finds it there.
        SendScriptMessage(EngineMessages::kOnMasterServerEvent, 4);
    }
}

// Gives the master server's address first, then the facilitator's. On false neither output has
// been written.
bool MasterServerInterface::ReadRedirect(const TransportPacket& packet, PeerAddress& outMaster,
                                         PeerAddress& outFacilitator) const
{
    BitBuffer stream(packet.data, int(packet.length), false);
    stream.SkipBits(8);
    // Two addresses of 48 bits need 12 bytes behind the id, so a packet under 13 bytes is refused.
    if (stream.GetUnreadBits() < 2 * kAddressBits)
    {
        Error("Unknown message from master server (%s) %d", packet.sender.ToString(), int(packet.data[0]));
        return false;
    }
    outMaster = ReadPeerAddress(stream);
    outFacilitator = ReadPeerAddress(stream);
    return true;
}

// Moves the queries to another master server and repeats the last one there. The new address must
// be in place before QueryHostList connects.
void MasterServerInterface::HandleQueryRedirect(const TransportPacket& packet)
{
    PeerAddress master;
    PeerAddress facilitator;
    if (!ReadRedirect(packet, master, facilitator))
        return;
    if (NetworkManager* network = GetNetwork())
        network->ChangeFacilitator(facilitator);
    SetMasterServerAddress(master);
    // These belong to the old master server. With m_Registered false, NetworkUpdate sends no
    // periodic updates until a row goes out again.
    m_RegistrationPending = false;
    m_HostUpdatePending = false;
    m_Registered = false;
    const std::string masterText = master.ToString();
    Info("Redirecting master server host list queries to %s", masterText.c_str());
    Info("Changing facilitator location to %s", facilitator.ToString());
    // Also clears m_QueryPending, without which the query below would be dropped.
    StopQueryPeer(200);
    QueryHostList(m_GameType);
}

void MasterServerInterface::RedirectHostUpdates(TransportPacket& packet)
{
    PeerAddress master;
    PeerAddress facilitator;
    NetworkManager* network = GetNetwork();
    if (network == nullptr || !ReadRedirect(packet, master, facilitator))
        return;
    network->ChangeFacilitator(facilitator);
    // Read before SetMasterServerAddress overwrites it: the manager is told the old address and
    // the old connection is closed by it.
    const PeerAddress previous = m_MasterServerAddress;
    network->SetPreviousMasterServerAddress(previous);
    SetMasterServerAddress(master);
    network->GetPeer().CloseConnection(previous, true, 0);
    // The new master server knows neither our row nor its identifier: the
    // next update sends the whole row as a new one.
    ForgetRegistration();
    const std::string masterText = master.ToString();
    Info("Redirecting master server host updates to %s", masterText.c_str());
    Info("Changing facilitator location to %s", facilitator.ToString());
    // There is normally no connection to the new address yet, so this starts one and the row
    // follows from HandleConnected.
    SendHostUpdate();
}

// Drops what ties the host to one master server but keeps game type, name and comment, unlike
// UnregisterHost, so that a later SendHostUpdate can build the row again.
void MasterServerInterface::ForgetRegistration()
{
    m_RegistrationPending = false;
    m_HostUpdatePending = false;
    m_Registered = false;
    m_HostIdentifier = -1;
    // Emptied cells make RebuildHostRow report a change; otherwise an unchanged host would not be
    // sent again.
    for (TableCell& cell : m_HostRow)
        cell.Clear();
}

// Makes no new attempt by itself, in contrast to OnHostConnectionLost, which reconnects at once.
void MasterServerInterface::OnHostConnectionFailed()
{
    ForgetRegistration();
}

void MasterServerInterface::OnHostConnectionLost()
{
    Info("Lost connection to master server, reconnecting and resending host info");
    // Must come first: a pending flag left from the lost connection would make SendHostUpdate
    // return without connecting.
    ForgetRegistration();
    SendHostUpdate();
}

// Puts the settings back to their defaults for a next run. Only the query peer is stopped here; no
// removal of the host row is sent.
void MasterServerInterface::ShutdownOnQuit()
{
    StopQueryPeer(100);
    m_HostList.clear();
    // IP 0 makes the next ResolveAddress look up the default host again, whatever address was set
    // or redirected to.
    m_MasterServerAddress = {0, kDefaultPort};
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationPending = false;
    m_QueryPending = false;
    m_HostUpdatePending = false;
    m_Registered = false;
    m_DedicatedServer = false;
    m_HostIdentifier = -1;
    m_UpdateRate = kDefaultUpdateRate;
}

MasterServerInterface* GetMasterServerInterface()
{
    return ObjectCast<MasterServerInterface>(GetManager(kMasterServerInterfaceSlot));
}
