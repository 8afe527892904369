// The score screen (screen 8): after every game the new front end shows, over its backdrop, one panel with
// the game's outcome and a line about the game and the local player, four tabs of figures, the table of
// players or teams, sorted by a clicked column, whose figures count up, and a foot with the elapsed time, the
// table's display choices, Save Replay and OK. A preview record of a named shape shows the same screen
// without a game.
//
// One screen exists at a time; its state lives from one opening to the next (the density survives every
// opening of a run). Main thread only, inside the front end's frame loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/replay/port_game_record.h"

// The screen's result once the player confirms.
inline constexpr int32_t kScoreDone = 31;

// score_open: the screen shows a copy of the record, its view reset (tab Overview, default order, no list
// mode chosen, the entrance from its start) and the count-up started from zero; one line in the front log.
void score_open(const PortGameRecord& record, bool preview);
// score_layout: this frame's count-up step, then the whole screen laid out inside the current root.
void score_layout();
// score_keys: this frame's keys (V U T R, Left and Right, Space, D, G, S, O, Enter, Escape; only Escape
// while the Save Replay dialog is open); always true.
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

// The table's rows: kind 0 a player row ("scrow"), 1 a team band ("scband"), 2 a team row that folds open
// ("scfold"), 3 a player under an open team, or without a team in the Teams list ("scsub"); index the
// player's or the team's.
struct ScoreRowEntry {
    int32_t kind                                   = 0;
    int32_t index                                  = 0;
    bool    operator==(const ScoreRowEntry&) const = default;
};
// score_player_before, score_team_before: a is listed before b, by the clicked column of the shown sort
// when use_column is set and a column is clicked, else by result class, score of the tab and slot (team
// index); ties go to the lower slot (team index).
bool score_player_before(int32_t a, int32_t b, bool use_column, int32_t tab);
bool score_team_before(int32_t a, int32_t b, bool use_column, int32_t tab);
// score_player_place: the player's 1-based place among all players in the default order of the tab.
int32_t score_player_place(int32_t player, int32_t tab);
// score_build_rows: the rows of the list in force, players without a team after every team.
std::vector<ScoreRowEntry> score_build_rows();
// score_table_density: the density in force: Rows in the Teams list; else the chosen one, or for Auto Rows up
// to 8 players, Compact up to 24, Columns above.
int32_t score_table_density();
// score_left_rows: how many of the rows the left list column takes in the Columns density.
int32_t score_left_rows(const std::vector<ScoreRowEntry>& rows);
// score_sort_column and score_sort_direction: the clicked column (-1 none) and its direction.
int32_t score_sort_column();
int32_t score_sort_direction();
// score_scroll: a list column's scroll offset in pixels.
float score_scroll(int32_t list_column);
// The status lines of a player and of a team.
std::string score_player_status(int32_t player);
std::string score_team_status(int32_t team);

// What one row showed in the last frame: its list column and height, whether it is marked, the texts and the
// colours (0xRRGGBB) of its rank, badge, name, status line and figures, and the fill of its three bars (0 to
// 1).
struct ScoreRowShown {
    ScoreRowEntry entry;
    int32_t       list_column = 0;
    float         height      = 0;
    bool          card        = false;
    bool          small       = false;
    bool          marked      = false;
    std::string   rank;
    std::string   badge;
    std::string   name;
    std::string   status;
    uint32_t      status_colour = 0;
    std::string   figures[3];
    float         bars[3] = {};
    std::string   score;
    uint32_t      score_colour = 0;
};
const std::vector<ScoreRowShown>& score_rows_shown();

// score_reset: the state as at the program's start (tests).
void score_reset();
