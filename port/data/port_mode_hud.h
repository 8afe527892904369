// The mode HUD's items: the timers, banners and counters a game mode's scripts put over the game, at most 16,
// in the order they came. Presentation only: no copy of the game reads them, they are no part of the game's
// state, a snapshot or a saved game, and a new game starts with none. The "mode" layer draws them
// (port/start/port_mode_hud_layer.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int32_t kModeHudItemRoom   = 16;
inline constexpr int32_t kModeHudBannerRoom = 8;

inline constexpr int32_t kModeHudTimer   = 0;
inline constexpr int32_t kModeHudBanner  = 1;
inline constexpr int32_t kModeHudCounter = 2;

struct PortModeHudItem {
    std::string              id;
    int32_t                  kind   = kModeHudTimer;
    int32_t                  anchor = 0;
    int32_t                  style  = 0;
    int32_t                  tone   = 0;
    std::string              label;
    std::vector<std::string> lines;          // a banner's, at most 8
    int32_t                  frames    = 0;  // a timer's frames left when set; -1 counts up
    int32_t                  full      = 0;  // the length a bar measures against
    double                   value     = 0;
    double                   of        = 0;
    int32_t                  shows     = 0;  // frames it shows after its set frame; 0 for always
    uint32_t                 set_frame = 0;
};

// upsert_hud_item
// The item with the same id and kind is replaced in place; a timer set again to end at the same frame (its
// frames plus the frame it is set at unchanged) keeps its earlier frames, full and set frame, so that it goes
// on counting from when it was first set. Otherwise, with fewer than 16 items, it is added at the end with
// `frame` (the game's frame count as it is set, which the "mode" layer counts from) as its set frame; a 17th
// is dropped, and the first dropped since the list was last cleared is named in the mods log, so that an
// author sees why an item never shows.
void upsert_hud_item(const PortModeHudItem& item, uint32_t frame);
// remove_hud_item: the item of that id and kind taken out, the later ones moving down.
void remove_hud_item(std::string_view id, int32_t kind);
// set_hud_counter_value: the value of the counter of that id; false when there is none.
bool set_hud_counter_value(std::string_view id, double value);
// mode_hud_items: the items held, in order.
std::span<const PortModeHudItem> mode_hud_items();
// clear_mode_hud_items: none held, as a new game starts.
void clear_mode_hud_items();

// format_hud_time: frames as the time they take at 24 a second, rounded up to whole seconds: "M:SS" below
// an hour, "H:MM:SS" from one. Negative counts read 0:00.
std::string format_hud_time(int64_t frames);
// format_mode_hud_number: a whole number below 1e15 as it is ("25", "-3"), anything else with one decimal
// ("2.5"), whatever the locale; NaN and the infinities as "nan", "inf" and "-inf".
std::string format_mode_hud_number(double x);

// The numbers of the names the scripts give, compared without case; -1 for a name that is none.
// Anchors top 0, top_left 1, top_right 2, left 3, right 4, middle 5; styles plain 0, clock 1, bar 2, both 3;
// tones plain 0, good 1, warn 2, bad 3.
int32_t hud_anchor_from_name(std::string_view name);
int32_t hud_style_from_name(std::string_view name);
int32_t hud_tone_from_name(std::string_view name);
