// Map string lookups over damaged blocks, and the validation block's evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/map/mapstr.h"
#include "tools/fixture/fixture_map.h"

namespace {

std::vector<uint8_t> words16(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    return out;
}

std::string text_or_null(const char* text) {
    return text == nullptr ? "<null>" : std::string("[") + text + "]";
}

}  // namespace

TEST(MapStrings, ClassicLookupsNeverLeaveTheBlock) {
    std::vector<uint8_t> block = fixture::map_string_block({"Alpha", "Bravo"});
    // Count 3 at offsets 8 ("Alph"), 13 ("Bravo" with no NUL before the block's end) and 18 (the end).
    std::vector<uint8_t> unterminated = words16({3, 8, 13, 18});
    const char           raw[]        = "AlphBravo";
    unterminated.insert(unterminated.end(), raw, raw + 4);
    unterminated.push_back(0);
    unterminated.insert(unterminated.end(), raw + 4, raw + 9);
    struct Case {
        const std::vector<uint8_t>* block;
        uint32_t                    size;
        uint32_t                    number;
        const char*                 expected;
    };
    const std::vector<uint8_t> empty_count = words16({0});
    const Case                 cases[]     = {
                            {&block, static_cast<uint32_t>(block.size()), 1, "[Alpha]"},
                            {&block, static_cast<uint32_t>(block.size()), 2, "[Bravo]"},
                            {&block, static_cast<uint32_t>(block.size()), 0, "<null>"},
                            {&block, static_cast<uint32_t>(block.size()), 3, "[]"},
                            {&block, static_cast<uint32_t>(block.size()), 65537, "[Alpha]"},  // numbers are 16-bit
                            {&block, 1, 1, "[]"},
                            {&block, 5, 2, "[]"},  // the table ends before string 2's offset
                            {&empty_count, 2, 1, "[]"},
                            {&unterminated, static_cast<uint32_t>(unterminated.size()), 1, "[Alph]"},
                            {&unterminated, static_cast<uint32_t>(unterminated.size()), 2, "[]"},
                            {&unterminated, static_cast<uint32_t>(unterminated.size()), 3, "[]"},  // offset past the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_or_null(map_string_from_classic_block(c.block->data(), c.size, c.number)), c.expected)
            << "number " << c.number << " of a block of " << c.size;
    }
}

TEST(MapStrings, ExtendedBlockKeepsAClosingNul) {
    // Count 2; string 1 at 12 ("Hi"), string 2 at 15 running to the end without a NUL of its own.
    std::vector<uint8_t> body = {2, 0, 0, 0, 12, 0, 0, 0, 15, 0, 0, 0, 'H', 'i', 0, 'E', 'n', 'd'};
    ASSERT_TRUE(store_map_strings(body.data(), static_cast<uint32_t>(body.size()), kMapStringsExtended));
    EXPECT_EQ(map_string_chunk_kind(), kMapStringsExtended);
    EXPECT_EQ(map_strings_size, body.size());
    EXPECT_STREQ(get_map_string(1), "Hi");
    EXPECT_STREQ(get_map_string(2), "End") << "the kept NUL closes the last string";
    EXPECT_STREQ(get_map_string(3), "");
    EXPECT_EQ(get_map_string(0), nullptr);

    std::vector<uint8_t> classic = fixture::map_string_block({"One"});
    ASSERT_TRUE(store_map_strings(classic.data(), static_cast<uint32_t>(classic.size()), kMapStringsClassic));
    EXPECT_EQ(map_string_chunk_kind(), kMapStringsClassic);
    EXPECT_STREQ(get_map_string(1), "One");
    free_map_strings();
    EXPECT_EQ(map_strings, nullptr);
    EXPECT_STREQ(get_map_string(1), "");
}

namespace {

// A block whose seeds are seed[i] = i * 0x01010101 + extra and whose operations are the given bytes.
std::vector<uint8_t> vcod_block(std::vector<uint8_t> operations, uint32_t extra = 0) {
    std::vector<uint8_t> block(1024);
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t seed = i * 0x01010101u + extra;
        std::memcpy(&block[4 * i], &seed, 4);
    }
    block.insert(block.end(), operations.begin(), operations.end());
    return block;
}

uint32_t evaluate(const std::vector<uint8_t>& block, std::vector<uint32_t> words) {
    return evaluate_vcod_block(block.data(), static_cast<uint32_t>(block.size()),
                               reinterpret_cast<const uint8_t*>(words.data()),
                               static_cast<uint32_t>(words.size() * 4));
}

}  // namespace

TEST(ValidationBlock, EachOperationOverTheDataWords) {
    struct Case {
        const char*           what;
        std::vector<uint8_t>  operations;
        std::vector<uint32_t> words;
        uint32_t              expected;
    };
    const Case cases[] = {
        {"xor", {0}, {0x12345678, 0x0F0F0F0F}, 0x12345678u ^ 0x0F0F0F0Fu},
        {"add wraps", {1}, {0xFFFFFFF0, 0x20}, 0x10},
        {"subtract wraps", {2}, {5}, 0xFFFFFFFBu},
        // seeds of bytes 1, 2, 3, 4: 0x01010101 ^ 0x02020202 ^ 0x03030303 ^ 0x04040404
        {"seed lookups (3)", {3}, {0x04030201}, 0x04040404},
        {"seed lookups (4)", {4}, {0x04030201}, 0x04040404},
        {"seed lookups (5)", {5}, {0x04030201}, 0x04040404},
        {"rotate left by 0 is no change", {1, 6}, {0x80000000}, 0x80000000u},
        {"rotate left by 31", {0, 6}, {0x0000001F}, 0x8000000Fu},  // result 0x1F, then rotated by 31, 0, 0, 0
        {"rotate right by 31", {0, 7}, {0x0000001F}, 0x0000003Eu},
        {"rotate by four amounts", {0, 6}, {0x01010101}, 0x10101010u},  // 0x01010101 rotated by 1 four times
        {"rotate right by 4, 3, 2 and 1", {0, 7}, {0x01020304}, 0xC1004080u},
        {"operations above 7 do nothing", {0, 8, 200}, {7}, 7},
        {"several words in order", {0, 1}, {3, 5}, 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(evaluate(vcod_block(c.operations), c.words), c.expected) << c.what;
    }
    EXPECT_EQ(evaluate(vcod_block({}), {1, 2, 3}), 0u) << "a block of only seeds evaluates to 0";
    EXPECT_EQ(evaluate_vcod_block(vcod_block({1}).data(), 1024, nullptr, 0), 0u);
    std::vector<uint32_t> three = {9, 9, 9};
    EXPECT_EQ(
        evaluate_vcod_block(vcod_block({1}).data(), 1025, reinterpret_cast<const uint8_t*>(three.data()), 11),
        18u)
        << "whole words only";
}

// The built-in block must tell blocks apart: one that evaluates to 0 for every set-up (as operations 0 to 7
// twice over do) would let any other such block pass the check.
TEST(ValidationBlock, TheBuiltInBlocksEvaluationDependsOnEveryWordAndOnTheBlock) {
    uint32_t                   length = 0;
    const uint8_t*             raw    = get_map_vcod_block(&length);
    const std::vector<uint8_t> builtin(raw, raw + length);
    std::vector<uint8_t>       trivial = builtin;
    for (uint32_t i = 0; i < 16; ++i) {
        trivial[1024 + i] = static_cast<uint8_t>(i % 8);
    }
    // Player set-ups of 108 words: two humans and a computer, one word changed, and the words' order.
    std::vector<uint32_t> setup(108, 0);
    setup[2] = 0x00060000, setup[11] = 0x00020106, setup[20] = 0x00070201;
    std::vector<uint32_t> changed = setup;
    changed[11] ^= 0x100;
    std::vector<uint32_t> swapped = setup;
    std::swap(swapped[2], swapped[11]);
    const uint32_t value = evaluate(builtin, setup);
    EXPECT_NE(value, 0u);
    EXPECT_NE(evaluate(builtin, changed), value) << "a changed word of the set-up";
    EXPECT_NE(evaluate(builtin, swapped), value) << "the set-up's words in another order";
    for (const auto& data : {setup, changed, swapped, std::vector<uint32_t>{0xDEADBEEF, 7}}) {
        EXPECT_EQ(evaluate(trivial, data), 0u) << "the trivial operations cancel out for any data";
    }
    // A block with one seed or one operation changed evaluates otherwise, so a map carrying it is refused.
    for (size_t at : {size_t{0}, size_t{4 * 6}, size_t{4 * 1 + 2}, size_t{1024}, size_t{1039}}) {
        std::vector<uint8_t> other = builtin;
        other[at] ^= 0x01;
        EXPECT_NE(evaluate(other, setup), value) << "byte " << at << " changed";
    }
}

TEST(ValidationBlock, TheBuiltInBlockUsesEveryOperation) {
    uint32_t       length = 0;
    const uint8_t* block  = get_map_vcod_block(&length);
    ASSERT_EQ(length, 1040u);
    EXPECT_EQ(std::vector<uint8_t>(block, block + length), fixture::builtin_vcod())
        << "the tools write the program's own block";
    std::vector<int> used(8, 0);
    for (uint32_t i = 1024; i < 1040; ++i) {
        ASSERT_LT(block[i], 8);
        used[block[i]]++;
    }
    for (int op = 0; op < 8; ++op) {
        EXPECT_GT(used[static_cast<size_t>(op)], 0) << "operation " << op;
    }
}
