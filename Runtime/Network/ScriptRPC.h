#pragma once

class BitBuffer;
class Component;
class GameObject;
class NetworkView;
class StateSerializer;
struct MonoArray;
struct MonoMethod;
struct MonoString;
struct NetworkMessageInfo;

// Script methods called between peers: finding a method on a game object's
// scripts, checking and packing the arguments a script passes, and on
// receipt reading them back and calling every script that has the method.
// Main thread only, with the scripting runtime running.

enum class RPCMethodSearch
{
    // A script with the method, marked as callable from other peers.
    kFound,
    // A script without a method of that name.
    kAbsent,
    // Not a script, a method without the mark, or a script whose class did
    // not load: logged, and the call must stop.
    kFailed,
};

// Looks `name` up on one component; `outMethod` is set when found.
RPCMethodSearch FindRPCMethod(Component& component, const char* name, MonoMethod*& outMethod);

// Checks the script's arguments against the method's parameters and, with
// `write`, writes them in their stream form. A trailing NetworkMessageInfo
// parameter may be left out (the receiver fills it in). False, with the
// reason logged, for the wrong count, a null, a type that does not match or
// one that cannot travel; then nothing has been written for the arguments
// after the failing one.
bool PackRPCArguments(MonoMethod* method, BitBuffer& stream, MonoArray* arguments, bool write);

// The UTF-8 text in the string compressor's form. Text over 4095 bytes is
// logged as too long and still goes, cut to the compressor's limit (at a
// character boundary, so the receiver gets valid text).
void WriteRPCString(StateSerializer& serializer, MonoString* text);

// The arguments of a call of `name` from a script: every script of the game
// object that has the method checks them, the first one also writes them.
// False, logged, when a script fails or none has the method.
bool PrepareScriptRPC(GameObject& gameObject, const char* name, MonoArray* arguments, BitBuffer& stream);

// Runs an arriving call on the scripts of the view's game object, in
// component order, each reading the arguments from their first bit; a script
// whose call fails (arguments that do not read, an exception) stops the
// walk. False when no script has the method (nothing is logged then: the
// caller reports it).
bool ReceiveScriptRPC(NetworkView& view, const char* name, BitBuffer& arguments, const NetworkMessageInfo& info);

// Calls "OnNetworkInstantiate" on a script whose class has it, the way an
// arriving call runs but with no argument bits: the method takes the one
// NetworkMessageInfo it is given, and other parameters fail as arguments
// that do not read. It needs no RPC mark.
void CallScriptOnNetworkInstantiate(Component& component, const NetworkMessageInfo& info);

// What the script host calls for every script method marked as callable
// from other peers, as it binds the scripts (its RPC hook, which the wiring
// table installs): the name is registered with every network manager's
// transport, now and to come.
void RegisterScriptRPCMethod(const char* name, MonoMethod* method);
