/*
 * Gives the event lists and the two shared records that game_events.h declares extern their single
 * definition, so that whoever raises, hears or reads one reaches the same object. Each list is
 * typed by its happening's record and by its enum of places, and both must match the extern line
 * there. The two records are plain state: a listener writes them and the game reads them as they
 * stand.
 */
#include "game/game_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<LogicFrameRan, LogicFrameRanPlace>               logic_frame_ran;
constinit EventList<PlayerNoticed, PlayerNoticedPlace>               player_noticed;
constinit EventList<GameSettingUp, GameSettingUpPlace>               game_setting_up;
constinit EventList<GameColoursSetting, GameColoursSettingPlace>     game_colours_setting;
constinit EventList<GameEnding, GameEndingPlace>                     game_ending;
constinit EventList<GamePassRefreshing, GamePassRefreshingPlace>     game_pass_refreshing;
constinit EventList<CountdownChanged, CountdownChangedPlace>         countdown_changed;
constinit EventList<TriggerSkipped, TriggerSkippedPlace>             trigger_skipped;
// One list carries both stages of a frame, so a listener has to look at `stage`, or it would do
// its work twice for one logic frame.
constinit EventList<GameFrameFinished, GameFrameFinishedPlace>       game_frame_finished;
constinit EventList<GameProgressed, GameProgressedPlace>             game_progressed;
constinit EventList<GameLoopPassBegan, GameLoopPassBeganPlace>       game_loop_pass_began;
constinit EventList<ShownPassBegan, ShownPassBeganPlace>             shown_pass_began;
constinit EventList<LoopRestSkipped, LoopRestSkippedPlace>           loop_rest_skipped;
constinit EventList<ScrollCentred, ScrollCentredPlace>               scroll_centred;
constinit EventList<GameSlotsSettled, GameSlotsSettledPlace>         game_slots_settled;
constinit EventList<MenusPassedBy, MenusPassedByPlace>               menus_passed_by;
constinit EventList<GameRunBeginning, GameRunBeginningPlace>         game_run_beginning;
// The countdown's place comes before the window's, so game_hold_record is already settled for this
// pass when the drag is taken.
constinit EventList<GameLoopPassPumped, GameLoopPassPumpedPlace>     game_loop_pass_pumped;
// Starts as not held, so a game without a countdown runs its frames from the first pass.
constinit GameHoldRecord                                             game_hold_record;
constinit EventList<EndedGameLeftNetwork, EndedGameLeftNetworkPlace> ended_game_left_network;
constinit EventList<ColourCycleDue, ColourCycleDuePlace>             colour_cycle_due;
constinit EventList<DragBoxDrawn, DragBoxDrawnPlace>                 drag_box_drawn;
constinit EventList<UnitSpoke, UnitSpokePlace>                       unit_spoke;
constinit EventList<TransmissionStarted, TransmissionStartedPlace>   transmission_started;
constinit EventList<GameRunAdvanced, GameRunAdvancedPlace>           game_run_advanced;
constinit EventList<TriggerPauseChanged, TriggerPauseChangedPlace>   trigger_pause_changed;
constinit EventList<CommandPauseChanged, CommandPauseChangedPlace>   command_pause_changed;
constinit EventList<LeaderboardSizeAsked, LeaderboardSizeAskedPlace> leaderboard_size_asked;
constinit EventList<GameMenuAsked, GameMenuAskedPlace>               game_menu_asked;
constinit EventList<EndDialogDue, EndDialogDuePlace>                 end_dialog_due;
constinit EventList<ScreenStale, ScreenStalePlace>                   screen_stale;
constinit EventList<DragBoxConfined, DragBoxConfinedPlace>           drag_box_confined;
constinit EventList<LongSaveWaited, LongSaveWaitedPlace>             long_save_waited;
// Starts closed. game_command reads `open` at each command, and while it is true only the music
// and sound switches get through.
constinit WaitBoxRecord                                              wait_box_record;
