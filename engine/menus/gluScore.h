// The score screen (screens 14 to 19 of the menu loop), reached after every game: the players' results in
// four tabs whose bars count up, the game's duration and the replay's save button; and the score rows
// prepared at the start of each game and the league record of a finished one.
#pragma once

#include <cstddef>
#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct DlgRect;

inline constexpr const char* kScoreFile        = "rez\\gluScore.bin";
inline constexpr int         kScoreRowCount    = 8;
inline constexpr int         kScoreTabCount    = 4;
inline constexpr int64_t     kScoreInactiveKey = -2147483647;

struct ScorePlayer {
    char    name[25];
    char    team[30];
    int32_t leader;
    int32_t id;    // the network id
    int32_t type;  // the slot type
    uint8_t race;
    int32_t slot;
};

// One of a row's four counting values: the total (0) and the three figures.
struct ScoreValue {
    uint32_t target;
    uint64_t target_scaled;
    uint64_t shown_scaled;
    uint32_t multiplier;
};

struct ScoreRow {
    bool       active;
    int        player;  // index of its ScorePlayer
    ScoreValue values[4];
    char       texts[4][128];
    int64_t    key;
};

// The score look of a race and result: row race × 2 + 1 for a victory (always 1 for a watched replay).
struct ScoreLook {
    int         screen;
    const char* folder;
    int         music;
};
const ScoreLook& score_look(int race, bool victory, bool replay);

// score_multiplier: 16 for 1..28, 8 for 29..128, else 1 (small values count up in more steps).
uint32_t score_multiplier(uint32_t value);
void     score_value_set(ScoreValue* value, uint32_t target);
// score_value_step: one 20 ms step toward the target; true when it moved.
bool score_value_step(ScoreValue* value);
// score_duration_text: "%02d:%02d" below an hour, "%d:%02d:%02d" from an hour on.
void score_duration_text(uint32_t seconds, char* out, size_t size);

// The players prepared at the start of a game, and their count.
void               prepare_score_players();
int                score_player_count();
const ScorePlayer* score_player(int index);
void               forget_score_players();
// score_tab_figures: the three figures and the total (out[0]) of a slot on a tab.
void score_tab_figures(int tab, int slot, uint32_t out[4]);
// score_fill_rows: the active rows of the prepared players on a tab.
void score_fill_rows(ScoreRow* rows, int tab);
// score_sort_key: a row's key among the results (per network id) and the local result; 64 bits, so that a
// large total does not overflow the winners' lift.
int64_t score_sort_key(const ScoreRow& row, int position, const uint32_t* results, uint32_t local_result,
                       int local_id);
// score_sort_rows: descending by key, an earlier row first on equal keys; the figures' maxima in maxima.
void score_sort_rows(ScoreRow* rows, int count, const uint32_t* results, uint32_t local_result, int local_id,
                     uint32_t maxima[4]);

void set_score_saved_game_flag(bool flag);
void set_score_colour_remap(int colour, uint8_t value);
bool write_league_record(char* map_text, size_t map_size, char* record, size_t record_size);

// The screen and its parts.
void glue_score();
int  score_dialog_callback(DialogControl* dialog, DialogEvent* event);
int  score_tab_proc(DialogControl* control, DialogEvent* event);
void score_select_tab(DialogControl* tab);
void score_count_tick(DialogControl* dialog, uint16_t id);
int  score_save_replay_proc(DialogControl* control, DialogEvent* event);
// The rows of the tab on screen (for tests).
const ScoreRow* score_rows();
int             score_selected_tab();
// The row controls' draw routines and handlers: the figures' bars (score_bar_length: the bar of a value
// against its column's maximum over a width), the player's icon and names, the total in its box, the tabs.
int  score_bar_length(uint32_t value, uint32_t maximum, int width);
void score_bar_draw(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void score_player_draw(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void score_total_draw(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
void score_tab_draw(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
int  score_inset_proc(DialogControl* control, DialogEvent* event);
int  score_box_proc(DialogControl* control, DialogEvent* event);
