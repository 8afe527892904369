// SHA-1, the small unsigned big numbers of the signature check, and the check of signed game files.
//
// A signed file ends with the tag "NGIS" and a signature as long as the key; the signature raised to the
// public exponent modulo the public modulus must give the expected block: a fixed padding whose first 20
// bytes are the SHA-1 digest of the data and the file's name in upper case. Data signed by any key the
// caller did not hand in counts as unsigned. The arithmetic here is for checking public signatures only:
// it is not constant-time and must never see a private key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct Sha1Context {
    uint32_t state[5];
    uint32_t bits[2];  // message length in bits: low, then high
    uint8_t  block[64];
};

void sha1_init(Sha1Context* context);
void sha1_update(Sha1Context* context, const void* data, size_t length);
void sha1_finish(uint8_t digest[20], Sha1Context* context);
void sha1_block(Sha1Context* context, const uint8_t block[64]);

// An unsigned integer as 32-bit words, least significant first; results are trimmed (zero is empty).
struct KovelBigNum {
    std::vector<uint32_t> words;
};

// Each returns 1 or 0; a missing number is refused (0).
int kovel_big_new(KovelBigNum** out);
int kovel_big_free(KovelBigNum* number);
int kovel_big_from_bytes(KovelBigNum* number, const uint8_t* bytes, size_t count);
int kovel_big_to_bytes(const KovelBigNum* number, uint8_t* out, size_t size, size_t* out_count);
int kovel_big_copy(KovelBigNum* to, const KovelBigNum* from);
int kovel_big_mul(KovelBigNum* product, const KovelBigNum* a, const KovelBigNum* b);
int kovel_big_mod(KovelBigNum* remainder, const KovelBigNum* a, const KovelBigNum* divisor);
// A modulus of zero is refused: there is no remainder to keep the powers small.
int kovel_big_pow_mod(KovelBigNum* result, const KovelBigNum* base, const KovelBigNum* exponent,
                      const KovelBigNum* modulus);

// The two fixed bytes of the expected block: every byte is the fill except the last. The last byte keeps
// the block below any 2,048-bit modulus whose top bit is set.
inline constexpr uint8_t kSignatureFill     = 0xBB;
inline constexpr uint8_t kSignatureLastByte = 0x01;

// verify_signed_data
// 1 when `data` (size bytes) ends with the tag and a signature of `key_length` bytes that the key
// (modulus of key_length bytes, exponent of exponent_length bytes, both little-endian) turns into the
// expected block for this data and name; else 0.
int verify_signed_data(const char* name, const uint8_t* data, size_t size, const uint8_t* modulus,
                       size_t key_length, const uint8_t* exponent, size_t exponent_length);
