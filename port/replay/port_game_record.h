// The record of one game as the score screen shows it: the players in slot order with their names, races,
// colours, computer levels, forces, results, the game second at which each went out and sixteen score
// figures, the forces with their names, and a few facts about the game.
//
// One global record belongs to the running game. The game's set-up empties it, every simulated frame stamps
// the second at which each player went out, and once the game's run loop has ended (while the game's tables
// still hold the game) it is filled. The front end's score step completes a copy of it with the end-of-game
// information. A preview record of a named shape shows the score screen without a game. The same file gives
// a player's colour as 0xRRGGBB, the order of the score rows and the two steps of the counting animation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The slots a record can list: 0 to 64 (slot 11, the neutral player, never).
inline constexpr int kRecordSlots = 65;

// A player's result in the record.
enum : int32_t {
    kRecordPlaying      = 0,
    kRecordVictory      = 1,
    kRecordDefeat       = 2,
    kRecordDraw         = 3,
    kRecordDisconnected = 4,
};

// The sixteen figures, four groups of four in the order of the score screen's tabs and columns; the fourth
// figure of each group is the group's score.
enum : int {
    kFigureOverviewUnits = 0,
    kFigureOverviewStructures,
    kFigureOverviewResources,
    kFigureTotalScore,
    kFigureUnitsProduced,
    kFigureUnitsKilled,
    kFigureUnitsLost,
    kFigureUnitsScore,
    kFigureStructuresConstructed,
    kFigureStructuresRazed,
    kFigureStructuresLost,
    kFigureStructuresScore,
    kFigureGasMined,
    kFigureMineralsMined,
    kFigureTotalSpent,
    kFigureResourcesScore,
    kRecordFigures
};

struct PortRecordPlayer {
    int32_t     slot = 0;
    std::string name;                         // UTF-8
    int32_t     race                    = 0;  // 0, 1 or 2
    uint32_t    colour                  = 0;  // 0xRRGGBB
    uint8_t     computer                = 0;
    int32_t     ai_level                = 0;
    int32_t     force                   = -1;  // index into the record's forces; -1 none
    int32_t     result                  = kRecordPlaying;
    int32_t     out_at                  = -1;  // the game second the player's outcome was first set; -1 none
    uint8_t     local                   = 0;
    uint32_t    figures[kRecordFigures] = {};
};

struct PortRecordForce {
    std::string name;  // UTF-8
    int32_t     number = 0;
};

struct PortGameRecord {
    uint8_t                       filled = 0;
    std::vector<PortRecordPlayer> players;
    std::vector<PortRecordForce>  forces;
    uint8_t                       shared_team_figures = 0;
    std::string                   map_name;
    uint32_t                      game_type = 0;
    std::string                   mode_name;
    uint8_t                       expansion       = 0;
    uint8_t                       own_rules       = 0;
    uint8_t                       local_left      = 0;
    int32_t                       left_at         = -1;
    int32_t                       local_result    = 0;
    uint8_t                       was_replay      = 0;
    uint8_t                       replay_saveable = 0;
    int32_t                       length_seconds  = 0;
};

// What the game's end tells the score step: the local player's result code, whether a replay was watched,
// whether its replay may be saved, and its length in seconds.
struct GameEndInfo {
    int32_t result          = 0;
    uint8_t was_replay      = 0;
    uint8_t replay_saveable = 0;
    int32_t length_seconds  = 0;
};

// --- the global record ------------------------------------------------------------------------------------
// reset_game_record: the record emptied, the 65 out-times -1 and the left flag 0; called at every game's
// set-up once its map and slots are set up.
void reset_game_record();
// note_players_out: each player still in whose outcome byte is set gets the game second as its out-time,
// which is never changed again; called after every simulated frame.
void note_players_out();
// note_local_player_left: the local player ended the game through the game menu.
void note_local_player_left();
// build_game_record: fills the record from the game's tables; called when a game that started has run,
// before it is freed.
void build_game_record();
// game_record: the global record as it stands.
const PortGameRecord& game_record();
// finish_game_record: out becomes a copy of the global record completed with the end-of-game information
// and the players' results.
void finish_game_record(PortGameRecord& out, const GameEndInfo& end);
// make_preview_record: out becomes the preview record of the named shape ("1v1", "ffa8", "4v4", "ffa16",
// "4x8", "ffa32"; any other name gives 8 players without teams). The game's random generator is untouched.
void make_preview_record(PortGameRecord& out, std::string_view shape);

// --- the names a skirmish set-up gives its game ------------------------------------------------------------
// What the front end's skirmish set-up tells of the game it starts: the chosen map's title, the game type's
// name and, when its teams are in use, their names. They outlast the game's set-up (which empties the
// record), so the score step can put them into its copy after the game.
struct PortSkirmishNames {
    std::string              map_title;
    std::string              mode_name;
    std::vector<std::string> team_names;
};
// set_skirmish_names: the names of the game a skirmish set-up starts now.
void                     set_skirmish_names(PortSkirmishNames names);
const PortSkirmishNames& skirmish_names();
// apply_skirmish_names: a title that is not empty becomes the record's map name, the game type's name its
// mode name, and a force numbered n from 1 to the list's size takes team name n (the set-up numbers its
// teams' forces from 1).
void apply_skirmish_names(PortGameRecord& record, const PortSkirmishNames& names);

// --- helpers the score screen and the in-game menu share -----------------------------------------------
// player_colour_rgb: the slot's custom colour when it has one, else the game palette's entry at the slot's
// colour index, as 0xRRGGBB; 0 for a slot outside 0..64.
uint32_t player_colour_rgb(int slot);
// score_row_before: row a goes before row b (victors first, defeated last, then the higher figure, then
// the lower slot).
bool score_row_before(int32_t result_a, int64_t figure_a, int32_t slot_a, int32_t result_b, int64_t figure_b,
                      int32_t slot_b);
// count_up_scale: the scale a figure counts up in (16, 8 or 1; 1 for a value of 0 or less).
int32_t count_up_scale(int64_t value);
// count_up_step: the next value of a figure counting up toward target, never past it; 64-bit so that a
// figure near 2^32 never overflows.
int64_t count_up_step(int64_t current, int64_t target);
// classic_text_to_utf8: out becomes the text of bytes up to its first NUL, at most bound bytes, converted
// from the Korean code page; a character the bound cuts is left out whole.
void classic_text_to_utf8(std::string& out, const char* bytes, size_t bound);
