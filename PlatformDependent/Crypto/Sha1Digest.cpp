/*
 * Hashes a byte range in one OpenSSL call.
 */
#include "PlatformDependent/Crypto/Sha1Digest.h"

#include <openssl/evp.h>

Sha1Value ComputeSha1(const uint8_t* data, size_t length)
{
    Sha1Value digest = {};
    unsigned int size = 0;
    // Replaces a null pointer, which must come with length 0.
    static const uint8_t kNothing = 0;
    EVP_Digest(data != nullptr ? data : &kNothing, length, digest.data(), &size, EVP_sha1(), nullptr);
    return digest;
}
