// The QR encoder: versions and sizes at each version's edge, the fixed patterns, the refusal of a text too
// long, the mask choice against a penalty count of the test's own, the EC codewords against their defining
// property, and outside tools as black-box checks: qrencode's grid for the same text and mask, and zbarimg
// reading back every symbol we make byte for byte.
#include "port/formats/port_qr.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/outside_tool.h"
#include "tests/support/temp_folder.h"

namespace {

using Grid = std::vector<std::vector<bool>>;

// ISO/IEC 18004's format information for level L, masks 0 to 7, most significant bit first.
constexpr uint32_t kStandardFormatL[8] = {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976};

std::string text_of_length(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

std::string random_bytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::string  text;
    for (size_t i = 0; i < n; ++i) {
        text += static_cast<char>(random() & 0xFF);
    }
    return text;
}

// The 15 bits of the first and of the second format copy, bit 14 first, read where the standard puts them.
std::pair<uint32_t, uint32_t> read_format(const Grid& grid) {
    const int size = static_cast<int>(grid.size());
    // (x, y) of bits 0 to 14 of each copy.
    std::vector<std::pair<int, int>> first;
    std::vector<std::pair<int, int>> second;
    for (int y : {0, 1, 2, 3, 4, 5, 7, 8}) {
        first.push_back({8, y});
    }
    for (int x : {7, 5, 4, 3, 2, 1, 0}) {
        first.push_back({x, 8});
    }
    for (int i = 0; i < 8; ++i) {
        second.push_back({size - 1 - i, 8});
    }
    for (int i = 8; i < 15; ++i) {
        second.push_back({8, size - 15 + i});
    }
    uint32_t a = 0;
    uint32_t b = 0;
    for (int i = 0; i < 15; ++i) {
        a |= static_cast<uint32_t>(grid[first[i].second][first[i].first]) << i;
        b |= static_cast<uint32_t>(grid[second[i].second][second[i].first]) << i;
    }
    return {a, b};
}

int mask_named(uint32_t format) {
    for (int m = 0; m < 8; ++m) {
        if (kStandardFormatL[m] == format) {
            return m;
        }
    }
    return -1;
}

// A penalty count of the test's own, over text lines: runs by scanning, blocks by comparison, finder-like
// lines by searching the text, balance by the percentage's distance from 50 in steps of five.
int independent_penalty(const Grid& grid) {
    const int                size = static_cast<int>(grid.size());
    std::vector<std::string> lines;
    int                      dark = 0;
    for (int y = 0; y < size; ++y) {
        std::string row;
        std::string column;
        for (int x = 0; x < size; ++x) {
            row += grid[y][x] ? '1' : '0';
            column += grid[x][y] ? '1' : '0';
            dark += grid[y][x] ? 1 : 0;
        }
        lines.push_back(row);
        lines.push_back(column);
    }
    int score = 0;
    for (const std::string& line : lines) {
        size_t start = 0;
        while (start < line.size()) {
            size_t end = line.find_first_not_of(line[start], start);
            end        = end == std::string::npos ? line.size() : end;
            if (end - start >= 5) {
                score += static_cast<int>(end - start) - 2;
            }
            start = end;
        }
        for (const char* pattern : {"10111010000", "00001011101"}) {
            for (size_t at = line.find(pattern); at != std::string::npos; at = line.find(pattern, at + 1)) {
                score += 40;
            }
        }
    }
    for (int y = 0; y + 1 < size; ++y) {
        for (int x = 0; x + 1 < size; ++x) {
            int sum = grid[y][x] + grid[y][x + 1] + grid[y + 1][x] + grid[y + 1][x + 1];
            score += (sum == 0 || sum == 4) ? 3 : 0;
        }
    }
    // Five-percent steps away from half dark, ten points each.
    const int total = size * size;
    int       k     = 0;
    while ((k + 1) * 5 * total <= std::abs(100 * dark - 50 * total)) {
        ++k;
    }
    return score + 10 * k;
}

// The mask every candidate leaves, as the encoder would try it.
Grid masked(QrSymbol symbol, int mask) {
    qr_apply_mask(&symbol, mask);
    qr_draw_format(&symbol, mask);
    return symbol.modules;
}

bool finder_at(const Grid& grid, int left, int top) {
    for (int dy = 0; dy < 7; ++dy) {
        for (int dx = 0; dx < 7; ++dx) {
            const int  ring = std::max(std::abs(dx - 3), std::abs(dy - 3));
            const bool dark = ring != 2;
            if (grid[top + dy][left + dx] != dark) {
                return false;
            }
        }
    }
    return true;
}

std::string run(const std::string& command) {
    std::vector<uint8_t> out = test_support::command_output(command);
    return std::string(out.begin(), out.end());
}

bool tool_present(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Writes the grid as a grey PNG with the quiet zone of 4 modules a reader needs, 4 pixels a module.
void write_png(const Grid& grid, const std::string& path) {
    constexpr int        kQuiet = 4;
    constexpr int        kScale = 4;
    const int            side   = (static_cast<int>(grid.size()) + 2 * kQuiet) * kScale;
    std::vector<uint8_t> pixels(static_cast<size_t>(side) * side, 255);
    for (size_t y = 0; y < grid.size(); ++y) {
        for (size_t x = 0; x < grid.size(); ++x) {
            if (!grid[y][x]) {
                continue;
            }
            for (int py = 0; py < kScale; ++py) {
                for (int px = 0; px < kScale; ++px) {
                    pixels[((y + kQuiet) * kScale + py) * side + (x + kQuiet) * kScale + px] = 0;
                }
            }
        }
    }
    ASSERT_NE(stbi_write_png(path.c_str(), side, side, 1, pixels.data(), side), 0) << path;
}

struct SizeCase {
    size_t length;
    int    version;  // 0: refused
};

TEST(QrEncode, VersionSizeAndFixedPatternsAtEachEdge) {
    const SizeCase cases[] = {{0, 1},  {17, 1}, {18, 2}, {32, 2},  {33, 3},  {53, 3},
                              {54, 4}, {78, 4}, {79, 5}, {106, 5}, {107, 0}, {300, 0}};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        QrEncoded result = qr_encode(text_of_length(c.length));
        EXPECT_EQ(qr_version_for_length(c.length), c.version);
        if (c.version == 0) {
            EXPECT_TRUE(result.rows.empty());
            EXPECT_NE(result.refusal.find(std::to_string(c.length) + " bytes"), std::string::npos)
                << result.refusal;
            continue;
        }
        EXPECT_TRUE(result.refusal.empty()) << result.refusal;
        const int size = 4 * c.version + 17;
        ASSERT_EQ(static_cast<int>(result.rows.size()), size);
        for (const auto& row : result.rows) {
            ASSERT_EQ(static_cast<int>(row.size()), size);
        }
        EXPECT_TRUE(finder_at(result.rows, 0, 0));
        EXPECT_TRUE(finder_at(result.rows, size - 7, 0));
        EXPECT_TRUE(finder_at(result.rows, 0, size - 7));
        for (int i = 0; i < 8; ++i) {
            EXPECT_FALSE(result.rows[7][i] || result.rows[i][7]) << "upper-left separator at " << i;
            EXPECT_FALSE(result.rows[7][size - 1 - i] || result.rows[i][size - 8]) << "upper-right separator";
            EXPECT_FALSE(result.rows[size - 8][i] || result.rows[size - 1 - i][7]) << "lower-left separator";
        }
        EXPECT_TRUE(result.rows[size - 8][8]) << "the dark module";
        auto [first, second] = read_format(result.rows);
        EXPECT_EQ(first, second) << "both format copies";
        EXPECT_NE(mask_named(first), -1) << std::hex << first;
    }
}

TEST(QrEncode, RoomAddressOfTwentyFiveBytesIsVersionTwo) {
    const std::string address = "http://192.168.1.200:7117";
    ASSERT_EQ(address.size(), 25U);
    EXPECT_EQ(qr_encode(address).rows.size(), 25U);
}

TEST(QrEncode, FormatBitsMatchTheStandardTableForLevelL) {
    QrSymbol symbol;
    ASSERT_TRUE(qr_symbol_unmasked("format", &symbol));
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        EXPECT_EQ(qr_format_bits(mask), kStandardFormatL[mask]);
        auto [first, second] = read_format(masked(symbol, mask));
        EXPECT_EQ(first, kStandardFormatL[mask]);
        EXPECT_EQ(second, kStandardFormatL[mask]);
    }
}

TEST(QrEncode, ChosenMaskIsTheFirstOfLowestIndependentPenalty) {
    // Three fixed texts of different versions, and random ones until some reach the same lowest penalty
    // with two masks, where the lower number must win.
    std::vector<std::string> texts = {"http://10.77.0.1:7117", text_of_length(60), random_bytes(100, 7)};
    int                      ties  = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        texts.push_back(random_bytes(seed % 107, seed));
    }
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE("text " + std::to_string(t));
        QrSymbol symbol;
        ASSERT_TRUE(qr_symbol_unmasked(texts[t], &symbol));
        int best      = 0;
        int lowest    = 0;
        int lowest_at = 0;
        for (int mask = 0; mask < 8; ++mask) {
            const Grid grid    = masked(symbol, mask);
            const int  penalty = independent_penalty(grid);
            QrSymbol   scored  = symbol;
            scored.modules     = grid;
            EXPECT_EQ(qr_penalty(scored), penalty) << "mask " << mask;
            if (mask == 0 || penalty < lowest) {
                best      = mask;
                lowest    = penalty;
                lowest_at = 1;
            } else if (penalty == lowest) {
                ++lowest_at;
            }
        }
        ties += lowest_at > 1 ? 1 : 0;
        const QrEncoded result = qr_encode(texts[t]);
        auto [first, second]   = read_format(result.rows);
        EXPECT_EQ(mask_named(first), best);
        EXPECT_EQ(mask_named(second), best);
        EXPECT_EQ(result.rows, masked(symbol, best));
    }
    EXPECT_GT(ties, 0) << "no text reached a tie, so the lower-mask rule went untested";
}

// GF(256) by its own log table, for a check of the EC codewords that shares nothing with the encoder.
struct Field {
    int exp[512];
    int log[256];
    Field() {
        int v = 1;
        for (int i = 0; i < 255; ++i) {
            exp[i] = exp[i + 255] = v;
            log[v]                = i;
            v                     = (v << 1) ^ ((v & 0x80) ? 0x11D : 0);
            v &= 0xFF;
        }
    }
    int mul(int a, int b) const { return (a == 0 || b == 0) ? 0 : exp[log[a] + log[b]]; }
};

TEST(QrEncode, CodewordsVanishAtEveryRootOfTheGenerator) {
    const Field field;
    for (int a = 0; a < 256; a += 17) {
        for (int b = 0; b < 256; b += 13) {
            ASSERT_EQ(qr_gf_multiply(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), field.mul(a, b));
        }
    }
    for (size_t length : {0, 17, 32, 53, 78, 106}) {
        SCOPED_TRACE("length " + std::to_string(length));
        QrSymbol symbol;
        ASSERT_TRUE(qr_symbol_unmasked(random_bytes(length, 11), &symbol));
        const int version = qr_version_for_length(length);
        ASSERT_EQ(static_cast<int>(symbol.codewords.size()), kQrTotalCodewords[version]);
        // A Reed-Solomon code word, read as a polynomial, is zero at 2^0 … 2^(e − 1).
        for (int i = 0; i < kQrEcCodewords[version]; ++i) {
            int value = 0;
            for (uint8_t c : symbol.codewords) {
                value = field.mul(value, field.exp[i]) ^ c;
            }
            EXPECT_EQ(value, 0) << "root 2^" << i;
        }
        // Byte-mode header, then the count, then the first byte.
        EXPECT_EQ(symbol.codewords[0] >> 4, 0x4);
        EXPECT_EQ(((symbol.codewords[0] & 0xF) << 4) | (symbol.codewords[1] >> 4), static_cast<int>(length));
    }
}

TEST(QrEncode, PadsAfterTheTerminatorAlternateFromEC) {
    QrSymbol symbol;
    ASSERT_TRUE(qr_symbol_unmasked("A", &symbol));
    // 0100 00000001 01000001 0000 → 0x40 0x14 0x10, then the pads to 19 data codewords.
    const std::vector<uint8_t> data(symbol.codewords.begin(), symbol.codewords.begin() + 19);
    const std::vector<uint8_t> expected = {0x40, 0x14, 0x10, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC,
                                           0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    EXPECT_EQ(data, expected);
}

// qrencode (libqrencode's tool) picks its own version and mask; given the mask it chose, our symbol under
// that same mask must be its grid module for module, and its version ours.
TEST(QrEncode, GridMatchesQrencodeUnderTheSameMask) {
    if (!tool_present("qrencode")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("qrencode is not installed");
    }
    test_support::TempFolder folder;
    // qrencode refuses an empty text, so the empty symbol is left to the zbarimg check.
    const std::vector<std::string> texts = {"http://10.77.0.1:7117", text_of_length(17), text_of_length(18),
                                            text_of_length(32),      text_of_length(33), text_of_length(53),
                                            text_of_length(54),      text_of_length(78), text_of_length(79),
                                            random_bytes(106, 3),    text_of_length(107)};
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE("text " + std::to_string(t) + " of " + std::to_string(texts[t].size()) + " bytes");
        const std::string path = folder.path() + "text" + std::to_string(t);
        ASSERT_TRUE(plat::write_file_atomic(path, texts[t]));
        const std::string art = run("qrencode -8 -l L -m 0 -t ASCII -o - -r '" + path + "'");
        Grid              theirs;
        size_t            line_start = 0;
        for (size_t end = art.find('\n'); end != std::string::npos; end = art.find('\n', line_start)) {
            std::vector<bool> row;
            for (size_t i = line_start; i + 1 < end; i += 2) {
                row.push_back(art[i] == '#');
            }
            theirs.push_back(row);
            line_start = end + 1;
        }
        QrSymbol symbol;
        if (texts[t].size() > kQrLongestText) {
            EXPECT_GT(theirs.size(), 37U) << "qrencode needs a version above 5 too";
            EXPECT_FALSE(qr_symbol_unmasked(texts[t], &symbol));
            continue;
        }
        ASSERT_TRUE(qr_symbol_unmasked(texts[t], &symbol));
        ASSERT_EQ(static_cast<int>(theirs.size()), symbol.size);
        const int mask = mask_named(read_format(theirs).first);
        ASSERT_NE(mask, -1);
        EXPECT_EQ(masked(symbol, mask), theirs) << "mask " << mask;
    }
}

TEST(QrEncode, ZbarimgReadsBackEverySymbolByteForByte) {
    if (!tool_present("zbarimg")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zbarimg (zbar-tools) is not installed");
    }
    test_support::TempFolder folder;
    std::vector<std::string> texts = {"http://10.77.0.1:7117", "Grüße aus Köln, 東京 → ✓",
                                      "line one\nline two\ttabbed", random_bytes(40, 2027)};
    for (size_t length : {0, 1, 17, 18, 32, 33, 53, 54, 78, 79, 106}) {
        texts.push_back(text_of_length(length));
        if (length > 0) {
            texts.push_back(random_bytes(length, static_cast<uint32_t>(length)));
        }
    }
    for (size_t t = 0; t < texts.size(); ++t) {
        SCOPED_TRACE("text " + std::to_string(t) + " of " + std::to_string(texts[t].size()) + " bytes");
        const QrEncoded result = qr_encode(texts[t]);
        ASSERT_FALSE(result.rows.empty());
        const std::string png = folder.path() + "code" + std::to_string(t) + ".png";
        write_png(result.rows, png);
        // Binary output keeps the bytes as they are, with no character set guessed and no line added.
        const std::string          read = run("zbarimg -q --raw -Sbinary '" + png + "' 2>'" + png + ".err'");
        const std::vector<uint8_t> err  = test_support::read_all(png + ".err");
        EXPECT_EQ(read, texts[t]) << std::string(err.begin(), err.end());
    }
}

}  // namespace

// Whichever mask the penalty picks must be the one a reader undoes: each of the eight, forced on the same
// symbol, reads back as the text.
TEST(QrEncode, ZbarimgReadsTheTextUnderEveryMask) {
    if (!tool_present("zbarimg")) {
        SKIP_OR_FAIL_WITHOUT_TOOL("zbarimg (zbar-tools) is not installed");
    }
    test_support::TempFolder folder;
    const std::string        text = "http://192.168.1.200:7117";
    QrSymbol                 symbol;
    ASSERT_TRUE(qr_symbol_unmasked(text, &symbol));
    for (int mask = 0; mask < kQrMaskCount; ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        const std::string png = folder.path() + "mask" + std::to_string(mask) + ".png";
        write_png(masked(symbol, mask), png);
        EXPECT_EQ(run("zbarimg -q --raw -Sbinary '" + png + "' 2>'" + png + ".err'"), text);
    }
}
