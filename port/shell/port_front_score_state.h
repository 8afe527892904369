// The score screen's state as its parts share it: the screen (port_front_score), its table
// (port_front_score_table) and its rows (port_front_score_rows) read one record, which the screen resets at
// each opening. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/replay/port_game_record.h"
#include "port/shell/port_front_score.h"

struct ScoreCountValue {
    int64_t shown  = 0;
    int64_t target = 0;
    int32_t factor = 1;
};

struct ScoreState {
    PortGameRecord               record;
    bool                         preview   = false;
    int32_t                      result    = 0;
    int32_t                      tab       = 0;
    int32_t                      sort      = -1;  // the clicked column, -1 the default order
    int32_t                      direction = 1;   // 1 larger first, -1 smaller first
    int32_t                      density   = 0;   // kept from one opening to the next
    int32_t                      list_mode = -1;
    std::vector<uint8_t>         marked;
    std::vector<uint8_t>         open_teams;
    bool                         teams_prepared = false;
    bool                         first_frame    = true;
    float                        scroll[2]      = {};  // each list column's offset, pixels
    std::vector<ScoreCountValue> counts;               // (players, then teams) x 4 columns
    bool                         counting      = false;
    int32_t                      store_ms      = 0;
    bool                         clock_started = false;
    uint64_t                     last_ms       = 0;
    float                        entrance      = 0;
    uint64_t                     entrance_ms   = 0;
    ScoreHead                    head;
    std::vector<ScoreRowShown>   rows_shown;  // this frame's rows as laid out
};

ScoreState& score_state();

// A player's or a team's figure of a tab's column; a team's is the sum over its players, or its first
// player's when the record says the team's players share theirs.
int64_t score_player_figure(int32_t player, int32_t tab, int32_t column);
int64_t score_team_figure(int32_t team, int32_t tab, int32_t column);
// score_team_class: 2 when a player of the team won, 0 when it has players and all were defeated, else 1.
int32_t score_team_class(int32_t team);
// The value a figure shows now: entity is a player, or the player count plus a team.
int64_t score_shown_value(int32_t entity, int32_t column);

// A row's layout in kit units: left and right padding, the gap between cells, the rank cell (0: none), the
// name cell and the score cell. Kind 2 takes the team layout, kind 3 the compact one moved right; kinds 0
// and 1 the layout of the density.
struct ScoreRowLayout {
    float left, right, gap, rank, name, score;
};
ScoreRowLayout score_row_layout(int32_t kind, int32_t density);

// score_paint_chevron: a chevron in the paint's face colour pointing down, up or right (flags).
inline constexpr uint32_t kScoreChevronDown  = 1;
inline constexpr uint32_t kScoreChevronUp    = 2;
inline constexpr uint32_t kScoreChevronRight = 4;
struct PortUiPaint;
void score_paint_chevron(float x, float y, float w, float h, const PortUiPaint& paint);

// The table's box inside the panel, and one row of it (port_front_score_rows).
void score_table(float width, float height);
void score_row(const ScoreRowEntry& entry, int32_t density, int32_t number, float height, float bottom_gap,
               bool small, int32_t rank);
