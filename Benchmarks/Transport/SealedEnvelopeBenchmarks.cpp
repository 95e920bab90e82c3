// Sealing and opening a 1 400-byte datagram with the secure connections'
// envelope (single AES-128 blocks chained backwards, checksum, filler from
// the system's generator), beside OpenSSL's own AES-128-CBC encrypting and
// decrypting the same 1 408 bytes in one call each. Goal: within 1.3x.
#include "Runtime/Transport/SealedEnvelope.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kPayloadBytes = 1400;
// The sealed size of 1 400 payload bytes.
constexpr int kSealedBytes = 1408;

SealedEnvelope::Key BenchmarkKey()
{
    SealedEnvelope::Key key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(i * 17 + 3);
    return key;
}

void BM_EnvelopeSealAndOpen(benchmark::State& state)
{
    SealedEnvelope envelope(BenchmarkKey());
    std::vector<uint8_t> payload(kPayloadBytes);
    for (int i = 0; i < kPayloadBytes; ++i)
        payload[size_t(i)] = uint8_t(i * 7);
    std::vector<uint8_t> sealed(kPayloadBytes + DatagramEnvelope::kMaxGrowth);
    for (auto _ : state)
    {
        const int length = envelope.Seal(payload.data(), kPayloadBytes, sealed.data());
        const uint8_t* opened = nullptr;
        benchmark::DoNotOptimize(envelope.Open(sealed.data(), length, opened));
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadBytes);
}
BENCHMARK(BM_EnvelopeSealAndOpen);

// The checksum alone, over what one seal covers: a step per byte that waits
// for the one before.
void BM_EnvelopeChecksum(benchmark::State& state)
{
    std::vector<uint8_t> bytes(kSealedBytes - 4);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeEnvelopeChecksum(bytes.data(), int(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_EnvelopeChecksum);

void BM_OpenSslCbcEncryptAndDecrypt(benchmark::State& state)
{
    const SealedEnvelope::Key key = BenchmarkKey();
    const uint8_t iv[16] = {};
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(encrypt, EVP_aes_128_cbc(), nullptr, key.data(), iv);
    EVP_DecryptInit_ex(decrypt, EVP_aes_128_cbc(), nullptr, key.data(), iv);
    EVP_CIPHER_CTX_set_padding(encrypt, 0);
    EVP_CIPHER_CTX_set_padding(decrypt, 0);
    std::vector<uint8_t> plain(kSealedBytes);
    for (int i = 0; i < kSealedBytes; ++i)
        plain[size_t(i)] = uint8_t(i * 7);
    std::vector<uint8_t> cipher(kSealedBytes);
    std::vector<uint8_t> back(kSealedBytes);
    for (auto _ : state)
    {
        int written = 0;
        // The same key and vector each time, as the envelope starts afresh.
        EVP_EncryptInit_ex(encrypt, nullptr, nullptr, nullptr, iv);
        EVP_EncryptUpdate(encrypt, cipher.data(), &written, plain.data(), kSealedBytes);
        EVP_DecryptInit_ex(decrypt, nullptr, nullptr, nullptr, iv);
        EVP_DecryptUpdate(decrypt, back.data(), &written, cipher.data(), kSealedBytes);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPayloadBytes);
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
}
BENCHMARK(BM_OpenSslCbcEncryptAndDecrypt);
} // namespace
