// Writes the network scene fuzzer's seed corpus into the folder named on the
// command line: every script call once, a call in every mode, the observed
// script's states, instantiations (one whose copy removes itself), and the
// scripts' own sends, each followed by frames that deliver it.
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Fuzz/NetworkScene/NetworkSceneSteps.h"
#include "Tests/Fuzz/SeedFile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// The view the joined player owns, by the fuzzer's view choice.
constexpr uint8_t kPlayerView = 3;
// The server's unreliable view, which observes a script too.
constexpr uint8_t kUnreliableView = 1;

void Step(Bytes& input, SceneStep step, uint8_t a, uint8_t b, const Bytes& block = {})
{
    AppendFuzzStep(input, uint8_t(step), a, b, block);
}

// A call's block: the mode, then values that read as small numbers, short
// texts and short byte arrays.
Bytes CallBlock(uint8_t mode)
{
    Bytes block{mode};
    for (int i = 0; i < 48; ++i)
        block.push_back(uint8_t(i % 4 == 0 ? 3 : i));
    return block;
}

// The observed script's state as its view sends it: against an empty
// previous state for 72, against `previous` for 71.
Bytes ScriptState(int32_t count, std::vector<uint8_t>& previous)
{
    BitBuffer stream;
    std::vector<uint8_t> next;
    StateSerializer serializer(stream, &next, previous.data(), int(previous.size()), false);
    bool flag = true;
    char letter = 'k';
    int16_t small = -7;
    std::string label = "state";
    float speed = 2.5f;
    Vector3f place{1.0f, 2.0f, 3.0f};
    Quaternionf turn{0.0f, 0.0f, 0.0f, 1.0f};
    NetworkViewID target = NetworkViewID::Scene(1, 0);
    serializer.Serialize(flag);
    serializer.Serialize(count);
    serializer.Serialize(letter);
    serializer.Serialize(small);
    serializer.Serialize(label);
    serializer.Serialize(speed, 0.0f);
    serializer.Serialize(place, 0.0f);
    serializer.Serialize(turn, 0.01f);
    serializer.Serialize(target);
    previous = next;
    return Bytes(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: NetworkSceneFuzzSeeds <existing folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool written = true;
    {
        Bytes input;
        for (size_t call = 0; call < kScriptCallCount; ++call)
            Step(input, SceneStep::ScriptCall, uint8_t(call), uint8_t(call % 4), CallBlock(0));
        Step(input, SceneStep::Frame, 1, 0);
        written = WriteSeed(folder + "/every-call", input) && written;
    }
    {
        // Every mode, a targeted one relayed to player 1, from the player
        // and from a stranger.
        Bytes input;
        for (uint8_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 3 | 8 | 0x20})
        {
            Step(input, SceneStep::ScriptCall, 9, 0, CallBlock(mode));
            Step(input, SceneStep::ScriptCall, 1, 0x40 | 2, CallBlock(mode));
        }
        Step(input, SceneStep::Frame, 1, 0);
        written = WriteSeed(folder + "/modes", input) && written;
    }
    {
        // The player's view: a 72, a 71, one that makes the script throw,
        // one that makes it remove its game object; then the server's own
        // state passes.
        Bytes input;
        std::vector<uint8_t> previous;
        Step(input, SceneStep::State, 1, kPlayerView, ScriptState(4, previous));
        Step(input, SceneStep::Frame, 1, 0);
        Step(input, SceneStep::State, 0, kPlayerView, ScriptState(5, previous));
        Step(input, SceneStep::Frame, 1, 0);
        Step(input, SceneStep::State, 0, kPlayerView, ScriptState(0x7405, previous));
        Step(input, SceneStep::Frame, 1, 0);
        Step(input, SceneStep::State, 0, kPlayerView, ScriptState(0x5EEDDEAD, previous));
        Step(input, SceneStep::Frame, 2, 0);
        Step(input, SceneStep::Frame, 2, 0);
        Step(input, SceneStep::State, 1, kUnreliableView, ScriptState(1, previous));
        Step(input, SceneStep::Frame, 2, 0);
        written = WriteSeed(folder + "/states", input) && written;
    }
    {
        // Copies of the ship: one stays, one removes itself as it is told;
        // a state and a call for the copy that stays, then its destruction.
        Bytes input;
        Step(input, SceneStep::Instantiate, 8, 4);
        Step(input, SceneStep::Instantiate, 128 + 8, 5);
        Step(input, SceneStep::Frame, 1, 0);
        std::vector<uint8_t> previous;
        Step(input, SceneStep::State, 1, 4, ScriptState(9, previous));
        Step(input, SceneStep::ScriptCall, 0, 4, CallBlock(2));
        Step(input, SceneStep::Application, 0, 1);
        Step(input, SceneStep::Application, 1, 1);
        Step(input, SceneStep::Frame, 1, 0);
        Step(input, SceneStep::Destroy, 0, 4);
        Step(input, SceneStep::Frame, 1, 0);
        written = WriteSeed(folder + "/instantiations", input) && written;
    }
    {
        // The scripts send in every mode, with texts past the longest one
        // a call carries.
        Bytes input;
        for (uint8_t mode = 0; mode < 8; ++mode)
            Step(input, SceneStep::Application, uint8_t(5 + 6 * mode), mode % 4);
        Step(input, SceneStep::Application, 5 + 6 * 2, 0x80);
        Step(input, SceneStep::Frame, 1, 0);
        written = WriteSeed(folder + "/script-sends", input) && written;
    }
    {
        // Raw calls of every name.
        Bytes input;
        for (size_t name = 0; name < kRawCallNameCount; ++name)
            Step(input, SceneStep::RawCall, uint8_t(name), 0, CallBlock(0));
        Step(input, SceneStep::Frame, 1, 0);
        written = WriteSeed(folder + "/raw-calls", input) && written;
    }
    return written ? 0 : 1;
}
