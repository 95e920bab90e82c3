#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

// The steps of the network scene fuzzer's input (FuzzSteps.h), shared with
// the program that writes its seeds.
enum class SceneStep : uint8_t
{
    State = 0,       // 71 (a even) or 72 for view `b`, the block as its state, from sender a / 4
    Instantiate = 1, // "__RPCNetworkInstantiate" of asset a % 4 with group, index and count from b
    RawCall = 2,     // procedure a (kRawCallNames) with the block as its payload, from sender b
    Destroy = 3,     // "__RPCNetworkDestroy" of view `b`, from sender a
    Frame = 4,       // the clock moves on `a` x 50 ms, then one cycle and one update
    Application = 5, // the manager's or a script's call `a` with argument `b`
    ScriptCall = 6,  // script call a % kScriptCallCount to view `b` from sender b >> 6, mode and values from the block
};
constexpr int kSceneStepKinds = 7;

// What a script call's argument is, as the sender writes it.
enum class ArgumentKind : uint8_t
{
    kBool,
    kInt,
    kFloat,
    kString,
    kPlayer,
    kViewID,
    kVector3,
    kQuaternion,
    kBytes,
};

// A call the test scripts (NetworkSceneScripts.cs) may receive and the
// arguments it is written with; a trailing message info is never sent.
struct ScriptCall
{
    const char* name;
    std::initializer_list<ArgumentKind> arguments;
};

inline const ScriptCall kScriptCalls[] = {
    {"Flag", {ArgumentKind::kBool}},
    {"Count", {ArgumentKind::kInt}},
    {"Speed", {ArgumentKind::kFloat}},
    {"Label", {ArgumentKind::kString}},
    {"Player", {ArgumentKind::kPlayer}},
    {"View", {ArgumentKind::kViewID}},
    {"Place", {ArgumentKind::kVector3}},
    {"Turn", {ArgumentKind::kQuaternion}},
    {"Bytes", {ArgumentKind::kBytes}},
    {"Every",
     {ArgumentKind::kBool, ArgumentKind::kInt, ArgumentKind::kFloat, ArgumentKind::kString, ArgumentKind::kPlayer,
      ArgumentKind::kViewID, ArgumentKind::kVector3, ArgumentKind::kQuaternion, ArgumentKind::kBytes}},
    {"Info", {}},
    {"Echo", {ArgumentKind::kInt}},
    {"Later", {ArgumentKind::kInt}},
    {"Throw", {}},
    {"Vanish", {}},
    {"Wide", {ArgumentKind::kInt, ArgumentKind::kInt}},
    {"Unmarked", {ArgumentKind::kInt}},
    {"SendEvery", {ArgumentKind::kInt, ArgumentKind::kInt}},
};
constexpr size_t kScriptCallCount = sizeof(kScriptCalls) / sizeof(kScriptCalls[0]);

// The procedures a raw call may name: the manager's own, then the scripts'.
inline const char* const kRawCallNames[] = {
    "__RPCNetworkInstantiate",
    "__RPCNetworkDestroy",
    "__RPCRequestViewIDBatch",
    "Flag",
    "Count",
    "Label",
    "Bytes",
    "Every",
    "Info",
    "Echo",
    "Vanish",
};
constexpr size_t kRawCallNameCount = sizeof(kRawCallNames) / sizeof(kRawCallNames[0]);
