/*
 * Chooses where the camera looks by itself, from unit activity in a replay or from one followed
 * unit. A camera query through tv_aim refreshes the view size, runs a heat update when enough
 * frames have passed, then lets a listener offer a fight ahead, and hands out the aim unless a
 * hold is running. The heat update compares the units with what it remembered of them, scores the
 * grid, moves the focus and frames the events around it. All of this shares one state record,
 * while Follow keeps its own unit pointer; switching either mode on switches the other off.
 */
#include "port/view/port_tv_mode.h"

#include <algorithm>
#include <cmath>

#include "engine/base/local_player.h"
#include "engine/game/game_loop.h"
#include "engine/sprites/CSprite.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/world/map_state.h"
#include "platform/folders.h"
#include "port/view/port_frame_clock.h"
#include "port/view/port_game_view.h"

// Constant-initialised, so a listener that registers from another file's start-up code finds the
// list ready whatever the initialisation order.
constinit EventList<TvLookingAhead, TvLookingAheadPlace> tv_looking_ahead;
constinit TvFightAhead                                   tv_fight_ahead;

namespace {

constexpr double kHoldSeconds        = 6;
constexpr double kFightSwitchSeconds = 2;

// A unit's state at the last update, kept by table index. Damage and death are found by comparing
// with it, as no event reports them here.
struct Remembered {
    bool     seen  = false;
    bool     valid = false;
    uint16_t type  = 0;
    int32_t  x = 0, y = 0, life = 0;
};

struct TvState {
    bool                                     on          = false;
    int8_t                                   environment = -1;  // -1 unread, 0 absent, 1 present
    double                                   hold_until  = 0;
    int32_t                                  columns     = 0;
    int32_t                                  rows        = 0;
    std::vector<float>                       grid;
    std::vector<Remembered>                  memory;
    std::vector<std::pair<int32_t, int32_t>> events;
    // All bits set means no update has run yet, which makes the first one due at once.
    uint32_t                                 last_frame   = 0xFFFFFFFFu;
    int32_t                                  best_column  = -1;
    int32_t                                  best_row     = -1;
    float                                    best_score   = 0;
    int32_t                                  action_x     = 0;
    int32_t                                  action_y     = 0;
    // Game frame of the last update that had events near the best cell; -1 until there is one.
    int64_t                                  action_frame = -1;
    bool                                     has_focus    = false;
    int32_t                                  focus_column = 0;
    int32_t                                  focus_row    = 0;
    double                                   last_switch  = 0;
    double                                   aim_x        = 0;
    double                                   aim_y        = 0;
    double                                   aim_zoom     = 1;
    double                                   view_width   = 640;
    double                                   view_height  = 400;
};
TvState tv;

CUnit*   followed      = nullptr;
uint16_t followed_type = 0;

// Hold and switch delays are counted on this clock and not in game frames, so they do not stretch
// or shrink with the pace of the replay.
double now_seconds() {
    return static_cast<double>(clock_counter()) / static_cast<double>(clock_frequency());
}

// Scores a cell together with its eight neighbours, so that a fight lying across a cell border is
// not split into weaker halves. Neighbours off the map add nothing: a corner cell of a larger grid
// sums four cells.
float cell_sum(int32_t column, int32_t row) {
    float sum = 0;
    for (int32_t r = row - 1; r <= row + 1; ++r) {
        for (int32_t c = column - 1; c <= column + 1; ++c) {
            if (c >= 0 && r >= 0 && c < tv.columns && r < tv.rows) {
                sum += tv.grid[static_cast<size_t>(r) * tv.columns + c];
            }
        }
    }
    return sum;
}

// Negative positions are refused before the division, which rounds toward zero and would put -10
// in cell 0. The pointer goes stale when the grid is assigned anew.
float* cell_at(int32_t x, int32_t y) {
    if (x < 0 || y < 0) {
        return nullptr;
    }
    const int32_t column = x / kTvCell, row = y / kTvCell;
    if (column >= tv.columns || row >= tv.rows) {
        return nullptr;
    }
    return &tv.grid[static_cast<size_t>(row) * tv.columns + column];
}

bool near_cell(int32_t x, int32_t y, int32_t column, int32_t row) {
    return std::abs(x / kTvCell - column) <= 1 && std::abs(y / kTvCell - row) <= 1 && x >= 0 && y >= 0;
}

// The variable is read once and the answer kept. A value starting with 1 switches TV on; another
// value merely records that it is present.
void read_environment() {
    if (tv.environment < 0) {
        auto text      = plat::get_env("VANTRELL_TV");
        tv.environment = text ? 1 : 0;
        if (text && !text->empty() && (*text)[0] == '1') {
            tv.on = true;
        }
    }
}

bool watching_replay() {
    return game_in_progress() && replay_playing;
}

// The units on the map as TV mode sees them.
std::vector<TvUnit> units_on_map() {
    std::vector<TvUnit> units;
    for (CUnit* unit = first_visible_unit(); unit != nullptr; unit = unit->next) {
        TvUnit seen{};
        seen.index = unit_index(unit);
        seen.owner = unit->owner;
        seen.type  = unit->unit_type;
        seen.x     = unit->position_x;
        seen.y     = unit->position_y;
        seen.life  = unit->hit_points + unit->shields;
        seen.alive = unit->sprite != nullptr && unit->hit_points > 0;
        units.push_back(seen);
    }
    return units;
}

void update_when_due() {
    const uint32_t frame = frame_counter;
    if (frame == tv.last_frame) {
        return;
    }
    // With the last update at frame 100, frame 103 waits and 104 is due. Frame 90 gives a
    // difference of -10, so a jump back is caught by the separate test below.
    const bool advanced  = static_cast<int32_t>(frame - tv.last_frame) >= 4 || tv.last_frame == 0xFFFFFFFFu;
    const bool went_back = tv.last_frame != 0xFFFFFFFFu && frame < tv.last_frame;
    if (!advanced && !went_back) {
        return;
    }
    tv.last_frame = frame;
    tv_update_heat(units_on_map(), map_size.width_tiles * 32, map_size.height_tiles * 32, frame);
}

// A fight ahead that a listener knows of becomes the place watched by the director's rules.
void look_ahead() {
    // Cleared before the listeners are asked, so an answer from an earlier call cannot be taken
    // again when nobody answers now.
    tv_fight_ahead = {};
    tv_looking_ahead.raise({frame_counter});
    const TvFightAhead fight = tv_fight_ahead;
    if (!fight.found || fight.x < 0 || fight.y < 0) {
        return;
    }
    const int32_t column = fight.x / kTvCell, row = fight.y / kTvCell;
    const double  now = now_seconds();
    const bool    far =
        !tv.has_focus || std::abs(column - tv.focus_column) > 1 || std::abs(row - tv.focus_row) > 1;
    // The fight's heat is weighed against a sum over nine cells, so a listener has to give it on
    // that scale.
    const bool hotter = !tv.has_focus || fight.heat > cell_sum(tv.focus_column, tv.focus_row);
    if (!far || !hotter || (tv.has_focus && now - tv.last_switch < kFightSwitchSeconds)) {
        return;
    }
    tv.has_focus    = true;
    tv.focus_column = column;
    tv.focus_row    = row;
    tv.last_switch  = now;
    // The zoom stays as it was; the next heat update frames the new focus afresh, from events near
    // it or from its cell.
    tv.aim_x        = fight.x;
    tv.aim_y        = fight.y;
}

}  // namespace

// Returns the state before the toggle, not the new one. The environment is read first, since a
// later first read could switch TV on again over the player's choice. Dropping the focus lets the
// next update pick a place without the switch delay.
bool toggle_tv_mode() {
    read_environment();
    const bool was = tv.on;
    tv.hold_until  = 0;
    tv.has_focus   = false;
    tv.on          = !tv.on;
    if (tv.on) {
        follow_off();
    }
    return was;
}

bool tv_mode_on() {
    read_environment();
    return tv.on;
}

void tv_hold() {
    if (tv.on) {
        tv.hold_until = now_seconds() + kHoldSeconds;
    }
}

void set_tv_view_size(double width, double height) {
    tv.view_width  = width;
    tv.view_height = height;
}

void tv_update_heat(const std::vector<TvUnit>& units, int32_t map_width, int32_t map_height, uint32_t frame) {
    // Rounded up so that a partial cell at the edge still counts: 4096 pixels make 11 columns.
    const int32_t columns = (map_width + kTvCell - 1) / kTvCell;
    const int32_t rows    = (map_height + kTvCell - 1) / kTvCell;
    // A map of another size starts afresh; with the memory cleared, the first sight of a unit
    // there cannot pass for damage.
    if (columns != tv.columns || rows != tv.rows) {
        tv.columns = columns;
        tv.rows    = rows;
        tv.grid.assign(static_cast<size_t>(std::max(0, columns * rows)), 0.0f);
        tv.memory.clear();
        tv.has_focus = false;
    }
    // Decay comes before this update's additions, which therefore enter whole. A hit worth 6 has
    // faded to about 3.1 four updates later.
    for (float& cell : tv.grid) {
        cell *= 0.85f;
    }
    tv.events.clear();
    std::vector<bool> seen_now(tv.memory.size(), false);
    for (const TvUnit& unit : units) {
        // A dead unit still in the list is skipped without being marked as seen, so the loop over
        // the memory below counts it as gone in this same update.
        if (unit.owner > 7 || !unit.alive) {
            continue;
        }
        // Growing the memory can move it, so the reference to the unit's slot is taken after this.
        if (unit.index >= tv.memory.size()) {
            tv.memory.resize(unit.index + 1);
            seen_now.resize(unit.index + 1, false);
        }
        seen_now[unit.index] = true;
        Remembered& memory   = tv.memory[unit.index];
        if (float* cell = cell_at(unit.x, unit.y); cell != nullptr) {
            *cell += 0.05f;
            // The type must match because a table record can be reused: a new unit with less life
            // than the old one is not a hit. The size of the loss does not matter, so 100 to 99
            // and 100 to 10 both add 6.
            if (memory.valid && memory.type == unit.type && unit.life < memory.life) {
                *cell += 6;
                tv.events.emplace_back(unit.x, unit.y);
            }
        }
        memory = {true, true, unit.type, unit.x, unit.y, unit.life};
    }
    for (size_t index = 0; index < tv.memory.size(); ++index) {
        Remembered& memory = tv.memory[index];
        if (!memory.valid || seen_now[index]) {
            continue;
        }
        // Gone since the last update: it died or left the map.
        if (float* cell = cell_at(memory.x, memory.y); cell != nullptr) {
            *cell += 8;
            tv.events.emplace_back(memory.x, memory.y);
        }
        // Forgetting the unit makes its loss count once and not again at the next update.
        memory = {};
    }
    tv.best_column = tv.best_row = -1;
    tv.best_score                = 0;
    for (int32_t r = 0; r < tv.rows; ++r) {
        for (int32_t c = 0; c < tv.columns; ++c) {
            const float sum = cell_sum(c, r);
            // The first cell is taken even at a score of 0, so a grid with cells always yields a
            // best one. On a tie the earlier cell in row order stays.
            if (tv.best_column < 0 || sum > tv.best_score) {
                tv.best_column = c;
                tv.best_row    = r;
                tv.best_score  = sum;
            }
        }
    }
    if (tv.best_column < 0) {
        return;
    }
    int64_t sum_x = 0, sum_y = 0, near = 0;
    for (const auto& [x, y] : tv.events) {
        if (near_cell(x, y, tv.best_column, tv.best_row)) {
            sum_x += x;
            sum_y += y;
            ++near;
        }
    }
    // Without events near the best cell the previous action point and its frame stay, and
    // tv_action_point lets them age out.
    if (near > 0) {
        tv.action_x     = static_cast<int32_t>(sum_x / near);
        tv.action_y     = static_cast<int32_t>(sum_y / near);
        tv.action_frame = frame;
    }
    // A best cell next to the focus is the same place, so a fight drifting over a border does not
    // make the camera jump.
    const bool far = !tv.has_focus || std::abs(tv.best_column - tv.focus_column) > 1 ||
                     std::abs(tv.best_row - tv.focus_row) > 1;
    if (far) {
        const double now     = now_seconds();
        const double since   = now - tv.last_switch;
        const float  watched = tv.has_focus ? cell_sum(tv.focus_column, tv.focus_row) : 0;
        // With 10 at the watched place, a score of 13 wins once 4.5 s have passed and 31 once 2 s
        // have; 11 does not win.
        if (!tv.has_focus || (since > 4.5 && tv.best_score > 1.2f * watched) ||
            (since > 2 && tv.best_score > 3 * watched)) {
            tv.has_focus    = true;
            tv.focus_column = tv.best_column;
            tv.focus_row    = tv.best_row;
            tv.last_switch  = now;
        }
    }
    // The box spans the events around the focus, which may be a different place from the best cell
    // while a switch is waiting.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool    any = false;
    for (const auto& [x, y] : tv.events) {
        if (!near_cell(x, y, tv.focus_column, tv.focus_row)) {
            continue;
        }
        left   = any ? std::min(left, x) : x;
        top    = any ? std::min(top, y) : y;
        right  = any ? std::max(right, x) : x;
        bottom = any ? std::max(bottom, y) : y;
        any    = true;
    }
    // A quiet focus is framed by its own cell: column 2, row 1 gives the aim 960, 576.
    if (!any) {
        left   = tv.focus_column * kTvCell;
        top    = tv.focus_row * kTvCell;
        right  = left + kTvCell;
        bottom = top + kTvCell;
    }
    tv.aim_x = (left + right) / 2.0;
    tv.aim_y = (top + bottom) / 2.0;
    if (tv.view_width <= 0 || tv.view_height <= 0) {
        tv.aim_zoom = 1;
    } else {
        // The box gets a margin of 256 by 192 pixels in total, and the larger ratio wins so that
        // both sides fit. A quiet cell in a 640 by 400 view gives 640/640 and 576/400, so the zoom
        // is 1.44.
        const double zoom =
            std::max((right - left + 256) / tv.view_width, (bottom - top + 192) / tv.view_height);
        tv.aim_zoom = std::clamp(zoom, 1.0, 3.0);
    }
}

// The order matters: the size is set before the update that computes the zoom from it, and the
// look ahead follows so that it compares with current heat and its aim is not overwritten. Both
// run during a hold too, so the aim is up to date when the hold ends. On false the outputs are
// left untouched.
bool tv_aim(double* x, double* y, double* zoom) {
    read_environment();
    if (!tv.on || !watching_replay()) {
        return false;
    }
    double width = 0, height = 0;
    view_size(&width, &height);
    set_tv_view_size(width, height);
    update_when_due();
    look_ahead();
    if (!tv.has_focus || now_seconds() < tv.hold_until) {
        return false;
    }
    *x    = tv.aim_x;
    *y    = tv.aim_y;
    *zoom = tv.aim_zoom;
    return true;
}

// Works with TV off as well, since it runs the update itself. The point is refused once it is more
// than 24 game frames old.
bool tv_action_point(int32_t* x, int32_t* y, float* score) {
    if (!watching_replay()) {
        return false;
    }
    update_when_due();
    if (tv.best_column < 0 || tv.action_frame < 0 ||
        static_cast<int64_t>(frame_counter) - tv.action_frame > 24) {
        return false;
    }
    *x     = tv.action_x;
    *y     = tv.action_y;
    *score = tv.best_score;
    return true;
}

float tv_cell(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= tv.columns || row >= tv.rows) {
        return 0;
    }
    return tv.grid[static_cast<size_t>(row) * tv.columns + column];
}

bool tv_focus(int32_t* column, int32_t* row) {
    *column = tv.has_focus ? tv.focus_column : -1;
    *row    = tv.has_focus ? tv.focus_row : -1;
    return tv.has_focus;
}

// The outputs are written even when it returns false; the column and row are then -1.
bool tv_best_cell(int32_t* column, int32_t* row, float* score) {
    *column = tv.best_column;
    *row    = tv.best_row;
    *score  = tv.best_score;
    return tv.best_column >= 0;
}

void tv_planned_aim(double* x, double* y, double* zoom) {
    *x    = tv.aim_x;
    *y    = tv.aim_y;
    *zoom = tv.aim_zoom;
}

void reset_tv_mode() {
    tv = TvState{};
    follow_off();
}

// --- Follow ---

bool follow_unit(CUnit* unit) {
    // A refused unit leaves the current follow and TV mode as they were.
    if (unit == nullptr || unit->sprite == nullptr || unit->hit_points <= 0) {
        return false;
    }
    followed      = unit;
    // The pointer refers to a table record that may later hold another unit; a changed type is how
    // follow_aim notices.
    followed_type = unit->unit_type;
    tv.on         = false;
    return true;
}

// While a unit is followed this just stops, even if the console shows another one; a second call
// then follows that one.
void toggle_follow() {
    if (followed != nullptr) {
        follow_off();
        return;
    }
    follow_unit(console_shown_unit());
}

bool follow_aim(double* x, double* y) {
    if (followed == nullptr) {
        return false;
    }
    // The game is checked first, so the record is not read after a game has ended. A failed check
    // ends the follow for good instead of waiting for the unit to return.
    if (!game_in_progress() || followed->sprite == nullptr || followed->hit_points <= 0 ||
        followed->unit_type != followed_type) {
        follow_off();
        return false;
    }
    *x = followed->sprite->x;
    *y = followed->sprite->y;
    return true;
}

bool following() {
    return followed != nullptr;
}

void follow_off() {
    followed      = nullptr;
    followed_type = 0;
}
