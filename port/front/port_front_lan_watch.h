// Watching a match of the room from this copy: whether a match may be watched now and why not, asking the
// room for it through the seat, following the request until the room's feed comes or the wait runs out, and
// starting the feed's game when the front end starts what the screen prepared. The room checks
// a request again on its side; these reasons only keep the screen from asking what it would refuse.
// Main thread only, inside the front end's frame.
#pragma once

#include <cstdint>
#include <string>

#include "port/base/port_event_list.h"
#include "port/base/port_json.h"

// What the screen asked of the seat's watch of a room match, which sits above it (port/seat): a match asked
// for by its number and name (the watch sends the request), the watch withdrawn (it tells the room), and a
// poll of the screen that came while a watch waits for its feed or takes it (one pass over the feed blocks
// the room sent). Each list has one place, watch: the seat's watch, placed by the program's start.
struct LanWatchAsked {
    int32_t            match = 0;
    const std::string* name  = nullptr;
};
enum class LanWatchAskedPlace { watch, count };
extern EventList<LanWatchAsked, LanWatchAskedPlace> lan_watch_asked;
struct LanWatchWithdrawn {};
enum class LanWatchWithdrawnPlace { watch, count };
extern EventList<LanWatchWithdrawn, LanWatchWithdrawnPlace> lan_watch_withdrawn;
struct LanWatchPolled {};
enum class LanWatchPolledPlace { watch, count };
extern EventList<LanWatchPolled, LanWatchPolledPlace> lan_watch_polled;

// A request the room has not answered within this long is withdrawn.
inline constexpr uint64_t kLanWatchWaitMs = 15000;
// The room's "delay" that texts show when it is no number, or no sensible one.
inline constexpr int32_t kLanWatchDelayFallback = 10;
inline constexpr double  kLanWatchDelayMost     = 3600;
// The seat's watch states as the screen reads them (LanWatchRecord).
inline constexpr int32_t kLanWatchNone     = 0;
inline constexpr int32_t kLanWatchAsked    = 1;
inline constexpr int32_t kLanWatchFeedCame = 2;
inline constexpr int32_t kLanWatchPlaying  = 3;

// The seat's watch of a room match as the screen reads it: its state (none, asked, the feed's beginning
// came, its game plays), which the watch (port/seat) writes here each time it changes.
struct LanWatchRecord {
    int32_t state = kLanWatchNone;
};
LanWatchRecord& lan_watch_record();

// The front end starts what the screen prepared while the watched match's feed has begun: the watch writes
// what came as a replay and starts it as the next game, its record then saying that its game plays, or
// withdraws itself when it could not be. One place, watch: the seat's watch, placed by the program's start.
struct LanWatchedGameStarting {};
enum class LanWatchedGameStartingPlace { watch, count };
extern EventList<LanWatchedGameStarting, LanWatchedGameStartingPlace> lan_watched_game_starting;

// lan_watch_refusal: the translated reason why this copy cannot watch the match now; empty when it can.
std::string lan_watch_refusal(const PortJson& match);
// lan_watch_match: asks the room through the seat to watch the match of that number when it is known and
// nothing refuses it; else does nothing (the Watch button's tooltip shows the reason). Returns why it did
// not ask (for the log); empty when it asked.
std::string lan_watch_match(int32_t match);
// lan_watch_requested: a request of this copy is still unanswered (the seat's watch is asked).
bool lan_watch_requested();
// lan_watch_feed_came: the feed of the watched match has begun and its game waits to be started.
bool lan_watch_feed_came();
// lan_watch_delay_seconds: the room's "delay" as the whole seconds the texts show.
int32_t lan_watch_delay_seconds();
// lan_watch_poll: every frame of the front end: the room's feed taken, --lan-watch's next match asked for,
// and a request the room left unanswered for 15 s withdrawn.
void lan_watch_poll();
// lan_watch_follow: every layout of the screen: a feed that came makes the screen's result the start of
// the prepared game.
void lan_watch_follow();
// lan_start_watched_match: the front end's start of what the screen prepared: the watched match's replay
// written and started as the next game; false, with a toast, when it could not be.
bool lan_start_watched_match();
