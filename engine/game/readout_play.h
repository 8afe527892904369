// The readout of a mod while a game runs: its clock, what it remembers of the unit the panel shows and of the
// last status or kill, the running effects with the events that start them, a script's vq.readout.fx, and
// the states the effects draw each frame.
//
// None of this is game state: readout_frame runs inside the simulation's frame but changes only the
// readout's own records, so the per-frame hashes never see it. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/UnitId.h"
#include "port/data/port_readout.h"

struct CUnit;
struct PortJson;
struct PortUnitReadout;

// The unit panel's parts, by index: their classic control ids and boxes in the unit panel's pixels.
inline constexpr int32_t kReadoutParts = 7;
struct ReadoutPartBox {
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool    operator==(const ReadoutPartBox&) const = default;
};
int32_t        readout_part_control_id(int32_t part);  // 0 outside 0..6
ReadoutPartBox readout_part_box(int32_t part);         // all zero outside 0..6

// active_readout: the readout in use, null while no mod's readout is defined.
const PortReadout* active_readout();

// readout_clock: seconds of game time since the game's start, counted in whole frames so that a long game
// does not drift from frames / 24.
double  readout_clock();
int64_t readout_frames();

// readout_frame: one game frame of the readout: the clock, the end of effects whose time is up, the watcher.
// The frame driver calls it after the mod's statuses and scripts.
void readout_frame();
// reset_readout_play: everything above forgotten (the reset of a game's set-up calls it), with the console's
// readout texts through their hook.
void reset_readout_play();
extern void (*readout_texts_reset_hook)();

// What the readout remembers of the last status added to, or kill made by, the shown unit.
struct ReadoutEventMemory {
    double      time = -1e9;
    std::string status;
    bool        kill = false;
};
const ReadoutEventMemory& readout_event_memory();
void                      note_status_event(const std::string& status, bool kill);

// The watcher's memory of the unit the panel shows; the five sums are each status's value times its stacks,
// in 64 bits so a mod's large values cannot wrap.
struct ReadoutWatch {
    bool                     watching   = false;
    UnitId                   unit       = 0;
    int32_t                  hit_points = 0, shields = 0, kills = 0, life = 0, energy = 0;
    std::vector<std::string> status_names;
    int64_t                  armour_sum = 0, damage_sum = 0, cooldown_sum = 0, life_sum = 0, speed_sum = 0;
};
const ReadoutWatch& readout_watch();
// watch_readout_unit: compares the shown unit with what was remembered and raises the readout's events.
void watch_readout_unit();

// The readout's events, in the order of PortReadoutFx::on.
enum ReadoutEvent : int32_t {
    kReadoutSelected    = 0,
    kReadoutDamaged     = 1,
    kReadoutHealed      = 2,
    kReadoutStatusAdded = 3,
    kReadoutStatChanged = 4,
    kReadoutKill        = 5,
};

// One running effect on a part of the panel.
struct PortReadoutEffect {
    int32_t           fx_index = -1;  // the readout's fx entry, -1 for a script's
    int32_t           style    = 0;
    int32_t           part     = 0;
    double            start = 0, time = 0.25, hold = 0;
    int32_t           value = 0;
    std::string       text;
    PortReadoutColour colour;
    double            rate = 1, every = 0, size = 0, light = 0.5;
    bool              glint = false, glow = false, from_right = true;
    std::string       slot_stat;
    int32_t           roll_life = -1, roll_shields = -1, roll_energy = -1;
    std::string       status;
};
inline constexpr size_t kReadoutMaxEffects = 24;

const std::vector<PortReadoutEffect>& readout_effects();
// readout_effects_unit: the unit whose effects run; 0 for none.
UnitId readout_effects_unit();
// start_readout_event: the readout's fx entries that listen to the event, started for the unit.
void start_readout_event(const CUnit* unit, int32_t event, int32_t value);
// add_readout_effect: appended; the oldest drops out of a full list.
void add_readout_effect(PortReadoutEffect effect);
// readout_roll_progress: the newest running roll on the part and how far it has come (0..1).
bool readout_roll_progress(int32_t part, double* fraction, const PortReadoutEffect** effect);
// ease_out_cubic: the figure a roll from `from` to `to` shows at fraction t.
int32_t ease_out_cubic(int32_t from, int32_t to, double t);

// reduce_motion_on: the player's "reduceMotion" setting is on. readout_motion_style: the style to play under
// it, -1 for none (a moving style plays as a glow or a light, or not at all).
bool    reduce_motion_on();
int32_t readout_motion_style(int32_t style, bool glow, bool glint);

// copy_text_cut_utf8: at most size - 1 bytes and a NUL, cut before a character that would not fit whole;
// nothing is written for size 0.
void copy_text_cut_utf8(char* buffer, size_t size, std::string_view text);

// The rotation of the kills box as the console last showed it: the index, the entries and the status of the
// shown line (empty for the kills line).
struct ReadoutRotation {
    int32_t     index = 0, count = 0;
    std::string status;
};
ReadoutRotation& readout_rotation();
// status_line_in_turn: which of `count` entries shows now; `lines` holds one entry each, null for an entry
// without a line (the classic text, the kills line).
int32_t status_line_in_turn(int32_t count, const PortReadoutLine* const* lines, bool kill_first);
// rotated_status_line: the shown unit's displayed line whose status the kills box shows now; null for none.
const PortReadoutLine* rotated_status_line();

// The readout's area in HUD designs, in pixels, never below the classic panel's 270 x 92.
struct ReadoutAreaSize {
    int32_t width = 270, height = 92;
};
ReadoutAreaSize readout_area_size();
// set_readout_area_size: the HUD's readout element's size, given every frame; held between 270 x 92 and
// 8,192 a side (a HUD file gives them). load_readout puts back 270 x 92.
void set_readout_area_size(int32_t width, int32_t height);
// readout_area: the rectangle, in the panel's units, that the readout's extra rows fill: right of the panel
// from a width of 380, else below it from a height of 114; false when there is none (or it would be under 60
// wide or 14 high).
bool readout_area(double* x, double* y, double* width, double* height);
// readout_area_usable: the readout draws its own status lines into an area (a defined readout with
// add_lines and lines_each, and an area to draw them in).
bool readout_area_usable();

// readout_is_shown: the readout takes the place of the classic unit panel now.
bool readout_is_shown();
// The console above tells whether a HUD design draws the game's console.
extern bool (*readout_design_active_hook)();
// cached_unit_readout: the unit's readout as last built, built anew when it is stale.
const PortUnitReadout* cached_unit_readout(const CUnit* unit);

// readout_fx_apply: vq.readout.fx of readout(unit): the named effect with its arguments (JSON, null for
// none) added for the unit when it is the shown one. False with `error` for an unknown effect or part.
bool readout_fx_apply(const CUnit* unit, const char* name, const PortJson* arguments, std::string* error);

// What one effect draws now.
struct PortReadoutEffectState {
    int32_t     style    = 0;
    bool        steady   = false;
    double      progress = 0, elapsed = 0, phase_time = 0;
    double      time = 0.25, hold = 0, rate = 1, every = 0, size = 0, light = 0.5;
    bool        glint = false, glow = false, from_right = true;
    int32_t     event_value = 0;
    double      while_value = 0;
    bool        has_colour  = false;
    uint32_t    rgb         = 0xFFFFFF;
    std::string text;    // at most 63 bytes
    std::string status;  // at most 31 bytes
};
inline constexpr int32_t kReadoutStatesRoom = 6;
// collect_part_effects: up to `room` states of the part now: running effects newest first (those whose slot
// stat is `slot`), then the readout's steady effects whose test holds.
int32_t collect_part_effects(int32_t part, const char* slot, PortReadoutEffectState* states, int32_t room);

// What the effects draw on: filled rectangles and texts, in the readout's units.
class ReadoutPainter {
public:
    virtual ~ReadoutPainter()        = default;
    virtual void fill(double x, double y, double width, double height, uint32_t rgb, double alpha,
                      double radius) = 0;
    virtual void text(double x, double y, std::string_view text, double size, uint32_t rgb, double alpha,
                      bool bold)     = 0;
};
// draw_effect: one state in a box; pass 0 under the rest of the readout, pass 1 (rising texts) over it.
void draw_effect(ReadoutPainter& painter, const PortReadoutEffectState& state, double x, double y, double w,
                 double h, uint32_t part_colour, int pass);
void draw_glow_rings(ReadoutPainter& painter, double x, double y, double w, double h, uint32_t rgb,
                     double strength, double size);
void draw_glint(ReadoutPainter& painter, double x, double y, double w, double h, uint32_t rgb,
                double strength, double position);
// draw_part_effects: every part's states in its box (and each stat slot's in `slot_box`'s, when given).
void draw_part_effects(ReadoutPainter& painter, const PortUnitReadout& record, const CUnit* unit, int pass,
                       bool (*slot_box)(int slot, ReadoutPartBox* box));
// status_line_alpha: 0.35 while a steady blink holds the line, else 1. status_line_slide: the share of a
// status's slide still to run (0..1), with its side.
double status_line_alpha(const PortReadoutLine& line);
double status_line_slide(const std::string& status, bool* from_right);
