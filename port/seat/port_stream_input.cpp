#include "port/seat/port_stream_input.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "platform/window.h"
#include "port/seat/port_stream_peer.h"
#include "port/seat/port_stream_picture.h"
#include "port/seat/port_stream_seat.h"

namespace {

bool     rate_taken = false;
uint64_t rate_at_ms = 0;
// The message's numbers are read wider than the window's 16-bit positions and the key table's 256 entries,
// so that no value out of their range is cut into one that fits.
constexpr int64_t kLeastPosition = -32768;
constexpr int64_t kMostPosition  = 32767;

struct Items {
    char    letter = 0;
    int64_t n[4]   = {};
    int     count  = 0;  // the letter included
};

bool space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The message read as "%c %d %d %d %d" reads it: the letter is the first byte whatever it is, each number
// may have white space before it and a sign, and the first that cannot be read ends the reading. A number
// too large for 64 bits keeps its sign and stays out of every range used here.
Items read_items(const std::string& text) {
    Items        items;
    const size_t end = std::min(text.size(), text.find('\0'));
    if (end == 0) {
        return items;
    }
    items.letter = text[0];
    items.count  = 1;
    size_t at    = 1;
    for (int i = 0; i < 4; ++i) {
        while (at < end && space(text[at])) {
            ++at;
        }
        bool negative = false;
        if (at < end && (text[at] == '+' || text[at] == '-')) {
            negative = text[at] == '-';
            ++at;
        }
        if (at >= end || std::isdigit(static_cast<unsigned char>(text[at])) == 0) {
            break;
        }
        int64_t value = 0;
        for (; at < end && std::isdigit(static_cast<unsigned char>(text[at])) != 0; ++at) {
            value = value > (INT64_MAX - 9) / 10 ? INT64_MAX / 2 : value * 10 + (text[at] - '0');
        }
        items.n[i] = negative ? -value : value;
        ++items.count;
    }
    return items;
}

bool position(int64_t v) {
    return v >= kLeastPosition && v <= kMostPosition;
}

// A browser's point needs no scaling or offset: the picture streamed is the game's frame as the presenter
// passes it, whole and at its own size (640 wide in the menus, the wide view's width in a game), so a pixel
// of the picture is the pixel of the frame at the same place. Scaling the frame to one streamed size would
// stretch a wide game out of shape or cut its sides; the window layer takes a remote point as a frame point
// and only clamps it into the frame.
void move_to(int64_t x, int64_t y) {
    plat::inject_mouse_button(plat::kMsgMouseMove, static_cast<int>(x), static_cast<int>(y));
}

// The message of button b of the browser (1 middle, 2 right, any other left) for press, release and double.
uint32_t button_message(int64_t b, char letter) {
    const int kind = letter == 'd' ? 0 : letter == 'u' ? 1 : 2;
    if (b == 1) {
        return plat::kMsgMiddleDown + kind;
    }
    if (b == 2) {
        return plat::kMsgRightDown + kind;
    }
    return plat::kMsgLeftDown + kind;
}

void ask_rate(int64_t kbps) {
    const uint64_t now = steady_ms();
    if (rate_taken && now - rate_at_ms < kStreamRateEveryMs) {
        return;
    }
    rate_taken = true;
    rate_at_ms = now;
    target_kbps.exchange(static_cast<int32_t>(std::clamp<int64_t>(kbps, kStreamLeastKbps, kStreamMostKbps)));
}

}  // namespace

void stream_apply_input(const std::string& message) {
    const Items items = read_items(message);
    if (items.count == 0 || (items.count == 1 && items.letter != 'l')) {
        return;
    }
    const int64_t* n = items.n;
    switch (items.letter) {
        case 'm':
            if (items.count >= 3 && position(n[0]) && position(n[1])) {
                move_to(n[0], n[1]);
            }
            return;
        case 'd':
        case 'u':
        case 'D':
            if (items.count >= 4 && position(n[1]) && position(n[2])) {
                // The game sees the pointer where the button goes before the button itself.
                move_to(n[1], n[2]);
                plat::inject_mouse_button(button_message(n[0], items.letter), static_cast<int>(n[1]),
                                          static_cast<int>(n[2]));
            }
            return;
        case 'k':
            // The key table has 256 entries: a code outside 1-255 names no key.
            if (items.count >= 3 && n[0] >= 1 && n[0] <= 255) {
                const bool     with_character = items.count >= 4 && n[2] >= 1 && n[2] <= 255;
                const uint32_t character      = with_character ? static_cast<uint32_t>(n[2]) : 0;
                plat::inject_key(static_cast<uint32_t>(n[0]), n[1] != 0, character);
            }
            return;
        case 'q':
            ask_rate(n[0]);
            return;
        case 'l':
            stream_ask_leave();
            return;
        default:
            return;
    }
}

void stream_input_reset() {
    rate_taken = false;
    rate_at_ms = 0;
}
