// What a game tells the folders above it as it runs: one record per happening and one list of listeners
// each (base/event_list.h). The game raises them and never names who hears; the HUD and the console place
// their listeners at start. The places are the order in which the listeners hear; nothing that hears these
// changes the game.
#pragma once

#include <cstdint>

#include "base/event_list.h"
#include "base/play_shown_changes.h"  // PlayShownChanged, raised by the game too
#include "base/player_messages.h"     // PlayerMessageGiven, raised by the game too

struct CUnit;
struct KovelRect;
struct KovelPaletteEntry;  // the palette entry of the engine's pictures (PaletteEntry)

// One game frame's logic ran in the catch-up step.
struct LogicFrameRan {
    uint32_t frame = 0;  // the frame counter after the frame
};
enum class LogicFrameRanPlace {
    hud,  // the HUD's event detectors and statistics sample the frame
    count
};
extern EventList<LogicFrameRan, LogicFrameRanPlace> logic_frame_ran;

// A player's notice is given (a game text, with its sound): told for every player, before the local
// player hears and reads it.
struct PlayerNoticed {
    int player = 0;
    int text   = 0;  // the game text's number
};
enum class PlayerNoticedPlace {
    hud,  // the HUD's notice events
    count
};
extern EventList<PlayerNoticed, PlayerNoticedPlace> player_noticed;

// A game's set-up reached the parts shown around the game view, in five stages: `map_chosen` once it has a
// map (or a saved game) to set up, before the generators are seeded and any table of the last game is
// touched; `palette_loaded` once the tileset's palette is in and the interface colours are chosen from it;
// `map_read` once the map's data is read and the view put on its limits, before the start units are made;
// `view_coming` once the fog's viewer is set, the game view's layer placed by the last place; `view_placed`
// once it is, before the replay or the recording starts. A restored game is told too. Each place hears every
// stage and does its part at its own.
struct GameSettingUp {
    enum class Stage : uint8_t { map_chosen, palette_loaded, map_read, view_coming, view_placed };
    Stage                    stage   = Stage::palette_loaded;
    const KovelPaletteEntry* palette = nullptr;  // `palette_loaded`: the game's palette
};
enum class GameSettingUpPlace {
    palette,  // the interface colours' table: the palette's nearest entries that do not cycle, or a cycling
              // one would make the placement box's cells, the minimap's dots and the dialogs' frames shimmer
              // (`palette_loaded`, before every other place)
    shell,    // the game's font set, which the game's text draws in (`map_chosen`); the menus get theirs back
              // when the game is over
    view,     // the screen width the run uses, which the map's view start centres on, into the terrain
              // view's record (`map_chosen`)
    console,  // the palette effect (`palette_loaded`); the text colours, the message lines, the placement box
              // and the panel (`view_coming`); the game's text table (`view_placed`)
    dialogs,  // no in-game menu is counted as open (`map_read`)
    motion,   // a reveal armed for this game is prepared, else the picture's transition values rest
              // (`view_placed`)
    screen,   // the game view's layer goes on, drawn under the console from the loop's first pass on
              // (`view_coming`, after every other place)
    count
};
extern EventList<GameSettingUp, GameSettingUpPlace> game_setting_up;

// A game's set-up sets its players' colours, in stages: `set_up_begins` as the map is chosen (the custom
// colours of the last set-up go: the map, a replay and the option set this game's); `looks_due` for every
// game, a restored one too, before any colour is placed; `map_colours_due` in a new game or a replay, before
// the slots take the map's colours; `option_due` after every other source of a new game, and in a restored
// game after its saved colours and before the set-up's, so that `--colour` wins over the map and the set-up.
struct GameColoursSetting {
    enum class Stage : uint8_t { set_up_begins, looks_due, map_colours_due, option_due };
    Stage stage = Stage::set_up_begins;
};
enum class GameColoursSettingPlace {
    looks,  // the custom colours cleared, the looks rebuilt, the map's colour section placed, the pending
            // `--colour` slots placed, each at its stage
    count
};
extern EventList<GameColoursSetting, GameColoursSettingPlace> game_colours_setting;

// A game ends (end_game), in two stages: `leaving` once the game clock stopped and the results went out, the
// game view's layer freed by the last place; `view_freed` once it is, before the game leaves the network.
struct GameEnding {
    enum class Stage : uint8_t { leaving, view_freed };
    Stage stage = Stage::leaving;
};
enum class GameEndingPlace {
    console,  // the placement box's pictures (`leaving`); the panel and the palette effect (`view_freed`)
    motion,   // the picture's transition values rest, so that a reveal cut short leaves no scaled menus
              // (`leaving`)
    view,     // the zoomed view is no longer on: the next game's first frames map the pointer through its
              // own view, not the camera the last game left (`view_freed`)
    screen,   // the game view's layer goes off (`leaving`, after every other place)
    count
};
extern EventList<GameEnding, GameEndingPlace> game_ending;

// A pass of the game loop refreshes what is shown, once per pass and not per logic frame, in two stages:
// `lines_and_cursor` first, then the port's console pass runs, then `panel`.
struct GamePassRefreshing {
    enum class Stage : uint8_t { lines_and_cursor, panel };
    Stage stage = Stage::lines_and_cursor;
};
enum class GamePassRefreshingPlace {
    console,  // the message lines expire, the cursor and the placement box follow the pointer
              // (`lines_and_cursor`); the panel rebuilds what its dirty flags ask for (`panel`)
    count
};
extern EventList<GamePassRefreshing, GamePassRefreshingPlace> game_pass_refreshing;

// The victory countdown's text changed (`shown`, the new text in `text`), or a countdown that was shown
// ended (`shown` false).
struct CountdownChanged {
    const char* text  = nullptr;
    bool        shown = false;
};
enum class CountdownChangedPlace {
    console,  // the resource line's countdown shows the text, or hides
    count
};
extern EventList<CountdownChanged, CountdownChangedPlace> countdown_changed;

// The local player skipped a running trigger (a cinematic's wait): its wait is over and its sounds stopped.
struct TriggerSkipped {
    int player = 0;
};
enum class TriggerSkippedPlace {
    console,  // the portrait's transmission ends and the trigger's text lines are cleared
    count
};
extern EventList<TriggerSkipped, TriggerSkippedPlace> trigger_skipped;

// A game moves on as its score screen's record follows it: its set-up is done, its map, slots and the
// classic score screen's names set (`set_up`); the local player left it through the game menu
// (`local_player_left`); its run ended while its tables still hold it, before it is freed (`run_ended`, only
// for a game that started).
struct GameProgressed {
    enum class Stage : uint8_t { set_up, local_player_left, run_ended };
    Stage stage = Stage::set_up;
};
enum class GameProgressedPlace {
    game_record,  // the last game's record goes (`set_up`), the leaver is noted (`local_player_left`), the
                  // record is filled from the game's tables (`run_ended`)
    count
};
extern EventList<GameProgressed, GameProgressedPlace> game_progressed;

// A logic frame and its triggers ran (not while the game or a replay is held), in two stages: `checked`
// first, then the network game's frame hook, then `recorded`.
struct GameFrameFinished {
    enum class Stage : uint8_t { checked, recorded };
    uint32_t frame = 0;  // the frame counter after the frame
    Stage    stage = Stage::checked;
};
enum class GameFrameFinishedPlace {
    game_record,     // the score screen's record stamps the second each player went out (at `checked`)
    replay_checks,   // the replay's and the saved game's checks of the frame's state (at `checked`)
    record_run,      // the recording run's record of the frame: its state hash, its orders, its end (at
                     // `recorded`)
    observe,         // a watched computer game's frame (at `recorded`)
    snapprobe,       // the snapshot probe's frame (at `recorded`)
    snaptest,        // the snapshot test's frame (at `recorded`)
    seek_snapshots,  // the replay's seek snapshots (at `recorded`)
    frame_clock,     // the frame clock's stamp of a game frame, for its statistics (at `recorded`)
    count
};
extern EventList<GameFrameFinished, GameFrameFinishedPlace> game_frame_finished;

// A pass of the game loop begins, before the window's messages are pumped.
struct GameLoopPassBegan {};
enum class GameLoopPassBeganPlace {
    record_run,  // the recording run reads its options and ends the game at a stop signal or a held last
                 // replay frame
    count
};
extern EventList<GameLoopPassBegan, GameLoopPassBeganPlace> game_loop_pass_began;

// A pass of the game loop comes to what is shown, after its logic frames and before the console's pass (not
// while a watched match catches up, which shows nothing until it is near).
struct ShownPassBegan {};
enum class ShownPassBeganPlace {
    view,  // a pending width change, and the camera's step
    count
};
extern EventList<ShownPassBegan, ShownPassBeganPlace> shown_pass_began;

// A pass that ran nothing and drew nothing had `ms` to wait for the next frame, and no window paces the
// run: the loop does not rest.
struct LoopRestSkipped {
    uint32_t ms = 0;
};
enum class LoopRestSkippedPlace {
    frame_clock,  // the game clock jumps ahead by the rest, so the game runs as fast as the machine allows
    count
};
extern EventList<LoopRestSkipped, LoopRestSkippedPlace> loop_rest_skipped;

// A trigger scrolls the view to centre map point (x, y).
struct ScrollCentred {
    int32_t x = 0;
    int32_t y = 0;
};
enum class ScrollCentredPlace {
    camera,  // the camera remembers the centre, which a zoomed view aims at
    count
};
extern EventList<ScrollCentred, ScrollCentredPlace> scroll_centred;

// A game's slots are settled for its start: the slots' types and races kept and the local player's ids set,
// before the game's sounds and generators.
struct GameSlotsSettled {};
enum class GameSlotsSettledPlace {
    menus,  // the computers of every game, from a map or made in the set-up screens, take their race's names
    count
};
extern EventList<GameSlotsSettled, GameSlotsSettledPlace> game_slots_settled;

// The program's start passes the menus' first screen by: a game the command line asked for started at once,
// or the menus are not shown.
struct MenusPassedBy {};
enum class MenusPassedByPlace {
    menus,  // the title screen closes, or its dialog would stay open over the game and its palette never fade
    count
};
extern EventList<MenusPassedBy, MenusPassedByPlace> menus_passed_by;

// A game's run begins (begin_game_run), after its set-up and before the wait for every player's first turn:
// a restored game still says it is one.
struct GameRunBeginning {};
enum class GameRunBeginningPlace {
    intro,  // a game that qualifies for the countdown is held (armed); any other goes without one
    pacer,  // the frame-rate limit's kind is noted in the game's record of the clock, which its passes read
    count
};
extern EventList<GameRunBeginning, GameRunBeginningPlace> game_run_beginning;

// A game that ends left the network and its acting player is cleared, before its sound streams stop and its
// tables are freed.
struct EndedGameLeftNetwork {};
enum class EndedGameLeftNetworkPlace {
    screen,  // the colour cycling stops
    count
};
extern EventList<EndedGameLeftNetwork, EndedGameLeftNetworkPlace> ended_game_left_network;

// A pass of the game loop steps the palette's colour cycling (about every 10 ms of the game clock while the
// window is active and cycling is on); with `frame_limited` a frame-rate limit paces the presents.
struct ColourCycleDue {
    bool frame_limited = false;
};
enum class ColourCycleDuePlace {
    screen,  // one tick of the cycling ranges; limited, the palette's sends only poll the presenter
    count
};
extern EventList<ColourCycleDue, ColourCycleDuePlace> colour_cycle_due;

// The drag box is drawn on the current surface, in the drawing colour: its outline's rectangle.
struct DragBoxDrawn {
    int x      = 0;
    int y      = 0;
    int width  = 0;
    int height = 0;
};
enum class DragBoxDrawnPlace {
    screen,  // the rectangle's outline
    count
};
extern EventList<DragBoxDrawn, DragBoxDrawnPlace> drag_box_drawn;

// A pass of the game loop pumped the window's messages, before it reads the clock and runs its frames.
struct GameLoopPassPumped {};
enum class GameLoopPassPumpedPlace {
    intro,   // the countdown steps, and says in game_hold_record whether it holds this pass
    window,  // the middle-button drag since the last pass goes into the scroll's record, before the pass's
             // scroll step takes it
    count
};
extern EventList<GameLoopPassPumped, GameLoopPassPumpedPlace> game_loop_pass_pumped;

// Whether the countdown before a game's first frame holds the loop's pass: no frame runs and the view does
// not scroll, while the window's messages are still pumped and the screen drawn. The countdown never changes
// the game: its clock is the motion clock's, and the seconds it held come off only the results' clock of
// real seconds.
struct GameHoldRecord {
    bool held = false;
};
extern GameHoldRecord game_hold_record;

// One of the local player's units speaks `sound`: for `ms` (0: the sound's length); with `centre` the
// centring key goes to the unit and the minimap pings it with the ping kind `ping`.
struct UnitSpoke {
    const CUnit* unit   = nullptr;
    uint32_t     ms     = 0;
    bool         centre = false;
    int          ping   = 0;
    uint32_t     sound  = 0;
};
enum class UnitSpokePlace {
    console,  // the talking portrait, the centring key and the minimap's ping
    count
};
extern EventList<UnitSpoke, UnitSpokePlace> unit_spoke;

// A transmission starts: a unit type speaks without a unit for `ms`, from (x, y) on the map (x of -1: from
// nowhere, the centring key stays where it was).
struct TransmissionStarted {
    int      unit_type = 0;
    int32_t  x         = -1;
    int32_t  y         = -1;
    uint32_t ms        = 0;
};
enum class TransmissionStartedPlace {
    console,  // the talking portrait and the centring key
    count
};
extern EventList<TransmissionStarted, TransmissionStartedPlace> transmission_started;

// A game's run moves on (begin_game_run, run_game): `first_frames_ran` once its first frames ran and a
// restored game proved it is the game saved, the palette faded in by the last place; `loop_ended` once the
// loop ended, the palette faded out by the last place; `stopped` once it faded out.
struct GameRunAdvanced {
    enum class Stage : uint8_t { first_frames_ran, loop_ended, stopped };
    Stage stage = Stage::first_frames_ran;
};
enum class GameRunAdvancedPlace {
    console,  // the cursor for the pointer shows (`first_frames_ran`); the cursor hides (`stopped`)
    motion,   // the shown picture leaves with the reverse of the reveal (`loop_ended`)
    screen,   // the tileset's palette goes in and fades in over kGameFadeSteps (`first_frames_ran`): whatever
              // was shown before has faded out, and without it the game would be drawn through the last
              // screen's colours, or stay black; the palette fades out (`loop_ended`)
    count
};
extern EventList<GameRunAdvanced, GameRunAdvancedPlace> game_run_advanced;
// The game's palette fades in at its start and out at its end over three steps, as every screen change does.
inline constexpr int kGameFadeSteps = 3;

// A trigger paused a single-player game (`paused`), or the game goes on after it, its pause lifted.
struct TriggerPauseChanged {
    bool paused = false;
};
enum class TriggerPauseChangedPlace {
    console,  // the cursor hides while the trigger's pause lasts and shows again after it
    screen,   // the mouse goes to the screen's middle as the pause is lifted
    count
};
extern EventList<TriggerPauseChanged, TriggerPauseChangedPlace> trigger_pause_changed;

// A player's pause command paused the game (`paused`), or a resume command lifted the pause, the colours to
// come back over `fade_steps` steps of the palette's fade.
struct CommandPauseChanged {
    bool paused     = false;
    int  fade_steps = 0;
};
enum class CommandPauseChangedPlace {
    screen,  // the colours are kept and shown grey by their brightness; at the resume they fade from the grey
             // back to the kept ones, ending on them
    count
};
extern EventList<CommandPauseChanged, CommandPauseChangedPlace> command_pause_changed;

// The local player asked for the leaderboard's other size (its game key).
struct LeaderboardSizeAsked {};
enum class LeaderboardSizeAskedPlace {
    console,  // the status list shows all its rows, or only the leading one
    count
};
extern EventList<LeaderboardSizeAsked, LeaderboardSizeAskedPlace> leaderboard_size_asked;

// The local player pressed the game key of one of the in-game menus.
struct GameMenuAsked {
    enum class Menu : uint8_t { game, help, options, quit, leave };
    Menu menu = Menu::game;
};
enum class GameMenuAskedPlace {
    dialogs,  // the menu opens over the game
    count
};
extern EventList<GameMenuAsked, GameMenuAskedPlace> game_menu_asked;

// The local player's end-of-mission dialog is due (not in a replay): the game ended for him in a defeat
// (`defeat`), or in a victory or a draw.
struct EndDialogDue {
    bool defeat = false;
};
enum class EndDialogDuePlace {
    dialogs,  // the defeat or the victory dialog opens
    count
};
extern EventList<EndDialogDue, EndDialogDuePlace> end_dialog_due;

// What the game shows changed under the open dialogs: with `now` the whole screen, the open dialogs and the
// game screen under them, is drawn again at once (a cheat's change of the view, the game view's own redraw, a
// fade of the palette); with `next_pass` every open dialog is drawn again in the next pass (the screen could
// not draw for a while).
struct ScreenStale {
    enum class When : uint8_t { now, next_pass };
    When when = When::now;
};
enum class ScreenStalePlace {
    dialogs,  // the dialogs draw again
    count
};
extern EventList<ScreenStale, ScreenStalePlace> screen_stale;

// A drag box is drawn from the game view (`rect`, the view's rectangle), or it ended (null): the cursor
// stays inside the rectangle while it lasts.
struct DragBoxConfined {
    const KovelRect* rect = nullptr;
};
enum class DragBoxConfinedPlace {
    dialogs,  // the cursor's clip
    count
};
extern EventList<DragBoxConfined, DragBoxConfinedPlace> drag_box_confined;

// A long save began (`began`, with the wait box's `text`) or ended. The wait box the dialogs show for it is
// open exactly while wait_box_record.open says so, which the dialogs keep.
struct LongSaveWaited {
    enum class Stage : uint8_t { began, ended };
    Stage       stage = Stage::began;
    const char* text  = nullptr;
};
enum class LongSaveWaitedPlace {
    dialogs,  // the wait box opens (unless one is open) and closes
    count
};
extern EventList<LongSaveWaited, LongSaveWaitedPlace> long_save_waited;

// The wait box of a long save or load is open: the game's commands wait while it is.
struct WaitBoxRecord {
    bool open = false;
};
extern WaitBoxRecord wait_box_record;
