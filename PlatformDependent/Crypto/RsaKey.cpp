/*
 * Implements unpadded RSA on OpenSSL big numbers, converting from and to little-endian blocks at
 * the edges. Generate draws two primes and hands them to FromPrimes, which checks them, derives
 * every other value of the key and builds the public half. RsaPublicOperation needs just that
 * public half, while PrivateOperation works modulo each prime and joins the two results.
 * Allocation and library failures are gathered into combined checks, so a number must not be used
 * before the check that covers it.
 */
#include "PlatformDependent/Crypto/RsaKey.h"

#include <openssl/bn.h>

#include <utility>

namespace
{
constexpr int kPrimeBits = 128;
constexpr unsigned long kFirstExponent = 65537;
constexpr unsigned long kSmallFirstExponent = 5;

struct ContextDeleter
{
    void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
struct NumberDeleter
{
    // Wipes the number before freeing it, since primes and private exponents are held this way.
    void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct MontgomeryDeleter
{
    void operator()(BN_MONT_CTX* context) const { BN_MONT_CTX_free(context); }
};
using Context = std::unique_ptr<BN_CTX, ContextDeleter>;
using Number = std::unique_ptr<BIGNUM, NumberDeleter>;
using Montgomery = std::unique_ptr<BN_MONT_CTX, MontgomeryDeleter>;

Number NewNumber()
{
    return Number(BN_new());
}

Number FromLittleEndian(const uint8_t* bytes, int length)
{
    return Number(BN_lebin2bn(bytes, length, nullptr));
}

// The modulus must be odd for Montgomery arithmetic; callers test that first.
Montgomery MakeMontgomery(const BIGNUM* modulus, BN_CTX* context)
{
    Montgomery montgomery(BN_MONT_CTX_new());
    if (montgomery == nullptr || BN_MONT_CTX_set(montgomery.get(), modulus, context) != 1)
        return nullptr;
    return montgomery;
}
} // namespace

// FromPrimes leaves p smaller than q, and qInverse is the inverse of q modulo p. The full private
// exponent is not kept, only its remainders dP and dQ.
struct RsaPrivateKey::Numbers
{
    Number p, q, n, dP, dQ, qInverse;
    Montgomery montgomeryP, montgomeryQ;
};

std::optional<RsaBlock> RsaPublicOperation(const RsaPublicKey& key, const RsaBlock& message)
{
    Context context(BN_CTX_new());
    Number n = FromLittleEndian(key.modulus.data(), int(key.modulus.size()));
    Number m = FromLittleEndian(message.data(), int(message.size()));
    Number e = NewNumber();
    Number c = NewNumber();
    if (context == nullptr || n == nullptr || m == nullptr || e == nullptr || c == nullptr ||
        BN_set_word(e.get(), key.exponent) != 1 || !BN_is_odd(n.get()) || BN_is_one(n.get()))
        return std::nullopt;
    Montgomery montgomery = MakeMontgomery(n.get(), context.get());
    // Reduces the message first, so one at or above the modulus gives the same result as its
    // remainder.
    if (montgomery == nullptr || BN_nnmod(m.get(), m.get(), n.get(), context.get()) != 1 ||
        BN_mod_exp_mont(c.get(), m.get(), e.get(), n.get(), context.get(), montgomery.get()) != 1)
        return std::nullopt;
    RsaBlock out;
    if (BN_bn2lebinpad(c.get(), out.data(), int(out.size())) < 0)
        return std::nullopt;
    return out;
}

std::unique_ptr<RsaPrivateKey> RsaPrivateKey::Generate()
{
    Context context(BN_CTX_new());
    Number p = NewNumber();
    Number q = NewNumber();
    if (context == nullptr || p == nullptr || q == nullptr)
        return nullptr;
    // Equal primes cannot make a key, so both are drawn again.
    do
    {
        if (BN_generate_prime_ex2(p.get(), kPrimeBits, 0, nullptr, nullptr, nullptr, context.get()) != 1 ||
            BN_generate_prime_ex2(q.get(), kPrimeBits, 0, nullptr, nullptr, nullptr, context.get()) != 1)
            return nullptr;
    } while (BN_cmp(p.get(), q.get()) == 0);
    RsaPrime pBytes, qBytes;
    if (BN_bn2lebinpad(p.get(), pBytes.data(), int(pBytes.size())) < 0 ||
        BN_bn2lebinpad(q.get(), qBytes.data(), int(qBytes.size())) < 0)
        return nullptr;
    // Passing through bytes lets generated and given primes share one derivation.
    std::unique_ptr<RsaPrivateKey> key = FromPrimes(pBytes, qBytes);
    pBytes.fill(0);
    qBytes.fill(0);
    return key;
}

// Both arguments must be prime; the checks here cover size, equality and parity. As a small
// example, 3 and 11 give n = 33, phi = 20, e = 7, d = 3, dP = 1, dQ = 3 and qInverse = 2.
std::unique_ptr<RsaPrivateKey> RsaPrivateKey::FromPrimes(const RsaPrime& pBytes, const RsaPrime& qBytes)
{
    Context context(BN_CTX_new());
    auto numbers = std::make_unique<Numbers>();
    numbers->p = FromLittleEndian(pBytes.data(), int(pBytes.size()));
    numbers->q = FromLittleEndian(qBytes.data(), int(qBytes.size()));
    Number three = NewNumber();
    if (context == nullptr || numbers->p == nullptr || numbers->q == nullptr || three == nullptr ||
        BN_set_word(three.get(), 3) != 1)
        return nullptr;
    // With the smaller one first, either order yields the same key, and the test against 3 covers
    // both.
    if (BN_cmp(numbers->p.get(), numbers->q.get()) > 0)
        std::swap(numbers->p, numbers->q);
    const BIGNUM* p = numbers->p.get();
    const BIGNUM* q = numbers->q.get();
    if (BN_cmp(p, three.get()) < 0 || BN_cmp(p, q) == 0 || !BN_is_odd(p) || !BN_is_odd(q))
        return nullptr;

    Number pMinus1(BN_dup(p));
    Number qMinus1(BN_dup(q));
    Number phi = NewNumber();
    Number e = NewNumber();
    Number gcd = NewNumber();
    numbers->n = NewNumber();
    numbers->dP = NewNumber();
    numbers->dQ = NewNumber();
    if (pMinus1 == nullptr || qMinus1 == nullptr || phi == nullptr || e == nullptr || gcd == nullptr ||
        numbers->n == nullptr || numbers->dP == nullptr || numbers->dQ == nullptr ||
        BN_sub_word(pMinus1.get(), 1) != 1 || BN_sub_word(qMinus1.get(), 1) != 1 ||
        BN_mul(phi.get(), pMinus1.get(), qMinus1.get(), context.get()) != 1 ||
        BN_mul(numbers->n.get(), p, q, context.get()) != 1)
        return nullptr;
    // The customary exponent, unless phi is too small for it.
    unsigned long exponent = BN_num_bits(phi.get()) > 16 ? kFirstExponent : kSmallFirstExponent;
    // The exponent must share no factor with phi or it has no inverse. Phi is even, so only odd
    // candidates are tried: for phi = 20, 5 fails and 7 is taken. The upper bound matches the
    // 32-bit public field.
    for (;; exponent += 2)
    {
        if (exponent > 0xFFFFFFFFul || BN_set_word(e.get(), exponent) != 1 ||
            BN_gcd(gcd.get(), e.get(), phi.get(), context.get()) != 1)
            return nullptr;
        if (BN_is_one(gcd.get()))
            break;
    }
    Number d(BN_mod_inverse(nullptr, e.get(), phi.get(), context.get()));
    numbers->qInverse.reset(BN_mod_inverse(nullptr, q, p, context.get()));
    // Modulo a prime, exponents matter only modulo that prime less one, so the shorter dP and dQ
    // can replace d.
    if (d == nullptr || numbers->qInverse == nullptr ||
        BN_nnmod(numbers->dP.get(), d.get(), pMinus1.get(), context.get()) != 1 ||
        BN_nnmod(numbers->dQ.get(), d.get(), qMinus1.get(), context.get()) != 1)
        return nullptr;
    numbers->montgomeryP = MakeMontgomery(p, context.get());
    numbers->montgomeryQ = MakeMontgomery(q, context.get());
    RsaPublicKey publicKey;
    publicKey.exponent = uint32_t(exponent);
    if (numbers->montgomeryP == nullptr || numbers->montgomeryQ == nullptr ||
        BN_bn2lebinpad(numbers->n.get(), publicKey.modulus.data(), int(publicKey.modulus.size())) < 0)
        return nullptr;
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<RsaPrivateKey>(new RsaPrivateKey(std::move(numbers), publicKey));
}

RsaPrivateKey::RsaPrivateKey(std::unique_ptr<Numbers> numbers, const RsaPublicKey& publicKey)
    : m_Numbers(std::move(numbers))
    , m_Public(publicKey)
{
}

// Defined here because destroying m_Numbers needs the complete Numbers type.
RsaPrivateKey::~RsaPrivateKey() = default;

// Two exponentiations with half-size numbers replace one modulo n. With the key of 3 and 11,
// cipher 26 gives m1 = 2 and m2 = 9; then h = (2 - 9) * 2 mod 3 = 1, and the message is 9 + 11 * 1
// = 20.
RsaBlock RsaPrivateKey::PrivateOperation(const RsaBlock& cipher) const
{
    RsaBlock out = {};
    Context context(BN_CTX_new());
    Number c = FromLittleEndian(cipher.data(), int(cipher.size()));
    Number reduced = NewNumber();
    Number m1 = NewNumber();
    Number m2 = NewNumber();
    Number h = NewNumber();
    Number m = NewNumber();
    const Numbers& k = *m_Numbers;
    if (context == nullptr || c == nullptr || reduced == nullptr || m1 == nullptr || m2 == nullptr || h == nullptr ||
        m == nullptr)
        return out;
    // m1 = c^dP mod p, m2 = c^dQ mod q, m = m2 + q * (qInverse * (m1 - m2) mod p).
    const bool done =
        BN_nnmod(c.get(), c.get(), k.n.get(), context.get()) == 1 &&
        BN_nnmod(reduced.get(), c.get(), k.p.get(), context.get()) == 1 &&
        BN_mod_exp_mont(m1.get(), reduced.get(), k.dP.get(), k.p.get(), context.get(), k.montgomeryP.get()) == 1 &&
        BN_nnmod(reduced.get(), c.get(), k.q.get(), context.get()) == 1 &&
        BN_mod_exp_mont(m2.get(), reduced.get(), k.dQ.get(), k.q.get(), context.get(), k.montgomeryQ.get()) == 1 &&
        BN_mod_sub(h.get(), m1.get(), m2.get(), k.p.get(), context.get()) == 1 &&
        BN_mod_mul(h.get(), h.get(), k.qInverse.get(), k.p.get(), context.get()) == 1 &&
        BN_mul(m.get(), h.get(), k.q.get(), context.get()) == 1 && BN_add(m.get(), m.get(), m2.get()) == 1;
    // A failure at any step returns all zeros, not a partial result.
    if (!done || BN_bn2lebinpad(m.get(), out.data(), int(out.size())) < 0)
        out.fill(0);
    return out;
}
