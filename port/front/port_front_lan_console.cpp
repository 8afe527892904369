/*
 * Draws the host console and turns its clicks and keys into room messages or calls on this
 * machine's room server. lan_console_frame draws the header first, then the sections of the chosen
 * tab, then an open device card, and last collects the answer to a question. lan_console_keys
 * works on the same shared state: the chosen tab kept here, the card's device number kept in the
 * devices view, and the room state. Stopping a running server takes two steps: lan_ask_stop_server
 * opens a question under an id, and lan_console_answers later acts on that id and the index of the
 * answer.
 */
#include "port/front/port_front_lan_console.h"

#include <algorithm>
#include <string>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_floor.h"
#include "port/front/port_front_lan_join.h"
#include "port/front/port_front_lan_load.h"
#include "port/front/port_front_lan_rack.h"
#include "port/front/port_front_lan_server.h"
#include "port/front/port_front_lan_settings.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_front_lan_wall.h"
#include "port/front/port_front_lan_watchend.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr int32_t  kKeyEscape = 27;
constexpr uint32_t kBright    = 0xC1FFFF;
constexpr uint32_t kText      = 0xC6F0FF;
constexpr uint32_t kMuted     = 0x84D2FF;
constexpr uint32_t kLiveDot   = 0x6DF08D;
constexpr uint32_t kSlateDot  = 0x4A5D70;
// The layout's fixed lines: the content's top and margins, the right column's width and place.
constexpr float kTop         = 114;
constexpr float kLeft        = 13;
// The content is the panel's height less this. Starting at kTop it ends at 114 + height - 134,
// which leaves 20 units at the bottom.
constexpr float kBelow       = 134;
constexpr float kRightFromW  = 459;
constexpr float kRightWidth  = 425;
// A left panel is width - 482 wide and starts at 13, so it ends at width - 469, 10 units short of
// the right column at width - 459. Change one of these and the others must follow.
constexpr float kLeftLess    = 482;
// This lies 440 below kTop, the same 440 that lan_console_frame takes off the load panel's height
// so that it ends level with the left panel.
constexpr float kLoadTop     = 554;
// The Devices tab has no join card, so its table runs from 13 to width - 604, again 10 units short
// of the pane at width - 594.
constexpr float kDevicesLess = 617;
constexpr float kPaneFromW   = 594;
constexpr float kPaneWidth   = 560;

// Holds one of the kConsole tab constants. lan_console_frame draws the Room tab for a value that
// is neither Devices nor Settings.
int32_t tab = kConsoleRoomTab;

const PortJson& state() {
    return lan_room_state();
}
// A member that is missing counts as 0, and a fraction is cut towards zero.
int64_t state_number(const char* name) {
    return static_cast<int64_t>(json_number_or(json_member(state(), name), 0));
}

int32_t people_in(const char* wanted) {
    int32_t n = 0;
    for (const PortJson* device : lan_room_people()) {
        n += lan_text_of(*device, "state") == wanted ? 1 : 0;
    }
    return n;
}
int32_t live_matches() {
    int32_t         n       = 0;
    const PortJson& matches = json_member(state(), "matches");
    // A matches member that is not an array is replaced by an empty list, so the count is then 0.
    for (const PortJson& match : matches.kind == kJsonArray ? matches.elements : PortJsonList<PortJson>{}) {
        n += lan_text_of(match, "state") == "live" ? 1 : 0;
    }
    return n;
}
// Attaches to whatever element is open at the call, so lan_console_header closes its own box
// before calling this.
void tab_row() {
    PortUiElement row     = ui_floating_decl("lnhtabs", 0, -ui_font_size(34), ui_font_size(32), 22, 6, 6);
    row.floating.attachTo = kUiAttachParent;
    row.layout.childGap   = ui_gap_px(8);
    row.layout.alignY     = kUiAlignCentre;
    ui_open(row);
    const PortThemePalette& palette = theme_palette();
    for (int32_t i = 0; i < 4; ++i) {
        PortUiElement button = ui_decl("lnhtab", static_cast<uint32_t>(i));
        button.layout.width  = {ui_font_size(150), 0, kUiSizeFit};
        button.layout.height = ui_fixed(ui_font_size(40));
        if (i == tab) {
            button.border = ui_border(palette.highlight, 2, 2, 2, 2);
        }
        const bool enabled = i != kConsoleTournamentTab;
        // The hotkey shown is the index plus one: index 0 shows 1 and index 3 shows 4. The
        // Tournament button would be 3, but it is disabled, and lan_console_keys has no case for 3
        // either.
        if (ui_small_button(button, ui_frame_string(lan_console_tab_label(i)), '1' + i, enabled) && enabled) {
            // The header is drawn before the content, so lan_console_frame already draws the new
            // tab in this same frame. The clicked button's border was decided above and follows in
            // the next one.
            tab = i;
        }
        if (!enabled && ui_pointer_over(button.id)) {
            ui_request_tooltip(button.id.id, translate("Tournament"),
                               translate("Single and double elimination, round robin and best-of series, "
                                         "played in this room. Not available yet."));
        }
    }
    PortUiElement divider    = ui_decl(nullptr, 0);
    divider.layout.width     = ui_fixed(ui_font_size(2));
    divider.layout.height    = ui_fixed(ui_font_size(36));
    divider.backgroundColour = ui_colour(palette.lineDim);
    ui_open(divider);
    ui_close();
    // Read once, so that the tooltip, the label and the act of the click agree within the frame.
    const bool    running = lan_console_running();
    PortUiElement server  = ui_decl("lnhserver", 0);
    server.layout.width   = {ui_font_size(170), 0, kUiSizeFit};
    server.layout.height  = ui_fixed(ui_font_size(40));
    if (ui_pointer_over(server.id)) {
        ui_request_tooltip(server.id.id,
                           running ? translate("Stop the server") : translate("Start the server"),
                           running ? translate("The matches running end, and nobody can join until it starts "
                                               "again. Hotkey: S")
                                   : translate("Listens on this network, at the same address and password. "
                                               "Hotkey: S"));
    }
    if (ui_small_button(server, running ? translate("Stop Server") : translate("Start Server"), 'S', true)) {
        // Stopping ends matches, so it asks first; starting takes effect at once.
        if (running) {
            lan_ask_stop_server();
        } else {
            lan_start_room_server();
        }
    }
    ui_close();
}

void stopped_state(float width, float height) {
    lan_open_panel("lnstopped", kLeft, kTop, width, height, translate("The Server Is Stopped"));
    lan_paragraph(
        translate("Nobody can join, and the host’s page does not answer. Starting it again listens at "
                  "the same address with the same password, so the code on the right stays good."),
        kMuted, 16);
    PortUiElement start = ui_decl("lnstartbig", 0);
    start.layout.width  = ui_fixed(ui_font_size(260));
    start.layout.height = ui_fixed(ui_font_size(50));
    if (ui_button(start, translate("Start Server"), 'S', true, true)) {
        lan_start_room_server();
    }
    lan_paragraph(translate("Each player’s copy keeps the replays of the matches it played, up to where they "
                            "stopped."),
                  kMuted, 14);
    lan_paragraph(translate("Installed copies come back to this room from Multiplayer, Join a Room."), kMuted,
                  14);
    ui_close();
}

void room_tab(float width, float height) {
    if (!lan_console_live()) {
        stopped_state(width, height);
        return;
    }
    LanRoomSettings& settings = lan_room_settings();
    // The 469 is the left panel's right edge measured from the right: 13 + width - 482 = width -
    // 469.
    PortUiElement    dir      = ui_floating_decl("lnhdir", 0, -ui_font_size(469), ui_font_size(70), 22, 6, 6);
    dir.floating.attachTo     = kUiAttachParent;
    ui_open(dir);
    const char*   labels[] = {translate("Floor"), translate("Rack"), translate("Wall")};
    const int32_t chosen   = ui_segmented_choice("lnhdirs", labels, 3, settings.dir, 0, nullptr, 32);
    ui_close();
    // A negative result means nothing was chosen in this frame. Comparing with the current
    // direction keeps a click on the one already set from sending the settings again.
    if (chosen >= 0 && chosen != settings.dir) {
        settings.dir = static_cast<ConsoleDirection>(chosen);
        lan_send_settings();
    }
    // Runs after the choice is stored, so a new direction is drawn in the frame it was clicked.
    // Any other value falls back to the Floor.
    switch (settings.dir) {
        case kConsoleRack:
            lan_rack_view(kLeft, kTop, width, height);
            break;
        case kConsoleWall:
            lan_console_wall(kLeft, kTop, width, height);
            break;
        default:
            lan_console_floor(kLeft, kTop, width, height);
            break;
    }
}

}  // namespace

int32_t& console_tab() {
    return tab;
}
int32_t& lan_console_card_device() {
    // The number lives in the devices view, so lan_devices_view_reset replaces it together with
    // the selection and the filters.
    return lan_devices_view().cardDevice;
}

bool lan_console_running() {
    return lan_server_running();
}
void lan_console_start_server() {
    lan_start_room_server();
}
bool lan_console_live() {
    return lan_console_running() && lan_admin();
}

std::string lan_console_status_text() {
    // Not being live covers two cases: the server runs but this seat is not its admin yet, shown
    // as starting, or it does not run at all.
    if (!lan_console_live()) {
        return lan_console_running() ? translate("Starting…") : translate("Stopped · nobody can join");
    }
    // Only a JSON true counts as stopping; a missing member or one of another kind reads as
    // running.
    const PortJson& stop_after = json_member(state(), "stopAfter");
    const size_t    devices    = lan_room_people().size();
    // This is the room's own figure, while lan_ask_stop_server counts the live entries of the
    // matches list itself.
    const int64_t   live       = state_number("live");
    std::string     line       = stop_after.kind == kJsonBool && stop_after.flag
                                     ? translate("Stopping after the last match")
                                     : translate("Running");
    line += " · " + translate_format("up {0}", {lan_duration_text(state_number("up"))});
    line += " · " + translate_plural("{0} device", "{0} devices", static_cast<int64_t>(devices),
                                     {std::to_string(devices)});
    line += " · " + translate_plural("{0} match", "{0} matches", live, {std::to_string(live)});
    line += " · " + translate_format("{0} playing, {1} watching", {std::to_string(people_in("playing")),
                                                                   std::to_string(people_in("watching"))});
    return line;
}

std::string lan_console_address_text() {
    const int64_t port = state_number("port");
    // The discovery port is taken as the one below the game port: with a port of 5001 the line
    // says games on 5001, found on 5000. The page's port is a member of its own.
    return lan_text_of(state(), "machine") + " · " + lan_text_of(state(), "address") + " · " +
           translate_format(
               "games on {0}, found on {1}, the page on {2}",
               {std::to_string(port), std::to_string(port - 1), std::to_string(state_number("web"))});
}

std::string lan_console_tab_label(int32_t index) {
    switch (index) {
        case kConsoleRoomTab:
            return translate("Room");
        case kConsoleDevicesTab:
            // Counts every entry of lan_room_people, refused devices included, so it can be higher
            // than the number of people who got in.
            return translate_format("Devices · {0}", {std::to_string(lan_room_people().size())});
        case kConsoleTournamentTab:
            return translate("Tournament");
        default:
            return translate("Settings");
    }
}

void lan_console_status() {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(8);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    const bool    live   = lan_console_live();
    PortUiElement dot    = ui_decl("lnhdot", 0);
    dot.layout.width     = ui_fixed(ui_font_size(10));
    dot.layout.height    = ui_fixed(ui_font_size(10));
    dot.backgroundColour = ui_colour(rgb_colour(live ? kLiveDot : kSlateDot, 1));
    // Half of the dot's side of 10, which makes the square a circle.
    const float radius   = ui_font_size(5);
    dot.cornerRadius     = {radius, radius, radius, radius};
    ui_open(dot);
    ui_close();
    const std::string line = lan_console_status_text();
    ui_text(ui_frame_string(line), 0, 17, 0, rgb_colour(kText, 1), -1, 0, kUiWrapWords);
    ui_close();
}

void lan_console_header(float width) {
    PortUiElement head;
    // A panel narrower than 940 would give a negative width: 900 becomes 0 instead of -40.
    ui_place_box(head, "lnhhead", 40, 22, std::max(width - 940, 0.0f), 0);
    head.layout.direction = kUiTopToBottom;
    head.layout.childGap  = ui_gap_px(2);
    ui_open(head);
    const PortJson& name = json_member(state(), "name");
    ui_text(ui_frame_string(name.kind == kJsonString ? name.text : std::string(translate("Your room"))), 2,
            27, 0, rgb_colour(kBright, 1), -1, 0, kUiWrapWords);
    lan_console_status();
    if (lan_console_live()) {
        ui_text(ui_frame_string(lan_console_address_text()), 0, 14, 0, rgb_colour(kMuted, 1), -1, 0,
                kUiWrapWords);
    }
    ui_close();
    tab_row();
}

void lan_ask_stop_server() {
    const int32_t     live        = live_matches();
    const int32_t     playing     = people_in("playing");
    const int32_t     watching    = people_in("watching");
    const std::string cancel_note = translate("The server keeps running.");
    // With nothing live there is no last match to wait for, so this question has two answers and
    // an id of its own. Under that id index 1 means Cancel, while under the other it means waiting
    // for the matches to end.
    if (live == 0) {
        lan_ask(
            "stopidle", translate("Stop the Server?"),
            translate("No match is running. Everyone in the room goes back to Multiplayer, and nobody can "
                      "join until it starts again."),
            {{'S', translate("Stop Server"), ""}, {'C', translate("Cancel"), cancel_note}});
        return;
    }
    // lan_console_answers goes by position: 0 stops now, 1 stops after the last match, 2 cancels.
    // Reordering these entries changes what an answer does.
    lan_ask(
        "stop", translate("Stop the Server?"),
        translate_format("{0} running, with {1} and {2} watching.",
                         {translate_plural("{0} match", "{0} matches", live, {std::to_string(live)}),
                          translate_plural("{0} player", "{0} players", playing, {std::to_string(playing)}),
                          std::to_string(watching)}),
        {{'S', translate("Stop Server"),
          translate("The matches end now, each one’s replay kept on its players’ machines as it stands; "
                    "installed copies go back to Multiplayer.")},
         {'W', translate("Stop When the Matches End"),
          translate(
              "Nobody new can join; the matches running play on, and the server stops after the last.")},
         {'C', translate("Cancel"), cancel_note}});
}

void lan_console_answers() {
    std::string   id;
    const int32_t answer = lan_show_ask_box(&id);
    // A negative value means no answer this frame, which is the usual case as this runs with every
    // frame.
    if (answer < 0) {
        return;
    }
    if (id == "stop" || id == "stopidle") {
        if (answer == 0) {
            lan_stop_room_server(false);
        } else if (answer == 1 && id == "stop") {
            // The argument tells the two ways of stopping apart: true lets the running matches
            // finish first, false ends them now.
            lan_stop_room_server(true);
        }
    } else if (id == "password" && answer == 0) {
        lan_room_send("{\"t\":\"password\"}");
        lan_screen().consoleFlags[kConsolePasswordShown] = true;
    } else if (id.rfind("end:", 0) == 0 && answer == 0) {
        // The test is for an id that begins with the prefix, and the whole id is passed on, so
        // whatever follows the prefix reaches the handler.
        lan_answer_end_match(id);
    }
}

bool lan_console_keys() {
    // The order of the blocks is the order of precedence: an open card, then the name field, then
    // the devices tab, and only then the console's own keys.
    int32_t& card_device = lan_console_card_device();
    if (card_device != 0) {
        if (const PortJson* device = lan_find_device(card_device)) {
            return lan_device_card_keys(*device);
        }
        // The device has left, so the number is dropped and the key goes on to the blocks below
        // instead of to a card that is not there.
        card_device = 0;
    }
    if (tab == kConsoleSettingsTab && lan_settings_editing_name()) {
        // While the name is typed every other key is the field's, Enter too.
        if (ui_key_pressed(kKeyEscape)) {
            lan_settings_end_name_edit(false);
        }
        return true;
    }
    // Has to come before the letter keys. While the search is focused this call takes every key,
    // so typing an S there does not open the stop question.
    if (tab == kConsoleDevicesTab && lan_devices_keys()) {
        return true;
    }
    if (ui_key_pressed('1')) {
        tab = kConsoleRoomTab;
    } else if (ui_key_pressed('2')) {
        tab = kConsoleDevicesTab;
    } else if (ui_key_pressed('4')) {
        tab = kConsoleSettingsTab;
    } else if (ui_key_pressed('S')) {
        if (lan_console_running()) {
            lan_ask_stop_server();
        } else {
            lan_start_room_server();
        }
    } else if (ui_key_pressed('N')) {
        // A new match needs a live console and is refused while one still waits in the lobby.
        if (lan_console_live() && !lan_room_has_lobby_match()) {
            lan_send_new_match();
            lan_show_match(0);
        }
    } else if (ui_key_pressed('O')) {
        const PortJson& matches = json_member(state(), "matches");
        if (matches.kind == kJsonArray) {
            for (const PortJson& match : matches.elements) {
                if (lan_text_of(match, "state") == "lobby") {
                    lan_show_match(json_int32_or(json_member(match, "id"), 0));
                }
            }
        }
    } else if (ui_key_pressed(kKeyEscape) || ui_key_pressed('B')) {
        // Escape gets here only when no card, name field or focused search has taken it above.
        lan_show_page();
    }
    // True even when no key matched, so the screen does not handle the same key a second time.
    return true;
}

void lan_console_frame(float width, float height) {
    lan_settings_sync();
    lan_console_header(width);
    const float content = height - kBelow;
    if (tab == kConsoleDevicesTab) {
        // With a width of 1600 the table is 983 wide and ends at 996, and the pane runs from 1006
        // to 1566.
        lan_devices_table(kLeft, kTop, width - kDevicesLess, content, width - kPaneFromW, kPaneWidth);
    } else {
        if (tab == kConsoleSettingsTab) {
            lan_settings_form(kLeft, kTop, width - kLeftLess, content);
        } else {
            room_tab(width - kLeftLess, content);
        }
        lan_join_card(width - kRightFromW, kTop, kRightWidth);
        lan_machine_load(width - kRightFromW, kLoadTop, kRightWidth, content - 440);
    }
    int32_t& card_device = lan_console_card_device();
    if (card_device != 0) {
        // A card whose device left closes in this frame, before any of its buttons can act on the number.
        if (const PortJson* device = lan_find_device(card_device)) {
            lan_device_card(*device, false);
        } else {
            card_device = 0;
        }
    }
    // Comes last, so the question box is put up after the sections and the card of this frame.
    lan_console_answers();
}
