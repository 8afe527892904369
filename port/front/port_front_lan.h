// The multiplayer screen (screen 6): its one state record, the entry points the front end calls, its four
// views and how one passes to another, following the room's state every frame, handing a match the room
// launched to the game, and the pieces every view shares: toasts, the ask box, the panel pieces and the
// lookups in the room's state.
//
// The screen talks to its room only through this copy's seat in the LAN layer below it (port/lan's
// port_seat.h): it polls the seat, reads the seat's copy of the room's state, sends room messages and takes
// the room's notices, launches, made matches and follow requests from the seat's own queues. A launch it
// tells the program's start through its event (LanMatchLaunched) and reads whether its game was made from
// the seat, and the watch of a match it tells through its events and reads from its record
// (port_front_lan_watch.h); the rooms found the program's start hands in as a table of calls
// (PortLanCalls). Everything runs on the
// main thread inside the front end's frame.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_event_list.h"
#include "port/base/port_json.h"
#include "port/front/port_front_lan_server.h"
#include "port/front/port_ui_kit.h"

// A room that answered on the network, judged against this copy by the seat's finder.
struct LanFoundRoom {
    std::string address;  // dotted IPv4, as it answered
    int32_t     port = 0;
    PortJson    room{};  // its answer: "name", "machine", "version", "game", "people", "matches", "password"
    bool        canJoin = false;
    std::string status;  // "Plays here", "Another version", "Needs a mod" or "Other game data", translated
    std::string reason;
    std::string fix;
};

// One of the room's small pictures of a seat's game as the seat keeps it: its match, the copy number of
// the game it shows, the player's name, and RGB rows top down (the bytes stay the seat's, good until its
// next poll). The stamp is new for every picture the seat takes in.
struct LanRoomPicture {
    uint32_t         match  = 0;
    int32_t          copy   = 0;
    std::string_view name   = {};
    int32_t          width  = 0;
    int32_t          height = 0;
    const uint8_t*   rgb    = nullptr;
    size_t           size   = 0;
    int64_t          stamp  = 0;
};

// What the screen needs of the finder and of the command line, filled once at the program's start.
struct PortLanCalls {
    // The rooms the seat's finder heard, judged against this copy.
    std::vector<LanFoundRoom> (*rooms_found)() = nullptr;
    // The command line's room options: --join's text (the program's start made that connection before the
    // front end opened), --race, --handicaps, --lan-ready, --lan-watch and --lan-copy.
    std::string join;
    std::string race;
    std::string handicaps;
    bool        lan_ready = false;
    bool        lan_watch = false;
    std::string lan_copy;
    // --data's folder as given (empty: the default one), handed on to a room server this copy starts.
    std::string data_option;
};
// The screen's frame reached its match lobby (view 2): the set-up screen in its room form lays out this
// frame, prepared while matchHookInstalled is clear, with its exchange with the room, its keys and its
// layout; the ask box and the toasts then show over it. Places, in the order they hear: setup, the game
// set-up screens' room form (placed by the program's start).
struct LanMatchLobbyFrameReached {};
enum class LanMatchLobbyFrameReachedPlace { setup, count };
extern EventList<LanMatchLobbyFrameReached, LanMatchLobbyFrameReachedPlace> lan_match_lobby_frame_reached;

// The screen's poll took a match the room launched: the program's start reads the launch into the game
// set-up and makes or joins its network game, the seat's record then saying whether it was made
// (seat_match_made, cleared as the launch is read), and drops the half-made network game of a launch it
// cannot set up here. Places, in the order they hear: start (placed by the program's start).
struct LanMatchLaunched {
    const PortJson* launch = nullptr;
};
enum class LanMatchLaunchedPlace { start, count };
extern EventList<LanMatchLaunched, LanMatchLaunchedPlace> lan_match_launched;

// seat_take_identity: the seat's identity as this copy is now: the name the options give, the profile's, the
// local player's, and what kind of seat the options make it. Taken before every join, so that a copy joined
// from the page is named as one joined from the command line.
void seat_take_identity();
// lan_seat_join: the identity taken and a connection to the room at a dotted address (port 0: the LAN port)
// with a password and a key, the hello sent; false when nothing answered within the seat's 2000 ms.
bool lan_seat_join(const std::string& address, int32_t port, const std::string& password,
                   const std::string& key);

void                set_lan_calls(const PortLanCalls& calls);
const PortLanCalls& lan_calls();

// The views: 0 the page (rooms found, host, join), 1 the host console, 2 the match lobby, 3 the room lobby.
enum LanView : int32_t {
    kLanPage       = 0,
    kLanConsole    = 1,
    kLanMatchLobby = 2,
    kLanRoomLobby  = 3,
};
// What the screen asks of the front end (lan_result).
inline constexpr int32_t kLanResultHome     = 26;
inline constexpr int32_t kLanResultClassic  = 27;
inline constexpr int32_t kLanResultPrepared = 28;

// The longest text of a toast or the ask box, in bytes: the room may send any length.
inline constexpr size_t   kLanShownTextMost = 512;
inline constexpr size_t   kLanToastsKept    = 3;
inline constexpr uint64_t kLanToastMs       = 6000;
inline constexpr size_t   kLanLatencyKept   = 30;
// The page's typed texts keep to these many bytes.
inline constexpr size_t kLanAddressMost  = 40;
inline constexpr size_t kLanPasswordMost = 60;

struct LanToast {
    std::string title;
    std::string text;
    uint64_t    raisedAt = 0;
};
struct LanAskButton {
    uint8_t     hotkey = 0;
    std::string label;
    std::string note;
};

struct LanScreen {
    int32_t view               = kLanPage;
    int32_t result             = 0;
    int32_t shownMatch         = 0;
    bool    matchHookInstalled = false;
    // A guest's R took it from its match's lobby to the room lobby: it stays there, though still seated in
    // a lobby, until L opens the match's lobby again or the seat leaves that lobby.
    bool roomLobbyChosen     = false;
    bool reopenScreen        = false;
    bool joinedByCommandLine = false;
    bool serverStoppedHere   = false;
    // The link was up at the last poll: a link that comes up anew ends what the flag above says, one that
    // stays up (a room stopping after its last match) keeps it.
    bool                                  linkWasUp      = false;
    bool                                  editingAddress = false;
    std::string                           lastRefusal;
    std::string                           lastRefusalFix;
    std::string                           joiningName;
    uint64_t                              joinStartedAt = 0;
    std::string                           typedAddress  = "192.168.";
    std::string                           passwordRoomName;
    std::string                           passwordAddress;
    int32_t                               passwordPort = 0;
    std::string                           typedPassword;
    std::vector<LanFoundRoom>             foundRooms;
    uint64_t                              pageListed = UINT64_MAX;  // the rooms and joinable ones last logged
    LanServerProcess                      serverProcess;
    std::string                           roomKey;
    std::string                           roomPassword;
    uint64_t                              lastConsoleConnectAt = 0;
    bool                                  consoleLogged        = false;
    bool                                  takeBackTried        = false;
    std::deque<LanToast>                  toasts;
    std::map<int32_t, std::vector<float>> latencyHistory;
    uint64_t                              latencySampledAt = 0;
    bool                                  latencySampled   = false;
    std::deque<std::vector<float>>        frameSamples;
    uint64_t                              readySentAt = 0;
    bool                                  readySent   = false;
    bool                                  askOpen     = false;
    std::string                           askId;
    std::string                           askTitle;
    std::string                           askText;
    std::vector<LanAskButton>             askButtons;
    int32_t                               askAnswer = -1;
    // Only a "lanhost-match" start leaves this false, until its console asks for the match.
    bool hostMatchStartDone  = true;
    bool commandLineJoinDone = false;
    bool roomCopyWatchDone   = false;
    bool consoleFlags[3]     = {};
    // The tick at which this copy last asked the room for a match to watch.
    uint64_t watchAskedAt = 0;
    // The highest match number that --lan-watch began to watch.
    int32_t lastAutoWatchedMatch = 0;
    // lan_open ran in this run.
    bool opened = false;
};
// The one record (it lives for the whole run, across games).
LanScreen& lan_screen();
// Why the last match the room launched could not start here or left its lobby, in words for the player (a
// game mode this copy has not installed, the chat room's closing); empty for none. The program's start
// writes it as it meets the failure and empties it as a match starts; the poll shows it once as a toast and
// empties it, and a start without the front end takes it for its log (take_room_match_failure).
std::string& lan_match_start_failure();
// lan_screen_reset: the record as at the program's start (tests).
void lan_screen_reset();

// --- the front end's entry points
void        lan_open();
void        lan_layout();
bool        lan_poll();
void        lan_keys();
int32_t     lan_result();
bool        lan_should_reopen();
bool        lan_joined_by_command_line();
const char* lan_panel_id();
// lan_open_from_environment: VANTRELL_FRONT_OPEN's "lanhost" or "lanhost-match" asked for at start.
void lan_open_from_environment(const char* open);

// --- the view switches
void lan_show_console();
void lan_show_match(int32_t match);
void lan_show_page();
// lan_leave_room: the seat says goodbye and forgets the room, the page shows, and a toast says so.
void lan_leave_room();

// --- what every view reads of the seat and of the room's state, and how it writes its texts
// The seat's own answers: connected and welcomed, connected and waiting for the room's welcome or refusal,
// its admin flag and its device number in the room.
// The screen's milliseconds are the UI kit's clock (ui_clock_ms), the one its caret and double click read.
bool     lan_connected();
bool     lan_connecting();
bool     lan_admin();
int32_t  lan_own_device();
uint64_t lan_now_ms();
// lan_text_of: a member's text in place, empty when it is no text: the views read every device's members
// every frame, and a copy of each would cost more than the rows drawn.
const PortJsonText& lan_text_of(const PortJson& record, const char* name);
// lan_number_of: a member's number, 0 when it is none.
double lan_number_of(const PortJson& record, const char* name);
// lan_flag_of: true only for a member that is the bool true.
bool lan_flag_of(const PortJson& record, const char* name);
// lan_int32_of: a member as a 32-bit whole number (an id, a count): a number that fits, else 0, so that a
// room's odd value never names a record.
int32_t lan_int32_of(const PortJson& record, const char* name);
// lan_words: a text of this frame in the font slot at the size and colour, wrapped at words unless told.
void lan_words(const std::string& text, int32_t font, float size, uint32_t rgb, float spacing = 0,
               uint8_t wrap = kUiWrapWords);
// lan_row_decl: a full-width left-to-right row with that gap, its children centred vertically.
PortUiElement lan_row_decl(uint16_t gap);
// What stands between the parts of a state line ("Fen Brawl · 12:07").
inline constexpr const char* kLanJoiner = " \u00B7 ";

// --- the shared pieces
// lan_room_send: a room message through the seat (nothing without a room connection).
void    lan_room_send(const std::string& json);
void    lan_toast(const std::string& title, const std::string& text);
void    lan_draw_toasts();
void    lan_ask(const std::string& id, const std::string& title, const std::string& text,
                const std::vector<LanAskButton>& buttons);
int32_t lan_show_ask_box(std::string* id);
void    lan_open_panel(const char* id, float x, float y, float width, float height, const char* title);
void    ui_panel_title(const std::string& text);
void    lan_paragraph(const std::string& text, uint32_t rgb, float size);
const PortJson* lan_find_device(int32_t id);
const PortJson* lan_find_match(int32_t id);
const PortJson& lan_room_state();
void            lan_clear_console_flags();
void            lan_send_new_match();
// The frame's copies of sample lists for the graph painters, emptied at the start of every layout.
const std::deque<std::vector<float>>& lan_frame_samples();
// lan_shown_text: the text cut at kLanShownTextMost bytes on a whole UTF-8 character.
std::string lan_shown_text(const std::string& text);
// lan_handicap_from_option: the --handicaps text's leading integer snapped to a handicap step.
int32_t lan_handicap_from_option(const std::string& text);
