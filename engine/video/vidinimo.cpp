/*
 * Keeps the screen's 256 colours and the pixel buffer behind them. New colours are staged in
 * target_palette; a fade blends from fade_source_palette towards them into current_palette, while
 * the cycling and the greying change current_palette in place. Every route to the display then
 * runs through set_palette_with_gamma and present_palette, so current_palette itself holds colours
 * before gamma. init_video_mode and shutdown_video bracket the life of the buffer. The listeners
 * at the end stage a loaded tileset's colours and replace the cycle ranges.
 */
#include "video/vidinimo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/screen.h"
#include "game/game_events.h"
#include "map/map_events.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_alloc.h"
#include "port/game/port_minimap.h"
#include "port/svc/svc_presenter.h"
#include "video/vidblit.h"
#include "video/window_frame.h"

// The colours being shown, before gamma correction. Writing here changes nothing visible until
// apply_palette or set_palette_with_gamma sends them.
PaletteEntry     current_palette[kPaletteSize];
// Where a fade starts from. Callers of palette_fade_step fill it first, because the step function
// only reads it.
PaletteEntry     fade_source_palette[kPaletteSize];
// Where the next fade ends. palette_fade_out and grey_palette overwrite it, so colours staged
// before either of them are lost.
PaletteEntry     target_palette[kPaletteSize];
ColourCycleRange colour_cycle_ranges[kColourCycleRanges];

namespace {

bool        video_is_running  = false;
// Stays set until screen_can_draw finds a window it can draw to, so a request made while minimised
// is kept.
bool        refresh_pending   = false;
// One bit for each ScreenReader, so a reader that reports twice counts once and one reader leaving
// does not cancel another.
uint32_t    readers_elsewhere = 0;
int         gamma_percent     = 100;
// Filled by set_gamma only. Until then gamma_percent is 100 and the table is not read, so its
// zeros do no harm.
uint8_t     gamma_table[256];
PaletteSink palette_sink  = nullptr;
uint8_t*    screen_pixels = nullptr;
// The colours a pause greyed, put back by the resume.
PaletteEntry palette_before_pause[kPaletteSize];

// The reference colours whose nearest palette indices the minimap, the console and the classic dialogs
// draw with: player-like colours, then greys and the interface's signal colours. The entries with a fixed
// use take that use's colour: 0 white (the minimap's view box, a pressed outline, an edit box's focus), 15
// the colour nearest black (the unexplored fog, box fills), 17 yellow and 18 green (allied and own units on
// the minimap, 18 also a box outline), 19 green and 20 red (a free and a blocked cell of the placement box,
// 20 also an enemy on the minimap).
constexpr uint8_t kReferenceColours[kPaletteTableEntries][3] = {
    {252, 252, 252}, {12, 72, 204},  {44, 180, 148}, {136, 64, 156},  {248, 140, 20},  {112, 48, 20},
    {204, 224, 208}, {252, 252, 56}, {8, 128, 8},    {252, 252, 124}, {236, 196, 176}, {64, 104, 212},
    {0, 0, 0},       {36, 36, 36},   {72, 72, 72},   {0, 0, 0},       {144, 144, 144}, {252, 252, 0},
    {0, 252, 0},     {0, 252, 0},    {252, 0, 0},    {0, 252, 0},     {0, 0, 252},     {252, 252, 0},
    {0, 252, 252},   {252, 0, 252},
};

// The exponent is 1 at 100 percent, 0.6 at 140 and 1.4 at 60, so a higher percentage brightens the
// middle tones: level 64 becomes 111 at 140 and 36 at 60. Level 0 stays 0 at each of these.
void build_gamma_table() {
    const double power = (200.0 - gamma_percent) / 100.0;
    for (int c = 0; c < 256; ++c) {
        const double v = std::pow(c / 256.0, power) * 256.0;
        gamma_table[c] = static_cast<uint8_t>(std::min(255.0, std::floor(v)));
    }
}

// Leaves the flags byte of each entry as it was.
void fill_black(PaletteEntry* palette) {
    for (int i = 0; i < kPaletteSize; ++i) {
        palette[i].red   = 0;
        palette[i].green = 0;
        palette[i].blue  = 0;
    }
}

// One pass of colour cycling over the ranges from index start while their first index is at most limit;
// returns where it stopped, and sends the span of the ranges that moved.
int cycle_pass(int start, int limit) {
    int low = kPaletteSize, high = -1;
    int r = start;
    for (; r < kColourCycleRanges; ++r) {
        ColourCycleRange& range = colour_cycle_ranges[r];
        // A period of 0 marks the end of the ranges in use, so a gap hides whatever follows it. A
        // first index above the limit stops the pass too, and the caller resumes from the returned
        // index.
        if (range.period == 0 || range.first > limit) {
            break;
        }
        // A range that is off or empty is stepped over rather than ending the pass, and its
        // countdown stands still.
        if (!range.on || range.last < range.first) {
            continue;
        }
        if (range.count_left > 0) {
            --range.count_left;
        }
        // With a period of 3 the count runs 3, 2, 1, 0, and the range moves on every third call.
        if (range.count_left != 0) {
            continue;
        }
        range.count_left = range.period;
        const int span   = range.last - range.first + 1;
        if (range.table != nullptr && range.table_length > 0) {
            // The position advances before the colours are read, so the first move after
            // set_colour_cycle_range starts at table entry 1. A table shorter than the range
            // repeats.
            range.table_position = static_cast<uint16_t>((range.table_position + 1) % range.table_length);
            for (int k = 0; k < span; ++k) {
                const PaletteEntry& colour = range.table[(range.table_position + k) % range.table_length];
                PaletteEntry&       entry  = current_palette[range.first + k];
                entry.red                  = colour.red;
                entry.green                = colour.green;
                entry.blue                 = colour.blue;
            }
        } else {
            // Rotates the range up by one place. For 10 to 13, entry 13 is kept aside, 10 to 12
            // move to 11 to 13, and the old 13 lands in 10. The regions overlap, which is why
            // memmove is needed.
            const PaletteEntry last = current_palette[range.last];
            std::memmove(&current_palette[range.first + 1], &current_palette[range.first],
                         sizeof(PaletteEntry) * static_cast<size_t>(span - 1));
            current_palette[range.first] = last;
        }
        low  = std::min(low, int(range.first));
        high = std::max(high, int(range.last));
    }
    if (high >= low) {
        // One span from the lowest to the highest moved index is sent. Entries between two moved
        // ranges go along with the colours they already have.
        set_palette_with_gamma(&current_palette[low], low, high - low + 1);
    }
    return r;
}

}  // namespace

void set_palette_sink(PaletteSink sink) {
    palette_sink = sink;
}

const PaletteEntry* fade_target_palette() {
    return target_palette;
}

// Stages colours without showing them. A run past the end is cut: first 250 with count 10 copies 6
// entries. Missing entries, a negative first or a count of 0 or less leave the palette alone.
void set_palette_entries(int first, int count, const PaletteEntry* entries) {
    if (entries == nullptr || first < 0 || count <= 0 || first >= kPaletteSize) {
        return;
    }
    count = std::min(count, kPaletteSize - first);
    std::memcpy(&target_palette[first], entries, sizeof(PaletteEntry) * static_cast<size_t>(count));
}

void apply_palette() {
    set_palette_with_gamma(current_palette, 0, kPaletteSize);
}

// entries[0] belongs to palette index first; the array is not indexed by the palette position. The
// correction goes into a local copy, so the caller's colours stay uncorrected and repeated
// presents do not compound the gamma.
void set_palette_with_gamma(const PaletteEntry* entries, int first, int count) {
    if (gamma_percent == 100) {
        present_palette(entries, first, count);
        return;
    }
    PaletteEntry corrected[kPaletteSize];
    count = std::clamp(count, 0, kPaletteSize);
    for (int i = 0; i < count; ++i) {
        corrected[i].red   = gamma_table[entries[i].red];
        corrected[i].green = gamma_table[entries[i].green];
        corrected[i].blue  = gamma_table[entries[i].blue];
        corrected[i].flags = entries[i].flags;
    }
    present_palette(corrected, first, count);
}

void present_palette(const PaletteEntry* entries, int first, int count) {
    // A sink replaces the event altogether: while one is set, screen_palette_set is not raised
    // from here.
    if (palette_sink != nullptr) {
        palette_sink(entries, first, count);
        return;
    }
    // The palette entries' fourth byte is their flags; the frame stores every colour opaque.
    FrameColour colours[kPaletteSize];
    count = std::clamp(count, 0, kPaletteSize);
    for (int i = 0; i < count; ++i) {
        colours[i] = {entries[i].red, entries[i].green, entries[i].blue, 255};
    }
    // The colours handed over are a local array, valid only until this function returns.
    screen_palette_set.raise({colours, first, count});
}

// Blocks the caller for the length of the fade. With 4 steps it presents five palettes, from the
// pure source at i = 0 to the exact target at i = 4. With 0 or fewer steps it presents the target
// once, without waiting. The flags bytes in current_palette are not blended.
void palette_fade_step(int steps) {
    steps                = std::min(steps, kMaxFadeSteps);
    const uint64_t begun = plat::tick_count_ms();
    const int      from  = steps <= 0 ? 1 : 0;
    const int      last  = std::max(steps, 1);
    const int      div   = std::max(steps, 1);
    for (int i = from; i <= last; ++i) {
        // Each step has its own moment after the start, so a late step is followed by a prompt one and the
        // fade still takes its whole time rather than stretching.
        if (i > from) {
            const uint64_t due = begun + static_cast<uint64_t>(kFadeStepMs) * static_cast<uint64_t>(i - from);
            const uint64_t now = plat::tick_count_ms();
            if (now < due) {
                plat::sleep_ms(static_cast<uint32_t>(due - now));
            }
        }
        for (int e = 0; e < kPaletteSize; ++e) {
            const PaletteEntry& s    = fade_source_palette[e];
            const PaletteEntry& t    = target_palette[e];
            // Multiplying before dividing keeps the fractions from piling up: from 100 to 0 in 4
            // steps gives 100, 75, 50, 25, 0. The differences are int, so a falling channel works
            // as well.
            current_palette[e].red   = static_cast<uint8_t>(s.red + i * (t.red - s.red) / div);
            current_palette[e].green = static_cast<uint8_t>(s.green + i * (t.green - s.green) / div);
            current_palette[e].blue  = static_cast<uint8_t>(s.blue + i * (t.blue - s.blue) / div);
        }
        apply_palette();
    }
}

// Does nothing when the screen is already faded out. It leaves target_palette black, so the
// colours for the next palette_fade_in have to be staged after this call.
void palette_fade_out(int steps) {
    if (screen_faded_out()) {
        return;
    }
    set_screen_faded_out(true);
    fill_black(target_palette);
    std::memcpy(fade_source_palette, current_palette, sizeof current_palette);
    palette_fade_step(steps);
    screen_stale.raise({ScreenStale::When::now});
}

void palette_fade_in(int steps) {
    if (!screen_faded_out()) {
        return;
    }
    set_screen_faded_out(false);
    // Black is presented before the screen is announced stale, so the colours come up only through
    // the fade that follows. The source is copied after this, which makes the fade start from
    // black.
    fill_black(current_palette);
    apply_palette();
    screen_stale.raise({ScreenStale::When::now});
    std::memcpy(fade_source_palette, current_palette, sizeof current_palette);
    palette_fade_step(steps);
}

void pause_grey_palette() {
    std::memcpy(palette_before_pause, current_palette, sizeof palette_before_pause);
    for (PaletteEntry& c : current_palette) {
        // The weights add up to 256, so a grey keeps its level: 252 stays 252. target_palette is
        // left alone here.
        const uint8_t v = static_cast<uint8_t>((77 * c.red + 151 * c.green + 28 * c.blue) / 256);
        c.red = c.green = c.blue = v;
    }
    apply_palette();
}

// Fades from whatever is shown now to the colours kept by pause_grey_palette, replacing the staged
// target on the way.
void resume_palette_from_grey(int steps) {
    std::memcpy(fade_source_palette, current_palette, sizeof fade_source_palette);
    set_palette_entries(0, kPaletteSize, palette_before_pause);
    palette_fade_step(steps);
}

// Unlike the pause, this keeps no copy of the old colours and makes the grey the fade target too.
// Each product is divided on its own, so the rounding can lose a little: 252 in all three channels
// gives 148 + 27 + 75 = 250.
void grey_palette() {
    for (int i = 0; i < kPaletteSize; ++i) {
        const PaletteEntry& c = current_palette[i];
        const uint8_t       level =
            static_cast<uint8_t>(c.green * 151 / 256 + c.blue * 28 / 256 + c.red * 77 / 256);
        target_palette[i] = {level, level, level, c.flags};
    }
    std::memcpy(current_palette, target_palette, sizeof current_palette);
    apply_palette();
}

int get_gamma() {
    return gamma_percent;
}

// A value outside 60 to 140 falls back to 100 instead of the nearest limit. The palette is not
// sent again here; the new table counts from the next present.
void set_gamma(int percent) {
    gamma_percent = percent < 60 || percent > 140 ? 100 : percent;
    build_gamma_table();
}

void colour_cycle_step(bool frame_limited) {
    palette_presents_held.raise({frame_limited});
    // Ranges starting at index 128 or below go out in one present. The second pass carries on
    // where the first stopped, so high ranges are sent as a separate span. A stop on a period of 0
    // ends the second pass at once.
    const int stopped = cycle_pass(0, 128);
    cycle_pass(stopped, 256);
    palette_presents_held.raise({false});
}

// Sets up a range without switching it on or off; enable_colour_cycle_range does that. The full
// period passes before the first move. Both indices are inclusive, and without a table the range
// rotates its own colours.
void set_colour_cycle_range(int range, int period, int first, int last, const PaletteEntry* table,
                            int table_length) {
    if (range < 0 || range >= kColourCycleRanges) {
        return;
    }
    ColourCycleRange& r = colour_cycle_ranges[range];
    r.period            = static_cast<uint8_t>(period);
    r.count_left        = static_cast<uint8_t>(period);
    r.first             = static_cast<uint8_t>(std::clamp(first, 0, kPaletteSize - 1));
    r.last              = static_cast<uint8_t>(std::clamp(last, 0, kPaletteSize - 1));
    r.table             = table;
    r.table_position    = 0;
    r.table_length      = static_cast<uint16_t>(table != nullptr ? std::max(table_length, 0) : 0);
}

void enable_colour_cycle_range(int range) {
    if (range >= 0 && range < kColourCycleRanges) {
        colour_cycle_ranges[range].on = 1;
    }
}

void clear_colour_cycling() {
    // Zeroing also sets each period to 0, so cycle_pass stops at the first range.
    std::memset(colour_cycle_ranges, 0, sizeof colour_cycle_ranges);
}

void fill_palette_table(void* context, ColourMatcher matcher) {
    if (matcher == nullptr) {
        return;
    }
    for (int i = 0; i < kPaletteTableEntries; ++i) {
        palette_table[i] =
            matcher(context, kReferenceColours[i][0], kReferenceColours[i][1], kReferenceColours[i][2]);
    }
}

void init_video_mode() {
    // The buffer is made once, at the greatest width, and reused when the mode is set again.
    if (screen_pixels == nullptr) {
        screen_pixels =
            static_cast<uint8_t*>(kovel_alloc(kMaxScreenWidth * kScreenHeight, __FILE__, __LINE__, 0));
    }
    set_screen_buffer(screen_pixels);
    set_screen_size(screen_bitmap.width, kScreenHeight);
    start_video();
    video_is_running = true;
}

void start_video() {
    video_started.raise({});
    set_cursor_clip(true);
}

void shutdown_video(uint8_t) {
    clear_colour_cycling();
    video_is_running = false;
    video_shut_down.raise({});
    // The screen lets go of the buffer before it is freed, so it is not left pointing at released
    // memory. Clearing screen_pixels lets a later init_video_mode allocate again.
    set_screen_buffer(nullptr);
    if (screen_pixels != nullptr) {
        kovel_free(screen_pixels, __FILE__, __LINE__, 0);
        screen_pixels = nullptr;
    }
}

void request_palette_refresh() {
    refresh_pending = true;
}

bool palette_refresh_requested() {
    return refresh_pending;
}

void set_screen_read_elsewhere(ScreenReader reader, bool read) {
    readers_elsewhere = read ? readers_elsewhere | reader : readers_elsewhere & ~uint32_t{reader};
}

bool screen_read_elsewhere() {
    return readers_elsewhere != 0;
}

// More than a query: a successful call also carries out a pending palette refresh, by marking the
// whole screen dirty and raising screen_stale for the next pass. When it answers false the request
// stays pending.
bool screen_can_draw() {
    void* const window = plat::main_window_handle();
    if (!(window_presenters.renderer || window_presenters.gpu) || window == nullptr ||
        plat::window_minimised(window)) {
        return false;
    }
    if (refresh_pending) {
        mark_whole_screen_dirty();
        screen_stale.raise({ScreenStale::When::next_pass});
        refresh_pending = false;
    }
    return true;
}

bool video_running() {
    return video_is_running;
}

namespace {

// The minimap's script shapes, below the screen, take the nearest colour of the palette shown through the
// minimap's table of screen calls; filled before main.
const KovelPaletteEntry* shown_palette() {
    return current_palette;
}
[[maybe_unused]] const bool kShownPaletteCallSet = (minimap_screen_calls.shown_palette = shown_palette, true);

}  // namespace

namespace {

// A loaded tileset tells of its colours and their cycling: they become the screen's.
void take_tileset_palette(const TilesetPaletteLoaded& loaded, void*) {
    // Only stages the colours; they appear with the next fade towards target_palette.
    set_palette_entries(0, 256, loaded.palette);
}
void take_tileset_cycles(const TilesetColourCyclesChosen& chosen, void*) {
    // The previous ranges go first, since the new set may be shorter and enabling has no
    // counterpart that switches a single range off.
    clear_colour_cycling();
    for (int i = 0; i < chosen.count; ++i) {
        set_colour_cycle_range(i, chosen.period, chosen.first[i], chosen.last[i], nullptr, 0);
        // Bit i of the mask belongs to range i. A range whose bit is clear is still set up, so its
        // period keeps cycle_pass from stopping before the later ones.
        if (chosen.enable_mask & (1u << i)) {
            enable_colour_cycle_range(i);
        }
    }
}

}  // namespace

// The screen takes the tileset's palette and colour cycles as the map loads them; placed before main.
[[maybe_unused]] const bool kTilesetHeard =
    (tileset_palette_loaded.listen(TilesetPaletteLoadedPlace::screen, take_tileset_palette),
     tileset_colour_cycles_chosen.listen(TilesetColourCyclesChosenPlace::screen, take_tileset_cycles), true);
