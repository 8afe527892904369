// A tool's acts on a directly started game (a push of mod data, a call of a script function) come from
// outside the game's frame: a tool asks between two frames, and the act changes the game at once. So that
// the game's replay does the same, each act that changed the game is written into the recorded command
// stream where it was done, as pieces of the program's own command 0xAB (net/GameCommand.h); a replay that
// meets the last piece of an act does it again, on the same frame and in the same place among the frame's
// commands, and every frame's state hash comes again.
//
// A live command stream never does a tool's act: the pieces are only done while a replay plays, so that no
// peer can push data into another's game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_list.h"
#include "net/GameCommand.h"

// A replay that plays met the last piece of a tool's act: the shell does the act again. The command is the
// act's kind ("mod_push", "script_call"), the request its JSON text as the tool gave it.
struct ToolActReplayed {
    std::string_view command;
    std::string_view request;
};
enum class ToolActReplayedPlace {
    shell,  // the push or the call done again
    count
};
extern EventList<ToolActReplayed, ToolActReplayedPlace> tool_act_replayed;

// The shell's part of a saved game's load: a push the saved game carried, taken again as its load begins
// (the tables saved beside it name the rows it made); false with the reason. Null in a build without mod
// data, where such a saved game does not load.
extern bool (*tool_push_again)(std::string_view request, std::string* error);

// A frame's group of recorded commands holds at most 512 (net/net_record.h), and one more makes the replay
// damaged from there on: the acts of one frame take at most 384 pieces, which leaves the players' commands
// their room. So an act's text is at most 384 pieces of 240 bytes; a replay that claims more is damaged,
// and its pieces are dropped.
inline constexpr size_t kToolActFramePieces = 384;
inline constexpr size_t kToolActMostBytes   = kToolActFramePieces * kToolActPieceBytes;

// tool_act_fits: whether the act can still be recorded in this frame (always while no game is recorded);
// the caller refuses the act, changing nothing, when it cannot.
bool tool_act_fits(std::string_view command, std::string_view request);

// record_tool_act: the act written into the recorded stream as pieces of at most kToolActPieceBytes;
// nothing while no game is recorded. The text is the command, a newline and the request.
void record_tool_act(std::string_view command, std::string_view request);

// run_tool_act_piece: the executor's handler of command 0xAB: while a replay plays, the piece is added to the
// act being gathered, and the last piece does the act; in a live game nothing.
void run_tool_act_piece(const uint8_t* command, int length);

// forget_tool_act: drops a partly gathered act, as a game starts.
void forget_tool_act();

// The pushes of mod data the running game took, in order, each as its replay carries it. The tables a push
// changed are no part of a saved game's state, so a save keeps these and its load pushes them again before
// the saved tables are read (the game's units may be of the pushed types).
void                            note_game_push(std::string_view request);
const std::vector<std::string>& game_pushes();
void                            forget_game_pushes();
