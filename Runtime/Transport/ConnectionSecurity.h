#pragma once

#include "PlatformDependent/Crypto/RsaKey.h"
#include "PlatformDependent/Crypto/Sha1Digest.h"
#include "PlatformDependent/Sockets/PeerAddress.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

// A peer's side of the key exchange that gives each secure connection its
// 16-byte key:
//   server: MsgKeyChallenge {5, cookie (20), e (u32), n (32)}, 57 bytes;
//   client: MsgKeyAnswer {6, cookie (20), c (32)}, 53 bytes, where c is
//     m^e mod n and m holds 20 random bytes R in its low bytes;
//   both: key = R[0..15] XOR cookie[0..15].
// The cookie is SHA-1 of the client's IP (network order), port (lowest byte
// first) and the server's cookie secret, so the server keeps nothing per
// client until the answer comes; the previous secret is still accepted
// after a renewal. Numbers are little-endian.
//
// What peers speak is kept: a 256-bit modulus without padding, which can be
// factored in minutes; clients accept any server key unless they were given
// one, so a man in the middle goes unseen.
//
// Set only while the peer is stopped; the update thread uses it.
class ConnectionSecurity
{
public:
    using SessionKey = std::array<uint8_t, 16>;
    static constexpr int kChallengeBytes = 57;
    static constexpr int kAnswerBytes = 53;
    static constexpr uint32_t kSecretLifetime = 10000;

    using Challenge = std::array<uint8_t, kChallengeBytes>;
    using Answer = std::array<uint8_t, kAnswerBytes>;

    // Any argument may be null. e and n (4 and 32 bytes) are the server key
    // a client expects; p and q (16 bytes each) make this peer's key pair;
    // without them a fresh pair is made. False, with security off, when the
    // pair cannot be made.
    bool Enable(const uint8_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP, const uint8_t* primeQ,
                uint32_t now);
    void Disable();
    bool IsOn() const { return m_On; }
    const RsaPublicKey* GetPublicKey() const { return m_Private ? &m_Private->GetPublicKey() : nullptr; }

    // Server: the challenge for a client, renewing the secret first when it
    // has expired.
    Challenge MakeChallenge(const PeerAddress& client, uint32_t now);
    // Server: the connection's key from an answer whose cookie is the
    // client's under the current or the previous secret; nothing otherwise.
    std::optional<SessionKey> CheckAnswer(const uint8_t* answer, int length, const PeerAddress& client) const;

    struct ChallengeResult
    {
        bool keyMismatch = false;
        Answer answer = {};
        SessionKey key = {};
    };
    // Client (with security on or off): the answer to a challenge, or a key
    // mismatch when this peer expects another server key; nothing for a
    // challenge of the wrong size or with an unusable modulus.
    std::optional<ChallengeResult> AnswerChallenge(const uint8_t* challenge, int length) const;

    // Moves the current secret to the previous one and draws a new one.
    void RenewSecret(uint32_t now);

private:
    using Secret = std::array<uint8_t, 20>;
    static Sha1Value MakeCookie(const PeerAddress& client, const Secret& secret);

    bool m_On = false;
    std::unique_ptr<RsaPrivateKey> m_Private;
    bool m_HasExpectedKey = false;
    RsaPublicKey m_ExpectedKey;
    Secret m_Secret = {};
    Secret m_PreviousSecret = {};
    uint32_t m_SecretExpiry = 0;
};
