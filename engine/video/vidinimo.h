// The engine's palette and the start and end of its video.
//
// Every frame is 8-bit and shown through a 256-entry palette that changes over time: fades to and from
// black, an instant grey, up to eight colour-cycling ranges (tileset water and lights), and a gamma of 60 %
// to 140 %. The current palette always holds uncorrected colours; gamma applies only on the way to the
// presenter, so a change of gamma never compounds.
#pragma once

#include <cstdint>

#include "base/screen.h"
#include "port/formats/port_kovelbmp.h"

using PaletteEntry = KovelPaletteEntry;

inline constexpr int kPaletteSize       = 256;
inline constexpr int kColourCycleRanges = 8;
inline constexpr int kMaxFadeSteps      = 10;
inline constexpr int kFadeStepMs        = 10;

struct ColourCycleRange {
    uint8_t             on;
    uint8_t             period;      // ticks between moves; 0 ends the list of ranges
    uint8_t             count_left;  // ticks until the next move
    uint8_t             first;
    uint8_t             last;
    const PaletteEntry* table;  // colours to step through, or none to rotate the range
    uint16_t            table_position;
    uint16_t            table_length;
};

extern PaletteEntry     current_palette[kPaletteSize];
extern PaletteEntry     fade_source_palette[kPaletteSize];
extern PaletteEntry     target_palette[kPaletteSize];
extern ColourCycleRange colour_cycle_ranges[kColourCycleRanges];

// fade_target_palette: the colours the screen shows once its fades end (target_palette).
const PaletteEntry* fade_target_palette();

void set_palette_entries(int first, int count, const PaletteEntry* entries);
void apply_palette();
void set_palette_with_gamma(const PaletteEntry* entries, int first, int count);
void present_palette(const PaletteEntry* entries, int first, int count);

void palette_fade_out(int steps);
void palette_fade_in(int steps);
void palette_fade_step(int steps);
void grey_palette();
// The pause's grey and its end: pause_grey_palette keeps the colours and shows them grey by their brightness;
// resume_palette_from_grey fades from the grey back to the kept colours over `steps` steps, ending on them.
void pause_grey_palette();
void resume_palette_from_grey(int steps);

int  get_gamma();
void set_gamma(int percent);  // outside 60 to 140 becomes 100

// colour_cycle_step: one tick of the cycling ranges. With `frame_limited` (a frame-rate limit is on) the
// palette's sends only poll the presenter: the pacer's own present shows the new colours.
void colour_cycle_step(bool frame_limited = false);
void set_colour_cycle_range(int range, int period, int first, int last, const PaletteEntry* table,
                            int table_length);
void enable_colour_cycle_range(int range);
void clear_colour_cycling();

// fill_palette_table: the interface colours (base/screen.h palette_table), the palette indices that the
// matcher picks for the reference colours.
using ColourMatcher = uint8_t (*)(void* context, uint8_t red, uint8_t green, uint8_t blue);
void fill_palette_table(void* context, ColourMatcher matcher);

void init_video_mode();
void start_video();
void shutdown_video(uint8_t exit_code);
void request_palette_refresh();
bool palette_refresh_requested();
bool screen_can_draw();
// The 8-bit screen is read by something other than the window (a stream of this seat, the room's pictures
// of the match): while it is, the screen is drawn even where the window shows nothing (hidden, or with no
// presenter), as a run with no window at all draws it.
enum ScreenReader : uint32_t { kScreenReadByStream = 1, kScreenReadByRoomPictures = 2 };
void set_screen_read_elsewhere(ScreenReader reader, bool read);
bool screen_read_elsewhere();
bool video_running();

// Where present_palette hands its entries; tests read what the presenter would have received.
using PaletteSink = void (*)(const PaletteEntry* entries, int first, int count);
void set_palette_sink(PaletteSink sink);
