// Reads the input as a table the master server sent, first alone and then
// as the host list the master server link turns into host entries. A table
// that reads whole reads back the same once written again; whatever the
// link takes has a name, a port and addresses of at most 15 characters.
// Nothing may crash, read out of bounds or allocate beyond what the input
// can hold.
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>
#include <cstring>

namespace
{
void Ignore(const char*, size_t)
{
}

void Expect(bool condition)
{
    if (!condition)
        abort();
}

void ExpectSameTables(const Table& a, const Table& b)
{
    Expect(a.GetColumns().size() == b.GetColumns().size() && a.GetRows().size() == b.GetRows().size());
    for (size_t i = 0; i < a.GetColumns().size(); ++i)
        Expect(std::strcmp(a.GetColumns()[i].name, b.GetColumns()[i].name) == 0 &&
               a.GetColumns()[i].type == b.GetColumns()[i].type);
    for (const auto& [id, row] : a.GetRows())
    {
        const TableRow* other = b.GetRow(id);
        Expect(other != nullptr);
        for (size_t column = 0; column < row.size(); ++column)
            Expect(row[column].HoldsSameAs((*other)[column]));
    }
}

MasterServerInterface* g_Link = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    RegisterEngineClasses();
    InitializeEngineClasses();
    SetConsoleWriter(&Ignore);
    TextHuffmanCoder::AddReference();
    g_Link = CreateObject<MasterServerInterface>(0, kCreateObjectDefault);
    g_Link->SetScriptMessageSink([](const MessageIdentifier&, MessageData) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Table table;
    if (table.Read(data, int(size)))
    {
        BitBuffer written;
        table.Write(written);
        Table again;
        Expect(again.Read(written.GetData(), written.GetBytesUsed()));
        ExpectSameTables(table, again);
    }

    TransportPeer& peer = g_Link->GetQueryPeer();
    TransportPacket* packet = peer.NewPacket(uint32_t(size + 1));
    packet->data[0] = MsgHostList;
    if (size != 0)
        std::memcpy(packet->data + 1, data, size);
    packet->length = uint32_t(size + 1);
    packet->bitLength = packet->length * 8;
    g_Link->HandlePacket(*packet);
    peer.ReleasePacket(packet);
    for (const HostData& host : g_Link->PollHostList())
    {
        Expect(host.port != 0);
        for (const std::string& address : host.ip)
            Expect(!address.empty() && address.size() <= 16);
    }
    return 0;
}
