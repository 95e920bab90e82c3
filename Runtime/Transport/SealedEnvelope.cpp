/*
 * Seals a payload into whole AES blocks and opens such datagrams in place. Seal lays out filler
 * and payload, puts the checksum in front, then encrypts block 0 and chains the others from the
 * end backwards; Open undoes the chain in the opposite order and accepts the result only if the
 * checksum matches. Seal draws on a shared random pool and Open on a scratch buffer, so calls on
 * one object must not overlap.
 */
#include "Runtime/Transport/SealedEnvelope.h"

#include "PlatformDependent/Crypto/SecureRandom.h"

#include <cstring>

namespace
{
constexpr int kBlock = Aes128Block::kBlockBytes;
constexpr int kHeaderBytes = 6;
// The checksum's running key: its start and the step's factor and addend.
constexpr uint16_t kChecksumStart = 0xA53C;
constexpr uint16_t kChecksumMultiplier = 0x6B43;
constexpr uint16_t kChecksumAddend = 0x2E91;

void XorBlock(uint8_t* target, const uint8_t* with)
{
    for (int i = 0; i < kBlock; ++i)
        target[i] ^= with[i];
}
} // namespace

uint32_t ComputeEnvelopeChecksum(const uint8_t* bytes, int length)
{
    uint16_t key = kChecksumStart;
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i)
    {
        // The key advances with the masked byte c, so changing one byte also alters how later
        // bytes are masked.
        const uint8_t c = uint8_t(bytes[i] ^ (key >> 8));
        sum += c;
        key = uint16_t((c + key) * kChecksumMultiplier + kChecksumAddend);
    }
    return sum;
}

SealedEnvelope::SealedEnvelope(const Key& key, RandomSource random)
    : m_Cipher(key.data())
    , m_Random(random != nullptr ? random : FillSecureRandom)
{
}

void SealedEnvelope::TakeRandom(uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (m_PoolLeft == 0)
        {
            if (!m_Random(m_Pool.data(), int(m_Pool.size())))
                m_Pool.fill(0);
            m_PoolLeft = int(m_Pool.size());
        }
        // Hands the pool out from the front: m_PoolLeft 256 gives index 0, 1 gives index 255.
        out[i] = m_Pool[size_t(int(m_Pool.size()) - m_PoolLeft--)];
    }
}

int SealedEnvelope::Seal(const uint8_t* payload, int length, uint8_t* out)
{
    // Rounds header and payload up to a block: length 10 gives pad 0 and total 16, length 11 gives
    // pad 15 and total 32. So `out` needs room for up to length + 21 bytes.
    const int pad = 15 - (length + 5) % kBlock;
    const int total = length + kHeaderBytes + pad;
    uint8_t filler[2 + 15];
    TakeRandom(filler, 2 + pad);
    out[4] = filler[0];
    out[5] = uint8_t((filler[1] & 0xF0) | pad);
    std::memcpy(out + kHeaderBytes, filler + 2, size_t(pad));
    if (length > 0)
        std::memcpy(out + kHeaderBytes + pad, payload, size_t(length));
    const uint32_t checksum = ComputeEnvelopeChecksum(out + 4, total - 4);
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(checksum >> (8 * i));

    const int last = total / kBlock - 1;
    m_Cipher.Encrypt(out, out);
    for (int block = last; block >= 1; --block)
    {
        uint8_t* at = out + block * kBlock;
        XorBlock(at, block == last ? out : at + kBlock);
        m_Cipher.Encrypt(at, at);
    }
    return total;
}

int SealedEnvelope::Open(uint8_t* data, int length, const uint8_t*& outPayload)
{
    // Bounds the scratch buffer and guarantees that the header can be read.
    if (length < kBlock || length % kBlock != 0 || length > int(m_Scratch.size()))
        return -1;
    const int last = length / kBlock - 1;
    // Blocks 1 to the last decrypt on their own; each is then XORed with
    // the next block's ciphertext, still in place while going upwards.
    m_Cipher.Decrypt(data + kBlock, m_Scratch.data(), last);
    for (int block = 1; block <= last; ++block)
    {
        uint8_t* at = data + block * kBlock;
        const uint8_t* next = block == last ? data : at + kBlock;
        const uint8_t* plain = m_Scratch.data() + (block - 1) * kBlock;
        for (int i = 0; i < kBlock; ++i)
            at[i] = uint8_t(plain[i] ^ next[i]);
    }
    // Block 0 comes last because the last block needed its ciphertext.
    m_Cipher.Decrypt(data, data);
    const int pad = data[5] & 0x0F;
    const int payloadLength = length - pad - kHeaderBytes;
    const uint32_t checksum =
        uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    // One block with pad 15 would give 16 - 15 - 6 = -5. On failure `data` is already overwritten.
    if (payloadLength < 0 || checksum != ComputeEnvelopeChecksum(data + 4, length - 4))
        return -1;
    outPayload = data + kHeaderBytes + pad;
    return payloadLength;
}
