#pragma once

#include "PlatformDependent/Crypto/Aes128Block.h"
#include "Runtime/Transport/DatagramEnvelope.h"

#include <array>
#include <cstdint>

// The envelope of a secure connection, under the 16-byte key the two sides
// agreed. A sealed datagram is a whole number of AES blocks:
//   bytes 0..3  checksum of bytes 4 to the end (u32, lowest byte first);
//   byte 4      random; byte 5: random high nibble, pad count low nibble;
//   6..5+pad    random; then the payload.
// Block 0 is encrypted first; then each block from the last down to block 1
// is XORed with the ciphertext of the block after it (the last with block
// 0's) and encrypted. The checksum is not a message authentication code: it
// catches most damage, but about one changed datagram in two thousand
// passes it and is opened as the peer's own.
class SealedEnvelope final : public DatagramEnvelope
{
public:
    using RandomSource = bool (*)(uint8_t* bytes, int length);
    using Key = std::array<uint8_t, 16>;

    // `random` fills the filler bytes; the system's generator unless a test
    // gives its own.
    explicit SealedEnvelope(const Key& key, RandomSource random = nullptr);

    int Seal(const uint8_t* payload, int length, uint8_t* out) override;
    int Open(uint8_t* data, int length, const uint8_t*& outPayload) override;

private:
    void TakeRandom(uint8_t* out, int count);

    Aes128Block m_Cipher;
    RandomSource m_Random;
    std::array<uint8_t, 256> m_Pool = {};
    int m_PoolLeft = 0;
    std::array<uint8_t, 1536> m_Scratch = {};
};

// The envelope's checksum over `length` bytes.
uint32_t ComputeEnvelopeChecksum(const uint8_t* bytes, int length);
