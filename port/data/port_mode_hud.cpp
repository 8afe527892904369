/*
 * Keeps the list of items a mode shows on the HUD and turns times, numbers and names into the
 * forms the HUD uses. An item is known by its id and kind together, so a timer and a counter may
 * share an id. Setting an item replaces the held one in its place or adds it at the end while
 * there is room. Adding or removing items can invalidate pointers from find and the span from
 * mode_hud_items.
 */
#include "port/data/port_mode_hud.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "port/base/port_log.h"
#include "port/base/port_string.h"

namespace {

const PortLogChannel kModsLog = {"vantrell_mods.log", kLogAppend, ""};

std::vector<PortModeHudItem> items;
bool                         told_of_a_drop = false;

PortModeHudItem* find(std::string_view id, int32_t kind) {
    for (PortModeHudItem& item : items) {
        if (item.kind == kind && item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter because std::tolower is undefined for negative char values.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is the name's place in the table, so reordering kAnchors, kStyles or kTones changes
// the numbers: "Top_Left" gives 1, an unknown name -1.
int32_t number_of(std::span<const char* const> names, std::string_view name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (same_name(names[i], name)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

constexpr const char* kAnchors[] = {"top", "top_left", "top_right", "left", "right", "middle"};
constexpr const char* kStyles[]  = {"plain", "clock", "bar", "both"};
constexpr const char* kTones[]   = {"plain", "good", "warn", "bad"};

}  // namespace

void upsert_hud_item(const PortModeHudItem& item, uint32_t frame) {
    if (PortModeHudItem* held = find(item.id, item.kind); held != nullptr) {
        PortModeHudItem next = item;
        next.set_frame       = frame;
        // A timer set again with the same end keeps its first start and full length. Held from
        // frame 100 with 240 frames, it ends at 340; setting 192 at frame 148 also ends at 340.
        // The sums are 64-bit so they cannot wrap.
        const bool same_end =
            item.kind == kModeHudTimer && item.frames >= 0 && held->frames >= 0 &&
            static_cast<int64_t>(held->set_frame) + held->frames == static_cast<int64_t>(frame) + item.frames;
        if (same_end) {
            next.frames    = held->frames;
            next.full      = held->full;
            next.set_frame = held->set_frame;
        }
        *held = std::move(next);
        return;
    }
    if (static_cast<int32_t>(items.size()) >= kModeHudItemRoom) {
        // One log line covers all drops until clear_mode_hud_items resets the flag.
        if (!told_of_a_drop) {
            told_of_a_drop = true;
            log_printf(kModsLog, "modes: the HUD holds %d items, so %s is left out", kModeHudItemRoom,
                       item.id.c_str());
        }
        return;
    }
    items.push_back(item);
    items.back().set_frame = frame;
    if (items.back().lines.size() > static_cast<size_t>(kModeHudBannerRoom)) {
        items.back().lines.resize(kModeHudBannerRoom);
    }
}

void remove_hud_item(std::string_view id, int32_t kind) {
    std::erase_if(items, [&](const PortModeHudItem& item) { return item.kind == kind && item.id == id; });
}

bool set_hud_counter_value(std::string_view id, double value) {
    PortModeHudItem* held = find(id, kModeHudCounter);
    if (held == nullptr) {
        return false;
    }
    // Only the value changes; set_frame and the rest stay as upsert_hud_item left them.
    held->value = value;
    return true;
}

std::span<const PortModeHudItem> mode_hud_items() {
    return items;
}

void clear_mode_hud_items() {
    items.clear();
    told_of_a_drop = false;
}

std::string format_hud_time(int64_t frames) {
    // 64 bits: a script may set a count near the 32-bit end, to which the rounding adds 23.
    const int64_t s = std::max<int64_t>(frames, 0) / 24 + (std::max<int64_t>(frames, 0) % 24 != 0);
    return clock_text(static_cast<uint64_t>(s));
}

std::string format_mode_hud_number(double x) {
    if (std::isnan(x)) {
        return "nan";
    }
    if (std::isinf(x)) {
        return x < 0 ? "-inf" : "inf";
    }
    // Room for the longest case: a sign, 309 digits, the point and one decimal.
    char text[400];
    // Written without the locale, so that 2.5 reads "2.5" under a decimal comma too.
    const auto result = x == std::trunc(x) && std::fabs(x) < 1e15
                            ? std::to_chars(text, text + sizeof text, static_cast<long long>(x))
                            : std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, 1);
    // std::to_chars writes no ending zero, so the length comes from result.ptr. 3.0 reads "3",
    // while 2.96 reads "3.0".
    return std::string(text, result.ptr);
}

int32_t hud_anchor_from_name(std::string_view name) {
    return number_of(kAnchors, name);
}

int32_t hud_style_from_name(std::string_view name) {
    return number_of(kStyles, name);
}

int32_t hud_tone_from_name(std::string_view name) {
    return number_of(kTones, name);
}
