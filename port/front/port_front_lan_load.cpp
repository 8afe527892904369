/*
 * Draws the machine load panel from the room state and feeds its chart while doing so:
 * lan_machine_load reads the figures, passes the processor's share to sample, and then lays out
 * the rows and the sparkline from the history. The chart therefore gains points only when the
 * panel is laid out. The history and the meter counter are shared by the whole file; the counter
 * restarts with each panel, and lan_meter_bar takes the next number from it for its ids.
 */
#include "port/front/port_front_lan_load.h"
#include "port/base/port_version.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_page.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"

namespace {

constexpr uint32_t kText      = 0xCCE7FF;
constexpr uint32_t kMuted     = 0x8DBFEA;
constexpr uint32_t kDim       = 0x39506D;
constexpr uint32_t kAccent    = 0x66D5FE;
constexpr uint32_t kRule      = 0x0F2A45;
constexpr uint32_t kFaintLine = 0x3980BC;
constexpr uint32_t kMeterFace = 0x3980BC;
constexpr uint32_t kMeterFill = 0x66D5FE;
constexpr uint32_t kWarning   = 0xFF8A65;
// A meter warns above this share.
constexpr float   kWarnAbove  = 0.85f;
constexpr int32_t kStreamSlot = 8;

LanLoadHistory history;
// The meters of this frame's panel, counted so that each has an id of its own.
uint32_t meters = 0;

// A figure the room sent; anything not a finite number is none.
double figure(const PortJson& load, const char* name) {
    const double value = json_number_or(json_member(load, name), 0);
    return std::isfinite(value) ? value : 0;
}
// The format must take exactly one double. The clamp holds the number to 16 digits before the
// point, so with the formats used here it fits the buffer.
std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, std::clamp(value, -1e15, 1e15));
    return buffer;
}

void sample(double cpu) {
    const uint64_t now = lan_now_ms();
    // Points lie at least a second apart, not exactly one, because a sample waits for the next
    // layout after the time is up. The times are not kept with the points, so a pause leaves no
    // gap in the chart. The subtraction is unsigned: a clock reading below sampledAt would wrap to
    // a huge difference and sample at once.
    if (!lan_console_live() || now - history.sampledAt < kLanLoadSampleMs) {
        return;
    }
    history.sampledAt = now;
    history.loads.push_back(static_cast<float>(cpu));
    // The 31st point goes in first and then pushes out the oldest, so the list is back at 30
    // before anyone draws it. The return also skips the log line.
    if (history.loads.size() > kLanLoadSamplesKept) {
        history.loads.erase(history.loads.begin());
        return;
    }
    // The chart's first half minute is logged point by point, so that what it gained and when reads back
    // from the log; a full chart only moves along and adds nothing to it.
    front_log("lan: the load chart has %zu points, the newest %.0f%%", history.loads.size(),
              std::clamp(cpu, 0.0, 1e6));
}

void streams_block() {
    PortUiElement block    = ui_decl(nullptr, 0);
    block.layout.width     = ui_grow();
    block.layout.direction = kUiTopToBottom;
    block.layout.childGap  = ui_gap_px(4);
    block.layout.padding   = ui_padding(0, 0, 6, 0);
    block.border           = ui_border(rgb_colour(kRule, 1), 0, 0, 2, 0);
    ui_open(block);
    lan_words(translate("Streams"), 2, 14, kAccent);
    PortUiElement slots   = ui_decl(nullptr, 0);
    slots.layout.width    = ui_grow();
    slots.layout.childGap = ui_gap_px(5);
    ui_open(slots);
    for (int32_t i = 0; i < kStreamSlot; ++i) {
        PortUiElement slot = ui_decl("lnstream", static_cast<uint32_t>(i));
        slot.layout.width  = ui_grow();
        slot.layout.height = ui_fixed(ui_font_size(22));
        slot.border        = ui_border(rgb_colour(kFaintLine, 1), 2, 2, 2, 2);
        ui_corner_radius(slot, 3);
        // Opened and closed at once: a slot is nothing but its border.
        ui_open(slot);
        ui_close();
    }
    ui_close();
    lan_paragraph(translate("Nothing is being sent: players in a browser are not available yet."), kMuted,
                  14);
    ui_close();
}

}  // namespace

LanLoadHistory& lan_load_history() {
    return history;
}
void lan_load_history_reset() {
    history = LanLoadHistory{};
}

LanLoadFigures lan_load_figures() {
    const PortJson& load = json_member(lan_room_state(), "load");
    // A "cpu" of 437 becomes 43.7 percent, which lan_load_cpu_text prints as "44%".
    return {figure(load, "cpu") / 10, figure(load, "mem"), figure(load, "memTotal")};
}

std::string lan_load_cpu_text(const LanLoadFigures& figures) {
    return printed("%.0f%%", figures.cpuPercent);
}

std::string lan_load_memory_text(const LanLoadFigures& figures) {
    // Megabytes become gigabytes, with a decimal for the part in use: 6554 of 16384 reads "6.4 of
    // 16 GB".
    return translate_format(
        "{0} of {1} GB", {printed("%.1f", figures.memory / 1024), printed("%.0f", figures.memoryAll / 1024)});
}

void lan_machine_load(float x, float y, float width, float height) {
    // Starting from 0 again gives each row the same meter id in every frame: processor 0, graphics
    // 1, upload 2, memory 3. Without it the ids would change from frame to frame.
    meters = 0;
    lan_open_panel("lnload", x, y, width, height, translate("This Machine"));
    const LanLoadFigures figures = lan_load_figures();
    // Sampled before the sparkline is laid out, so a new point shows in the same frame.
    sample(figures.cpuPercent);
    const bool      live    = lan_console_live();
    const PortJson& state   = lan_room_state();
    const PortJson& machine = json_member(state, "machine");
    lan_paragraph((machine.kind == kJsonString ? machine.text : std::string(translate("This machine"))) +
                      " · " + version_for_people(json_string_or(json_member(state, "version"), "")),
                  kMuted, 14);
    // When the console is not live the row is dimmed but keeps showing the figures the room state
    // holds. The meter takes a fraction, so 43.7 percent goes in as 0.437.
    lan_load_row(translate("CPU"), static_cast<float>(figures.cpuPercent / 100), lan_load_cpu_text(figures),
                 !live);
    lan_load_row(translate("Graphics"), 0, "—", true);
    if (ui_pointer_over(ui_id("lnload", 0))) {
        ui_request_tooltip(ui_id("lnload", 0).id, translate("This machine"),
                           translate("The processor and memory as the system counts them. The graphics "
                                     "card’s load and the upload come with players in a browser, which are "
                                     "not available yet."));
    }
    lan_load_row(translate("Upload"), 0, "0.0 Mbit/s", !live);
    // A total of 0, which is also what a missing member gives, draws an empty meter instead of
    // dividing by zero.
    const float memory = figures.memoryAll > 0 ? static_cast<float>(figures.memory / figures.memoryAll) : 0;
    lan_load_row(translate("Memory"), memory, lan_load_memory_text(figures), !live);
    streams_block();
    // An empty growing box takes up the height left over, so the chart sits at the panel's foot.
    PortUiElement spacer = ui_decl(nullptr, 0);
    spacer.layout.width  = ui_grow();
    spacer.layout.height = ui_grow();
    ui_open(spacer);
    ui_close();
    lan_words(translate("CPU, THE LAST HALF MINUTE"), 1, 12, kAccent, 0.04f);
    lan_sparkline(history.loads, 100, 0, 30, kAccent);
    ui_close();
}

void lan_load_row(const std::string& label, float fraction, const std::string& value, bool dimmed) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    PortUiElement name = ui_decl(nullptr, 0);
    name.layout.width  = ui_fixed(ui_font_size(84));
    ui_open(name);
    lan_words(label, 2, 14, dimmed ? kDim : kAccent);
    ui_close();
    // The warning is judged on the unclamped fraction: 1.2 draws a full bar in the warning colour,
    // and exactly 0.85 does not warn yet. The bar grows between two cells of fixed width, which
    // keeps the meters of all rows in line.
    lan_meter_bar(0, fraction, fraction > kWarnAbove);
    // Within this function the name hides the file's figure function.
    PortUiElement figure = ui_decl(nullptr, 0);
    figure.layout.width  = ui_fixed(ui_font_size(130));
    figure.layout.alignX = kUiAlignEnd;
    ui_open(figure);
    lan_words(value, 0, 13, dimmed ? kDim : kText);
    ui_close();
    ui_close();
}

void lan_meter_bar(float width, float fraction, bool warning) {
    // The track and its fill share one number under two names, so each pair stays matched.
    const uint32_t index = meters++;
    PortUiElement  bar   = ui_decl("lnmeter", index);
    bar.layout.width     = width > 0 ? ui_fixed(ui_font_size(width)) : ui_grow();
    bar.layout.height    = ui_fixed(ui_font_size(8));
    bar.backgroundColour = ui_colour(rgb_colour(kMeterFace, 0.2f));
    ui_corner_radius(bar, 4);
    ui_open(bar);
    // A fraction that is no number draws as an empty meter.
    const float   share   = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0;
    PortUiElement fill    = ui_decl("lnmeterfill", index);
    // The width is a share of the track: 0.437 fills 43.7 percent of it, whatever width the track
    // grew to.
    fill.layout.width     = {share, 0, kUiSizeFraction};
    fill.layout.height    = ui_grow();
    fill.backgroundColour = ui_colour(rgb_colour(warning ? kWarning : kMeterFill, 1));
    ui_corner_radius(fill, 4);
    ui_open(fill);
    ui_close();
    ui_close();
}
