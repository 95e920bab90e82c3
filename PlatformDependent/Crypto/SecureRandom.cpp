/*
 * Validates its arguments, then fills the buffer through OpenSSL's RAND_bytes.
 */
#include "PlatformDependent/Crypto/SecureRandom.h"

#include <openssl/rand.h>

bool FillSecureRandom(uint8_t* bytes, int length)
{
    if (bytes == nullptr || length < 0)
        return false;
    return length == 0 || RAND_bytes(bytes, length) == 1;
}
