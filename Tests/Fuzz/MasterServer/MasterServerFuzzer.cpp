// Reads the input as a table request sent to korva-master-server: the
// request parser alone, then the server's handling of a sequence of
// requests from three senders (blocks of the input, each with its id and
// sender). Whatever is read stays within what the message holds; the tables
// the server then sends read back whole.
#include "PlatformDependent/Sockets/LossyLink.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "Tools/NetworkServices/TableRequest.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Expect(bool condition)
{
    if (!condition)
        abort();
}

PeerAddress Sender(uint8_t which)
{
    PeerAddress address;
    address.ip = 0x0100007F + (uint32_t(which % 3 + 1) << 24);
    address.port = 5000;
    return address;
}

void Ignore(const char*, size_t)
{
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    SetConsoleWriter(&Ignore);
    TextHuffmanCoder::AddReference();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TableRequest request;
    if (ReadTableRequest(data, int(size), request))
    {
        Expect(!request.table.empty() && request.table.size() <= 31 && request.secondText.size() <= 31);
        Expect(request.columns.size() <= 255 && request.filters.size() <= 255 && request.cells.size() <= 255);
        for (const TableRequest::Cell& cell : request.cells)
            Expect(cell.value.IsEmpty() || !cell.value.HasData() || cell.value.GetNumber() <= size);
    }

    // The server on a stepped peer whose datagrams never leave the process.
    FakeTransportClock clock;
    UdpTransportPeer peer;
    peer.SetStartsStepped(true);
    SocketBinding binding;
    std::strcpy(binding.host, "127.0.0.1");
    if (!peer.Start(4, 1, &binding, 1))
        return 0;
    LossyLinkSettings nothingLeaves;
    nothingLeaves.lossRate = 1.0;
    AttachLossyLink(peer.GetSocket(0), nothingLeaves);
    MasterServer server(peer, MasterServerOptions{});
    const uint8_t ids[] = {MsgTableQuery, MsgTableUpdateRow, MsgTableRemoveRow, MsgPeerLost};
    FuzzStepReader reader(data, size);
    FuzzStep next;
    std::vector<std::string> types;
    while (reader.Next(next))
    {
        std::vector<uint8_t> bytes = {ids[next.kind % 4]};
        bytes.insert(bytes.end(), next.block, next.block + next.length);
        TransportPacket* packet = peer.NewPacket(uint32_t(bytes.size()));
        std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->length = uint32_t(bytes.size());
        packet->bitLength = packet->length * 8;
        packet->sender = Sender(next.a);
        server.HandlePacket(*packet);
        peer.ReleasePacket(packet);
        TableRequest seen;
        if (ReadTableRequest(bytes.data(), int(bytes.size()), seen))
            types.push_back(seen.table);
    }
    for (const std::string& type : types)
    {
        const Table* table = server.FindTable(type);
        if (table == nullptr)
            continue;
        BitBuffer written;
        table->Write(written);
        Table again;
        Expect(again.Read(written.GetData(), written.GetBytesUsed()));
        Expect(again.GetRows().size() == table->GetRows().size());
    }
    peer.Stop(0, 0);
    return 0;
}
