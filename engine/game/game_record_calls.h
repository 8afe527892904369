// What a game tells the score screen's record of it: its set-up is done (the record of the last game goes),
// the local player ended it through the game menu, and its run ended while its tables still hold it. The
// record is the modern layer's (port/replay), which the game never names: it calls this table, which the
// program's start defines with the record's routines (each entry carries the routine's own name), so a
// missing entry fails the link. The frames' out-times the record stamps from game_frame_finished.
#pragma once

struct GameRecordCalls {
    void (*reset_game_record)();
    void (*note_local_player_left)();
    void (*build_game_record)();
};
extern const GameRecordCalls game_record_calls;
