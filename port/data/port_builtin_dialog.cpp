/*
 * Serialises a dialog description into one flat byte image whose internal links are offsets from
 * its start. The fixed area of control records and animation entries is sized first, then texts
 * are appended behind it as the records are filled. build_builtin_dialog copies the finished
 * vector into an SDL_malloc buffer that the caller owns.
 */
#include "port/data/port_builtin_dialog.h"

#include <SDL.h>

#include <cstring>

namespace {

constexpr size_t kRecord    = 86;
constexpr size_t kAnimation = 30;

// Byte-wise writes give little-endian output on any host and allow unaligned fields, such as the
// 32-bit one at entry offset 10.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at]     = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Appends a text with its terminator and returns where it starts.
uint32_t append_text(std::vector<uint8_t>& b, const std::string& text) {
    const auto at = static_cast<uint32_t>(b.size());
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return at;
}

}  // namespace

std::vector<uint8_t> builtin_dialog_bytes(const BuiltinDialog& row) {
    const size_t n          = row.controls.size();
    size_t       animations = 0;
    for (const BuiltinControl& c : row.controls) {
        animations += c.animations.size();
    }
    // Zero filling covers every field not written below. With 3 controls and 2 animations the
    // fixed area is 3 * 86 + 2 * 30 = 318 bytes, so the first text starts at 318.
    std::vector<uint8_t> b(n * kRecord + animations * kAnimation, 0);
    size_t               next_entry = n * kRecord;
    for (size_t i = 0; i < n; ++i) {
        const BuiltinControl& c = row.controls[i];
        const size_t          r = i * kRecord;
        put16(b, r + 4, static_cast<uint16_t>(c.left));
        put16(b, r + 6, static_cast<uint16_t>(c.top));
        put16(b, r + 8, static_cast<uint16_t>(c.right));
        put16(b, r + 10, static_cast<uint16_t>(c.bottom));
        put16(b, r + 12, c.width);
        put16(b, r + 14, c.height);
        put32(b, r + 24, c.flags);
        // Negative ids keep their two's complement bits: -2 is stored as 0xFFFE.
        put16(b, r + 32, static_cast<uint16_t>(c.id));
        put16(b, r + 34, c.type);
        for (int k = 0; k < 4; ++k) {
            put16(b, r + 54 + 2 * k, c.further[k]);
        }
        // The first record links to the second through offset 66, later ones through offset 0.
        // Type 14 reuses offset 66 for its animations, so the first control must not be of that
        // type. A zero link ends the chain.
        if (i == 0) {
            put32(b, r + 66, n > 1 ? static_cast<uint32_t>(kRecord) : 0);
        } else {
            put32(b, r + 0, i + 1 < n ? static_cast<uint32_t>((i + 1) * kRecord) : 0);
        }
        if (c.has_text) {
            // Appending may reallocate the vector, so positions are held as offsets, never
            // pointers.
            put32(b, r + 20, append_text(b, c.text));
        }
        if (c.type == 14) {
            for (int k = 0; k < 4; ++k) {
                put16(b, r + 70 + 2 * k, c.more[k]);
            }
            put32(b, r + 66, c.animations.empty() ? 0 : static_cast<uint32_t>(next_entry));
            for (size_t j = 0; j < c.animations.size(); ++j) {
                const BuiltinAnimation& a = c.animations[j];
                const size_t            e = next_entry + j * kAnimation;
                put32(b, e + 0, j + 1 < c.animations.size() ? static_cast<uint32_t>(e + kAnimation) : 0);
                put32(b, e + 4, a.flags);
                if (!a.file.empty()) {
                    put32(b, e + 10, append_text(b, a.file));
                }
                put16(b, e + 18, static_cast<uint16_t>(a.x));
                put16(b, e + 20, static_cast<uint16_t>(a.y));
            }
            next_entry += c.animations.size() * kAnimation;
        }
    }
    b.insert(b.end(), row.trailing.begin(), row.trailing.end());
    return b;
}

void* build_builtin_dialog(const BuiltinDialog& row, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    if (row.controls.empty()) {
        return nullptr;
    }
    std::vector<uint8_t> bytes  = builtin_dialog_bytes(row);
    void*                buffer = SDL_malloc(bytes.size());
    if (buffer == nullptr) {
        return nullptr;
    }
    // The vector dies on return, hence the copy.
    std::memcpy(buffer, bytes.data(), bytes.size());
    if (out_size) {
        *out_size = static_cast<uint32_t>(bytes.size());
    }
    return buffer;
}
