// Watching a live room match from this seat: the room sends the match's feed (a beginning with the replay's
// header, map and extension, the recorded commands in whole frame blocks, the end), the seat writes what it
// has as a replay, starts it and keeps appending the commands that arrive to the running playback, which it
// holds the room's delay behind the newest frame received. The room's host copy watches the same way without
// a delay and ends its process at the match's end. One record per process, on the main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// A fight the host copy saw, which the automatic camera may look ahead to.
struct PortWatchFight {
    uint32_t frame = 0;
    int32_t  x     = 0;
    int32_t  y     = 0;
    float    heat  = 0.0f;
};

inline constexpr int32_t  kWatchAsked         = 1;
inline constexpr int32_t  kWatchFeedArriving  = 2;
inline constexpr int32_t  kWatchPlaying       = 3;
inline constexpr size_t   kWatchFightsKept    = 600;
inline constexpr uint32_t kWatchCommandsMost  = 0x10000000;
inline constexpr uint32_t kWatchNeverEnds     = 0x7FFFFFFF;
inline constexpr uint32_t kWatchNearFrames    = 12;
inline constexpr uint64_t kWatchAskedGiveUpMs = 15000;
inline constexpr uint64_t kWatchShownAfterMs  = 5000;
inline constexpr uint32_t kWatchCheckEvery    = 120;
inline constexpr uint64_t kWatchPictureGapMs  = 200;
inline constexpr uint32_t kWatchFightGap      = 24;

struct PortRoomWatch {
    int32_t              state = 0;
    int32_t              match = 0;
    std::string          title;
    uint32_t             delay_frames  = 240;
    uint32_t             delay_seconds = 10;
    uint32_t             frame_ms      = 42;
    uint32_t             newest_frame  = 0;
    uint64_t             newest_at     = 0;
    bool                 ended         = false;
    bool                 room_lost     = false;
    uint32_t             end_frame     = 0;
    uint32_t             magic         = 0;
    std::vector<uint8_t> header;
    std::vector<uint8_t> map;
    std::vector<uint8_t> extension;
    std::vector<uint8_t> commands;
    uint32_t             commands_fed = 0;
    bool                 playing      = false;
    std::string          replay_path;
    bool                 catching_up     = false;
    bool                 unwatch_after   = false;
    bool                 speed_set       = false;
    bool                 host_copy       = false;
    uint64_t             asked_at        = 0;
    bool                 leaving         = false;
    uint64_t             shown_end_at    = 0;
    bool                 director_logged = false;
    // The host copy's sends: the time of its last picture, the slot whose army the view went to for the
    // next one (-1 none), the frame of its last fight; and the last frame a state check went for.
    uint64_t                   last_picture_at  = 0;
    int32_t                    picture_slot     = -1;
    uint32_t                   last_fight_frame = 0;
    uint32_t                   last_check_frame = 0;
    std::deque<PortWatchFight> fights;
    // While catching up, the steady clock's time before which the step gate does not read the seat again.
    uint64_t next_feed_at = 0;
};

// set_watch_clock: the steady clock of the watch's times (null: the platform's tick count).
void set_watch_clock(uint64_t (*clock)());
// watch_record_init: a fresh record (state 0, the delay's defaults).
void                 watch_record_init(PortRoomWatch& watch);
const PortRoomWatch& room_watch();

// watch_room_match: asks the room for the match's feed (state 1).
void watch_room_match(int32_t match, const std::string& title);
// watch_as_room_copy: the room's host copy of the match: no delay and no message, the room knows it already.
void watch_as_room_copy(int32_t match);
// unwatch_room_match: tells the room and forgets the watch (state 0); nothing while none runs.
void unwatch_room_match();
// watch_receive_feed: takes every feed block the seat holds.
void watch_receive_feed();
// watch_read_beginning: the beginning's body after its kind and match; false leaves the watch asking.
bool watch_read_beginning(const std::vector<uint8_t>& body);
// watch_start_replay: in state 2 writes what came as lan/watching.rep and starts it as the next game.
bool watch_start_replay();
bool watch_step_gate();
bool watch_catching_up();
// watch_target_frame: the frame the playback is held at: the newest received less the delay.
uint32_t watch_target_frame();
void     watch_check_leave();
bool     watch_end_after_game();
// watch_give_up_asking: unwatches a watch that waited longer than 15 s for the beginning; whether it did.
bool watch_give_up_asking(uint64_t now_ms);
bool watch_requested();
bool watch_feed_arriving();
bool layer_lanwatch_active();
// layer_lanwatch_key: L takes a watch that fell behind back to the room's delay (catching up again); the
// typed letter is taken too, so that nothing below reads it as a hot key.
bool layer_lanwatch_key(uint32_t virtual_key, bool down, bool repeat);

// What the banner over a watched match says at a time of the steady clock: the status word ("Live", "Ended",
// "Match Over"), the text beside it and, while the view fell more than two seconds behind the delay, the
// panel below that says L goes back to it (empty when not shown).
struct PortLanWatchBanner {
    bool        ended          = false;
    bool        over           = false;
    uint32_t    behind_seconds = 0;
    std::string status;
    std::string info;
    std::string back;
};
PortLanWatchBanner lanwatch_banner(uint64_t now_ms);
// layer_lanwatch_draw: the banner centred at the top of the game view's rectangle.
bool layer_lanwatch_draw(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h);

// The blocks a watching copy sends back to the room as it plays, asked by watch_step_gate: every watcher's
// state check on every 120th frame (the bytes the relay's state-hash frame carries), so that the room tells
// a watcher out of step; the host copy's picture of one army after another, at most every 200 ms and not
// while catching up, and the fighting TV mode saw, at least 24 frames apart.
void feed_send_state_check();
void feed_send_picture();
void feed_send_fight();

// director_pick_fight: the hottest fight the host copy saw within the next two seconds of the watched game,
// for the automatic camera to look ahead to; fights already behind the playback are let go.
bool director_pick_fight(int32_t* x, int32_t* y, float* heat);
// The milliseconds of a frame at a game speed to that speed (167 -> 0 ... 42 -> 6); -1 for another value.
int32_t watch_speed_for_frame_ms(uint32_t frame_ms);
