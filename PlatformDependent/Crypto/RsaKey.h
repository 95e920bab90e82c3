#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// The RSA of the transport's key exchange: a 256-bit modulus of two 128-bit
// primes, raw exponentiation without padding. Numbers travel and are kept as
// little-endian bytes.
using RsaBlock = std::array<uint8_t, 32>;
using RsaPrime = std::array<uint8_t, 16>;

struct RsaPublicKey
{
    uint32_t exponent = 0;
    RsaBlock modulus = {};
};

// m^e mod n; nothing for a modulus that is not odd and above 1.
std::optional<RsaBlock> RsaPublicOperation(const RsaPublicKey& key, const RsaBlock& message);

// A private key with the values the Chinese-remainder form of the private
// operation needs and a Montgomery context for each modulus.
class RsaPrivateKey
{
public:
    // Two fresh random primes; null when the library fails.
    static std::unique_ptr<RsaPrivateKey> Generate();
    // From given primes (either order); null when they cannot make a key
    // (equal, even, below 3, or no inverse for the exponent).
    static std::unique_ptr<RsaPrivateKey> FromPrimes(const RsaPrime& p, const RsaPrime& q);
    ~RsaPrivateKey();
    RsaPrivateKey(const RsaPrivateKey&) = delete;
    RsaPrivateKey& operator=(const RsaPrivateKey&) = delete;

    const RsaPublicKey& GetPublicKey() const { return m_Public; }
    // c^d mod n, through the primes.
    RsaBlock PrivateOperation(const RsaBlock& cipher) const;

private:
    struct Numbers;
    explicit RsaPrivateKey(std::unique_ptr<Numbers> numbers, const RsaPublicKey& publicKey);

    std::unique_ptr<Numbers> m_Numbers;
    RsaPublicKey m_Public;
};
