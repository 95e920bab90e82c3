/*
 * Runs AES-128 over whole blocks through OpenSSL, in ECB mode so that no block affects another.
 * The constructor prepares one context per direction from the same key, and both directions then
 * share Run.
 */
#include "PlatformDependent/Crypto/Aes128Block.h"

#include <openssl/evp.h>

namespace
{
EVP_CIPHER_CTX* MakeContext(const uint8_t key[16], bool encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr)
        return nullptr;
    // Without padding the output is as long as the input, and decryption does not hold back the
    // last block waiting for a final call.
    if (EVP_CipherInit_ex(context, EVP_aes_128_ecb(), nullptr, key, nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context, 0) != 1)
    {
        EVP_CIPHER_CTX_free(context);
        return nullptr;
    }
    return context;
}

void Run(EVP_CIPHER_CTX* context, const uint8_t* in, uint8_t* out, int blocks)
{
    // Leaves the output untouched.
    if (context == nullptr || blocks <= 0)
        return;
    int written = 0;
    EVP_CipherUpdate(context, out, &written, in, blocks * Aes128Block::kBlockBytes);
}
} // namespace

Aes128Block::Aes128Block(const uint8_t key[16])
    : m_Encrypt(MakeContext(key, true))
    , m_Decrypt(MakeContext(key, false))
{
}

Aes128Block::~Aes128Block()
{
    EVP_CIPHER_CTX_free(m_Encrypt);
    EVP_CIPHER_CTX_free(m_Decrypt);
}

void Aes128Block::Encrypt(const uint8_t* in, uint8_t* out, int blocks)
{
    Run(m_Encrypt, in, out, blocks);
}

void Aes128Block::Decrypt(const uint8_t* in, uint8_t* out, int blocks)
{
    Run(m_Decrypt, in, out, blocks);
}
