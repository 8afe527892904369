// TV mode and Follow: two aims for the camera that it takes by itself.
//
// TV mode watches a replay the way a director would: the map is divided into cells of 384 x 384 pixels that
// gather activity from the units in them (a little for being there, more for taking damage and for dying),
// the activity decays by 0.85 every update (about every fourth game frame), and the camera moves to the
// busiest place only when a new place is clearly busier: 1.2 times the watched one after 4.5 s, or 3 times
// after 2 s. After the player moves the view TV holds still for 6 s. Follow keeps one unit in the middle of
// the view until it dies or its record is reused.
//
// Both only read the unit table; nothing here changes game state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/event_list.h"

struct CUnit;

inline constexpr int32_t kTvCell = 384;

// One unit as TV mode sees it: its 1-based table index, owner, type, map position, life (hit points +
// shields) and whether it counts (it has a sprite and positive hit points).
struct TvUnit {
    uint32_t index;
    uint8_t  owner;
    uint16_t type;
    int32_t  x;
    int32_t  y;
    int32_t  life;
    bool     alive;
};

bool toggle_tv_mode();
bool tv_mode_on();
// tv_hold: while TV is on, it does not move the camera for the next 6 s.
void tv_hold();
// tv_aim: TV's point and zoom for the camera, false when it has none (off, not a replay, held, no focus).
bool tv_aim(double* x, double* y, double* zoom);
bool tv_action_point(int32_t* x, int32_t* y, float* score);

// TV mode's director looks ahead of the shown frame for a fight it cannot see yet: a watch of a live match
// whose room saw the fighting live answers in tv_fight_ahead. The director takes it when it has no place, or
// when the fight lies more than a cell away and is hotter than the place watched, at most every 2 s.
struct TvLookingAhead {
    uint32_t frame = 0;
};
enum class TvLookingAheadPlace {
    room_watch,  // the seat's watch of a live room match
    count
};
extern EventList<TvLookingAhead, TvLookingAheadPlace> tv_looking_ahead;
struct TvFightAhead {
    bool    found = false;
    int32_t x     = 0;
    int32_t y     = 0;
    float   heat  = 0;
};
extern TvFightAhead tv_fight_ahead;

// tv_update_heat: one activity update over the units on the map (its size in pixels) at the game frame.
void tv_update_heat(const std::vector<TvUnit>& units, int32_t map_width, int32_t map_height, uint32_t frame);
// tv_view_size: the classic view's width and height that TV frames the action for.
void set_tv_view_size(double width, double height);
// What the last update found: the grid's cell value, the best cell and the focus (-1 when none).
float tv_cell(int32_t column, int32_t row);
bool  tv_focus(int32_t* column, int32_t* row);
bool  tv_best_cell(int32_t* column, int32_t* row, float* score);
// tv_planned_aim: the aim and zoom the last update framed (whether or not the hold lets it be taken).
void tv_planned_aim(double* x, double* y, double* zoom);
// reset_tv_mode: off, no grid, no memory, no focus, the environment read again (tests; a new run).
void reset_tv_mode();

// Follow.
void toggle_follow();
bool follow_aim(double* x, double* y);
bool following();
void follow_off();
// follow_unit: follows this unit (the console's shown one for toggle_follow); false when it cannot be.
bool follow_unit(CUnit* unit);
