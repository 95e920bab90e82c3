/*
 * Translates between managed values and the native master server link in both directions. Each
 * binding fetches the link anew and checks it for null, so no state is kept here between calls.
 * Address and port are two parts of one PeerAddress, so either setter reads it, changes its own
 * part and writes the whole back. A polled host list passes through HostToScript, which builds one
 * managed object per host and fills its fields by name.
 */
#include "Runtime/Export/NetworkBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/MasterServerInterface.h"

#include <string>
#include <vector>

// The master server link as scripts see it, through the manager in slot 16.
// Without it (no level loaded yet) the getters answer defaults and the rest
// does nothing.

using namespace MonoAPI;

namespace
{
// Sets a field of a managed object by name; a field the class lacks is
// left alone.
void SetField(MonoObject* object, const char* name, void* value)
{
    // Mono takes the address of the data for a value-type field, but the object pointer itself for
    // a reference field, so callers pass &number for numbers and the bare pointer for strings and
    // arrays.
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name))
        mono_field_set_value(object, field, value);
}

// Without the string class, or when the allocation fails, the result is null and the loop doesn't
// run.
MonoArray* StringsToScript(const std::vector<std::string>& strings)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* stringClass = manager != nullptr ? manager->GetCommonClasses().string : nullptr;
    MonoArray* array = stringClass != nullptr ? NewManagedObjectArray(stringClass, strings.size()) : nullptr;
    for (size_t i = 0; array != nullptr && i < strings.size(); ++i)
        SetManagedArrayElement(array, i, reinterpret_cast<MonoObject*>(ToScriptingString(strings[i])));
    return array;
}

// The object is allocated without running a managed constructor, so a field that SetField doesn't
// find keeps its zero value.
MonoObject* HostToScript(MonoClass* hostClass, const HostData& host)
{
    MonoObject* object = mono_object_new(mono_domain_get(), hostClass);
    if (object == nullptr)
        return nullptr;
    // Mono copies as many bytes as the managed field is wide, so the flags are widened to int
    // locals holding 0 or 1 rather than passed as the address of a bool.
    int nat = host.useNat ? 1 : 0;
    int players = host.connectedPlayers;
    int limit = host.playerLimit;
    int port = host.port;
    int password = host.passwordProtected ? 1 : 0;
    SetField(object, "m_Nat", &nat);
    SetField(object, "m_GameType", ToScriptingString(host.gameType));
    SetField(object, "m_GameName", ToScriptingString(host.gameName));
    SetField(object, "m_ConnectedPlayers", &players);
    SetField(object, "m_PlayerLimit", &limit);
    SetField(object, "m_IP", StringsToScript(host.ip));
    SetField(object, "m_Port", &port);
    SetField(object, "m_PasswordProtected", &password);
    SetField(object, "m_Comment", ToScriptingString(host.comment));
    return object;
}
} // namespace

namespace ScriptBindings
{
MonoString* MasterServer_get_ipAddress()
{
    MasterServerInterface* master = GetMasterServerInterface();
    return ToScriptingString(master != nullptr ? master->GetMasterServerAddress().ToString(false) : "");
}

// Dotted text only; the port stays.
void MasterServer_set_ipAddress(MonoString* value)
{
    MasterServerInterface* master = GetMasterServerInterface();
    if (master == nullptr)
        return;
    PeerAddress address = master->GetMasterServerAddress();
    address.FromDotted(ManagedStringToString(value).c_str());
    master->SetMasterServerAddress(address);
}

int MasterServer_get_port()
{
    MasterServerInterface* master = GetMasterServerInterface();
    return master != nullptr ? master->GetMasterServerAddress().port : MasterServerInterface::kDefaultPort;
}

void MasterServer_set_port(int value)
{
    MasterServerInterface* master = GetMasterServerInterface();
    if (master == nullptr)
        return;
    PeerAddress address = master->GetMasterServerAddress();
    // Only the low 16 bits are kept: 65616 becomes 80, and -1 becomes 65535.
    address.port = uint16_t(value);
    master->SetMasterServerAddress(address);
}

void MasterServer_RequestHostList(MonoString* gameTypeName)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->QueryHostList(ManagedStringToString(gameTypeName));
}

// Null means the managed HostData class was not found; a missing link gives an array of length 0
// instead.
MonoArray* MasterServer_PollHostList()
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* hostClass = manager != nullptr ? manager->GetEngineClass("HostData") : nullptr;
    if (hostClass == nullptr)
        return nullptr;
    const MasterServerInterface* master = GetMasterServerInterface();
    // The hosts are held in a local vector, so the array's length and the elements written below
    // come from the same list.
    const std::vector<HostData> hosts = master != nullptr ? master->PollHostList() : std::vector<HostData>();
    MonoArray* array = NewManagedObjectArray(hostClass, hosts.size());
    for (size_t i = 0; array != nullptr && i < hosts.size(); ++i)
        SetManagedArrayElement(array, i, HostToScript(hostClass, hosts[i]));
    return array;
}

// The texts are converted to native strings first, so the link receives no managed pointers.
void MasterServer_RegisterHost(MonoString* gameTypeName, MonoString* gameName, MonoString* comment)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->RegisterHost(ManagedStringToString(gameTypeName), ManagedStringToString(gameName),
                             ManagedStringToString(comment));
}

void MasterServer_UnregisterHost()
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->UnregisterHost();
}

void MasterServer_ClearHostList()
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->ClearHostList();
}

// Whole seconds: the link counts the time between updates so.
float MasterServer_get_updateRate()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    return float(master != nullptr ? master->GetUpdateRate() : MasterServerInterface::kDefaultUpdateRate);
}

void MasterServer_set_updateRate(float value)
{
    // The cast cuts the fraction toward zero: 2.9 is passed on as 2, and 0.5 as 0.
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->SetUpdateRate(int(value));
}

ScriptingBool MasterServer_get_dedicatedServer()
{
    const MasterServerInterface* master = GetMasterServerInterface();
    // A missing link reads as false, the same answer as a link not set to dedicated.
    return ToScriptingBool(master != nullptr && master->GetDedicatedServer());
}

void MasterServer_set_dedicatedServer(ScriptingBool value)
{
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->SetDedicatedServer(value != 0);
}
} // namespace ScriptBindings
