/*
 * Turns a text into a square grid of dark and light modules, or a refusal when it is too long. The
 * steps share one QrSymbol: the text becomes a bit stream, then codewords with error correction,
 * then modules placed around the fixed patterns. The function grid has to be complete before data
 * is placed or a mask applied, since both pass over what it marks.
 */
#include "port/formats/port_qr.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kModeByte     = 0x4;  // the 4-bit mode indicator of byte mode
constexpr int kHeaderBits   = 4 + 8;
constexpr int kFieldPoly    = 0x11D;
constexpr int kFormatPoly   = 0x537;
constexpr int kFormatXor    = 0x5412;
constexpr int kLevelL       = 1;  // level L's two indicator bits are 01
constexpr int kPenaltyRun   = 3;
constexpr int kPenaltyBlock = 3;
constexpr int kPenaltyLine  = 40;

int symbol_size(int version) {
    return 4 * version + 17;
}

int data_bits(int version) {
    return 8 * (kQrTotalCodewords[version] - kQrEcCodewords[version]);
}

void set_function(QrSymbol* symbol, int x, int y, bool dark) {
    symbol->modules[y][x]  = dark;
    symbol->function[y][x] = true;
}

// Runs the full width and height, so it has to be drawn before the finders, which overwrite its
// ends.
void draw_timing(QrSymbol* symbol) {
    for (int i = 0; i < symbol->size; ++i) {
        set_function(symbol, 6, i, i % 2 == 0);
        set_function(symbol, i, 6, i % 2 == 0);
    }
}

void draw_alignment(QrSymbol* symbol, int cx, int cy) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            set_function(symbol, cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
        }
    }
}

void build_codewords(std::string_view text, int version, QrSymbol* symbol) {
    const int capacity = data_bits(version);
    qr_append_bits(symbol, kModeByte, 4);
    qr_append_bits(symbol, static_cast<uint32_t>(text.size()), 8);
    for (char c : text) {
        qr_append_bits(symbol, static_cast<uint8_t>(c), 8);
    }
    const int left = capacity - static_cast<int>(symbol->bits.size());
    // Header and text fill 12 + 8n bits of a capacity that is a multiple of 8, so at least 4 bits
    // are left and the four zeros end on a byte boundary.
    qr_append_bits(symbol, 0, std::min(4, left));
    qr_append_bits(symbol, 0, (8 - static_cast<int>(symbol->bits.size() % 8)) % 8);
    // The xor flips the pad between 0xEC and 0x11. A 5-byte text in version 1 has 7 codewords by
    // now, so 12 pads bring it to 19.
    for (uint8_t pad = 0xEC; static_cast<int>(symbol->bits.size()) < capacity; pad ^= 0xEC ^ 0x11) {
        qr_append_bits(symbol, pad, 8);
    }

    std::vector<uint8_t> data(symbol->bits.size() / 8, 0);
    for (size_t i = 0; i < symbol->bits.size(); ++i) {
        if (symbol->bits[i]) {
            data[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        }
    }
    std::vector<uint8_t> ec = qr_rs_remainder(data, qr_rs_generator(kQrEcCodewords[version]));
    symbol->codewords       = data;
    symbol->codewords.insert(symbol->codewords.end(), ec.begin(), ec.end());
}

void place_data(QrSymbol* symbol) {
    const size_t total = symbol->codewords.size() * 8;
    size_t       next  = 0;
    for (int right = symbol->size - 1; right >= 1; right -= 2) {
        // Column 6 is all timing pattern; stepping over it keeps the strips two wide, the last
        // being 5-4, 3-2 and 1-0.
        if (right == 6) {
            right = 5;
        }
        // The size is 4 * version + 17, so the first strip gives 0 here and runs upward. The
        // direction then alternates, also across the skipped column: right = 8 goes up, right = 5
        // down.
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < symbol->size; ++step) {
            const int y = upward ? symbol->size - 1 - step : step;
            for (int x = right; x >= right - 1; --x) {
                // Versions 2 to 5 have 7 more free modules than codeword bits; these stay light
                // here and are masked like data.
                if (symbol->function[y][x] || next >= total) {
                    continue;
                }
                symbol->modules[y][x] = ((symbol->codewords[next / 8] >> (7 - next % 8)) & 1) != 0;
                ++next;
            }
        }
    }
}

// Scores one line (a row or a column) for runs and finder-like patterns.
int line_penalty(const std::vector<bool>& line) {
    int score = 0;
    int run   = 1;
    // Goes one step past the end so that the run reaching the edge is scored too.
    for (size_t i = 1; i <= line.size(); ++i) {
        if (i < line.size() && line[i] == line[i - 1]) {
            ++run;
            continue;
        }
        if (run >= 5) {
            score += kPenaltyRun + (run - 5);
        }
        run = 1;
    }
    static const bool kFinderAfter[11]  = {1, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0};
    static const bool kFinderBefore[11] = {0, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1};
    // Windows may overlap: a finder-like core with four light modules on both sides matches twice
    // and costs 80.
    for (size_t start = 0; start + 11 <= line.size(); ++start) {
        bool after  = true;
        bool before = true;
        for (size_t k = 0; k < 11; ++k) {
            after  = after && line[start + k] == kFinderAfter[k];
            before = before && line[start + k] == kFinderBefore[k];
        }
        score += (after ? kPenaltyLine : 0) + (before ? kPenaltyLine : 0);
    }
    return score;
}

}  // namespace

// The header counts against the capacity: 17 bytes need 148 of version 1's 152 bits, 18 need 156
// and move to version 2.
int qr_version_for_length(size_t length) {
    for (int v = kQrLowestVersion; v <= kQrHighestVersion; ++v) {
        if (static_cast<size_t>(data_bits(v)) >= kHeaderBits + 8 * length) {
            return v;
        }
    }
    return 0;
}

void qr_append_bits(QrSymbol* symbol, uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
        symbol->bits.push_back(((value >> i) & 1) != 0);
    }
}

// Shift-and-add from b's top bit down. The product is below 256 after each round, so product >> 7
// is 0 or 1 and brings in the field polynomial just when the shift overflows: 0x80 times 2 gives
// 0x100 ^ 0x11D = 0x1D.
uint8_t qr_gf_multiply(uint8_t a, uint8_t b) {
    int product = 0;
    for (int i = 7; i >= 0; --i) {
        product = (product << 1) ^ ((product >> 7) * kFieldPoly);
        product ^= ((b >> i) & 1) * a;
    }
    return static_cast<uint8_t>(product);
}

std::vector<uint8_t> qr_rs_generator(int degree) {
    // The whole polynomial, highest term first, grows by one factor (x − 2^i) at a time: times x, plus the
    // root times the old polynomial.
    std::vector<uint8_t> poly{1};
    uint8_t              root = 1;
    for (int i = 0; i < degree; ++i) {
        poly.push_back(0);
        // Going down, poly[k - 1] still holds the old coefficient when it is used. For degree 2,
        // {1} becomes {1, 1}, then with root 2 {1, 3, 2}, and {3, 2} is returned.
        for (size_t k = poly.size() - 1; k >= 1; --k) {
            poly[k] ^= qr_gf_multiply(poly[k - 1], root);
        }
        root = qr_gf_multiply(root, 2);
    }
    return std::vector<uint8_t>(poly.begin() + 1, poly.end());
}

// Long division in a register as long as the generator, which must not be empty. The generator's
// omitted leading 1 would only cancel the term shifted out, so it needs no step. Data {1} with
// generator {3, 2} leaves {3, 2}.
std::vector<uint8_t> qr_rs_remainder(const std::vector<uint8_t>& data,
                                     const std::vector<uint8_t>& generator) {
    std::vector<uint8_t> remainder(generator.size(), 0);
    for (uint8_t codeword : data) {
        const uint8_t factor = codeword ^ remainder.front();
        remainder.erase(remainder.begin());
        remainder.push_back(0);
        for (size_t i = 0; i < remainder.size(); ++i) {
            remainder[i] ^= qr_gf_multiply(generator[i], factor);
        }
    }
    return remainder;
}

void qr_draw_finder(QrSymbol* symbol, int x, int y) {
    for (int dy = -4; dy <= 4; ++dy) {
        for (int dx = -4; dx <= 4; ++dx) {
            const int mx = x + dx;
            const int my = y + dy;
            if (mx < 0 || my < 0 || mx >= symbol->size || my >= symbol->size) {
                continue;
            }
            const int ring = std::max(std::abs(dx), std::abs(dy));
            set_function(symbol, mx, my, ring != 2 && ring != 4);
        }
    }
}

// Ten shifts leave the remainder of data * x^10 by the BCH polynomial, which stays within 10 bits.
// For mask 0, data is 8 and the remainder 0x3D6, so the result is 0x23D6 ^ 0x5412 = 0x77C4.
uint32_t qr_format_bits(int mask) {
    const uint32_t data      = static_cast<uint32_t>(kLevelL << 3 | mask);
    uint32_t       remainder = data;
    for (int i = 0; i < 10; ++i) {
        remainder = (remainder << 1) ^ ((remainder >> 9) * kFormatPoly);
    }
    return ((data << 10) | remainder) ^ kFormatXor;
}

void qr_draw_format(QrSymbol* symbol, int mask) {
    const uint32_t format = qr_format_bits(mask);
    auto           bit    = [format](int i) { return ((format >> i) & 1) != 0; };
    const int      size   = symbol->size;
    for (int i = 0; i <= 5; ++i) {
        set_function(symbol, 8, i, bit(i));
    }
    // Row 6 is timing, so bit 6 goes to row 7; likewise bit 9 lands in column 5, past timing
    // column 6.
    set_function(symbol, 8, 7, bit(6));
    set_function(symbol, 8, 8, bit(7));
    set_function(symbol, 7, 8, bit(8));
    for (int i = 9; i < 15; ++i) {
        set_function(symbol, 14 - i, 8, bit(i));
    }
    // The second copy is split: bits 0 to 7 run left from the right edge, bits 8 to 14 down to the
    // bottom edge.
    for (int i = 0; i < 8; ++i) {
        set_function(symbol, size - 1 - i, 8, bit(i));
    }
    for (int i = 8; i < 15; ++i) {
        set_function(symbol, 8, size - 15 + i, bit(i));
    }
    set_function(symbol, 8, size - 8, true);
}

bool qr_mask_bit(int mask, int x, int y) {
    switch (mask) {
        case 0:
            return (x + y) % 2 == 0;
        case 1:
            return y % 2 == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (x + y) % 3 == 0;
        case 4:
            return (y / 2 + x / 3) % 2 == 0;
        case 5:
            return (x * y) % 2 + (x * y) % 3 == 0;
        case 6:
            return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
        case 7:
            return ((x + y) % 2 + (x * y) % 3) % 2 == 0;
        default:
            return false;
    }
}

void qr_apply_mask(QrSymbol* symbol, int mask) {
    for (int y = 0; y < symbol->size; ++y) {
        for (int x = 0; x < symbol->size; ++x) {
            if (!symbol->function[y][x] && qr_mask_bit(mask, x, y)) {
                symbol->modules[y][x] = !symbol->modules[y][x];
            }
        }
    }
}

int qr_penalty(const QrSymbol& symbol) {
    const int size  = symbol.size;
    int       score = 0;
    int       dark  = 0;
    for (int y = 0; y < size; ++y) {
        score += line_penalty(symbol.modules[y]);
    }
    std::vector<bool> column(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x) {
        for (int y = 0; y < size; ++y) {
            column[y] = symbol.modules[y][x];
            dark += column[y] ? 1 : 0;
        }
        score += line_penalty(column);
    }
    // Blocks overlap, so a 3 by 3 area of one colour holds four and costs 12.
    for (int y = 0; y + 1 < size; ++y) {
        for (int x = 0; x + 1 < size; ++x) {
            const bool c = symbol.modules[y][x];
            if (symbol.modules[y][x + 1] == c && symbol.modules[y + 1][x] == c &&
                symbol.modules[y + 1][x + 1] == c) {
                score += kPenaltyBlock;
            }
        }
    }
    const int total = size * size;
    // Costs 10 for each full 5 percent the dark share is away from half: 250 dark of 441 gives 590
    // / 441 = 1, so 10.
    score += 10 * (std::abs(20 * dark - 10 * total) / total);
    return score;
}

bool qr_symbol_unmasked(std::string_view text, QrSymbol* symbol) {
    *symbol           = QrSymbol{};
    const int version = qr_version_for_length(text.size());
    if (version == 0) {
        return false;
    }
    const int size   = symbol_size(version);
    symbol->size     = size;
    symbol->modules  = std::vector<std::vector<bool>>(size, std::vector<bool>(size, false));
    symbol->function = symbol->modules;
    build_codewords(text, version, symbol);

    draw_timing(symbol);
    qr_draw_finder(symbol, 3, 3);
    qr_draw_finder(symbol, size - 4, 3);
    qr_draw_finder(symbol, 3, size - 4);
    // Version 1 has no alignment pattern; the others have one centred at size - 7 on both axes, 18
    // in version 2.
    if (version >= 2) {
        draw_alignment(symbol, size - 7, size - 7);
    }
    // Drawing any format reserves its modules before the data flows around them; qr_choose_mask
    // overwrites the bits later.
    qr_draw_format(symbol, 0);
    place_data(symbol);
    return true;
}

// Needs the symbol unmasked, as each trial applies its mask and takes it off by applying it again.
int qr_choose_mask(QrSymbol* symbol) {
    int best_mask    = 0;
    int best_penalty = 0;
    for (int mask = 0; mask < kQrMaskCount; ++mask) {
        qr_apply_mask(symbol, mask);
        qr_draw_format(symbol, mask);
        const int penalty = qr_penalty(*symbol);
        qr_apply_mask(symbol, mask);
        // A later mask must score strictly lower, so equal penalties keep the lower number.
        if (mask == 0 || penalty < best_penalty) {
            best_mask    = mask;
            best_penalty = penalty;
        }
    }
    // By now the data is unmasked again but the format is still the last trial's, so both have to
    // be redone.
    qr_apply_mask(symbol, best_mask);
    qr_draw_format(symbol, best_mask);
    return best_mask;
}

QrEncoded qr_encode(std::string_view text) {
    QrEncoded result;
    QrSymbol  symbol;
    if (!qr_symbol_unmasked(text, &symbol)) {
        result.refusal = "the text is " + std::to_string(text.size()) + " bytes; a code holds at most " +
                         std::to_string(kQrLongestText);
        return result;
    }
    qr_choose_mask(&symbol);
    result.rows = std::move(symbol.modules);
    return result;
}
