/*
 * Runs the multiplayer screen from one record, `screen`, which every view shares. lan_poll takes
 * what the seat has queued (notices, a launch the room made), whatever screen is showing.
 * lan_layout lets the follow steps settle which view the room's state calls for, then draws that
 * view alone. lan_keys spends the frame's keys and may leave a request in the record, which
 * lan_result hands out once. Questions go the same way: lan_ask fills the record, keys or clicks
 * store an answer there, and a later lan_show_ask_box call delivers it. The room's state is only
 * read here; changes are asked for with JSON messages.
 */
#include "port/front/port_front_lan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/net/game_settings.h"
#include "port/base/port_cp949.h"
#include "port/base/port_front_log.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_rules.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_page.h"
#include "port/front/port_front_lan_roomlobby.h"
#include "port/front/port_front_lan_server.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_map_preview.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/lan/port_seat.h"

// constinit has both lists ready before any run-time initialiser, so code that places a handler
// during start-up never meets a list that is not built yet.
constinit EventList<LanMatchLobbyFrameReached, LanMatchLobbyFrameReachedPlace> lan_match_lobby_frame_reached;
constinit EventList<LanMatchLaunched, LanMatchLaunchedPlace>                   lan_match_launched;

namespace {

constexpr int32_t  kKeyEnter       = 13;
constexpr int32_t  kKeyEscape      = 27;
constexpr uint64_t kLatencyEveryMs = 1000;
constexpr uint64_t kReadyEveryMs   = 2000;

// Until set_lan_calls fills it, the join text is empty and lan_ready is false, so both command
// line steps of the poll return at once.
PortLanCalls calls;

LanScreen   screen;
// This stands outside the record, so assigning a fresh LanScreen does not empty it;
// lan_screen_reset clears it separately.
std::string start_failure;

// The text goes out as it stands: a caller that puts free text into a message must quote it first,
// as command_line_join does with json_quote.
void send(const std::string& json) {
    seat_send_json(json);
}

// The pointer reaches into the room's state itself. Use it within the step that asked for it and
// look the record up again afterwards, never storing it across polls. A state without such an
// array, as when no room is known, gives null.
const PortJson* find_in(const char* array, int32_t id) {
    const PortJson& list = json_member(lan_room_state(), array);
    if (list.kind != kJsonArray) {
        return nullptr;
    }
    for (const PortJson& record : list.elements) {
        if (json_int32_or(json_member(record, "id"), 0) == id) {
            return &record;
        }
    }
    return nullptr;
}

// The leading integer of an option's text ("80" and "80%" alike); 0 when it starts with none.
int32_t leading_integer(const std::string& text) {
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

// Keeps the front end's text fields from typing into the screen behind a switch.
void drop_focus() {
    screen.editingAddress = false;
}

// --- layout steps

void sample_latency() {
    const uint64_t t = lan_now_ms();
    // The flag marks that a first sample was taken, so the first call samples whatever the clock
    // says; later ones wait a full 1000 ms.
    if (screen.latencySampled && t - screen.latencySampledAt < kLatencyEveryMs) {
        return;
    }
    screen.latencySampled   = true;
    // The time is stamped before the devices are looked at, so a state without any is also looked
    // at only once a second.
    screen.latencySampledAt = t;
    const PortJson& devices = json_member(lan_room_state(), "devices");
    if (devices.kind != kJsonArray) {
        return;
    }
    for (const PortJson& device : devices.elements) {
        std::vector<float>& history = screen.latencyHistory[json_int32_or(json_member(device, "id"), 0)];
        history.push_back(static_cast<float>(json_number_or(json_member(device, "rtt"), 0)));
        // Each pass adds one value, so dropping one is enough to hold the limit: the 31st sample
        // pushes out the first, and 30 samples a second apart cover about half a minute.
        if (history.size() > kLanLatencyKept) {
            history.erase(history.begin());
        }
    }
}

// The seat's own device decides between the room lobby and its match's lobby.
void follow_as_seat() {
    // The room's admin is left out because its view is moved by follow_as_console instead.
    if (lan_admin() || !lan_connected()) {
        return;
    }
    const PortJson* device = lan_find_device(lan_own_device());
    const PortJson* match =
        device != nullptr ? lan_find_match(json_int32_or(json_member(*device, "match"), 0)) : nullptr;
    // All three must hold: the device is in the "lobby" state, its match is in the room's state,
    // and that match already has a map. A match still without a map keeps the player in the room
    // lobby.
    const bool in_lobby = device != nullptr && lan_text_of(*device, "state") == "lobby" && match != nullptr &&
                          !lan_text_of(*match, "map").empty();
    if (in_lobby) {
        // Only the room lobby is left by itself, and not when the player chose to be there;
        // without the roomLobbyChosen test the next frame would pull the player straight back into
        // the match's lobby.
        if (screen.view == kLanRoomLobby && !screen.matchHookInstalled && !screen.roomLobbyChosen) {
            screen.view = kLanMatchLobby;
        }
        return;
    }
    // The choice to stay in the room lasts for one lobby. Forgetting it here lets the next match
    // open its lobby by itself again.
    screen.roomLobbyChosen = false;
    if (screen.view == kLanMatchLobby) {
        screen.view               = kLanRoomLobby;
        screen.matchHookInstalled = false;
    }
}

// Fills in the number of a match this console asked for and goes back to the console once that
// match has left its lobby.
void follow_as_console() {
    if (screen.view != kLanMatchLobby || !lan_admin()) {
        return;
    }
    // The match lobby may have been opened with match 0, before the room had numbered the match;
    // the number arrives here and replaces the 0.
    if (const int32_t made = seat_take_made_match(); made != 0) {
        screen.shownMatch = made;
    }
    const PortJson* match = screen.shownMatch != 0 ? lan_find_match(screen.shownMatch) : nullptr;
    // A match not found keeps the view as it is: a number may be known before the room's state
    // lists the match, and leaving then would close the lobby just opened.
    if (match != nullptr && lan_text_of(*match, "state") != "lobby") {
        screen.view = kLanConsole;
    }
}

void view_body(int32_t view, float width, float height) {
    switch (view) {
        case kLanConsole:
            lan_console_frame(width, height);
            break;
        case kLanRoomLobby:
            lan_room_lobby_layout(width, height);
            break;
        // This is the page. The match lobby never comes this way, since lan_layout returns before
        // main_panel for it.
        default:
            lan_page_layout(width, height);
            break;
    }
}

void main_panel() {
    // Cleared in every frame that shows another view, so the match lobby is prepared afresh
    // whenever it is shown again.
    screen.matchHookInstalled = false;
    clear_map_preview_queue();
    // Screen pixels are divided by the size of one unit, with a floor that keeps the division from
    // zero. At factor 1 on a 1920 by 1080 screen the panel is 1804 wide and 874 high; at factor 2
    // on 3840 by 2160 it is the same in units. The 116 is the left offset of 58 taken on both
    // sides, and the 206 is the top offset of 132 plus 74 left below.
    const float   factor    = std::max(ui_font_size(1), 0.001f);
    const float   width     = static_cast<float>(ui_screen_width()) / factor - 116;
    const float   height    = std::min(990.0f, static_cast<float>(ui_screen_height()) / factor - 206);
    PortUiElement panel     = ui_floating_decl("lnpanel", 0, ui_font_size(58), ui_font_size(132), 20, 0, 0);
    panel.floating.attachTo = kUiAttachRoot;
    panel.layout.width      = ui_fixed_units(width);
    panel.layout.height     = ui_fixed_units(std::max(height, 0.0f));
    panel.layout.direction  = kUiTopToBottom;
    panel.layout.childGap   = ui_gap_px(10);
    panel.layout.padding    = ui_padding(18, 18, 15, 15);
    panel.clip.vertical     = true;
    ui_panel_look(panel, 2);
    ui_open(panel);
    view_body(screen.view, width, std::max(height, 0.0f));
    ui_close();
    // These come after the panel is closed, so they are no children of it and its clipping and
    // layout do not apply to them.
    lan_password_box();
    ui_draw_tooltip();
    lan_draw_toasts();
    ui_close_dropdown_on_outside_click();
}

// The match lobby is the skirmish set-up screen in its room form, which hears that its frame came; the ask
// box and the toasts show over it.
void match_view() {
    lan_match_lobby_frame_reached.raise({});
    std::string id;
    // Answers count from 0, so 1 is the second button. The id is filled only together with an
    // answer, which is why the number is tested first.
    if (lan_show_ask_box(&id) == 1 && id == "notready") {
        send("{\"t\":\"start\",\"match\":" + std::to_string(screen.shownMatch) + ",\"force\":true}");
    }
    lan_draw_toasts();
}

// --- the poll

void command_line_join() {
    if (screen.commandLineJoinDone || calls.join.empty()) {
        return;
    }
    // Set before the link is looked at, so a join that failed is logged once and not tried or
    // reported again at each poll.
    screen.commandLineJoinDone = true;
    // The program's start made the connection before any screen showed, so that a copy driven from the
    // command line joins even without the front end; here it is only followed.
    const bool joined = lan_connected();
    front_log("lan: joining the room at %s%s", calls.join.c_str(), joined ? "" : ": nothing answers there");
    // A screen the front end already opened at its start (the seat was connected then) needs no second
    // opening, which would pull the player back from home later.
    screen.joinedByCommandLine = joined && !screen.opened;
    if (!joined) {
        return;
    }
    if (!calls.race.empty()) {
        send("{\"t\":\"race\",\"race\":" + json_quote(calls.race) + "}");
    }
    // For example "80%" is read as 80, then snapped to a handicap step before it is sent as a
    // number.
    if (!calls.handicaps.empty()) {
        send("{\"t\":\"handicap\",\"handicap\":" + std::to_string(lan_handicap_from_option(calls.handicaps)) +
             "}");
    }
}

// Asks again until the room's own state shows this device as ready, so a message that had no
// effect is made good later. It works for each lobby the device comes to, not just the first.
void ready_by_command_line() {
    if (!calls.lan_ready || !lan_connected()) {
        return;
    }
    const uint64_t t = lan_now_ms();
    // The room's answer takes time to show in the state; without this wait the message would go
    // out at every poll until it did.
    if (screen.readySent && t - screen.readySentAt <= kReadyEveryMs) {
        return;
    }
    const PortJson* device = lan_find_device(lan_own_device());
    if (device != nullptr && lan_text_of(*device, "state") == "lobby" && !lan_flag_of(*device, "ready")) {
        send("{\"t\":\"ready\",\"on\":true}");
        screen.readySent   = true;
        screen.readySentAt = t;
    }
}

void take_notices() {
    for (const std::string& notice : seat_take_notices()) {
        // The notice is recognised by its translated wording, so this text must stay the same as
        // the one the notice is made from. If they differ, the plain toast below shows instead.
        if (screen.serverStoppedHere && notice == translate("The room has closed.")) {
            lan_toast(translate("The server stopped"), translate("Nobody can join until it starts again."));
        } else {
            lan_toast(notice, "");
        }
    }
}

// True only when the launch was taken and its game was really made; a failed launch is told with a
// toast and the front end stays.
bool take_launch() {
    PortJson launch;
    if (!seat_take_launch(launch)) {
        return false;
    }
    const bool create = lan_text_of(launch, "role") == "create";
    front_log("lan: the room launched match %d; %s", json_int32_or(json_member(launch, "match"), 0),
              create ? "this copy makes the game" : "this copy joins it");
    // The handler gets a pointer to a local, good only until this function returns, so it must
    // copy what it keeps. Whether the game was made is read from the seat right after, so the
    // handler must have finished that work within the raise.
    lan_match_launched.raise({&launch});
    if (seat_match_made()) {
        // Makes lan_should_reopen answer true once after the game, even if the link to the room
        // was lost meanwhile.
        screen.reopenScreen = true;
        return true;
    }
    front_log("lan: the match could not be %s", create ? "made" : "joined");
    lan_toast(translate("The match could not start here"), "");
    return false;
}

}  // namespace

bool lan_connected() {
    return seat_is_connected();
}
bool lan_connecting() {
    return seat_is_waiting();
}

void seat_take_identity() {
    const LaunchOptions& o = get_launch_options();
    PortSeatIdentity     identity;
    identity.lan_name          = o.lan_name;
    identity.profile_name      = current_profile_name();
    identity.local_player_name = local_player_name;
    identity.lan_copy          = o.lan_copy;
    identity.lan_stream        = o.lan_stream;
    identity.lan_tab           = o.lan_tab;
    seat_set_identity(identity);
}

bool lan_seat_join(const std::string& address, int32_t port, const std::string& password,
                   const std::string& key) {
    // Has to come before seat_connect, which sends the hello within the call.
    seat_take_identity();
    return seat_connect(address, port, password, key);
}
bool lan_admin() {
    return seat_is_admin();
}
int32_t lan_own_device() {
    return seat_device_id();
}
uint64_t lan_now_ms() {
    return ui_clock_ms();
}

const PortJsonText& lan_text_of(const PortJson& record, const char* name) {
    // Static because a reference to it is returned: a local empty text would be gone before the
    // caller read it. A text that was found lives as long as the record it sits in.
    static const PortJsonText none;
    const PortJson&           value = json_member(record, name);
    return value.kind == kJsonString ? value.text : none;
}
double lan_number_of(const PortJson& record, const char* name) {
    return json_number_or(json_member(record, name), 0);
}
bool lan_flag_of(const PortJson& record, const char* name) {
    const PortJson& value = json_member(record, name);
    return value.kind == kJsonBool && value.flag;
}
int32_t lan_int32_of(const PortJson& record, const char* name) {
    return json_int32_or(json_member(record, name), 0);
}

void lan_words(const std::string& text, int32_t font, float size, uint32_t rgb, float spacing, uint8_t wrap) {
    ui_text(ui_frame_string(text), font, size, spacing, rgb_colour(rgb, 1), -1, 0, wrap);
}
PortUiElement lan_row_decl(uint16_t gap) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = gap;
    row.layout.alignY   = kUiAlignCentre;
    return row;
}

void set_lan_calls(const PortLanCalls& replacement) {
    calls = replacement;
}
const PortLanCalls& lan_calls() {
    return calls;
}
// The other views change the record through this reference. It stays good across lan_screen_reset,
// which assigns to the same object, but pointers to the record's lists or texts do not.
LanScreen& lan_screen() {
    return screen;
}
std::string& lan_match_start_failure() {
    return start_failure;
}
void lan_screen_reset() {
    // Comes first, while the record still holds the server process that the assignment below
    // replaces.
    lan_server_forget();
    screen = LanScreen{};
    start_failure.clear();
    console_tab() = kConsoleRoomTab;
    lan_devices_view_reset();
    lan_room_settings_reset();
}

const PortJson& lan_room_state() {
    return room_state_json();
}
const PortJson* lan_find_device(int32_t id) {
    return find_in("devices", id);
}
const PortJson* lan_find_match(int32_t id) {
    return find_in("matches", id);
}
// A deque keeps references to its lists good while more are added at the end, so a list handed to
// a painter stays put until the next layout clears them all.
const std::deque<std::vector<float>>& lan_frame_samples() {
    return screen.frameSamples;
}

std::string lan_shown_text(const std::string& text) {
    // If bytes 512 and 513 of a long text form one character, the cut falls before it and 511
    // bytes remain.
    return text.substr(0, utf8_cut_size(text, kLanShownTextMost));
}
int32_t lan_handicap_from_option(const std::string& text) {
    return snap_handicap(leading_integer(text));
}

void lan_open() {
    screen.opened = true;
    screen.lastRefusal.clear();
    screen.lastRefusalFix.clear();
    // A request left from an earlier visit would otherwise take the player away again as soon as
    // the screen opened.
    screen.result          = 0;
    screen.roomLobbyChosen = false;
    drop_focus();
    // Admin is asked first because an admin's seat is connected too and would otherwise land in
    // the room lobby.
    if (lan_admin()) {
        screen.view = kLanConsole;
        lan_clear_console_flags();
        front_log("lan: open, %s", "the console");
    } else {
        screen.view = lan_connected() ? kLanRoomLobby : kLanPage;
        front_log("lan: open, %s", lan_connected() ? "the room" : "Multiplayer");
    }
}

void lan_open_from_environment(const char* open) {
    if (open == nullptr || (std::strcmp(open, "lanhost") != 0 && std::strcmp(open, "lanhost-match") != 0)) {
        return;
    }
    lan_show_console();
    lan_console_start_server();
    // strcmp gives 0 for "lanhost-match", so the flag turns false for that word alone. lan_layout
    // then waits until the console holds the admin seat before it asks for the match.
    screen.hostMatchStartDone = std::strcmp(open, "lanhost-match") != 0;
}

void lan_layout() {
    screen.frameSamples.clear();
    lan_console_upkeep();
    if (!screen.hostMatchStartDone && screen.view == kLanConsole && lan_admin()) {
        // Marked done before the request goes out, so one start makes one match. The lobby opens
        // with match 0, as the room has yet to give the number.
        screen.hostMatchStartDone = true;
        lan_send_new_match();
        lan_show_match(0);
    }
    sample_latency();
    lan_watch_follow();
    follow_as_seat();
    // A view 1 of a copy that runs no room server and sits in a room as a seat belongs to that seat.
    if (screen.view == kLanConsole && !lan_admin() && lan_connected() && !lan_console_running()) {
        // follow_as_seat has already run in this frame, so a seat that also sits in a match's
        // lobby moves on there in the next one.
        screen.view = kLanRoomLobby;
    }
    follow_as_console();
    if (screen.view == kLanMatchLobby) {
        match_view();
        // Returning here matters: main_panel clears matchHookInstalled, and running it too would
        // have the lobby prepared anew in every frame.
        return;
    }
    main_panel();
}

bool lan_poll() {
    command_line_join();
    seat_poll();
    // After seat_poll, so that it judges readiness by the newest state the seat has.
    ready_by_command_line();
    // The watch's feed, --lan-watch's match and the wait for the room's answer, on every screen. A
    // --lan-copy copy is the room's own and never opens the front end: it stays in the room from the
    // program's start until its match is over.
    lan_watch_poll();
    take_notices();
    // A link that comes up anew is another room's, or this console's next one: the stopping asked for is
    // over. The link kept up while the room plays out its last matches is the same room's.
    if (lan_connected() && !screen.linkWasUp) {
        screen.serverStoppedHere = false;
    }
    // Stored after the test above, which needs the value of the previous poll to see a link come
    // up.
    screen.linkWasUp = lan_connected();
    if (!start_failure.empty()) {
        // The exchange empties the text as the toast takes it, so one failure is shown once.
        lan_toast(translate("The match did not start"), std::exchange(start_failure, {}));
    }
    // Comes last, so a failure written while this launch is handled is shown at the next poll.
    return take_launch();
}

// Keys are offered in a fixed order: an open ask box first, then the match lobby, an open
// dropdown, and the view's own keys. Only an Escape that none of them took asks the front end to
// go home.
void lan_keys() {
    PortUiInput& in = ui_frame_input();
    if (screen.askOpen) {
        // -1 means no answer yet, -2 that the box was dismissed, and 0 or more is the index of the
        // button chosen.
        int32_t answer = -1;
        for (size_t i = 0; i < screen.askButtons.size() && answer < 0; ++i) {
            const uint8_t hotkey = screen.askButtons[i].hotkey;
            if (hotkey != 0 && ui_key_pressed(hotkey)) {
                answer = static_cast<int32_t>(i);
            }
        }
        // A button's own hotkey is looked for first, so a button may claim Escape or Enter.
        // Otherwise Enter takes the first button, which is why callers put the usual choice there.
        if (answer < 0 && ui_key_pressed(kKeyEscape)) {
            answer = -2;
        } else if (answer < 0 && ui_key_pressed(kKeyEnter)) {
            answer = 0;
        }
        if (answer != -1) {
            screen.askAnswer = answer;
            screen.askOpen   = false;
        }
        // Cleared even when nothing was answered: while the box is open, no key may reach the view
        // behind it.
        in.keys.clear();
        return;
    }
    // The match lobby's keys are the set-up screen's, asked in its frame: its Escape goes back, not home.
    if (screen.view == kLanMatchLobby) {
        return;
    }
    if (ui_close_dropdown_on_escape()) {
        return;
    }
    if (screen.view == kLanConsole && lan_console_keys()) {
        return;
    }
    if (screen.view == kLanPage) {
        // A password box that J opens this frame did not have the frame's Enter typed into it.
        const bool boxWasOpen = !screen.passwordRoomName.empty();
        lan_page_keys();
        // The page's keys are taken here, but a field with the focus takes its Backspaces and its Enter in
        // the layout that follows: cleared with the rest, no letter of an address or password could be taken
        // back, nor the typed one joined.
        const bool typing = screen.editingAddress || !screen.passwordRoomName.empty();
        const bool enter  = screen.editingAddress || (boxWasOpen && !screen.passwordRoomName.empty());
        // While an address is typed, Backspace and Enter both stay. When the password box opened
        // in this very frame, typing is true but enter is false, so only Backspace stays.
        std::erase_if(in.keys, [typing, enter](int32_t key) {
            return !(typing && key == kUiKeyBackspace) && !(enter && key == kUiKeyEnter);
        });
        return;
    }
    if (screen.view == kLanRoomLobby && lan_room_lobby_keys()) {
        in.keys.clear();
        return;
    }
    if (ui_key_pressed(kKeyEscape)) {
        screen.result = kLanResultHome;
    }
}

int32_t lan_result() {
    // Read and cleared together, so each request is acted on once.
    const int32_t result = screen.result;
    screen.result        = 0;
    return result;
}

bool lan_should_reopen() {
    const bool reopen   = screen.reopenScreen || lan_connected();
    screen.reopenScreen = false;
    return reopen;
}

bool lan_joined_by_command_line() {
    // The flag is spent only while the link is up; asked during a lost link, the answer is false
    // and the flag is kept.
    if (!screen.joinedByCommandLine || !lan_connected()) {
        return false;
    }
    screen.joinedByCommandLine = false;
    return true;
}

const char* lan_panel_id() {
    // These must match the ids the panels are opened with: "lnpanel" is main_panel's, while in the
    // match lobby the set-up screen draws its own.
    return screen.view == kLanMatchLobby ? "skpanel" : "lnpanel";
}

void lan_show_console() {
    screen.view = kLanConsole;
    drop_focus();
    lan_clear_console_flags();
}
// Match 0 is allowed and means that the number is still to come from the room; follow_as_console
// puts it in. Clearing the hook flag makes the set-up screen prepare for this match.
void lan_show_match(int32_t match) {
    screen.shownMatch         = match;
    screen.view               = kLanMatchLobby;
    screen.matchHookInstalled = false;
}
void lan_show_page() {
    screen.view = kLanPage;
    drop_focus();
}

void lan_leave_room() {
    // A watch dies with the room: the room is told before the goodbye, no wait runs on for it, and no
    // give-up is told later.
    lan_watch_withdrawn.raise({});
    seat_leave();
    lan_show_page();
    screen.matchHookInstalled = false;
    lan_toast(translate("You left the room"), "");
}

void lan_room_send(const std::string& json) {
    send(json);
}

void lan_clear_console_flags() {
    std::fill(std::begin(screen.consoleFlags), std::end(screen.consoleFlags), false);
}

void lan_send_new_match() {
    if (lan_admin()) {
        send("{\"t\":\"newmatch\",\"play\":true}");
    }
}

void lan_toast(const std::string& title, const std::string& text) {
    // Cut before logging as well, so a long text from the room fills neither the screen nor the
    // log.
    LanToast toast{lan_shown_text(title), lan_shown_text(text), lan_now_ms()};
    front_log("lan: %s: %s", toast.title.c_str(), toast.text.c_str());
    screen.toasts.push_back(std::move(toast));
    // The oldest goes first: a fourth toast pushes out the first, even if its time is not over.
    while (screen.toasts.size() > kLanToastsKept) {
        screen.toasts.pop_front();
    }
}

void lan_draw_toasts() {
    const uint64_t t = lan_now_ms();
    // Toasts are added in the order they are raised, so the front one is the oldest, and once it
    // is young enough the rest are too.
    while (!screen.toasts.empty() && t - screen.toasts.front().raisedAt > kLanToastMs) {
        screen.toasts.pop_front();
    }
    if (screen.toasts.empty()) {
        return;
    }
    PortUiElement column = ui_floating_decl("lntoasts", 0, ui_font_size(-30), ui_font_size(-96), 96, 8, 8);
    column.floating.attachTo = kUiAttachRoot;
    column.layout.direction  = kUiTopToBottom;
    column.layout.childGap   = ui_gap_px(8);
    ui_open(column);
    for (size_t i = 0; i < screen.toasts.size(); ++i) {
        const LanToast& toast = screen.toasts[i];
        PortUiElement   box   = ui_decl("lntoast", static_cast<uint32_t>(i));
        box.layout.width      = ui_fixed_units(460);
        box.layout.padding    = ui_padding(16, 16, 12, 12);
        box.layout.childGap   = ui_gap_px(4);
        box.layout.direction  = kUiTopToBottom;
        box.backgroundColour  = ui_colour({0, 9 / 255.0f, 24 / 255.0f, 0.95f});
        const float radius    = ui_font_size(4);
        box.cornerRadius      = {radius, radius, radius, radius};
        box.border            = ui_border(rgb_colour(0x2982CE, 1), 1, 1, 1, 1);
        ui_open(box);
        ui_text(ui_frame_string(toast.title), 2, 17, 0, rgb_colour(0xC1FFFF, 1), -1, 0, kUiWrapWords);
        if (!toast.text.empty()) {
            ui_text(ui_frame_string(toast.text), 0, 14, 0, rgb_colour(0x84D2FF, 1), -1, 1.35f, kUiWrapWords);
        }
        ui_close();
    }
    ui_close();
}

// There is one box at a time: a new question replaces an open one, and an answer not yet collected
// is lost. The order of the buttons matters, since the answer is an index into it.
void lan_ask(const std::string& id, const std::string& title, const std::string& text,
             const std::vector<LanAskButton>& buttons) {
    screen.askId      = id;
    screen.askTitle   = lan_shown_text(title);
    screen.askText    = lan_shown_text(text);
    screen.askButtons = buttons;
    screen.askOpen    = true;
    screen.askAnswer  = -1;
    drop_focus();
    front_log("lan: asks %s: %s", id.c_str(), screen.askTitle.c_str());
}

// Call this in every frame that may show a box. While the box is open it draws it and returns -1,
// even in the frame of the click; the stored answer comes out at the next call, once, with the id
// of its question.
int32_t lan_show_ask_box(std::string* id) {
    if (!screen.askOpen) {
        const int32_t answer = screen.askAnswer;
        screen.askAnswer     = -1;
        if (answer != -1 && id != nullptr) {
            *id = std::move(screen.askId);
        }
        screen.askId.clear();
        return answer;
    }
    // Each button adds 62, or 78 with a note: two buttons, one of them with a note, give 136 + 62
    // + 78 = 276.
    float height = 136;
    for (const LanAskButton& button : screen.askButtons) {
        height += button.note.empty() ? 62 : 78;
    }
    const bool              scrim   = ui_modal_box("lnask", 880, height, 230, 80);
    const PortThemePalette& palette = theme_palette();
    ui_text(ui_frame_string(ui_upper(screen.askTitle)), 1, 18, 0.03f, rgb_colour(0xC1FFFF, 1), -1, 0,
            kUiWrapWords);
    ui_text(ui_frame_string(screen.askText), 0, 16, 0, palette.dialogText, -1, 1.35f, kUiWrapWords);
    int32_t answer = -1;
    for (size_t i = 0; i < screen.askButtons.size(); ++i) {
        const LanAskButton& button = screen.askButtons[i];
        PortUiElement       row    = ui_decl(nullptr, 0);
        row.layout.width           = ui_grow();
        row.layout.childGap        = ui_gap_px(16);
        row.layout.alignY          = kUiAlignCentre;
        ui_open(row);
        PortUiElement decl = ui_decl("lnaskbtn", static_cast<uint32_t>(i));
        decl.layout.width  = ui_fixed_units(380);
        decl.layout.height = ui_fixed_units(48);
        if (ui_button(decl, ui_frame_string(button.label), button.hotkey, i == 0, true) && answer < 0) {
            answer = static_cast<int32_t>(i);
        }
        if (!button.note.empty()) {
            ui_text(ui_frame_string(button.note), 0, 14, 0, palette.labelDisabled, -1, 1.35f, kUiWrapWords);
        }
        ui_close();
    }
    ui_close();
    // Counts as a dismissal, like Escape, but a button pressed in the same frame wins.
    if (answer < 0 && scrim) {
        answer = -2;
    }
    if (answer != -1) {
        screen.askAnswer = answer;
        screen.askOpen   = false;
    }
    return -1;
}

// Leaves the panel open so that the caller can add its contents; the caller must end it with
// ui_close.
void lan_open_panel(const char* id, float x, float y, float width, float height, const char* title) {
    PortUiElement panel = ui_decl(id, 0);
    ui_place_box(panel, id, x, y, width, height > 0 ? height : 0);
    panel.layout.direction = kUiTopToBottom;
    panel.layout.childGap  = ui_gap_px(10);
    panel.layout.padding   = ui_padding(18, 18, 15, 15);
    panel.clip.vertical    = true;
    ui_panel_look(panel, 2);
    ui_open(panel);
    if (title != nullptr) {
        ui_panel_title(title);
    }
}

void ui_panel_title(const std::string& text) {
    ui_text(ui_frame_string(ui_upper(text)), 1, 16, 0.04f, rgb_colour(0xC6F0FF, 1), -1, 0, kUiWrapWords);
}

void lan_paragraph(const std::string& text, uint32_t rgb, float size) {
    ui_text(ui_frame_string(text), 0, size, 0, rgb_colour(rgb, 1), -1, 1.35f, kUiWrapWords);
}
