#include "Runtime/WebRequest/CurlWebRequest.h"
#include "Tests/Support/WebServer/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// A 256 MB download over the loopback from the test server, through a web
// request (its own thread, the size bound, the web-archive check of the
// first bytes, progress) beside a plain libcurl transfer on the calling
// thread into a block that doubles as the bytes arrive. The transfers run on
// other threads than the benchmark's, so wall time is what compares.

namespace
{
constexpr size_t kBodySize = 256u << 20;

LoopbackHttpServer& GetServer()
{
    static LoopbackHttpServer* server = []
    {
        auto* made = new LoopbackHttpServer();
        ServedResponse response;
        response.body.resize(kBodySize);
        for (size_t n = 0; n < kBodySize; ++n)
            response.body[n] = char(n * 2654435761u >> 24);
        made->Serve("/big", std::move(response));
        return made;
    }();
    return *server;
}

void WebRequestDownload256MB(benchmark::State& state)
{
    const std::string url = GetServer().GetUrl("/big");
    for (auto _ : state)
    {
        auto* request = new CurlWebRequest(url.c_str(), nullptr, -1, {});
        request->Retain();
        if (request->GetSize() != int(kBodySize))
            state.SkipWithError(request->GetError() != nullptr ? request->GetError() : "short download");
        benchmark::DoNotOptimize(request->GetData());
        request->Release();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(WebRequestDownload256MB)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a plain program keeps: a block that doubles when full.
struct GrowingBuffer
{
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ~GrowingBuffer() { free(data); }
};

size_t AppendToBuffer(char* bytes, size_t size, size_t count, void* userData)
{
    auto* buffer = static_cast<GrowingBuffer*>(userData);
    const size_t total = size * count;
    if (buffer->size + total > buffer->capacity)
    {
        const size_t capacity = std::max(buffer->capacity * 2, buffer->size + total);
        auto* grown = static_cast<uint8_t*>(realloc(buffer->data, capacity));
        if (grown == nullptr)
            return 0;
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    std::memcpy(buffer->data + buffer->size, bytes, total);
    buffer->size += total;
    return total;
}

void PlainLibcurlDownload256MB(benchmark::State& state)
{
    const std::string url = GetServer().GetUrl("/big");
    InitializeWebRequests();
    for (auto _ : state)
    {
        GrowingBuffer data;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &data);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendToBuffer);
        if (curl_easy_perform(curl) != CURLE_OK || data.size != kBodySize)
            state.SkipWithError("the download failed");
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(data.data);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBodySize));
}
BENCHMARK(PlainLibcurlDownload256MB)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
