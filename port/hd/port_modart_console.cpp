// The console's picture work for a mod's icons and wireframes (see port_modart_console.h).
#include "port/hd/port_modart_console.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "port/data/port_moddata.h"
#include "port/data/port_picture.h"
#include "port/formats/port_modsheet.h"
#include "port/hd/port_hd_store.h"

namespace {

// The console's icon shades: (palette index, brightness), brightest first.
constexpr std::array<std::pair<int32_t, int32_t>, 12> kIconShades = {{{1, 230},
                                                                      {4, 200},
                                                                      {6, 170},
                                                                      {7, 140},
                                                                      {8, 123},
                                                                      {9, 96},
                                                                      {10, 79},
                                                                      {11, 63},
                                                                      {12, 35},
                                                                      {13, 27},
                                                                      {14, 18},
                                                                      {15, 7}}};

// The sections run 208 to 211: top-left 208, top-right 209, bottom-left 210, bottom-right 211.
// grp_frame_to_hd recovers the section as v % 4, so this base has to stay a multiple of 4.
constexpr int32_t kWireSection = 208;  // + 2 x bottom + right
constexpr int32_t kWireBright  = 192;
constexpr int32_t kWireDark    = 193;

// Little-endian and unchecked: the caller must already know that `at + 1` lies inside the buffer.
// read32 needs the same of `at + 3`.
uint32_t read16(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
}
uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return read16(b, at) | read16(b, at + 2) << 16;
}
// Overwrites bytes that must already exist; it never grows the buffer. Bits above the low 16 are
// dropped, so callers check the range first.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Only `name` is folded to lower case, and only in ASCII, so `tail` must be given in lower case or
// its capitals would never match.
bool ends_with_lowered(const std::string& name, const char* tail) {
    const size_t n = std::strlen(tail);
    if (name.size() < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const char c = name[name.size() - n + i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i]) {
            return false;
        }
    }
    return true;
}

// The weights add up to 256, so the shift by 8 maps white to exactly 255 and the result stays
// within 0 to 255. Alpha plays no part; callers test it themselves.
int32_t brightness(const uint8_t* p) {
    return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
}

// 230 is the brightest entry of kIconShades, so this stretches the console's shade range over the
// whole byte: 230 gives 255, 200 gives 221, 115 gives 127.
int32_t hd_icon_brightness(int32_t d) {
    return d < 230 ? d * 255 / 230 : 255;
}

// The highest class, 6, is stored as 192, so the product fits its byte. `bright` and `alpha` must
// already lie within 0 to 255, as the casts would wrap them.
void put_class(uint8_t* to, int32_t bright, int32_t cls, int32_t alpha) {
    to[0] = static_cast<uint8_t>(bright);
    to[1] = static_cast<uint8_t>(cls * 32);
    to[2] = 0;
    to[3] = static_cast<uint8_t>(alpha);
}

}  // namespace

// The length test refuses a bare ".png" or ".grp" that has no name before it.
bool is_png_or_grp_name(const std::string& name) {
    return name.size() > 4 && (ends_with_lowered(name, ".png") || ends_with_lowered(name, ".grp"));
}

// `out` is touched only on success, so a caller's frame survives a file that fails halfway
// through.
bool decode_grp_first_frame(const std::vector<uint8_t>& bytes, ConsoleFrame& out) {
    // 14 bytes are the 6-byte header and one 8-byte frame entry (x, y, width, height, 32-bit
    // offset), which makes the fixed reads up to byte 13 valid.
    if (bytes.size() < 14) {
        return false;
    }
    // The top bit is not part of the count. build_console_grp carries the same bit over unchanged.
    const uint32_t count = read16(bytes, 0) & 0x7FFF;
    // The frame table must be in the file whole before any of it counts.
    if (count == 0 || bytes.size() < 6 + 8 * size_t{count}) {
        return false;
    }
    ConsoleFrame frame;
    frame.x               = bytes[6];
    frame.y               = bytes[7];
    frame.width           = bytes[8];
    frame.height          = bytes[9];
    // The offset's top bit is a flag as well and is masked off. The sum below is done in 64 bits,
    // so a huge offset cannot wrap round and pass the test.
    const uint64_t offset = read32(bytes, 10) & 0x7FFFFFFFu;
    const int32_t  w = frame.width, h = frame.height;
    // The 2 x h bytes are the table of line offsets. Having them in range here is what lets the
    // reads of that table below go unchecked.
    if (w == 0 || h == 0 || offset + 2 * uint64_t(h) > bytes.size()) {
        return false;
    }
    frame.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
    // Line-coded data starts with its offset table, so its first line begins right behind that
    // table: for h = 32 the first word is 64. Any other first word means raw pixels.
    // encode_grp_frame lays its frames out so that they pass this test.
    if (read16(bytes, offset) == uint32_t(h) * 2) {
        for (int32_t y = 0; y < h; ++y) {
            // Line offsets count from the start of the frame's data, not of the file. Each line is
            // found through its own offset, so lines may lie in any order or share bytes.
            uint64_t at = offset + read16(bytes, offset + 2 * uint64_t(y));
            int32_t  x  = 0;
            while (x < w) {
                if (at >= bytes.size()) {
                    return false;
                }
                const uint8_t b = bytes[at++];
                // The two top bits choose the code and the rest is its length: 0x83 skips 3
                // pixels, 0x45 followed by 7 writes five pixels of 7, and 0x02 followed by 9 and
                // 10 writes those two.
                int32_t       n = b >= 128 ? b - 128 : b >= 64 ? b - 64 : b;
                // A code of no length is refused, and so is one running past the line's end. The
                // second test is also what keeps the writes below inside this line of `pixels`.
                if (n == 0 || x + n > w) {
                    return false;
                }
                if (b >= 128) {
                    // Skipped pixels keep the -1 that the whole frame was filled with.
                    x += n;
                } else if (b >= 64) {
                    if (at >= bytes.size()) {
                        return false;
                    }
                    const uint8_t v = bytes[at++];
                    for (; n > 0; --n) {
                        frame.pixels[static_cast<size_t>(y) * w + x++] = v;
                    }
                } else {
                    if (at + n > bytes.size()) {
                        return false;
                    }
                    for (; n > 0; --n) {
                        frame.pixels[static_cast<size_t>(y) * w + x++] = bytes[at++];
                    }
                }
            }
        }
    } else {
        // Raw pixels begin at the offset itself, with no line table, so the full w x h bytes must
        // be there.
        if (offset + uint64_t(w) * uint64_t(h) > bytes.size()) {
            return false;
        }
        for (size_t i = 0; i < frame.pixels.size(); ++i) {
            const uint8_t v = bytes[offset + i];
            // Raw data has no skip code, so index 0 stands for transparent. In the line-coded form
            // above a written 0 stays 0.
            frame.pixels[i] = v == 0 ? -1 : v;
        }
    }
    out = std::move(frame);
    return true;
}

bool decode_png_picture(const std::vector<uint8_t>& bytes, ConsoleFrame& out, std::vector<uint8_t>* rgba) {
    std::vector<uint8_t> pixels;
    int32_t              w = 0, h = 0;
    std::string          error;
    // The signature is tested before the decoder runs, so other bytes under a .png name are
    // refused here.
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG", 4) != 0 ||
        !decode_picture(bytes.data(), bytes.size(), "picture.png", pixels, w, h, error)) {
        return false;
    }
    // The bounds start inside out, so the first opaque pixel sets all four. If none is found,
    // `right` is still -1, which is the test for an empty picture below.
    int32_t left = w, right = -1, top = h, bottom = -1;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (pixels[(static_cast<size_t>(y) * w + x) * 4 + 3] >= 128) {
                left   = std::min(left, x);
                right  = std::max(right, x);
                top    = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return false;
    }
    ConsoleFrame frame;
    frame.width  = right - left + 1;
    frame.height = bottom - top + 1;
    frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height));
    if (rgba != nullptr) {
        rgba->resize(frame.pixels.size() * 4);
    }
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            const uint8_t* p = pixels.data() + (static_cast<size_t>(top + y) * w + left + x) * 4;
            const size_t   i = static_cast<size_t>(y) * frame.width + x;
            frame.pixels[i]  = p[3] >= 128 ? brightness(p) : -1;
            if (rgba != nullptr) {
                // The pixel is copied with its own alpha even where the frame holds -1, so soft
                // edges inside the box reach the HD picture. Soft pixels outside the box of opaque
                // ones are cut away.
                std::memcpy(rgba->data() + i * 4, p, 4);
            }
        }
    }
    out = std::move(frame);
    return true;
}

// Palette indices cannot be averaged, so a value is picked instead. Preferring any value over -1
// keeps a thin line from vanishing when its block is mostly transparent.
ConsoleFrame shrink_index_picture(const ConsoleFrame& frame, int32_t w, int32_t h) {
    ConsoleFrame out;
    out.x      = frame.x;
    out.y      = frame.y;
    out.width  = std::max(w, 0);
    out.height = std::max(h, 0);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), -1);
    const int32_t W = frame.width, H = frame.height;
    for (int32_t y = 0; y < out.height; ++y) {
        // Neighbouring blocks meet without gaps: 5 source pixels onto 2 give 0 to 1 and 2 to 4.
        // The `+ 1` keeps a block from being empty when the target is larger than the source.
        const int32_t y0 = y * H / out.height, y1 = std::max(y0 + 1, (y + 1) * H / out.height);
        for (int32_t x = 0; x < out.width; ++x) {
            const int32_t x0 = x * W / out.width, x1 = std::max(x0 + 1, (x + 1) * W / out.width);
            int32_t       v = -1;
            // `v < 0` in both loop conditions ends the search at the first value found, going line
            // by line from the block's top left.
            for (int32_t sy = y0; sy < y1 && sy < H && v < 0; ++sy) {
                for (int32_t sx = x0; sx < x1 && sx < W && v < 0; ++sx) {
                    v = frame.pixels[static_cast<size_t>(sy) * W + sx];
                }
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = v;
        }
    }
    return out;
}

std::vector<uint8_t> resample_rgba_box(const std::vector<uint8_t>& pixels, int32_t W, int32_t H, int32_t w,
                                       int32_t h) {
    std::vector<uint8_t> out(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)) * 4);
    // An empty source gives a fully transparent picture of the asked size; an empty target gives
    // no bytes.
    if (W <= 0 || H <= 0 || w <= 0 || h <= 0) {
        return out;
    }
    // Source pixels per target pixel, usually not whole. With 3 onto 2 the step is 1.5, so target
    // pixel 0 takes source pixel 0 fully and half of source pixel 1.
    const double sx = double(W) / w, sy = double(H) / h;
    for (int32_t y = 0; y < h; ++y) {
        const double top = y * sy, bottom = (y + 1) * sy;
        for (int32_t x = 0; x < w; ++x) {
            const double left = x * sx, right = (x + 1) * sx;
            double       S = 0, T = 0, c[3] = {0, 0, 0};
            for (int32_t j = int32_t(std::floor(top)); j < H && j < bottom; ++j) {
                const double oy = std::min(bottom, double(j + 1)) - std::max(top, double(j));
                if (oy <= 0) {
                    continue;
                }
                for (int32_t i = int32_t(std::floor(left)); i < W && i < right; ++i) {
                    const double ox = std::min(right, double(i + 1)) - std::max(left, double(i));
                    if (ox <= 0) {
                        continue;
                    }
                    const uint8_t* p = pixels.data() + (static_cast<size_t>(j) * W + i) * 4;
                    const double   a = ox * oy;
                    // S adds up area times alpha and T the area alone. Colour is divided by S, so
                    // the hidden colour of transparent pixels does not bleed in; alpha is divided
                    // by T. Half opaque white and half transparent black give white at alpha 128,
                    // not grey.
                    S += a * p[3];
                    T += a;
                    for (int k = 0; k < 3; ++k) {
                        c[k] += a * p[3] * p[k];
                    }
                }
            }
            uint8_t* o = out.data() + (static_cast<size_t>(y) * w + x) * 4;
            for (int k = 0; k < 3; ++k) {
                o[k] = S > 0 ? static_cast<uint8_t>(c[k] / S + 0.5) : 0;
            }
            o[3] = T > 0 ? static_cast<uint8_t>(S / T + 0.5) : 0;
        }
    }
    return out;
}

void luminance_to_console_palette(int32_t kind, ConsoleFrame& frame) {
    const std::vector<int32_t> before = frame.pixels;
    const int32_t              w = frame.width, h = frame.height;
    // Positions outside the frame count as transparent, so a wireframe pixel on the frame's border
    // becomes outline.
    auto                       shown = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && before[static_cast<size_t>(y) * w + x] >= 0;
    };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t& v = frame.pixels[static_cast<size_t>(y) * w + x];
            if (v < 0) {
                continue;
            }
            if (kind == kConsoleIcon) {
                // Brings brightness to the shades' scale, whose top is 230: 255 becomes 230 and
                // picks index 1; 128 becomes 115, nearest to 123, and picks index 8.
                const int32_t c    = v * 230 / 255;
                int32_t       best = kIconShades[0].first, near = INT32_MAX;
                for (const auto& [index, bright] : kIconShades) {
                    // The strict comparison leaves a tie with the earlier, brighter shade: 185 is
                    // 15 from both 200 and 170 and takes index 4.
                    if (std::abs(bright - c) < near) {
                        near = std::abs(bright - c);
                        best = index;
                    }
                }
                v = best;
            } else if (shown(x - 1, y) && shown(x + 1, y) && shown(x, y - 1) && shown(x, y + 1)) {
                // Any kind but an icon comes here. In a 64 x 64 frame, x = 40 and y = 10 give 209.
                // With an odd size the middle line or column goes to the top or left half;
                // rgba_to_hd_classes splits the same way, so both pictures agree.
                v = kWireSection + 2 * (y * 2 >= h ? 1 : 0) + (x * 2 >= w ? 1 : 0);
            } else {
                v = v >= 128 ? kWireBright : kWireDark;
            }
        }
    }
}

std::vector<uint8_t> grp_frame_to_hd(int32_t kind, const ConsoleFrame& frame, int32_t factor) {
    const int32_t        f = std::max(factor, 1), W = frame.width * f;
    // Zero-filled, so each pixel skipped below is already in the transparent form.
    std::vector<uint8_t> out(static_cast<size_t>(W) * static_cast<size_t>(frame.height * f) * 4, 0);
    for (int32_t y = 0; y < frame.height; ++y) {
        for (int32_t x = 0; x < frame.width; ++x) {
            const int32_t v = frame.pixels[static_cast<size_t>(y) * frame.width + x];
            if (v < 0) {
                continue;
            }
            int32_t bright = 0, cls = -1;
            if (kind == kConsoleIcon) {
                // The nearest palette index is sought here, not the nearest brightness, so an
                // index outside the table still gets a shade. Index 5 is as close to 4 as to 6 and
                // takes the earlier one: shade 200, written as 221.
                int32_t d = kIconShades[0].second, near = INT32_MAX;
                for (const auto& [index, shade] : kIconShades) {
                    if (std::abs(index - v) < near) {
                        near = std::abs(index - v);
                        d    = shade;
                    }
                }
                bright = hd_icon_brightness(d);
                cls    = 0;
            } else if (v == kWireBright || v == kWireDark) {
                bright = 255;
                cls    = v == kWireBright ? 5 : 6;
            } else if ((v >= 208 && v <= 211) || (v >= 216 && v <= 219)) {
                bright = 255;
                // Both ranges start at a multiple of 4, so the remainder is the section, 0 to 3:
                // 210 and 218 both give class 3, the bottom left.
                cls    = v % 4 + 1;
            }
            if (cls < 0) {
                continue;  // no colour a wireframe draws
            }
            for (int32_t j = 0; j < f; ++j) {
                for (int32_t i = 0; i < f; ++i) {
                    put_class(out.data() + ((static_cast<size_t>(y) * f + j) * W + x * f + i) * 4, bright,
                              cls, 255);
                }
            }
        }
    }
    return out;
}

void rgba_to_hd_classes(int32_t kind, int32_t thickness, int32_t w, int32_t h, std::vector<uint8_t>& pixels) {
    if (w <= 0 || h <= 0 || pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        return;
    }
    auto at = [&](int32_t x, int32_t y) { return pixels.data() + (static_cast<size_t>(y) * w + x) * 4; };
    if (kind == kConsoleIcon) {
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                uint8_t* p = at(x, y);
                // Clears the colour left under full transparency, since a transparent HD pixel has
                // to be zero in all four bytes.
                if (p[3] == 0) {
                    std::memset(p, 0, 4);
                    continue;
                }
                const int32_t L = brightness(p);
                put_class(p, L < 230 ? L * 255 / 230 : 255, 0, p[3]);
            }
        }
        return;
    }
    auto solid = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && at(x, y)[3] >= 128;
    };
    // Looks along the four straight directions, not the diagonals. With `thickness` 1 this is the
    // neighbour test of luminance_to_console_palette; at larger values the outline grows to that
    // many pixels.
    auto interior = [&](int32_t x, int32_t y) {
        for (int32_t k = 0; k <= thickness; ++k) {
            if (!solid(x - k, y) || !solid(x + k, y) || !solid(x, y - k) || !solid(x, y + k)) {
                return false;
            }
        }
        return true;
    };
    // Decided on the picture as it came, before any pixel is rewritten.
    std::vector<uint8_t> inside(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    // Starts at 1 so that an entirely black inside does not lead to a division by zero below.
    int32_t              M = 1;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (at(x, y)[3] != 0 && interior(x, y)) {
                inside[static_cast<size_t>(y) * w + x] = 1;
                M                                      = std::max(M, brightness(at(x, y)));
            }
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = at(x, y);
            if (p[3] == 0) {
                std::memset(p, 0, 4);
                continue;
            }
            const int32_t L = brightness(p);
            if (inside[static_cast<size_t>(y) * w + x] != 0) {
                const int32_t cls = 1 + (y * 2 < h ? 0 : 2) + (x * 2 < w ? 0 : 1);
                // Inside brightness is scaled so that the brightest inside pixel reaches 255: with
                // M = 180, a pixel of 90 becomes 127. Outline pixels are left out of M, so a white
                // outline does not darken the sections.
                put_class(p, std::min(L * 255 / M, 255), cls, p[3]);
            } else {
                // An outline pixel is always written at full brightness, and its own brightness
                // only chooses the class. Pixels of alpha 1 to 127 are never inside, so they end
                // up here and keep their alpha.
                put_class(p, 255, L < 128 ? 6 : 5, p[3]);
            }
        }
    }
}

// Relies on `pixels` holding width x height values, which build_console_grp checks before it calls
// this.
bool encode_grp_frame(const ConsoleFrame& frame, std::vector<uint8_t>& bytes) {
    const size_t start = bytes.size();
    // The offset table is reserved ahead of the lines and filled as each line's start becomes
    // known. The first line therefore starts at 2 x height, the mark by which
    // decode_grp_first_frame knows line-coded data.
    bytes.resize(start + 2 * static_cast<size_t>(std::max(frame.height, 0)));
    std::vector<uint8_t> line(static_cast<size_t>(std::max(frame.width, 0)));
    for (int32_t y = 0; y < frame.height; ++y) {
        const size_t slot = bytes.size() - start;
        // Tested before each line is coded, as only its start must fit 16 bits; the last line may
        // run beyond. On failure `bytes` returns to its old length.
        if (slot > 0xFFFF) {
            bytes.resize(start);
            return false;
        }
        put16(bytes, start + 2 * static_cast<size_t>(y), static_cast<uint32_t>(slot));
        for (int32_t x = 0; x < frame.width; ++x) {
            const int32_t v              = frame.pixels[static_cast<size_t>(y) * frame.width + x];
            // The row coder is given 0 for transparent, so a frame value of 0 cannot be told apart
            // from -1 in the written file.
            line[static_cast<size_t>(x)] = v < 0 ? 0 : static_cast<uint8_t>(v);
        }
        encode_grp_row(line.data(), frame.width, bytes);
    }
    return true;
}

std::optional<std::vector<uint8_t>> build_console_grp(const std::vector<uint8_t>&            classic,
                                                      const std::map<int32_t, ConsoleFrame>& replaced,
                                                      const std::vector<ConsoleFrame>&       added) {
    if (classic.size() < 6) {
        return std::nullopt;
    }
    const uint32_t word0 = read16(classic, 0);
    const size_t   n = word0 & 0x7FFF, m = added.size();
    const size_t   table = 6 + 8 * n;
    // The count shares its word with the flag bit, so the old and new frames together must fit 15
    // bits.
    if (classic.size() < table || n + m > 0x7FFF) {
        return std::nullopt;
    }
    // Place and size are each stored in one byte. The pixel count is compared too, because
    // encode_grp_frame indexes by width and height without checking.
    auto too_big = [](const ConsoleFrame& f) {
        return f.width < 0 || f.height < 0 || f.width > 255 || f.height > 255 || f.x < 0 || f.y < 0 ||
               f.x > 255 || f.y > 255 ||
               f.pixels.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height);
    };
    for (const auto& [number, frame] : replaced) {
        if (number < 0 || static_cast<size_t>(number) >= n || too_big(frame)) {
            return std::nullopt;
        }
    }
    for (const ConsoleFrame& frame : added) {
        if (too_big(frame)) {
            return std::nullopt;
        }
    }
    std::vector<uint8_t> out(6 + 8 * (n + m), 0);
    put16(out, 0, static_cast<uint32_t>((word0 & 0x8000) | (n + m)));
    put16(out, 2, read16(classic, 2));
    put16(out, 4, read16(classic, 4));
    for (size_t f = 0; f < n; ++f) {
        std::memcpy(out.data() + 6 + 8 * f, classic.data() + 6 + 8 * f, 4);
        const uint64_t offset = read32(classic, 6 + 8 * f + 4);
        // The larger table pushes all the old data back by 8 bytes per added frame, so each old
        // offset grows by as much: two added frames turn 100 into 116. The flag bit is set aside
        // for the sum and put back.
        const uint64_t moved  = (offset & 0x7FFFFFFFu) + 8 * m;
        if (moved > 0x7FFFFFFFu) {
            return std::nullopt;
        }
        put32(out, 6 + 8 * f + 4, static_cast<uint32_t>((offset & 0x80000000u) | moved));
    }
    // The old data is copied whole, including that of replaced frames, so any entry that shares
    // those bytes still finds them.
    out.insert(out.end(), classic.begin() + static_cast<std::ptrdiff_t>(table), classic.end());
    // Writes a frame's header and appends its data. `out` may be reallocated while it grows, so
    // the header is reached by index and not through a kept pointer.
    auto write = [&](size_t number, const ConsoleFrame& frame) {
        const size_t header = 6 + 8 * number;
        if (out.size() > 0x7FFFFFFFu) {
            return false;
        }
        out[header]         = static_cast<uint8_t>(frame.x);
        out[header + 1]     = static_cast<uint8_t>(frame.y);
        out[header + 2]     = static_cast<uint8_t>(frame.width);
        out[header + 3]     = static_cast<uint8_t>(frame.height);
        // A replaced frame keeps the flag bit of its old offset; an added one starts without it.
        // The offset is the size of `out` at this moment, so it must be stored before the data is
        // appended.
        const uint32_t keep = static_cast<uint32_t>(number < n ? read32(out, header + 4) & 0x80000000u : 0);
        put32(out, header + 4, keep | static_cast<uint32_t>(out.size()));
        return encode_grp_frame(frame, out);
    };
    for (const auto& [number, frame] : replaced) {
        if (!write(static_cast<size_t>(number), frame)) {
            return std::nullopt;
        }
    }
    for (size_t k = 0; k < m; ++k) {
        if (!write(n + k, added[k])) {
            return std::nullopt;
        }
    }
    return out;
}

bool load_console_picture(const std::string& path, int32_t kind, int32_t box_w, int32_t box_h,
                          ConsoleFrame& out, std::vector<uint8_t>* hd, int32_t scale) {
    char inside[260] = {};
    if (box_w < 1 || box_h < 1 || !resolve_mod_path(path.c_str(), inside, sizeof inside)) {
        return false;
    }
    std::string text;
    if (!read_file_capped(inside, text, kConsolePictureCap)) {
        return false;
    }
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    // The path's ending alone picks the decoder: whatever is not ".grp" is read as a PNG.
    const bool                 grp = ends_with_lowered(path, ".grp");
    ConsoleFrame               frame;
    std::vector<uint8_t>       rgba;
    if (grp ? !decode_grp_first_frame(bytes, frame) : !decode_png_picture(bytes, frame, &rgba)) {
        return false;
    }
    // Remembers the size that belongs to `rgba`, because shrinking below changes the frame but not
    // those pixels.
    const int32_t rgba_w = frame.width, rgba_h = frame.height;
    if (frame.width > box_w || frame.height > box_h) {
        const int64_t w = frame.width, h = frame.height;
        int32_t       nw = box_w, nh = box_h;
        // Compares the two shapes by cross-multiplying, in 64 bits against overflow. A 100 x 50
        // picture in a 40 x 40 box gives 2000 < 4000, so width fills the box and height becomes
        // 20. The minimum of 1 keeps a very flat or narrow picture from losing a side.
        if (h * box_w < w * box_h) {
            nh = static_cast<int32_t>(std::max<int64_t>(1, h * box_w / w));
        } else {
            nw = static_cast<int32_t>(std::max<int64_t>(1, w * box_h / h));
        }
        frame = shrink_index_picture(frame, nw, nh);
    }
    // Must follow the shrinking: the outline is found at the final size and so stays one pixel
    // wide. A GRP already holds palette indices.
    if (!grp) {
        luminance_to_console_palette(kind, frame);
    }
    if (hd != nullptr) {
        // The HD picture measures the fitted frame's width and height times this scale, so a
        // caller can work out its size from `out`.
        const int32_t s = std::max(scale, 1);
        if (grp) {
            *hd = grp_frame_to_hd(kind, frame, s);
        } else {
            *hd = resample_rgba_box(rgba, rgba_w, rgba_h, frame.width * s, frame.height * s);
            // With the scale as thickness, the HD outline is as wide as one pixel of the classic
            // frame. The pixels come from the full-size PNG, not the shrunk frame, so they keep
            // detail the classic picture loses.
            rgba_to_hd_classes(kind, s, frame.width * s, frame.height * s, *hd);
        }
    }
    // A GRP keeps its own place as long as it fits the box there; shrinking does not scale that
    // place, so it may no longer fit. All else is centred: 30 wide in a box of 36 starts at 3.
    if (!grp || frame.x + frame.width > box_w || frame.y + frame.height > box_h) {
        frame.x = (box_w - frame.width) / 2;
        frame.y = (box_h - frame.height) / 2;
    }
    out = std::move(frame);
    return true;
}

bool load_console_picture(const std::string& path, int32_t kind, int32_t box_w, int32_t box_h,
                          ConsoleFrame& out, std::vector<uint8_t>* hd) {
    return load_console_picture(path, kind, box_w, box_h, out, hd, hd_art_scale());
}
