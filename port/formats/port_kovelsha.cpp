/*
 * Checks signed data: it hashes the data and a name with SHA-1 and compares the result with the
 * signature raised to an exponent under a modulus. A hash runs through sha1_init, then sha1_update
 * as often as needed, then sha1_finish, which pads through sha1_update itself. Big numbers are
 * unsigned 32-bit words, lowest first; remainders and powers are worked out on trimmed vectors, in
 * which zero is the empty one.
 */
#include "port/formats/port_kovelsha.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "port/base/port_error.h"
#include "port/base/port_string.h"

namespace {

// n must lie from 1 to 31, since a shift by 32 is undefined; the calls here use 1, 5 and 30.
uint32_t rotl(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

void trim(std::vector<uint32_t>& w) {
    while (!w.empty() && w.back() == 0) {
        w.pop_back();
    }
}

// Both must be trimmed, because the longer vector counts as the larger: {5, 0} would rank above
// {7}.
int compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

std::vector<uint32_t> multiply(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.empty() || b.empty()) {
        return {};
    }
    std::vector<uint32_t> p(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.size(); ++j) {
            // This cannot overflow: the largest product plus two more 32-bit values is exactly
            // 2^64 - 1.
            uint64_t t = static_cast<uint64_t>(a[i]) * b[j] + p[i + j] + carry;
            p[i + j]   = static_cast<uint32_t>(t);
            carry      = t >> 32;
        }
        // Earlier rounds of i stopped one word short of this slot, so the carry is stored, not
        // added.
        p[i + b.size()] = static_cast<uint32_t>(carry);
    }
    trim(p);
    return p;
}

// The remainder of a by d, both trimmed, d not zero: long division with normalisation.
std::vector<uint32_t> remainder_of(std::vector<uint32_t> a, const std::vector<uint32_t>& d) {
    trim(a);
    if (d.empty() || compare(a, d) < 0) {
        return a;
    }
    if (d.size() == 1) {
        // The remainder so far is below d[0], so with the next word it fits in 64 bits. One-word
        // divisors need this path, as the long division below reads v[n - 2].
        uint64_t r = 0;
        for (size_t i = a.size(); i-- > 0;) {
            r = ((r << 32) | a[i]) % d[0];
        }
        std::vector<uint32_t> out;
        if (r != 0) {
            out.push_back(static_cast<uint32_t>(r));
        }
        return out;
    }
    const size_t          n     = d.size();
    const size_t          m     = a.size() - n;
    // Shifts the divisor until its top bit is set, which keeps each quotient estimate close: a top
    // word of 0x00FFFFFF gives 8. That word must not be zero, as __builtin_clz requires, so d has
    // to be trimmed.
    const int             shift = __builtin_clz(d.back());
    std::vector<uint32_t> v(n), u(a.size() + 1, 0);
    for (size_t i = n; i-- > 0;) {
        v[i] = (d[i] << shift) | (shift != 0 && i > 0 ? d[i - 1] >> (32 - shift) : 0);
    }
    u[a.size()] = shift != 0 ? a.back() >> (32 - shift) : 0;
    for (size_t i = a.size(); i-- > 0;) {
        u[i] = (a[i] << shift) | (shift != 0 && i > 0 ? a[i - 1] >> (32 - shift) : 0);
    }
    constexpr uint64_t kBase = 1ull << 32;
    for (size_t j = m + 1; j-- > 0;) {
        const uint64_t top  = (static_cast<uint64_t>(u[j + n]) << 32) | u[j + n - 1];
        // Estimates a quotient digit from the top two words, then lowers it while the divisor's
        // second word shows it too large. Once rhat reaches 2^32 the loop must stop, as rhat << 32
        // would no longer fit in 64 bits.
        uint64_t       qhat = top / v[n - 1];
        uint64_t       rhat = top % v[n - 1];
        while (qhat >= kBase || qhat * v[n - 2] > ((rhat << 32) | u[j + n - 2])) {
            --qhat;
            rhat += v[n - 1];
            if (rhat >= kBase) {
                break;
            }
        }
        int64_t  borrow = 0;
        uint64_t carry  = 0;
        // Subtracts qhat times the divisor in place; quotient digits are not kept, since only the
        // remainder is wanted.
        for (size_t i = 0; i < n; ++i) {
            uint64_t p = qhat * v[i] + carry;
            carry      = p >> 32;
            int64_t t  = static_cast<int64_t>(u[i + j]) - borrow - static_cast<int64_t>(p & 0xFFFFFFFFu);
            u[i + j]   = static_cast<uint32_t>(t);
            borrow     = t < 0 ? 1 : 0;
        }
        int64_t t = static_cast<int64_t>(u[j + n]) - borrow - static_cast<int64_t>(carry);
        u[j + n]  = static_cast<uint32_t>(t);
        if (t < 0) {
            // The estimate was one too large: add the divisor back once.
            uint64_t c = 0;
            for (size_t i = 0; i < n; ++i) {
                uint64_t s = static_cast<uint64_t>(u[i + j]) + v[i] + c;
                u[i + j]   = static_cast<uint32_t>(s);
                c          = s >> 32;
            }
            // The carry cancels the borrow that made the top word negative, so the sum wraps back
            // to the right value.
            u[j + n] = static_cast<uint32_t>(u[j + n] + c);
        }
    }
    std::vector<uint32_t> r(n);
    for (size_t i = 0; i < n; ++i) {
        // Undoes the normalising shift on the low n words, which now hold the remainder.
        r[i] = (u[i] >> shift) | (shift != 0 ? u[i + 1] << (32 - shift) : 0);
    }
    trim(r);
    return r;
}

constexpr uint8_t kSignatureTag[4] = {0x4E, 0x47, 0x49, 0x53};

// The name as the digest takes it: at most 1,023 bytes (never half a UTF-8 sequence), upper case.
std::string digest_name(const char* name) {
    char     buffer[1024];
    // The length is taken before the upper-casing, which must therefore keep the byte count.
    uint32_t length = kovel_str_copy(buffer, name != nullptr ? name : "", sizeof buffer);
    kovel_str_upper(buffer);
    return std::string(buffer, length);
}

// A missing number or buffer: the library's invalid-parameter error and a neutral result.
int refuse() {
    kovel_set_last_error(87);
    return 0;
}

}  // namespace

// --- SHA-1
// ---------------------------------------------------------------------------------------------------

void sha1_init(Sha1Context* c) {
    if (c == nullptr) {
        return;
    }
    c->state[0] = 0x67452301;
    c->state[1] = 0xEFCDAB89;
    c->state[2] = 0x98BADCFE;
    c->state[3] = 0x10325476;
    c->state[4] = 0xC3D2E1F0;
    c->bits[0] = c->bits[1] = 0;
    std::memset(c->block, 0, sizeof c->block);
}

void sha1_block(Sha1Context* c, const uint8_t block[64]) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Words are read high byte first, whatever the machine's byte order.
        w[i] = (static_cast<uint32_t>(block[4 * i]) << 24) | (block[4 * i + 1] << 16) |
               (block[4 * i + 2] << 8) | block[4 * i + 3];
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    uint32_t a = c->state[0], b = c->state[1], d = c->state[3], e = c->state[4], cc = c->state[2];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & cc) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ cc ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & cc) | (b & d) | (cc & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ cc ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e          = d;
        d          = cc;
        cc         = rotl(b, 30);
        b          = a;
        a          = t;
    }
    // Added to the old state, not stored over it, so each block's result depends on the blocks
    // before.
    c->state[0] += a;
    c->state[1] += b;
    c->state[2] += cc;
    c->state[3] += d;
    c->state[4] += e;
}

void sha1_update(Sha1Context* c, const void* data, size_t length) {
    if (c == nullptr || (data == nullptr && length != 0)) {
        return;
    }
    const auto* p    = static_cast<const uint8_t*>(data);
    // Bytes waiting in the block, taken before the counter moves on: after 70 bytes the count is
    // 560 bits and used is 6.
    size_t      used = (c->bits[0] >> 3) & 63;
    uint64_t    bits =
        ((static_cast<uint64_t>(c->bits[1]) << 32) | c->bits[0]) + (static_cast<uint64_t>(length) << 3);
    c->bits[0] = static_cast<uint32_t>(bits);
    c->bits[1] = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        size_t take = std::min(length, 64 - used);
        std::memcpy(c->block + used, p, take);
        used += take;
        p += take;
        length -= take;
        if (used == 64) {
            sha1_block(c, c->block);
            used = 0;
        }
    }
}

void sha1_finish(uint8_t digest[20], Sha1Context* c) {
    if (c == nullptr || digest == nullptr) {
        return;
    }
    uint8_t length[8];
    // The message length is saved first, because the padding below goes through sha1_update and
    // raises the counter.
    for (int i = 0; i < 4; ++i) {
        length[i]     = static_cast<uint8_t>(c->bits[1] >> (24 - 8 * i));
        length[4 + i] = static_cast<uint8_t>(c->bits[0] >> (24 - 8 * i));
    }
    const uint8_t one  = 0x80;
    const uint8_t zero = 0;
    sha1_update(c, &one, 1);
    // Stops 8 bytes short of a full block, so that the length completes it and gets it hashed. A
    // 3-byte message takes 0x80, 52 zeros and the length; at 60 bytes the padding runs into a
    // second block.
    while (((c->bits[0] >> 3) & 63) != 56) {
        sha1_update(c, &zero, 1);
    }
    sha1_update(c, length, 8);
    for (int i = 0; i < 20; ++i) {
        digest[i] = static_cast<uint8_t>(c->state[i / 4] >> (24 - 8 * (i % 4)));
    }
}

// --- big numbers
// ---------------------------------------------------------------------------------------------

int kovel_big_new(KovelBigNum** out) {
    if (out == nullptr) {
        return refuse();
    }
    *out = new (std::nothrow) KovelBigNum;
    return *out != nullptr ? 1 : 0;
}

int kovel_big_free(KovelBigNum* number) {
    delete number;
    return 1;
}

int kovel_big_from_bytes(KovelBigNum* number, const uint8_t* bytes, size_t count) {
    if (number == nullptr || (bytes == nullptr && count != 0)) {
        return refuse();
    }
    // Rounds up, so 5 bytes take 2 words. Bytes come lowest first, {0x01, 0x02} being 0x0201, and
    // high zero words may remain.
    number->words.assign((count + 3) / 4, 0);
    for (size_t i = 0; i < count; ++i) {
        number->words[i / 4] |= static_cast<uint32_t>(bytes[i]) << (8 * (i % 4));
    }
    return 1;
}

int kovel_big_to_bytes(const KovelBigNum* number, uint8_t* out, size_t size, size_t* out_count) {
    if (number == nullptr || (out == nullptr && size != 0)) {
        return refuse();
    }
    std::vector<uint32_t> w = number->words;
    trim(w);
    size_t significant = w.size() * 4;
    while (significant > 0 && ((w[(significant - 1) / 4] >> (8 * ((significant - 1) % 4))) & 0xFF) == 0) {
        --significant;
    }
    // A buffer shorter than the number gets its low bytes and the call still answers 1; out_count
    // tells how many were written.
    size_t count = std::min(significant, size);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(w[i / 4] >> (8 * (i % 4)));
    }
    if (out_count != nullptr) {
        *out_count = count;
    }
    return 1;
}

int kovel_big_copy(KovelBigNum* to, const KovelBigNum* from) {
    if (to == nullptr || from == nullptr) {
        return refuse();
    }
    to->words = from->words;
    return 1;
}

int kovel_big_mul(KovelBigNum* product, const KovelBigNum* a, const KovelBigNum* b) {
    if (product == nullptr || a == nullptr || b == nullptr) {
        return refuse();
    }
    product->words = multiply(a->words, b->words);
    return 1;
}

int kovel_big_mod(KovelBigNum* remainder, const KovelBigNum* a, const KovelBigNum* divisor) {
    if (remainder == nullptr || a == nullptr || divisor == nullptr) {
        return refuse();
    }
    std::vector<uint32_t> d = divisor->words;
    trim(d);
    remainder->words = remainder_of(a->words, d);
    return 1;
}

int kovel_big_pow_mod(KovelBigNum* result, const KovelBigNum* base, const KovelBigNum* exponent,
                      const KovelBigNum* modulus) {
    if (result == nullptr || base == nullptr || exponent == nullptr || modulus == nullptr) {
        return refuse();
    }
    std::vector<uint32_t> m = modulus->words;
    trim(m);
    if (m.empty()) {
        return refuse();
    }
    std::vector<uint32_t> e = exponent->words;
    trim(e);
    const std::vector<uint32_t> b = remainder_of(base->words, m);
    std::vector<uint32_t>       r = {1};
    // Square and multiply from the top set bit down: for an exponent of 5 (binary 101) r becomes
    // b, then its square, then b to the fifth. Only the highest word skips leading zeros; in lower
    // words they are part of the number and each needs its squaring.
    for (size_t i = e.size(); i-- > 0;) {
        int top = i + 1 == e.size() ? 31 - __builtin_clz(e[i]) : 31;
        for (int bit = top; bit >= 0; --bit) {
            r = remainder_of(multiply(r, r), m);
            if ((e[i] >> bit) & 1) {
                r = remainder_of(multiply(r, b), m);
            }
        }
    }
    // Written last, so result may be one of the inputs.
    result->words = r;
    return 1;
}

// --- signed data
// ---------------------------------------------------------------------------------------------

int verify_signed_data(const char* name, const uint8_t* data, size_t size, const uint8_t* modulus,
                       size_t key_length, const uint8_t* exponent, size_t exponent_length) {
    // A key shorter than 20 bytes would not hold the digest written into expected, and the size
    // test keeps the subtraction below from wrapping.
    if (data == nullptr || modulus == nullptr || exponent == nullptr || key_length < 20 ||
        size < key_length + 4) {
        return 0;
    }
    // The data comes first, then the 4-byte tag, then the signature: 300 bytes with a 128-byte key
    // leave 168, and the signature starts at 172.
    const size_t proper = size - key_length - 4;
    if (std::memcmp(data + proper, kSignatureTag, 4) != 0) {
        return 0;
    }
    // Laid out lowest byte first, like the numbers: for a key longer than 20 bytes the digest
    // comes first, then the fill, with kSignatureLastByte as the top byte.
    std::vector<uint8_t> expected(key_length, kSignatureFill);
    expected.back() = kSignatureLastByte;
    Sha1Context       context;
    const std::string upper = digest_name(name);
    sha1_init(&context);
    sha1_update(&context, data, proper);
    // Hashing the name ties the signature to it: the same data under another name fails, while a
    // change of letter case that digest_name evens out does not matter.
    sha1_update(&context, upper.data(), upper.size());
    sha1_finish(expected.data(), &context);

    KovelBigNum s, m, e, r;
    kovel_big_from_bytes(&s, data + proper + 4, key_length);
    kovel_big_from_bytes(&m, modulus, key_length);
    kovel_big_from_bytes(&e, exponent, exponent_length);
    if (!kovel_big_pow_mod(&r, &s, &e, &m)) {
        return 0;
    }
    // kovel_big_to_bytes leaves out high zero bytes, so the zeroed buffer supplies them for the
    // comparison at full length.
    std::vector<uint8_t> got(key_length, 0);
    size_t               written = 0;
    kovel_big_to_bytes(&r, got.data(), got.size(), &written);
    return got == expected ? 1 : 0;
}
