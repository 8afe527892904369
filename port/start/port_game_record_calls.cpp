// The record's side of the game's table of calls, and its hearing of every frame the game finished.
#include "engine/game/game_events.h"
#include "engine/game/game_record_calls.h"
#include "port/replay/port_game_record.h"

constinit const GameRecordCalls game_record_calls = {
    .reset_game_record      = reset_game_record,
    .note_local_player_left = note_local_player_left,
    .build_game_record      = build_game_record,
};

namespace {

// Stamped once per simulated frame, after its triggers and victory check ran, before anything that checks
// or records the frame.
void stamp_finished_frame(const GameFrameFinished& finished, void*) {
    if (finished.stage == GameFrameFinished::Stage::checked) {
        note_players_out();
    }
}
[[maybe_unused]] const bool kGameRecordListenerPlaced =
    (game_frame_finished.listen(GameFrameFinishedPlace::game_record, stamp_finished_frame), true);

}  // namespace
