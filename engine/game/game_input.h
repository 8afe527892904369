// The game's input handlers and game keys. While a game runs, mouse and keyboard input reaches the game
// through the engine's input-handler table (shell/wndproc.h) and through accelerator commands. Nothing
// here changes the game: every action becomes a command for the turn buffer (net/TurnBuffer.h), or moves
// the view, or opens a menu.
//
// Left and right clicks go to the mode handler of the moment: normal play, building placement, or a
// targeted order waiting for its target.
#pragma once

#include <cstdint>

struct DialogEvent;

// Accelerator commands of a game.
enum : uint16_t {
    kCmdMusicSwitch     = 40038,
    kCmdSoundSwitch     = 40039,
    kCmdQuitProgram     = 40043,
    kCmdQuitToMenu      = 40045,
    kCmdOptionsMenu     = 40047,
    kCmdHelpMenu        = 40052,
    kCmdLeaderboardRows = 40053,
    kCmdSaveDialog      = 40054,
    kCmdLoadDialog      = 40055,
    kCmdFaster          = 40056,
    kCmdSlower          = 40058,
    kCmdGameMenu        = 40059,
    kCmdCentreSelection = 40036,
    kCmdRememberView1   = 40060,
    kCmdRecallView1     = 40063,
    kCmdAddToGroup1     = 39891,
    kCmdAssignGroup1    = 39901,
    kCmdCentreOnGroup1  = 39921,
};

void set_game_input_handlers();
void resume_after_pause(int ignored);
void restore_game_input_after(int cursor);
void game_command(DialogEvent* event);
void music_and_sound_command(DialogEvent* event);
void game_key(DialogEvent* event);
void forward_left(DialogEvent* event);
void forward_right(DialogEvent* event);
void begin_drag_scroll(DialogEvent* event);
void drag_scroll(DialogEvent* event);
void end_drag_scroll(DialogEvent* event);
void center_view_on_tile(int tile_x, int tile_y);
// go_to_view_start: the screen goes to the view start tile the map's units gave (0xFFFF in either: 0, 0),
// and the three remembered view positions become the new one. init_view_position: the same for the loaded
// map's start tile.
void go_to_view_start(uint16_t column, uint16_t row);
void init_view_position();
// game_dialog_idle: what dialogs running during a game call while they idle; kind 2 replays the click sound.
void game_dialog_idle(int kind);

// The three remembered view positions (the view's own position belongs to the view, map/view_services.h).
struct GameViewPositions {
    int32_t remembered_x[3], remembered_y[3];
    int32_t anchor_x, anchor_y;  // the middle-button drag's anchor, in percent
};
extern GameViewPositions game_view;
