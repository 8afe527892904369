#include "port/hud/port_hud_active.h"

#include <algorithm>

#include "platform/files.h"
#include "port/console/port_console.h"
#include "port/front/port_ui_gpu.h"
#include "port/hud/port_hud_buttons.h"
#include "port/hud/port_hud_colour.h"
#include "port/hud/port_hud_package.h"
#include "port/hud/port_hud_queries.h"
#include "port/hud/port_hud_renderer.h"
#include "port/hud/port_hud_sound.h"
#include "port/hud/port_hud_state.h"
#include "port/hud/port_hud_stats_view.h"
#include "port/hud/port_hud_timeline_run.h"
#include "port/hud/port_hud_values.h"
#include "port/hud/port_hud_vocab.h"
#include "port/replay/replay_seek_calls.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_game_view.h"
#include "port/window/port_gpu_presenter.h"
#include "port/window/port_present.h"
#include "port/window/port_present_view.h"

namespace {

// Events are read in batches of this many into a fixed buffer.
constexpr size_t kEventBatch = 64;

std::unique_ptr<PortHudDesign>& slot() {
    static std::unique_ptr<PortHudDesign> design;
    return design;
}

PortHudDesign& design_in_slot() {
    std::unique_ptr<PortHudDesign>& held = slot();
    if (held == nullptr) {
        held = std::make_unique<PortHudDesign>();
    }
    return *held;
}

uint64_t write_time_of(const std::string& path) {
    return plat::file_write_time(path).value_or(0);
}

void remember(PortHudDesign& design, const std::string& path) {
    if (!path.empty()) {
        design.rememberedFiles.push_back({path, write_time_of(path)});
    }
}

// The files folder as the last load left it: none when the layout or its style did not even read.
std::vector<PortHudListedFile> files_folder_listing(const PortHudDesign& design) {
    if (design.layout.filesFolder.empty()) {
        return {};
    }
    return list_folder_files(design.layout.filesFolder, "*");
}

bool files_changed(PortHudDesign& design) {
    const uint64_t now = hud_clock_ms();
    if (now - design.lastCheck < kHudFileCheckMs) {
        return false;
    }
    design.lastCheck = now;
    for (const PortHudListedFile& file : design.rememberedFiles) {
        if (write_time_of(file.path) != file.time) {
            return true;
        }
    }
    if (files_folder_listing(design).size() != design.filesCount) {
        return true;
    }
    return list_parts_files(design.designFolder).size() != design.partsCount;
}

// Reads every event after the design's serial, 64 at a time, handing each to `handle` first.
template <typename Handle>
void read_new_events(PortHudDesign& design, Handle handle) {
    PortHudEvent batch[kEventBatch];
    for (;;) {
        const size_t count = copy_hud_events(design.eventSerial, batch, kEventBatch);
        if (count == 0) {
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            handle(batch[i]);
            design.eventSerial = batch[i].serial;
        }
    }
}

void feed_event(PortHudDesign& design, const PortHudEvent& event) {
    const int trigger = hud_trigger_index(hud_event_kind_name(event.kind));
    if (trigger >= 0) {
        trigger_hud_timelines(design.painter, trigger, "", -1, event.value, event.view, -1, 0);
    }
    if (event.kind == kHudGameStart) {
        design.startSerial = event.serial;
    }
}

// The last game.start among the ring's events, so that a reloaded design plays the current game's events
// again from its start; 0 when none is held.
uint32_t serial_before_last_start() {
    PortHudEvent events[kHudRingSize];
    const size_t count = copy_hud_events(0, events, kHudRingSize);
    uint32_t     found = 0;
    for (size_t i = 0; i < count; ++i) {
        if (events[i].kind == kHudGameStart) {
            found = events[i].serial - 1;
        }
    }
    return found;
}

std::string light_colour_text(const PortHudDesign& design, const PortHudSettings& settings) {
    if (!settings.light.empty()) {
        return settings.light;
    }
    if (!design.layout.lightColour.empty()) {
        return design.layout.lightColour;
    }
    const auto accent = design.layout.palette.find("accent");
    return accent != design.layout.palette.end() ? accent->second : std::string();
}

void take_selection_colour(PortHudDesign& design, const PortHudSettings& settings) {
    design.hasSelectionColour = false;
    std::fill(std::begin(design.selectionColour), std::end(design.selectionColour), 0.0f);
    if (settings.selection.empty()) {
        return;
    }
    const std::string text =
        settings.selection == "light" ? light_colour_text(design, settings) : settings.selection;
    PortHudColour colour;
    if (parse_hud_colour(text, colour)) {
        design.hasSelectionColour = true;
        design.selectionColour[0] = colour.r;
        design.selectionColour[1] = colour.g;
        design.selectionColour[2] = colour.b;
    }
}

// A button pressed as a click would, for a start view whose state differs; a refusal only means the game
// does not offer the button, which the start view then leaves as it is.
void press_to_match(int button, bool now, int32_t value) {
    if (now != (value != 0)) {
        const char* answer = nullptr;
        press_hud_button(button, &answer);
    }
}

}  // namespace

uint64_t hud_clock_ms() {
    return counter_to_ms(clock_counter(), clock_frequency());
}

PortHudDesign* hud_design_slot() {
    return slot().get();
}

void drop_hud_design() {
    slot().reset();
    // No design, no frame drawn from it.
    hud_frame_snapshot() = {};
}

void remember_design_files(PortHudDesign& design, const PortHudSettings& settings) {
    design.rememberedFiles.clear();
    remember(design, settings.layoutFile);
    remember(design, settings.styleFile);
    remember(design, settings.packageFile);
    remember(design, settings.normalLayoutFile);
    design.designFolder                        = folder_of_path(settings.layoutFile);
    const std::vector<PortHudListedFile> parts = list_parts_files(design.designFolder);
    const std::vector<PortHudListedFile> files = files_folder_listing(design);
    design.rememberedFiles.insert(design.rememberedFiles.end(), parts.begin(), parts.end());
    design.rememberedFiles.insert(design.rememberedFiles.end(), files.begin(), files.end());
    design.partsCount = parts.size();
    design.filesCount = files.size();
    design.lastCheck  = hud_clock_ms();
}

void reload_hud_design(PortHudDesign& design, const PortHudSettings& settings) {
    design.key = hud_design_key(settings);
    design.errors.clear();
    design.warnings.clear();
    // The painter reads the layout the load is about to replace; it lets go of it first.
    hud_painter_set_layout(design.painter, nullptr);
    design.plays = false;

    // The package's warnings are kept apart: a second load for the option values empties the report.
    std::vector<std::string> unpacking;
    if (!settings.packageFile.empty()) {
        unpack_hud_package(settings.packageFile, unpacking);
    }
    PortHudReport       report;
    PortHudOptionLookup options;
    if (settings.hasOptions) {
        options = [&settings](const std::string& option) { return hud_option_value(settings, option); };
    }
    const std::string selection = settings.selection == "light" ? settings.light : settings.selection;
    design.plays = load_hud_design_files(settings.layoutFile, settings.styleFile, settings.light, options,
                                         design.layout, report, selection);
    ++design.loadCount;
    report.warnings.insert(report.warnings.begin(), unpacking.begin(), unpacking.end());
    design.errors   = report.errors;
    design.warnings = report.warnings;
    remember_design_files(design, settings);
    write_hud_load_report(settings.layoutFile, settings.styleFile, design.plays, report);
    if (!design.plays) {
        return;
    }
    hud_painter_set_layout(design.painter, &design.layout);
    design.hoveredPanels.assign(design.layout.panels.size(), false);
    design.hiddenSlots = settings.hiddenSlots;
    design.soundOn     = settings.soundOn;
    design.tooltipsOn  = settings.tooltipsOn;
    take_selection_colour(design, settings);
    design.soundCache.clear();
    design.screenWidth    = 0;
    design.screenHeight   = 0;
    design.eventSerial    = serial_before_last_start();
    design.animationClock = hud_clock_ms();
}

void apply_start_views(PortHudDesign& design, const PortHudSettings& settings) {
    if (design.startSerial == 0) {
        return;
    }
    const std::string key = settings.layoutFile + (settings.readInReplay ? "|replay|" : "|game|") +
                            std::to_string(design.startSerial);
    if (key == design.viewKey) {
        return;
    }
    design.viewKey = key;
    // Once the player chose a stats view or page, a later game keeps that choice over the design's.
    const bool keep_stats = design.startSerial != design.viewsSerial && stats_views_touched();
    design.viewsSerial    = design.startSerial;

    // Its own record: the frame's snapshot stays the one the value table is filled from.
    static PortHudSnapshot snapshot;
    take_hud_snapshot(&snapshot);
    for (const PortHudStartState& start : design.layout.start) {
        const bool on = start.value != 0;
        if (start.name == "stats.side" && !keep_stats) {
            set_stats_view(0, on);
        } else if (start.name == "stats.popup" && !keep_stats) {
            set_stats_view(1, on);
        } else if (start.name == "stats.page" && !keep_stats) {
            set_stats_page(start.value);
        } else if (start.name == "replay.tv") {
            if (snapshot.replay != 0) {
                press_to_match(kHudTv, snapshot.tv != 0, start.value);
            }
        } else if (start.name == "replay.follow") {
            press_to_match(kHudFollow, snapshot.follow != 0, start.value);
        } else if (start.name == "minimap.terrain") {
            press_to_match(kHudTerrain, snapshot.minimap_terrain != 0, start.value);
        }
    }
}

// The record is large and read several times a frame, so it lives here.
PortHudSnapshot& hud_frame_snapshot() {
    static PortHudSnapshot snapshot;
    return snapshot;
}

PortHudPainter* pick_hud_design(int32_t width, int32_t height, std::vector<PortHudValue>*& values) {
    PortHudSnapshot& snapshot = hud_frame_snapshot();
    take_hud_snapshot(&snapshot);
    clear_hud_hits();
    if (snapshot.in_game == 0) {
        return nullptr;
    }
    const PortHudSettings& settings = hud_settings();
    if (settings.layoutFile.empty()) {
        return nullptr;
    }
    PortHudDesign& design = design_in_slot();
    if (design.key != hud_design_key(settings) || files_changed(design)) {
        reload_hud_design(design, settings);
    }
    if (!design.plays || !hud_design_active()) {
        return nullptr;
    }
    if (width != design.screenWidth || height != design.screenHeight) {
        hud_painter_set_screen(design.painter, width, height);
        design.screenWidth  = width;
        design.screenHeight = height;
    }
    if (!hud_game_started()) {
        return nullptr;
    }
    detect_replay_hud_events();
    read_new_events(design, [&design](const PortHudEvent& event) { feed_event(design, event); });
    apply_start_views(design, settings);

    const uint64_t now     = hud_clock_ms();
    const uint64_t elapsed = std::min<uint64_t>(now - design.animationClock, kHudAnimationStepMs);
    design.animationClock  = now;
    step_hud_animations(design.painter, static_cast<double>(elapsed));
    for (const PortHudFiredCue& cue : design.painter.firedCues) {
        play_hud_cue(design, cue.sound, cue.volume);
    }

    fill_hud_values(design.values, snapshot);
    values = &design.values;
    return &design.painter;
}

bool prepare_game_hud() {
    if (!gpu_presenter_active()) {
        return false;
    }
    const PortHudSettings& settings = hud_settings();
    if (settings.layoutFile.empty()) {
        return false;
    }
    PortHudDesign& design = design_in_slot();
    if (design.key == hud_design_key(settings)) {
        return design.plays;
    }
    reload_hud_design(design, settings);
    // The console is set up afresh: what happened before belongs to the design that drew it.
    read_new_events(design, [](const PortHudEvent&) {});
    return design.plays;
}

namespace {

// The front end's frame draws a preview the HUD tab posted where the tab's painter asked for it: the items
// recorded after the card's own fill (its outline, what the tab lays over it) go over the design. Without a
// position it goes over everything drawn before.
int32_t preview_at_its_position(int32_t count) {
    const PortHudPreviewRequest* waiting = waiting_hud_preview();
    return waiting != nullptr && waiting->drawPosition >= 0 ? std::min(waiting->drawPosition, count) : count;
}

void draw_taken_preview(plat::gpu::CommandBuffer* cb, plat::gpu::Texture* target, uint32_t width,
                        uint32_t height) {
    if (const std::optional<PortHudPreviewRequest> request = take_hud_preview()) {
        draw_hud_preview(cb, target, width, height, *request);
    }
}

bool hud_preview_registered = false;

void side_insets_for_view(double& left, double& right) {
    hud_side_insets(left, right);
}

// The settings keep the raise whatever design is chosen; only a design on screen raises the map.
double map_raise_for_view() {
    return hud_design_current() ? hud_map_raise() : 0;
}

// The folders beside and below this one ask through hooks of their own: none of them may name the design.
[[maybe_unused]] const bool kHooksSet =
    (console_hud_design_plays = &prepare_game_hud, hud_has_stats_view = &hud_has_stats_view_of,
     replay_seek_calls.seek_control_shown = &hud_has_seek_control,
     view_hud_side_insets = &side_insets_for_view, view_hud_map_raise = &map_raise_for_view,
     present_hud_step = &draw_game_hud, presenter_hud_release = &release_hud_renderer,
     hud_preview_registered = (set_hud_preview(&preview_at_its_position, &draw_taken_preview), true), true);

}  // namespace
