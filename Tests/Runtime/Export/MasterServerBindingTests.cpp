#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/Table.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Runtime/Network/HostListTable.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <cstring>

// The master server link as scripts use it: its settings, and a host list
// that arrived turned into HostData entries
// (Tests/Runtime/Export/Scripts/MasterServerBindingTests.cs).
namespace
{
// Hands the link in slot 16 a host list of two hosts, the second with a
// password, no comment and three addresses, as if the master server had
// sent it.
void DeliverHostList()
{
    MasterServerInterface* master = GetMasterServerInterface();
    Table table = HostListTable();
    uint8_t addresses[48] = {};
    std::strcpy(reinterpret_cast<char*>(addresses), "192.0.2.2");
    std::strcpy(reinterpret_cast<char*>(addresses) + 16, "10.0.0.7");
    std::strcpy(reinterpret_cast<char*>(addresses) + 32, "127.0.0.1");
    for (uint32_t host = 0; host < 2; ++host)
    {
        TableRow& row = *table.AddRow(host + 1);
        row[0].SetNumber(host);
        row[1].SetText(host == 0 ? "Fast lane" : "Slow lane");
        row[2].SetNumber(3 + host);
        row[3].SetNumber(8);
        row[4].SetNumber(host);
        row[5].SetBinary(addresses, host == 0 ? 16 : 48);
        row[6].SetNumber(7000 + host);
        if (host == 0)
            row[7].SetText("open");
    }
    BitBuffer stream;
    stream.Write(uint8_t(MsgHostList));
    table.Write(stream);
    TransportPeer& peer = master->GetQueryPeer();
    TransportPacket* packet = peer.NewPacket(uint32_t(stream.GetBytesUsed()));
    std::memcpy(packet->data, stream.GetData(), size_t(stream.GetBytesUsed()));
    packet->length = uint32_t(stream.GetBytesUsed());
    packet->bitLength = packet->length * 8;
    master->HandlePacket(*packet);
    peer.ReleasePacket(packet);
}

TEST(NetworkBindings, MasterServerSuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ManagersInSlots master{{MasterServerInterface::kClassID, kMasterServerInterfaceSlot}};
            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.MasterServerBindings::DeliverHostList", ToBindingFunction(&DeliverHostList)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.MasterServerBindings");
        });
}
} // namespace
