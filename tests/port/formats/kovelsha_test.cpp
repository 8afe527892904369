/*
 * Checks the SHA-1 code, the big-number arithmetic and the signature check against outside
 * programs: sha1sum, python3 and openssl have to be installed. Inputs are random bytes from fixed
 * seeds, so each run tests the same cases, apart from the RSA keys, which are made anew. Big
 * numbers enter and leave our code with the lowest byte first, while the tools write the highest
 * byte first, and that is why byte vectors are reversed at so many places. The signature tests
 * build on both other parts, so look at those first when several fail.
 */
#include "port/formats/port_kovelsha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using test_support::read_all;

std::string run(const std::string& command) {
    std::vector<uint8_t> bytes = test_support::command_output(command);
    return std::string(bytes.begin(), bytes.end());
}

std::string hex(const uint8_t* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string        out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Reads two digits at a time and ignores an odd last one. Text that does not start with a hex
// digit makes std::stoi throw.
std::vector<uint8_t> from_hex(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// The same size and seed give the same bytes again; ArithmeticMatchesPython relies on this to draw
// its exponent twice.
std::vector<uint8_t> random_bytes(size_t n, uint32_t seed) {
    std::mt19937         gen(seed);
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        b = static_cast<uint8_t>(gen());
    }
    return out;
}

TEST(Sha1, EqualsSha1sumOverATableOfInputs) {
    test_support::TempFolder tmp;
    // The sizes lie around the padding limits: a message needs one marker byte and 8 length bytes,
    // so 55 fills a block of 64 exactly and 56 needs a second one. 119 is the same limit one block
    // later.
    for (size_t size : {0, 1, 3, 55, 56, 63, 64, 65, 119, 128, 1000, 70000}) {
        auto data = random_bytes(size, static_cast<uint32_t>(size));
        if (size == 3) {
            data = {'a', 'b', 'c'};
        }
        std::string path = tmp / "input.bin";
        ASSERT_TRUE(plat::write_file_atomic(path, data.data(), data.size()));
        // sha1sum prints 40 hex digits and then the file name.
        std::string want = run("sha1sum " + path).substr(0, 40);

        // In one call and in uneven pieces, which exercises the partial-block buffer.
        Sha1Context c;
        uint8_t     digest[20];
        sha1_init(&c);
        sha1_update(&c, data.data(), data.size());
        sha1_finish(digest, &c);
        EXPECT_EQ(hex(digest, 20), want) << size;
        sha1_init(&c);
        // Steps go 1, 4, 13, 40, 50, 9 and so on. The + 1 keeps them between 1 and 71, so the loop
        // always moves on, and the minimum cuts the last piece at the end of the data. For size 0
        // there is no update call at all.
        for (size_t at = 0, step = 1; at < size; at += step, step = step * 3 % 71 + 1) {
            sha1_update(&c, data.data() + at, std::min(step, size - at));
        }
        sha1_finish(digest, &c);
        EXPECT_EQ(hex(digest, 20), want) << "pieces, " << size;
    }
}

// Takes the lowest byte first: {0x02, 0x01} is 0x0102.
KovelBigNum number(std::vector<uint8_t> le) {
    KovelBigNum n;
    kovel_big_from_bytes(&n, le.data(), le.size());
    return n;
}

// Gives hexadecimal text with the highest byte first. The extra byte keeps the buffer from being
// empty for a number without words, and zero, which has no bytes, is written as "0".
std::string decimal_le_hex(const KovelBigNum& n) {
    std::vector<uint8_t> bytes(4 * n.words.size() + 1);
    size_t               count = 0;
    kovel_big_to_bytes(&n, bytes.data(), bytes.size(), &count);
    std::reverse(bytes.begin(), bytes.begin() + static_cast<long>(count));
    return count == 0 ? "0" : hex(bytes.data(), count);
}

TEST(KovelBigNum, BytesAndEdgeCases) {
    KovelBigNum n      = number({0x02, 0x01});
    uint8_t     out[4] = {9, 9, 9, 9};
    size_t      count  = 0;
    ASSERT_EQ(kovel_big_to_bytes(&n, out, 4, &count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[0], 0x02);
    EXPECT_EQ(out[1], 0x01);
    // The value is 1, yet five bytes fill two 32-bit words: high zero words are not trimmed here,
    // so the word count does not tell the size of the value.
    EXPECT_EQ(number({1, 0, 0, 0, 0}).words.size(), 2u) << "bytes keep the words they fill";

    KovelBigNum r, e65537 = number({1, 0, 1}), zero, one = number({1}), base = number({5, 6, 7, 8, 9});
    // Every number is 0 modulo 1, and a zero result has no words at all.
    ASSERT_EQ(kovel_big_pow_mod(&r, &base, &e65537, &one), 1);
    EXPECT_TRUE(r.words.empty());
    KovelBigNum modulus = number({0xF1, 0xFF, 0xFF, 0x7F, 3});
    // The exponent has no words and so is zero, and any base to the power 0 is 1.
    ASSERT_EQ(kovel_big_pow_mod(&r, &base, &zero, &modulus), 1);
    EXPECT_EQ(r.words, std::vector<uint32_t>{1});
    EXPECT_EQ(kovel_big_pow_mod(&r, &base, &one, &zero), 0) << "no modulus, no result";
    EXPECT_EQ(kovel_big_to_bytes(&zero, out, 4, &count), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(kovel_big_mul(nullptr, &one, &one), 0);
}

// Products, remainders and powers checked against python3's integers over random sizes, so that the
// long division's estimate and add-back paths are all taken.
TEST(KovelBigNum, ArithmeticMatchesPython) {
    std::string              script = "import sys\n";
    std::string              expected_cases;
    std::vector<std::string> ours;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 gen(seed);
        size_t       a_len = 1 + gen() % 80;
        size_t       d_len = 1 + gen() % 40;
        auto         a_b   = random_bytes(a_len, seed * 7);
        auto         d_b   = random_bytes(d_len, seed * 13);
        if (seed % 5 == 0) {
            // Top words near the divisor's force the corrections of the quotient estimate.
            std::fill(d_b.begin(), d_b.end(), 0xFF);
            // With the divisor all ones and the dividend all ones except its lowest byte, the
            // leading words are equal or nearly so. Eight of the 40 seeds take this path.
            std::fill(a_b.begin(), a_b.end(), 0xFF);
            a_b[0] = 0;
        }
        // The last byte is the highest one. Setting a bit there keeps the divisor from being zero,
        // which neither side could divide by.
        d_b.back() |= 1;
        KovelBigNum a = number(a_b), d = number(d_b), e = number(random_bytes(3, seed)), p, r, w;
        kovel_big_mul(&p, &a, &d);
        kovel_big_mod(&r, &a, &d);
        kovel_big_pow_mod(&w, &a, &e, &d);
        ours.push_back(decimal_le_hex(p) + " " + decimal_le_hex(r) + " " + decimal_le_hex(w));
        // Done only after number() has taken its copies, because Python's 0x literals need the
        // highest byte first.
        std::reverse(a_b.begin(), a_b.end());
        std::reverse(d_b.begin(), d_b.end());
        auto e_b = random_bytes(3, seed);
        std::reverse(e_b.begin(), e_b.end());
        script += "a=0x" + hex(a_b.data(), a_b.size()) + ";d=0x" + hex(d_b.data(), d_b.size()) + ";e=0x" +
                  hex(e_b.data(), e_b.size()) + "\nprint('%x %x %x' % (a*d, a%d, pow(a,e,d)))\n";
    }
    test_support::TempFolder tmp;
    ASSERT_TRUE(plat::write_file_atomic(tmp / "check.py", script));
    std::string              out = run("python3 " + tmp / "check.py");
    std::vector<std::string> lines;
    size_t                   start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
        lines.push_back(out.substr(start, nl - start));
    }
    // If python3 did not run, there are no lines and the test stops here instead of passing with
    // nothing compared.
    ASSERT_EQ(lines.size(), ours.size());
    // Drops leading zeros word by word, so "0a0 00" becomes "a0 0". The loop runs one step past
    // the end to handle the last word, which has no space after it.
    auto strip = [](std::string s) {
        // Python prints no leading zeros; ours is whole bytes.
        std::string out, word;
        for (size_t i = 0; i <= s.size(); ++i) {
            if (i == s.size() || s[i] == ' ') {
                size_t nz = word.find_first_not_of('0');
                out +=
                    (out.empty() ? "" : " ") + (nz == std::string::npos ? std::string("0") : word.substr(nz));
                word.clear();
            } else {
                word += s[i];
            }
        }
        return out;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(strip(ours[i]), strip(lines[i])) << "case " << i + 1;
    }
}

// Signs with a key that openssl makes, by raw RSA over our padding: the program's check must accept it.
class SignedData : public ::testing::Test {
protected:
    // Runs once for the suite, so its tests share the two keys. key.pem is the one whose modulus
    // we hold; other.pem stands for a stranger's.
    static void SetUpTestSuite() {
        folder_ = new test_support::TempFolder;
        for (const char* key : {"key.pem", "other.pem"}) {
            run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + *folder_ / key +
                " 2>/dev/null");
        }
        std::string text = run("openssl rsa -in " + *folder_ / "key.pem" + " -noout -modulus");
        // After the equals sign come 512 hex digits, that is 256 bytes or 2048 bits. They are then
        // reversed to the lowest byte first, as the check takes them.
        modulus_         = from_hex(text.substr(text.find('=') + 1, 512));
        std::reverse(modulus_.begin(), modulus_.end());
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }

    // The data followed by the tag and the signature of (data, name) made with the given key.
    static std::vector<uint8_t> signed_file(const std::vector<uint8_t>& data, const std::string& name,
                                            const char* key = "key.pem") {
        // The digest covers the data followed directly by the upper-case name, so a file signed
        // under one name does not verify under another.
        std::vector<uint8_t> hashed = data;
        for (char c : name) {
            hashed.push_back(static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c))));
        }
        EXPECT_TRUE(plat::write_file_atomic(*folder_ / "hashed.bin", hashed.data(), hashed.size()));
        auto                 digest = from_hex(run("sha1sum " + *folder_ / "hashed.bin").substr(0, 40));
        // Built with the lowest byte first: the digest in bytes 0 to 19, then fill, and the
        // closing byte on top. openssl reads the highest byte first, hence the reversal before
        // writing.
        std::vector<uint8_t> block(256, kSignatureFill);
        block.back() = kSignatureLastByte;
        std::copy(digest.begin(), digest.end(), block.begin());
        std::reverse(block.begin(), block.end());
        EXPECT_TRUE(plat::write_file_atomic(*folder_ / "block.bin", block.data(), block.size()));
        // The private operation without padding: the raw power that the check undoes.
        run("openssl pkeyutl -decrypt -inkey " + *folder_ / key + " -pkeyopt rsa_padding_mode:none -in " +
            *folder_ / "block.bin" + " -out " + *folder_ / "sig.bin");
        auto signature = read_all(*folder_ / "sig.bin");
        EXPECT_EQ(signature.size(), 256u);
        // Keeps the trailer at its fixed length even if openssl failed, which the line above has
        // already reported.
        signature.resize(256);
        std::reverse(signature.begin(), signature.end());
        std::vector<uint8_t> file = data;
        file.insert(file.end(), {0x4E, 0x47, 0x49, 0x53});
        file.insert(file.end(), signature.begin(), signature.end());
        return file;
    }

    static int verify(const std::vector<uint8_t>& file, const char* name) {
        // 65537 with the lowest byte first, the public exponent matching the generated keys.
        const uint8_t exponent[4] = {1, 0, 1, 0};
        return verify_signed_data(name, file.data(), file.size(), modulus_.data(), modulus_.size(), exponent,
                                  4);
    }

    static test_support::TempFolder* folder_;
    static std::vector<uint8_t>      modulus_;
};

test_support::TempFolder* SignedData::folder_ = nullptr;
std::vector<uint8_t>      SignedData::modulus_;

TEST_F(SignedData, ASignatureMadeWithOpensslVerifiesAndAnyChangeFails) {
    ASSERT_EQ(modulus_.size(), 256u);
    const auto data = random_bytes(3000, 11);
    const auto file = signed_file(data, "maps\\Test.scm");
    EXPECT_EQ(verify(file, "maps\\Test.scm"), 1);
    EXPECT_EQ(verify(file, "MAPS\\TEST.SCM"), 1) << "the name enters the digest in upper case";
    EXPECT_EQ(verify(file, "maps\\Other.scm"), 0);
    // With 3000 bytes of data and a 4-byte tag, these are the first, a middle and the last data
    // byte, then the first and the last byte of the signature. The tag is changed separately
    // below.
    for (size_t at : {size_t{0}, size_t{1500}, size_t{2999}, size_t{3004}, file.size() - 1}) {
        auto bad = file;
        bad[at] ^= 1;
        EXPECT_EQ(verify(bad, "maps\\Test.scm"), 0) << "byte " << at;
    }
    auto other_key = signed_file(data, "maps\\Test.scm", "other.pem");
    EXPECT_EQ(verify(other_key, "maps\\Test.scm"), 0) << "signed by a key we do not hold";

    auto sign_order = file;
    std::copy_n("SIGN", 4, sign_order.begin() + 3000);
    EXPECT_EQ(verify(sign_order, "maps\\Test.scm"), 0);
    // Tag and signature need 4 + 256 = 260 bytes, so 259 cannot hold them. The next check passes
    // exactly 260, a complete trailer with no data before it, and that is refused too.
    std::vector<uint8_t> short_file(256 + 3, 0);
    EXPECT_EQ(verify(short_file, "x"), 0);
    EXPECT_EQ(verify(std::vector<uint8_t>(file.end() - 260, file.end()), "x"), 0) << "no data proper";
}

}  // namespace
