// The skirmish set-up, screen 1 of the front end: its state, kept per set-up context for the run, the opening
// that switches between contexts and rebuilds the game type list, the switches that drive it without a user,
// and the map browser where a set-up starts (the page, and the modal over the set-up page).
//
// Nothing of the state is written to disk: the profile keeps the last race, the mode choice and the rules
// setting keep theirs. The screens are immediate-mode; everything runs on the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/game/game_launch.h"
#include "port/data/port_mode_choice.h"
#include "port/data/port_modemap.h"
#include "port/data/port_mutators.h"
#include "port/front/port_front_mode_values.h"
#include "port/front/port_front_mutators.h"
#include "port/front/port_frontlobby.h"
#include "port/setup/port_front_skirmish_scan.h"

// The chosen map's description, made by the map browser.
struct PortSetupMap {
    std::string path;  // empty: no map chosen
    std::string list_name;
    std::string folder;  // the browsed folder at the time of the choice
    std::string title;
    std::string description;
    int32_t     width   = 0;
    int32_t     height  = 0;
    int32_t     tileset = 0;
    int32_t     players = 0;
};

// A slot's kinds.
inline constexpr int32_t kSetupSlotYou      = 0;
inline constexpr int32_t kSetupSlotComputer = 1;
inline constexpr int32_t kSetupSlotClosed   = 2;
inline constexpr int32_t kSetupSlotOpen     = 3;
inline constexpr int32_t kSetupSlotPerson   = 4;  // a person of a room
// Race ids: 0 Skor, 1 Velkar, 2 Aurelic, 6 random, 256 + n a mod's race n.
inline constexpr int32_t kSetupRaceRandom  = 6;
inline constexpr int32_t kSetupRaceModBase = 256;

struct PortSetupSlot {
    int32_t     kind          = kSetupSlotComputer;
    int32_t     race          = kSetupRaceRandom;
    int32_t     colour        = -1;  // none
    int32_t     team          = 0;
    int32_t     level         = 0;  // the computer's level
    int32_t     handicap      = 100;
    int32_t     team_shade    = 0;
    uint32_t    custom_colour = 0;
    std::string name;
    std::string id;
    std::string note;
    bool        ready  = false;
    bool        is_you = false;
};

// The whole saved state of the set-up, in the order of its saved copy.
struct PortSkirmishSetup {
    int32_t                    page           = 0;  // 0 the map page, 1 the set-up page
    std::string                browsed_folder = "maps";
    int32_t                    map_row        = -1;
    int32_t                    map_scroll     = 0;
    int32_t                    map_filter     = 0;
    int32_t                    size_filter    = 0;
    PortSetupMap               map;
    std::vector<PortSetupSlot> slots;
    std::string                slot_owner;  // the profile whose last race slot 0 took
    int32_t                    slot_scroll = 0;
    std::string                game_type_name;
    int32_t                    sub_type     = 0;
    int32_t                    speed        = 6;
    int32_t                    rules        = -1;  // -1 not chosen, 0 classic, 1 the program's own
    PortMutators               mutators     = {};
    std::vector<std::string>   team_names   = {"Everyone"};
    int32_t                    quick_layout = 0;  // -1 teams made by hand
    int32_t                    starts       = 0;  // 0 at random, 1 by slot
    int32_t                    colours      = 0;  // 0 by player, 1 by team
    uint8_t                    started_here = 0;
    int32_t                    density      = 0;  // the slot rows: 0 Auto, 1 Rows, 2 Compact, 3 Columns
};

// One entry of the game type list.
struct PortGameTypeEntry {
    std::string             name;
    std::array<uint8_t, 32> bytes{};  // the classic template: type, sub-type, sub-value (2 bytes), ...
    uint8_t                 team_match = 0;
    std::string             mode_id;
    std::string             mode_tag;  // the manifest's game type tag
    std::string             mode_line;
    std::string             mode_about;
};

// Who opened the set-up: a constant record of the caller's. None stands for the plain skirmish, stored under
// the empty name.
struct PortSetupContext {
    const char* name        = "";
    const char* title       = "";
    const char* start_label = "";
    const char* hint        = "";
    int32_t     room_role   = 0;  // 0 no room, 1 a room's host, 2 a guest in a room
    // The room's lobby that opened the set-up lays out its own button on the map page and in the header and
    // its panel under the game options, and takes Start, the map page's Back and a guest's Leave: the set-up
    // tells it through its events (port_setup_events.h) in place of its own. Without it, Back leaves the
    // screen and the start button starts the set-up's own game.
    // The map page's Escape and B are its Back there too. The lobby offers its own keys between the set-up's
    // keys over the page and the page's (skirmish_keys_over_page, skirmish_page_keys), and tells the start
    // button's label as it changes (skirmish_show_start_label).
    bool room_lobby = false;
};

// The result codes the front end reads.
inline constexpr int32_t kSkirmishStay     = 0;
inline constexpr int32_t kSkirmishPrepared = 16;
inline constexpr int32_t kSkirmishLeave    = 17;

// skirmish_open: the opening of the screen (steps 1 to 15): the context's state saved and the new one's
// restored when the context changes, the game type list rebuilt and chosen, the browsed folder listed, the
// switches read at the first opening that sees VANTRELL_FRONT_MAP, and one log line.
void    skirmish_open(int32_t default_speed, const PortSetupContext* context);
int32_t skirmish_result();
// skirmish_layout: one frame of the screen (the map page, or the set-up page with the modal browser over it);
// skirmish_keys: this frame's keys, offered to what is open on top first, then to the page
// (skirmish_keys_over_page, then skirmish_page_keys, each answering whether it took the frame's keys; a
// caller with keys of its own offers them between the two).
void skirmish_layout();
bool skirmish_keys();
bool skirmish_keys_over_page();
bool skirmish_page_keys();
// skirmish_show_start_label: the start button reads this label from now on (a room guest's Ready as the
// room last told it) until an opening in another context; empty gives back the context's start_label.
void skirmish_show_start_label(const std::string& label);
// skirmish_describe_game: the chosen map's title, the chosen game type's name (empty when none) and, with at
// least two team names in use, the team names.
void skirmish_describe_game(std::string* map_title, std::string* game_type, std::vector<std::string>* teams);
PortSkirmishSetup skirmish_snapshot();
// skirmish_restore: every saved field written back; the game type is given back by name and the sub-type by
// index (the list is rebuilt after), and the map preview is cleared.
void              skirmish_restore(const PortSkirmishSetup& state);
PortSkirmishSetup skirmish_setup_defaults();
// skirmish_sync_mode: the game type and the chosen game mode brought into line.
void skirmish_sync_mode();
// take_mode_choice_once: the run's first call chooses the mode the command line names (or a game's set-up
// record holds), else the one settings.json keeps; later calls, and any after a room guest's mirror, do
// nothing.
void take_mode_choice_once();

// What the opening made, for the screen's parts and the tests.
const PortSkirmishSetup&                        skirmish_state();
PortSkirmishSetup&                              skirmish_state_mutable();
const std::vector<PortGameTypeEntry>&           skirmish_game_types();
int32_t                                         skirmish_game_type_index();
const std::vector<PortGameTypeEntry>&           skirmish_sub_types();
const PortModeChoice&                           skirmish_mode();
int32_t                                         skirmish_watch_factor();
int32_t                                         skirmish_options_tab();
int32_t                                         skirmish_mode_focus();
const std::string&                              skirmish_error_line();
const PortSetupContext*                         skirmish_context();
const std::map<std::string, PortSkirmishSetup>& skirmish_saved_copies();
// --- the launch -----------------------------------------------------------------------------------------
// The chosen game type entry's template type bytes.
inline constexpr uint8_t kGameTypeMelee       = 2;
inline constexpr uint8_t kGameTypeFreeForAll  = 3;
inline constexpr uint8_t kGameTypeMapSettings = 10;
inline constexpr int32_t kSlotColourCustom    = 65;

// --- the game options (the type lists, the rules reason, the GAME OPTIONS panel)
// ---------------------------- skirmish_chosen_type / skirmish_chosen_sub_type: the chosen entries, checked
// against their lists on every read; null for a stale index.
const PortGameTypeEntry* skirmish_chosen_type();
const PortGameTypeEntry* skirmish_chosen_sub_type();
// add_game_type_entry: the per-template function of the list's rebuild (a TemplateEntry offered, into the
// vector of entries at `user`); add_mode_game_types: one entry per installed mode, each on the first plain
// entry of the type it plays as, else on the first plain Melee, else left out.
struct TemplateEntry;
void add_game_type_entry(const TemplateEntry* entry, void* user);
void add_mode_game_types();
// rebuild_subtypes: the chosen type's variants for the present slot count, the chosen variant 0;
// add_subtype_entry its per-variant function (a variant of value 0 skipped, Top vs Bottom kept below the
// slot count).
void rebuild_subtypes();
void add_subtype_entry(const TemplateEntry* entry, void* user);
// free_for_all_entry: the first plain Free For All entry, which a watched Melee plays as; -1 when none.
int32_t free_for_all_entry();
// setup_game_speed: the chosen speed, 6 when out of 0..6; the launch hands it to the game's run.
int32_t setup_game_speed();
// skirmish_option_row: a row of the panel: the title and its note, a drop-down of the words showing *value;
// a choice is written to *value (locked for a room guest).
void skirmish_option_row(const char* title, const char* element, const std::vector<std::string>& words,
                         int32_t* value, const char* note);
// skirmish_options_panel: the GAME OPTIONS panel laid out at (x, y), 438 wide, and its choices written into
// the set-up; with_summary leaves the panel's foot to the mutators summary card.
void skirmish_options_panel(float x, float y, float height, bool with_summary);
// setup_mutators_input: the mutators panel's input from the set-up: its set (changed in place), changeable
// unless a room guest's, the preview when it is the chosen map's, the map's title, the speed's English word
// and whether the type is Use Map Settings. Built afresh wherever a panel, card or key handler needs it; the
// texts point into the set-up and live while it does.
PortMutatorsPanelInput setup_mutators_input();

// is_use_map_settings: the chosen type is Use Map Settings; setup_per_player_options: no room and a melee
// template chosen, so colours and starts apply per player; teams_in_use: Team Match chosen with
// per-player options, no sub-types and not Use Map Settings; team_match_has_teams: and two team names.
bool is_use_map_settings();
bool setup_per_player_options();
bool teams_in_use();
bool team_match_has_teams();
// first_enemy_computer: the first computer slot not on the first human's team (teams compared only while
// Team Match has teams); -1 when none.
int32_t first_enemy_computer();
// vantrell_rules_reason: why the set-up cannot be played by the classic rules, in words; empty when it can.
// vantrell_rules_needed: a reason, or the program's own rules chosen.
std::string vantrell_rules_reason();
bool        vantrell_rules_needed();
// skirmish_map_usable: the loaded preview is the chosen map's, with as many starts (at least one) as slots.
bool skirmish_map_usable();
// slot_player_index: slot 0 is player 0, a computer slot the next player after the computers before it;
// any other slot (open, closed, a room's person) -1.
int32_t slot_player_index(int32_t slot);
// skirmish_build_launch: the launch of the set-up, with computers + 1 players; its map path left empty.
void skirmish_build_launch(PortGameLaunch* launch, int32_t computers);
// skirmish_start: the Start action: the checks, the classic game created, the launch handed to the coming
// game's set-up record and result 16; a failure sets the error line and leaves everything else as it was.
void skirmish_start();
// skirmish_race_word: a race id in the profile's words ("skor", "velkar", "aurelic", a mod race's name, else
// "random").
std::string skirmish_race_word(int32_t race);

// --- keys, the trainer's launch, logs and the room guest's mirror ---------------------------------------
// trainer_launch_from_setup: the set-up checked and the game to run as a launch with the map's path; false
// with the error line set.
bool trainer_launch_from_setup(PortGameLaunch* launch);
// The set-up's lines in the front log: the game mode, the mutators, the slots with the reason they changed.
void log_mode();
void log_mutators();
struct PortRoomSettings;
// skirmish_mirror_room: a room guest's set-up follows the room's settings (nothing for another context).
void skirmish_mirror_room(const PortRoomSettings& room);

// --- the set-up page ------------------------------------------------------------------------------------
// The page's places in the kit's units: W the drawing area's width less 116, H its height, C the map column's
// width (W - 1715 held to 300..425), X1 its left edge, X0 the options' left edge, Yb the buttons' top.
struct PortSetupGeometry {
    float W = 0, H = 0, C = 0, X0 = 0, X1 = 0, Yb = 0;
};
PortSetupGeometry skirmish_page_geometry(float width_units, float height_units);
// skirmish_setup_page: the page laid out for this frame, and its buttons acted on.
void skirmish_setup_page();
// load_setup_preview: the set-up's preview made the map's (nothing when it was read for that path already;
// a path that leads to no map leaves it empty).
void load_setup_preview(const std::string& path);
// skirmish_observer_row: the row that ends a plain skirmish's slot list: "You" watches (slot 0 a computer).
void skirmish_observer_row(bool watching);

// --- the slots ------------------------------------------------------------------------------------------
// A seat as the multiplayer screen lists a room's seats.
struct PortLobbySeat {
    std::string kind     = "open";  // "player", "computer", "open", "closed"
    int32_t     race     = kSetupRaceRandom;
    int32_t     handicap = 100;
    std::string name;
    std::string note;
    bool        ready  = false;
    bool        is_you = false;
};
// What the set-up gives a room's match.
struct PortRoomSettings {
    std::string                map_path;
    std::string                map_title;
    std::string                game_type_name;
    uint32_t                   game_type     = 0;  // the template's first four bytes
    int32_t                    speed         = 6;
    int32_t                    slot_count    = 0;
    uint8_t                    program_rules = 0;
    PortMutators               mutators{};
    std::string                mode_id;
    std::string                mode_settings;
    uint32_t                   mode_seed = 0;
    std::vector<PortLobbySeat> seats;
    bool                       watching = true;  // the room's people who are not seated may watch
    int32_t                    delay    = 10;    // how far behind the players they watch, in seconds
};
struct PortRaceChoice {
    std::string word;
    int32_t     id = kSetupRaceRandom;
};
// race_choices: Skor, Velkar, Aurelic, the active mod's races (for you, or while fewer than seven computers
// come before the slot), Random.
std::vector<PortRaceChoice> race_choices(bool is_you, bool fewer_than_seven);
// skirmish_compact_rows: the slot rows are compact (density Compact, or Auto with more than 8 slots).
bool skirmish_compact_rows();
// skirmish_slot_row: one slot row laid out, and the changes made in it this frame applied and logged.
void skirmish_slot_row(int32_t slot);
// free_colour_for_slot: the slot's own colour (an own colour too) when no other seated slot has that index,
// else its default, else the lowest free colour; -1 when all are taken. slot_shown_colour: the slot's colour
// as 0xRRGGBB: its team shade when colours go by team under Team Match, else grey for none, its own RGB or
// the game colour's.
int32_t  free_colour_for_slot(int32_t slot);
uint32_t slot_shown_colour(int32_t slot);

// --- the players' colours -------------------------------------------------------------------------------
// slot_close_colour: the first other slot whose colour is within 0.08 of this slot's (closed slots and slots
// without a colour left out, and nothing without per-player options), else -1.
int32_t slot_close_colour(int32_t slot);
// slot_colour_text: "#RRGGBB" of an own colour, else the colour's name.
std::string slot_colour_text(int32_t slot);
// skirmish_colour_swatch: the slot row's colour column: the swatch, its close-colour mark, and the picker
// "skpicker" with its two tabs while this slot's picker is the open drop-down.
void skirmish_colour_swatch(int32_t slot);
// picker_other_players: the slots other than `slot` that are not closed and have a colour, in slot order.
std::vector<int32_t> picker_other_players(int32_t slot);
// colour_grid_tab / custom_colour_tab: the picker's two tabs for the slot, against the other players.
void colour_grid_tab(int32_t slot, const std::vector<int32_t>& others);
void custom_colour_tab(int32_t slot, const std::vector<int32_t>& others);
// skirmish_picker_keys: the open picker's keys (U uses the own colour); true when it took one.
bool skirmish_picker_keys();
// Distinct Colours: the button "skdistinct" (hotkey T), when it may run, and the action, which gives every
// slot after the first the colour farthest from those already taken.
void distinct_colours_button();
bool distinct_colours_enabled();
void distinct_colours();

// --- the map information --------------------------------------------------------------------------------
// start_numbers_by_slot: one marker per slot (its number, its team's colour under Team Match) when the starts
// go by slot on a usable map; empty otherwise.
std::vector<PortPreviewMark> start_numbers_by_slot();
// setup_preview_box: the preview box of the map (none: an empty box) with the slots' start markers at the
// marker layer.
void setup_preview_box(const char* name, const PortSetupMap* map, float width, float height, int16_t layer,
                       bool large_markers);
// map_info_panel: the panel "skinfo" at (x, y): the preview, the map's facts, how starts are given, Enlarge.
void map_info_panel(float x, float y, float width, float height);
// map_big_preview: the modal "skbig" with the big preview and the seated players, while it is open.
void map_big_preview();
// skirmish_room_settings: the room's match as the set-up describes it; false without a room context, a map,
// a game type, or when the map's name leads to no file.
bool skirmish_room_settings(PortRoomSettings* out);
// skirmish_sync_room_seats: the room's seats mirrored into the slots (nothing without a room context); a
// guest's own race and handicap are taken only 1,500 ms after the player last chose them here.
void skirmish_sync_room_seats(const std::vector<PortLobbySeat>& seats);

// --- teams, the players strip and the slot list -----------------------------------------------------------
struct PortTeamSetup;
// skirmish_team_base_colour: team t's base colour, 0xRRGGBB, of the 16 (t mod 16).
uint32_t skirmish_team_base_colour(int32_t team);
// skirmish_team_shades: each team's slots that are not closed, in slot order, take the shades of its colour.
void skirmish_team_shades();
// reset_teams: every slot on team 0, "Everyone" alone, quick layout 0, colours by player.
void reset_teams();
// start_team_match: colours by team, then the first quick layout that is not the everyone layout, else the
// seated slots split in two halves in slot order.
void start_team_match();
// quick_team_layouts: the layouts the chosen map's starts allow for the slot count (none without a usable
// preview); each new answer is written to the front log. apply_quick_layout: layout r's teams and names.
const std::vector<PortTeamSetup>& quick_team_layouts();
void                              apply_quick_layout(int32_t index);
// skirmish_new_team: "Team N" appended while there are fewer teams than slots (New Team, hotkey N).
void skirmish_new_team();
// fill_empty_enabled: a slot from slot 1 on is closed, not under Use Map Settings; fill_empty: each such
// slot a computer of random race, in a free colour.
bool fill_empty_enabled();
void fill_empty();
// skirmish_strip_text: the strip's two lines: "{0} of {1}" seated, and the counts line (a room's counts the
// persons, the open seats and the other persons' ready seats; the skirmish's the closed seats as empty).
struct PortStripText {
    std::string seats, counts;
};
PortStripText skirmish_strip_text();
// skirmish_players_strip: the strip above the slot rows, laid out for this width (the kit's units).
void skirmish_players_strip(float width);
// distinct_colours_in_first_row: whether the strip's first row, measured, has room for Distinct Colours at
// this width; else the button stands in the second row.
bool distinct_colours_in_first_row(float width);
// skirmish_slot_list: the box with the strip, the slot rows in team frames and the observers frame; it
// works out how many rows fit for the next frame.
void skirmish_slot_list(float x, float y, float width, float height);

// skirmish_reset: the live state, the saved copies and the run's once-only steps as at the program's start.
void skirmish_reset();

// --- the map browser ------------------------------------------------------------------------------------
// The players filter's and the size filter's choices.
inline constexpr int32_t kMapFilterCount       = 6;
inline constexpr int32_t kSizeFilterCount      = 4;
inline constexpr int32_t kMapRowsUntilMeasured = 12;
inline constexpr int32_t kMapReadsPerFrame     = 3;

void map_browser_page();
void map_browser_modal();
void map_browser_panel();
void map_browser_list();
void map_browser_preview();
// map_browser_keys: this frame's keys on the modal (true) or the page; always reports them taken.
bool map_browser_keys(bool modal);
void map_browser_rescan();
void map_browser_open_folder(const std::string& path);
void map_browser_activate();
void skirmish_select_map(int32_t index);
void map_browser_show_chosen();
// find_chosen_map_entry: the chosen map's entry, read; null when its file is no longer listed.
const PortMapListEntry* find_chosen_map_entry();
std::vector<int32_t>    map_browser_visible_entries();
// map_entry_read_info: the entry's facts read once (and its extended players counted);
// map_entry_describe: the set-up's description of it.
void         map_entry_read_info(PortMapListEntry& entry);
PortSetupMap map_entry_describe(const PortMapListEntry& entry);
bool         map_entry_is_up(const PortMapListEntry& entry);
std::string  map_kind_text(const std::string& file_name);
std::string  folder_display_path(const std::string& path);
// folder_map_count: the maps under a relative folder over every place maps are stored, names sorted.
PortFolderMaps folder_map_count(const std::string& path);
// profile_race: the current profile's last race as a race id.
int32_t profile_race();

// What the browser shows, for the tests.
const std::vector<PortMapListEntry>& map_browser_entries();
const std::vector<PortFolderMaps>&   map_browser_folder_maps();
const PortFolderMaps&                map_browser_current_folder_maps();
const std::string&                   map_browser_message();
int32_t                              map_browser_shown_rows();
bool                                 map_browser_modal_open();
void                                 map_browser_set_modal_open(bool open);
// The number of map files opened to read their facts since the run began (each is read once).
int64_t map_browser_reads();

// use_skirmish_front_screen: the front end's navigation runs this screen: its listeners placed for the
// screen's entry and frames, and its answer's record handed to the navigation.
void use_skirmish_front_screen();
