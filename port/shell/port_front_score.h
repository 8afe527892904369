// The score screen (screen 8): after every game the new front end shows, over its backdrop, one panel with
// the game's outcome and a line about the game and the local player, four tabs of figures, the players' table
// in the default order with figures that count up, and a foot with the elapsed time, the table's display
// choices, Save Replay and OK. A preview record of a named shape shows the same screen without a game.
//
// One screen exists at a time; its state lives from one opening to the next (the density survives every
// opening of a run). Main thread only, inside the front end's frame loop.
#pragma once

#include <cstdint>
#include <string>

#include "port/replay/port_game_record.h"

// The screen's result once the player confirms.
inline constexpr int32_t kScoreDone = 31;

// score_open: the screen shows a copy of the record, its view reset (tab Overview, default order, no list
// mode chosen, the entrance from its start) and the count-up started from zero; one line in the front log.
void score_open(const PortGameRecord& record, bool preview);
// score_layout: this frame's count-up step, then the whole screen laid out inside the current root.
void score_layout();
// score_keys: this frame's keys (V U T R, Left and Right, Space, D, G, S, O, Enter, Escape); always true.
bool score_keys();
// score_result: 0 while the screen runs, 31 once the player confirmed.
int32_t score_result();
// score_close: every figure jumps to its target and every sound effect stops.
void score_close();
// score_frame: the front end's content of screen 8: the keys, then the layout.
void score_frame();
// score_format_time: a duration as "mm:ss" below an hour, else "h:mm:ss"; negative counts as 0.
std::string score_format_time(int32_t seconds);

// What a test reads of the screen: the copy of the record, the shown tab, the density, the list mode in
// force, whether the count-up runs and the value a player's figure in a column of the shown tab shows.
const PortGameRecord& score_record();
int32_t               score_tab();
int32_t               score_density();
int32_t               score_list_mode();
bool                  score_counting();
int64_t               score_shown_figure(int32_t player, int32_t column);
// score_head_texts: the title, its colour (0xRRGGBB), the game line and the local player's note as this
// frame laid them out (the note empty without a local player).
struct ScoreHead {
    std::string title;
    uint32_t    title_colour = 0;
    std::string game_line;
    std::string local_name;
    std::string local_note;
};
const ScoreHead& score_head();
// score_default_order: the players' indices in the default order of the tab.
void score_default_order(int32_t tab, int32_t* order, int32_t count);

// score_reset: the state as at the program's start (tests).
void score_reset();
