// Reading the demo font back from a capture of the real program's window: the demo install draws every
// text in the fixture's 3 x 5 glyphs, so a box of a frame (the menus' 640 x 480 or the game's view) placed
// in the window as the presenter places it reads back as the words it shows, with how well they stand out
// from their ground.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/window_stage.h"
#include "tools/fixture/fixture_font.h"

namespace demo_text {

struct Frame {
    int w, h;
};

struct Placement {
    double scale = 1, x = 0, y = 0;
    int    window_x(int fx) const { return static_cast<int>(std::lround(x + fx * scale)); }
    int    window_y(int fy) const { return static_cast<int>(std::lround(y + fy * scale)); }
};
inline Placement placement(int window_w, int window_h, const Frame& f) {
    if (window_w <= 0 || window_h <= 0) {
        return {};
    }
    const double s = std::min(static_cast<double>(window_w) / f.w, static_cast<double>(window_h) / f.h);
    return {s, std::floor((window_w - f.w * s) / 2), std::floor((window_h - f.h * s) / 2)};
}

inline int luminance(const uint8_t* c) {
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000;
}

// --- reading the demo font back --------------------------------------------------------------------------

// The demo font's glyphs as 3 x 5 masks (a row's bits, left column highest), from the font file the fixture
// writes: each glyph's runs of (blanks << 3 | colour) bytes. Letters win over the digits that share their
// shape ("O" and "0", "S" and "5") and capitals over the small letters, so a read gives capitals wherever
// two look alike; the words read here hold no digits.
class GlyphShapes {
public:
    GlyphShapes() {
        const std::vector<uint8_t> font  = fixture::demo_font(8);
        const int                  first = font[4], last = font[5];
        std::vector<int>           order;
        for (int ch = first; ch <= last; ++ch) {
            order.push_back(ch);
        }
        const auto rank = [](int ch) { return ch >= 'A' && ch <= 'Z' ? 2 : ch >= 'a' && ch <= 'z' ? 1 : 0; };
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return rank(a) < rank(b); });
        for (int ch : order) {
            const size_t entry = 8 + 4 * static_cast<size_t>(ch - first);
            const size_t at    = font[entry] | font[entry + 1] << 8 | font[entry + 2] << 16 |
                              static_cast<size_t>(font[entry + 3]) << 24;
            if (at == 0) {
                continue;
            }
            const int width = font[at], height = font[at + 1];
            if (width != 3 || height != 5) {
                continue;
            }
            uint32_t mask = 0;
            int      n    = 0;
            for (size_t i = at + 4; n < 15 && i < font.size(); ++i) {
                n += font[i] >> 3;
                if ((font[i] & 7) != 0 && n < 15) {
                    mask |= 1u << (14 - n);
                    ++n;
                }
            }
            by_mask_[mask] = static_cast<char>(ch);
        }
    }
    // The character of a mask; '\x7f' for none.
    char of(uint32_t mask) const {
        const auto it = by_mask_.find(mask);
        return it != by_mask_.end() ? it->second : '\x7f';
    }

private:
    std::map<uint32_t, char> by_mask_;
};

inline const GlyphShapes& glyph_shapes() {
    static const GlyphShapes shapes;
    return shapes;
}

// What a box of the menus' frame says, and how well it reads: its first line of text, read cell by cell
// (a glyph 3 wide and the blank after it), and the least luminance step between a text pixel and the
// box's ground (its commonest colour). Any pixel off the ground counts as text, so that text too dim to
// read shows as a low contrast rather than as no text.
struct ReadBack {
    std::string text;
    int         contrast    = 0;
    int         text_pixels = 0;
};

inline ReadBack read_box(const test_support::Picture& p, const Frame& f,
                         const std::array<int, 4>& frame_box) {
    const Placement at = placement(p.w, p.h, f);
    const int       x0 = std::max(0, at.window_x(frame_box[0])), y0 = std::max(0, at.window_y(frame_box[1]));
    const int x1 = std::min(p.w, at.window_x(frame_box[2])), y1 = std::min(p.h, at.window_y(frame_box[3]));
    ReadBack  r;
    if (x1 <= x0 || y1 <= y0) {
        return r;
    }
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            ++counts[p.colour_at(x, y)];
        }
    }
    const uint32_t ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first;
    const uint8_t  ground_rgb[3] = {static_cast<uint8_t>(ground >> 16), static_cast<uint8_t>(ground >> 8),
                                    static_cast<uint8_t>(ground)};
    const int      ground_l      = luminance(ground_rgb);
    const auto     is_text       = [&](int x, int y) { return p.colour_at(x, y) != ground; };
    int            top           = -1;
    r.contrast                   = 255;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (is_text(x, y)) {
                ++r.text_pixels;
                r.contrast = std::min(r.contrast, std::abs(luminance(p.at(x, y)) - ground_l));
                top        = top < 0 ? y : top;
            }
        }
    }
    if (top < 0) {
        r.contrast = 0;
        return r;
    }
    // The line's columns that hold text. Glyphs stand one blank column apart and a blank is narrower than a
    // glyph, so the line is cut into words at runs of kWordGap blank columns and each word read in cells of
    // its own (a glyph 3 wide and the blank after it); a run of kLineEnd blank columns ends the line.
    constexpr int     kWordGap = 3;
    constexpr int     kLineEnd = 12;
    const int         rows     = std::min(y1, top + 5) - top;
    std::vector<bool> lit(static_cast<size_t>(x1 - x0), false);
    for (int x = x0; x < x1; ++x) {
        for (int y = top; y < top + rows; ++y) {
            lit[static_cast<size_t>(x - x0)] = lit[static_cast<size_t>(x - x0)] || is_text(x, y);
        }
    }
    const auto read_cell = [&](int cx) {
        uint32_t mask = 0;
        for (int row = 0; row < rows; ++row) {
            for (int col = 0; col < 3; ++col) {
                const int x = cx + col;
                if (x >= x0 && x < x1 && is_text(x, top + row)) {
                    mask |= 1u << (14 - (row * 3 + col));
                }
            }
        }
        return mask == 0 ? ' ' : glyph_shapes().of(mask);
    };
    // A word's first glyph may start with blank columns ("1", "J"): its cells' start is the one, of the three
    // places before its first lit column, that reads every cell.
    const auto read_word = [&](int first, int last) {
        std::string best;
        size_t      best_unknown = SIZE_MAX;
        for (int back = 0; back < 3; ++back) {
            std::string text;
            size_t      unknown = 0;
            for (int cx = first - back; cx <= last; cx += 4) {
                const char ch = read_cell(cx);
                unknown += ch == '\x7f' ? 1 : 0;
                text += ch;
            }
            if (unknown < best_unknown) {
                best_unknown = unknown;
                best         = text;
            }
        }
        return best;
    };
    std::string text;
    for (int x = x0; x < x1;) {
        if (!lit[static_cast<size_t>(x - x0)]) {
            ++x;
            continue;
        }
        int last = x, blanks = 0;
        for (int at = x; at < x1 && blanks < kWordGap; ++at) {
            blanks = lit[static_cast<size_t>(at - x0)] ? 0 : blanks + 1;
            last   = lit[static_cast<size_t>(at - x0)] ? at : last;
        }
        text += (text.empty() ? "" : " ") + read_word(x, last);
        int gap = 0;
        for (x = last + 1; x < x1 && !lit[static_cast<size_t>(x - x0)]; ++x) {
            ++gap;
        }
        if (gap >= kLineEnd) {
            break;
        }
    }
    std::string best = text;
    r.text           = best;
    return r;
}

inline std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return text;
}

}  // namespace demo_text
