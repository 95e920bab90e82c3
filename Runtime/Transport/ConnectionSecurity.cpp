/*
 * Runs both ends of a key exchange in which the server stores nothing per client. Enable sets up
 * the peer's own key pair, an optional expected server key and two random secrets. MakeChallenge
 * derives a cookie from the client's address and the current secret, AnswerChallenge encrypts
 * fresh random bytes with the public key found in that challenge, and CheckAnswer recomputes the
 * cookie before it decrypts. CheckAnswer yields nothing until Enable has succeeded, while
 * AnswerChallenge also works with security off.
 */
#include "Runtime/Transport/ConnectionSecurity.h"

#include "PlatformDependent/Crypto/SecureRandom.h"
#include "Runtime/Transport/TransportMessageId.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kRandomBytes = 20;

uint32_t ReadU32(const uint8_t* bytes)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

bool ConnectionSecurity::Enable(const uint8_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                                const uint8_t* primeQ, uint32_t now)
{
    Disable();
    // An exponent without a modulus, or the reverse, counts as no expected key, and
    // AnswerChallenge then compares nothing.
    m_HasExpectedKey = publicExponent != nullptr && modulus != nullptr;
    if (m_HasExpectedKey)
    {
        m_ExpectedKey.exponent = ReadU32(publicExponent);
        std::copy_n(modulus, m_ExpectedKey.modulus.size(), m_ExpectedKey.modulus.begin());
    }
    if (primeP != nullptr && primeQ != nullptr)
    {
        RsaPrime p, q;
        std::copy_n(primeP, p.size(), p.begin());
        std::copy_n(primeQ, q.size(), q.begin());
        m_Private = RsaPrivateKey::FromPrimes(p, q);
    }
    else
    {
        // A client that was given the server's key still needs a pair of
        // its own should it accept connections.
        m_Private = RsaPrivateKey::Generate();
    }
    if (m_Private == nullptr)
    {
        Disable();
        return false;
    }
    RenewSecret(now);
    // The second call moves the first draw into the previous secret, which CheckAnswer also
    // accepts. After a single call it would still hold the zeros from Disable.
    RenewSecret(now);
    m_On = true;
    return true;
}

void ConnectionSecurity::Disable()
{
    m_On = false;
    m_Private.reset();
    m_HasExpectedKey = false;
    m_ExpectedKey = RsaPublicKey{};
    m_Secret.fill(0);
    m_PreviousSecret.fill(0);
}

void ConnectionSecurity::RenewSecret(uint32_t now)
{
    m_PreviousSecret = m_Secret;
    FillSecureRandom(m_Secret.data(), int(m_Secret.size()));
    m_SecretExpiry = now + kSecretLifetime;
}

Sha1Value ConnectionSecurity::MakeCookie(const PeerAddress& client, const Secret& secret)
{
    uint8_t input[4 + 2 + 20];
    std::memcpy(input, &client.ip, 4);
    input[4] = uint8_t(client.port);
    input[5] = uint8_t(client.port >> 8);
    std::copy(secret.begin(), secret.end(), input + 6);
    return ComputeSha1(input, sizeof(input));
}

ConnectionSecurity::Challenge ConnectionSecurity::MakeChallenge(const PeerAddress& client, uint32_t now)
{
    // The signed difference keeps working when the clock wraps: with an expiry of 0xFFFFFFF0 and
    // now at 5 it is 21, so the secret is renewed.
    if (int32_t(now - m_SecretExpiry) >= 0)
        RenewSecret(now);
    Challenge challenge = {};
    challenge[0] = MsgKeyChallenge;
    const Sha1Value cookie = MakeCookie(client, m_Secret);
    std::copy(cookie.begin(), cookie.end(), challenge.begin() + 1);
    if (const RsaPublicKey* key = GetPublicKey())
    {
        for (int i = 0; i < 4; ++i)
            challenge[size_t(21 + i)] = uint8_t(key->exponent >> (8 * i));
        std::copy(key->modulus.begin(), key->modulus.end(), challenge.begin() + 25);
    }
    return challenge;
}

std::optional<ConnectionSecurity::SessionKey> ConnectionSecurity::CheckAnswer(const uint8_t* answer, int length,
                                                                              const PeerAddress& client) const
{
    // The exact length makes the fixed offsets below valid, and m_On implies that m_Private is
    // set, since Enable raises it last and Disable clears both.
    if (!m_On || answer == nullptr || length != kAnswerBytes || answer[0] != MsgKeyAnswer)
        return std::nullopt;
    const uint8_t* cookie = answer + 1;
    const Sha1Value current = MakeCookie(client, m_Secret);
    if (!std::equal(current.begin(), current.end(), cookie))
    {
        // The secret may have been renewed between the challenge and its answer, so a cookie made
        // just before the renewal must still match.
        const Sha1Value previous = MakeCookie(client, m_PreviousSecret);
        if (!std::equal(previous.begin(), previous.end(), cookie))
            return std::nullopt;
    }
    RsaBlock cipher;
    std::copy_n(answer + 21, cipher.size(), cipher.begin());
    const RsaBlock message = m_Private->PrivateOperation(cipher);
    SessionKey key;
    // Only the first 16 of the 20 random bytes enter the key. AnswerChallenge mixes them in the
    // same way, so both loops must change together.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = uint8_t(message[i] ^ cookie[i]);
    return key;
}

std::optional<ConnectionSecurity::ChallengeResult> ConnectionSecurity::AnswerChallenge(const uint8_t* challenge,
                                                                                       int length) const
{
    if (challenge == nullptr || length != kChallengeBytes || challenge[0] != MsgKeyChallenge)
        return std::nullopt;
    const uint8_t* cookie = challenge + 1;
    RsaPublicKey serverKey;
    serverKey.exponent = ReadU32(challenge + 21);
    std::copy_n(challenge + 25, serverKey.modulus.size(), serverKey.modulus.begin());
    ChallengeResult result;
    // A mismatch is returned as a result, not as nullopt, so the caller can tell a different
    // server key from a malformed challenge. Its answer and key stay zero and must not be used.
    if (m_On && m_HasExpectedKey &&
        (serverKey.exponent != m_ExpectedKey.exponent || serverKey.modulus != m_ExpectedKey.modulus))
    {
        result.keyMismatch = true;
        return result;
    }
    // The bytes after the random ones stay zero, which keeps the number below 2^160 and so below a
    // full-length modulus; RSA restores only numbers smaller than the modulus.
    RsaBlock message = {};
    if (!FillSecureRandom(message.data(), kRandomBytes))
        return std::nullopt;
    const std::optional<RsaBlock> cipher = RsaPublicOperation(serverKey, message);
    if (!cipher)
        return std::nullopt;
    result.answer[0] = MsgKeyAnswer;
    std::copy_n(cookie, 20, result.answer.begin() + 1);
    std::copy(cipher->begin(), cipher->end(), result.answer.begin() + 21);
    for (size_t i = 0; i < result.key.size(); ++i)
        result.key[i] = uint8_t(message[i] ^ cookie[i]);
    message.fill(0);
    return result;
}
