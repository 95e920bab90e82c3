// Sound through the engine beside the same sound set up with OpenAL calls
// made directly, both pulled through a loopback device that mixes only when
// asked: 24 static and 8 streamed sources over 10 s of sound (goal: within
// 1.1 of the direct calls); and a stream's refill of its three buffers
// beside a plain ov_read loop filling the same buffers (goal: within 1.05).
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Audio/Streaming/VorbisStreamQueue.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/Mutex.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/SceneTestSupport.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
// Runs two pairs of benchmarks, each setting engine audio code against the same work written
// straight on OpenAL and vorbisfile. In the first pair 32 sources play while RenderSeconds pulls
// sound from the loopback device, calling the update and refill functions that each side hands it.
// In the second, one stream is rewound and its buffers are filled again in each iteration. The raw
// sides decode through RawStream, whose callbacks read the bytes kept by Ogg(), and FillRaw turns
// the result into OpenAL buffers. The loopback device is created before any OpenAL name and
// outlives them all.
constexpr int kRate = 44100;
constexpr int kStaticSources = 24;
constexpr int kStreamedSources = 8;
constexpr int kSeconds = 10;
// A frame of a 60 Hz game, and the streaming thread's period.
constexpr int kFramesPerUpdate = kRate / 60;
// About 93 ms at 44100 Hz. It is also what one of FillRaw's blocks holds: 16384 bytes at 4 bytes
// per stereo frame are 4096 frames, so a raw stream uses up about one buffer per refill.
constexpr int kFramesPerRefill = 4096;

std::vector<uint8_t> ToneBytes(double seconds)
{
    std::vector<int16_t> samples(size_t(seconds * 22050));
    // 441 Hz at 22050 samples per second is 50 samples a cycle, so one second holds 441 whole
    // cycles and loops without a jump at the seam.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(12000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * double(i) / 22050));
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

const std::vector<uint8_t>& Ogg()
{
    // Encoded on the first call only. The raw callbacks go back to these bytes on every read, so
    // they must not change while a stream is open.
    static const std::vector<uint8_t> ogg = MakeOggVorbis({2, kRate, 2.0, 441.0, 0.4f});
    return ogg;
}

// Renders kSeconds of sound; update runs every game frame, refill at the
// streaming thread's pace.
template <class Update, class Refill> void RenderSeconds(LoopbackAudio& audio, Update update, Refill refill)
{
    std::vector<int16_t> block(size_t(kFramesPerUpdate) * 2);
    int sinceRefill = 0;
    // 441000 frames in steps of 735 make exactly 600 passes.
    for (int rendered = 0; rendered < kSeconds * kRate; rendered += kFramesPerUpdate)
    {
        update();
        block = audio.Render(kFramesPerUpdate);
        benchmark::DoNotOptimize(block.data());
        sinceRefill += kFramesPerUpdate;
        if (sinceRefill >= kFramesPerRefill)
        {
            // Subtracting the period, rather than zeroing the count, keeps the average pace right.
            // The first refill comes after six passes (4410 frames) and carries 314 over; later
            // ones follow after five or six passes, 107 in all.
            sinceRefill -= kFramesPerRefill;
            refill();
        }
    }
}

void BM_EngineSources(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    LoopbackAudio audio(kRate, 2);
    ManagersInSlots managers({{AudioManager::kClassID, kAudioManagerSlot}});
    const std::vector<uint8_t> tone = ToneBytes(1.0);
    AudioClip* toneClip = CreateObject<AudioClip>();
    toneClip->InitFromPCM(AudioClip::kFormatMono16, 22050, tone.data(), tone.size());
    AudioClip* oggClip = CreateObject<AudioClip>();
    oggClip->InitFromOggVorbis(Ogg().data(), Ogg().size());
    std::vector<GameObject*> objects;
    std::vector<AudioSource*> sources;
    for (int i = 0; i < kStaticSources + kStreamedSources; ++i)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("source");
        // The sources stand in rows of eight: number 25 is at x = 1, z = 3. The raw loop uses the
        // same grid with z negated.
        gameObject->GetComponent<Transform>()->SetPosition({float(i % 8), 0.0f, float(i / 8)});
        auto* source = static_cast<AudioSource*>(AddComponent(*gameObject, AudioSource::kClassID).Value());
        source->SetPlayOnAwake(false);
        source->SetClip(i < kStaticSources ? toneClip : oggClip);
        source->SetLoop(true);
        objects.push_back(gameObject);
        sources.push_back(source);
    }
    for (auto _ : state)
    {
        for (AudioSource* source : sources)
            source->Play();
        RenderSeconds(
            audio, [] { GetAudioManager()->Update(); }, [] { RefillAudioStreams(); });
        for (AudioSource* source : sources)
            source->Stop();
    }
    // The sources are destroyed before the clips they play, and both before the managers and the
    // device go out of scope.
    for (GameObject* gameObject : objects)
        DestroyObject(gameObject);
    DestroyObject(oggClip);
    DestroyObject(toneClip);
}
// Wall-clock time is reported, so work done on other threads counts as well.
BENCHMARK(BM_EngineSources)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sound with OpenAL called directly: a buffer per static clip,
// three rotating buffers per stream filled by ov_read, positions set every
// frame.
struct RawStream
{
    // vorbisfile is given the address of the whole struct as its data source, so a RawStream must
    // stay where it is while its file is open.
    OggVorbis_File file{};
    // Byte offset of the next read within Ogg(); only ReadMemory and SeekMemory move it.
    size_t position = 0;
    ALuint source = 0;
    std::array<ALuint, 3> buffers{};
};

size_t ReadMemory(void* destination, size_t size, size_t count, void* source)
{
    auto& stream = *static_cast<RawStream*>(source);
    // SeekMemory does not limit the position at the end, so the inner min turns a position past
    // the end into zero bytes left instead of an unsigned wrap. With 100 bytes in all, position 90
    // and 20 asked for, 10 are copied.
    const size_t copied = std::min(size * count, Ogg().size() - std::min(stream.position, Ogg().size()));
    std::memcpy(destination, Ogg().data() + stream.position, copied);
    stream.position += copied;
    return copied;
}

int SeekMemory(void* source, ogg_int64_t offset, int origin)
{
    auto& stream = *static_cast<RawStream*>(source);
    // Any origin other than SEEK_SET or SEEK_CUR counts from the end. A target before the start
    // becomes 0, and success is reported in every case.
    const int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? int64_t(stream.position) : int64_t(Ogg().size());
    stream.position = size_t(std::max<int64_t>(0, base + offset));
    return 0;
}

long TellMemory(void* source)
{
    // vorbisfile seeks to the end and asks for the position to learn the length, which
    // ov_time_seek relies on.
    return long(static_cast<RawStream*>(source)->position);
}

// Fills buffer with one 16384-byte block, starting over at the end.
void FillRaw(RawStream& stream, ALuint buffer)
{
    char block[16384];
    int filled = 0;
    int link = 0;
    while (filled < int(sizeof(block)))
    {
        // ov_read usually returns less than asked for, hence the loop and the moving offset. The
        // constants ask for little-endian, 16-bit, signed samples.
        const long result = ov_read(&stream.file, block + filled, int(sizeof(block)) - filled, 0, 2, 1, &link);
        if (result <= 0)
        {
            // Zero means the end and a negative result an error; both rewind. The loop ends only
            // with a full block, so the stream has to contain sound that decodes.
            ov_time_seek(&stream.file, 0.0);
            continue;
        }
        filled += int(result);
    }
    // OpenAL copies the samples during this call, so the block may live on the stack.
    OpenALAPI::alBufferData(buffer, OpenALEnum::kFormatStereo16, block, filled, kRate);
}

void BM_RawOpenALSources(benchmark::State& state)
{
    LoopbackAudio audio(kRate, 2);
    const std::vector<uint8_t> tone = ToneBytes(1.0);
    ALuint toneBuffer = 0;
    OpenALAPI::alGenBuffers(1, &toneBuffer);
    OpenALAPI::alBufferData(toneBuffer, OpenALEnum::kFormatMono16, tone.data(), ALsizei(tone.size()), 22050);
    std::array<ALuint, kStaticSources> statics{};
    // Sized once and never grown, because the open files hold pointers to the elements.
    std::vector<RawStream> streams(kStreamedSources);
    // There is no close callback: the bytes belong to Ogg(), and ov_clear frees only the decoder's
    // own memory.
    const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    for (RawStream& stream : streams)
        ov_open_callbacks(&stream, &stream.file, nullptr, 0, callbacks);
    for (auto _ : state)
    {
        OpenALAPI::alGenSources(kStaticSources, statics.data());
        for (ALuint source : statics)
        {
            OpenALAPI::alSourcei(source, OpenALEnum::kBuffer, ALint(toneBuffer));
            OpenALAPI::alSourcei(source, OpenALEnum::kLooping, 1);
            OpenALAPI::alSourcePlay(source);
        }
        for (RawStream& stream : streams)
        {
            // Streams are not set to loop, since OpenAL never reports the buffers of a looping
            // source as processed. FillRaw does the looping by rewinding the decoder.
            OpenALAPI::alGenSources(1, &stream.source);
            OpenALAPI::alGenBuffers(3, stream.buffers.data());
            for (ALuint buffer : stream.buffers)
                FillRaw(stream, buffer);
            OpenALAPI::alSourceQueueBuffers(stream.source, 3, stream.buffers.data());
            OpenALAPI::alSourcePlay(stream.source);
        }
        const auto update = [&]
        {
            // The index runs on through both loops, so the streams take places 24 to 31, the
            // fourth row of the grid.
            int i = 0;
            for (ALuint source : statics)
            {
                const float position[3] = {float(i % 8), 0.0f, -float(i / 8)};
                OpenALAPI::alSourcefv(source, OpenALEnum::kPosition, position);
                ++i;
            }
            for (RawStream& stream : streams)
            {
                const float position[3] = {float(i % 8), 0.0f, -float(i / 8)};
                OpenALAPI::alSourcefv(stream.source, OpenALEnum::kPosition, position);
                ++i;
            }
        };
        const auto refill = [&]
        {
            for (RawStream& stream : streams)
            {
                ALint processed = 0;
                OpenALAPI::alGetSourcei(stream.source, OpenALEnum::kBuffersProcessed, &processed);
                // Processed buffers come off the front of the queue and go back on at its end,
                // which keeps the sound in order. With none processed nothing is decoded.
                while (processed-- > 0)
                {
                    ALuint buffer = 0;
                    OpenALAPI::alSourceUnqueueBuffers(stream.source, 1, &buffer);
                    FillRaw(stream, buffer);
                    OpenALAPI::alSourceQueueBuffers(stream.source, 1, &buffer);
                }
            }
        };
        RenderSeconds(audio, update, refill);
        OpenALAPI::alDeleteSources(kStaticSources, statics.data());
        for (RawStream& stream : streams)
        {
            // A buffer still attached to a source cannot be deleted, so the source goes first. The
            // decoders stay open and carry on from where they are in the next iteration.
            OpenALAPI::alSourceStop(stream.source);
            OpenALAPI::alDeleteSources(1, &stream.source);
            OpenALAPI::alDeleteBuffers(3, stream.buffers.data());
        }
    }
    for (RawStream& stream : streams)
        ov_clear(&stream.file);
    OpenALAPI::alDeleteBuffers(1, &toneBuffer);
}
BENCHMARK(BM_RawOpenALSources)->Unit(benchmark::kMillisecond)->UseRealTime();

// One refill of a stream's three buffers from its start.
void BM_VorbisRefill(benchmark::State& state)
{
    LoopbackAudio audio(kRate, 2);
    ALuint source = 0;
    OpenALAPI::alGenSources(1, &source);
    VorbisStreamQueue queue;
    {
        Mutex::AutoLock lock(GetAudioMutex());
        queue.Open(source, Ogg().data(), Ogg().size(), true);
    }
    for (auto _ : state)
    {
        // Each use of the queue happens under the audio mutex; here the cost of taking it is part
        // of the measured time.
        Mutex::AutoLock lock(GetAudioMutex());
        queue.Seek(0.0);
    }
    OpenALAPI::alSourceStop(source);
    {
        Mutex::AutoLock lock(GetAudioMutex());
        // The queue is closed while its source still exists; the source is deleted afterwards.
        queue.Close();
    }
    OpenALAPI::alDeleteSources(1, &source);
}
BENCHMARK(BM_VorbisRefill)->Unit(benchmark::kMicrosecond);

void BM_PlainOvReadRefill(benchmark::State& state)
{
    LoopbackAudio audio(kRate, 2);
    RawStream stream;
    const ov_callbacks callbacks = {&ReadMemory, &SeekMemory, nullptr, &TellMemory};
    ov_open_callbacks(&stream, &stream.file, nullptr, 0, callbacks);
    OpenALAPI::alGenSources(1, &stream.source);
    OpenALAPI::alGenBuffers(3, stream.buffers.data());
    for (auto _ : state)
    {
        // Stopping marks every queued buffer as processed, and only processed buffers can be
        // unqueued. In the first iteration nothing is queued and the loop below does nothing.
        OpenALAPI::alSourceStop(stream.source);
        ALint queued = 0;
        OpenALAPI::alGetSourcei(stream.source, OpenALEnum::kBuffersQueued, &queued);
        for (ALint i = 0; i < queued; ++i)
        {
            ALuint buffer = 0;
            // The returned name can be dropped, because stream.buffers still lists all three.
            OpenALAPI::alSourceUnqueueBuffers(stream.source, 1, &buffer);
        }
        ov_time_seek(&stream.file, 0.0);
        for (ALuint buffer : stream.buffers)
        {
            FillRaw(stream, buffer);
            OpenALAPI::alSourceQueueBuffers(stream.source, 1, &buffer);
        }
        // Playing waits until all three buffers are queued; a source with an empty queue would
        // stop at once.
        OpenALAPI::alSourcePlay(stream.source);
    }
    OpenALAPI::alSourceStop(stream.source);
    OpenALAPI::alDeleteSources(1, &stream.source);
    OpenALAPI::alDeleteBuffers(3, stream.buffers.data());
    ov_clear(&stream.file);
}
BENCHMARK(BM_PlainOvReadRefill)->Unit(benchmark::kMicrosecond);
} // namespace
