#pragma once

#include <cstdint>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

// AES-128 on single 16-byte blocks (or runs of independent blocks) under one
// key, a cipher context per direction; any chaining is the caller's. One
// thread at a time.
class Aes128Block
{
public:
    static constexpr int kBlockBytes = 16;

    // False when the library cannot set the key up; the object then
    // encrypts nothing.
    explicit Aes128Block(const uint8_t key[16]);
    ~Aes128Block();
    Aes128Block(const Aes128Block&) = delete;
    Aes128Block& operator=(const Aes128Block&) = delete;

    bool IsReady() const { return m_Encrypt != nullptr && m_Decrypt != nullptr; }
    // `blocks` whole blocks from `in` to `out`, each on its own; in and out
    // may be the same.
    void Encrypt(const uint8_t* in, uint8_t* out, int blocks = 1);
    void Decrypt(const uint8_t* in, uint8_t* out, int blocks = 1);

private:
    EVP_CIPHER_CTX* m_Encrypt = nullptr;
    EVP_CIPHER_CTX* m_Decrypt = nullptr;
};
