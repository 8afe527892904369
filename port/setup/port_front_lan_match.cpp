#include "port/setup/port_front_lan_match.h"

#include <algorithm>

#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_lan_roombox.h"
#include "port/setup/port_front_lan_sync.h"
#include "port/setup/port_setup_events.h"

namespace {

constexpr int32_t kKeyEnter   = 13;
constexpr int32_t kKeyEscape  = 27;
constexpr int32_t kLobbySpeed = 6;

LanMatchState state;

bool admin() {
    return lan_admin();
}

const PortJson* own_device() {
    return lan_find_device(lan_own_device());
}

bool own_device_ready() {
    const PortJson* device = own_device();
    if (device == nullptr) {
        return false;
    }
    const PortJson& ready = json_member(*device, "ready");
    return ready.kind == kJsonBool && ready.flag;
}

void send(const std::string& text) {
    lan_room_send(text);
}

// R and the header button: the console for the room's admin, the room lobby for a guest.
void switch_to_room_view() {
    if (admin()) {
        lan_show_console();
    } else {
        // The screen's shell would take a guest still seated in the lobby straight back to it.
        lan_screen().view            = kLanRoomLobby;
        lan_screen().roomLobbyChosen = true;
    }
    lan_screen().matchHookInstalled = false;
}

// The match a chat line belongs to: the console's shown match, a guest's own device's match.
int32_t chat_match() {
    if (admin()) {
        return lan_screen().shownMatch;
    }
    const PortJson* device = own_device();
    return device != nullptr ? json_int32_or(json_member(*device, "match"), 0) : 0;
}

constexpr PortSetupContext kHost = {
    "lan",
    "A match in the room",
    "Start Match",
    "The seats, the game options and who is in the room come next, then Start Match.",
    1,
    true,
};
constexpr PortSetupContext kGuest = {"languest", "A match in the room", "Ready", "", 2, true};

bool our_form(const PortSetupContext* context) {
    return context == &kHost || context == &kGuest;
}

// The set-up tells its room forms what happens on it; the lobby hears it from the program's start, so that
// a set-up opened in a room's form by any way acts for the room.
[[maybe_unused]] const bool kListening = [] {
    setup_map_page_opened.listen(SetupMapPageOpenedPlace::lobby, [](const SetupMapPageOpened& e, void*) {
        if (our_form(e.context)) {
            lan_match_header_button();
        }
    });
    setup_header_opened.listen(SetupHeaderOpenedPlace::lobby, [](const SetupHeaderOpened& e, void*) {
        if (our_form(e.context)) {
            lan_match_header_button();
        }
    });
    setup_room_panel_placed.listen(SetupRoomPanelPlacedPlace::lobby,
                                   [](const SetupRoomPanelPlaced& e, void*) {
                                       if (our_form(e.context)) {
                                           lan_room_box(e.x, e.y, e.width, e.height);
                                       }
                                   });
    setup_start_chosen.listen(SetupStartChosenPlace::lobby, [](const SetupStartChosen& e, void*) {
        if (e.context == &kHost) {
            lan_start_match();
        } else if (e.context == &kGuest) {
            lan_toggle_ready();
        }
    });
    setup_map_page_back_chosen.listen(SetupMapPageBackChosenPlace::lobby,
                                      [](const SetupMapPageBackChosen& e, void*) {
                                          if (e.context == &kHost) {
                                              lan_match_back_to_console();
                                          } else if (e.context == &kGuest) {
                                              lan_leave_room_from_match();
                                          }
                                      });
    setup_leave_chosen.listen(SetupLeaveChosenPlace::lobby, [](const SetupLeaveChosen& e, void*) {
        if (e.context == &kGuest) {
            lan_leave_room_from_match();
        }
    });
    return true;
}();

}  // namespace

LanMatchState& lan_match_state() {
    return state;
}
const PortSetupContext& lan_host_context() {
    return kHost;
}
const PortSetupContext& lan_guest_context() {
    return kGuest;
}

void lan_match_header_button() {
    const bool    host   = admin();
    PortUiElement button = ui_decl("lnlobbyback", 0);
    PortUiSizing  width  = ui_fit_max(ui_font_size(600));
    width.min            = ui_font_size(150);
    button.layout.width  = width;
    button.layout.height = ui_fixed(ui_font_size(40));
    const bool clicked   = ui_small_button(button, translate(host ? "Console" : "The Room"), 'R', true);
    if (host) {
        ui_request_tooltip(
            button.id.id, translate("The host\xe2\x80\x99s console"),
            translate("Everyone in the room, the matches and this machine\xe2\x80\x99s load. Hotkey: R"));
    } else {
        ui_request_tooltip(
            button.id.id, translate("The room"),
            translate("Who is in the room and what they play. Leave goes back to Multiplayer. Hotkey: R"));
    }
    if (clicked) {
        switch_to_room_view();
    }
}

void lan_start_match() {
    const int32_t    number = lan_screen().shownMatch;
    PortRoomSettings setup;
    // 1.
    if (!skirmish_room_settings(&setup)) {
        lan_toast(translate("Choose a map first"), "");
        return;
    }
    // 2. Only other persons wait: the host's own seat and computers are always ready.
    int32_t     playing = 0;
    std::string waiting;
    for (const PortLobbySeat& seat : setup.seats) {
        playing += seat.kind == "player" || seat.kind == "computer" ? 1 : 0;
        if (seat.kind == "player" && !seat.is_you && !seat.ready && waiting.empty()) {
            waiting = seat.name;
        }
    }
    // 3.
    if (playing < 2) {
        lan_toast(translate("A match needs two players or more"),
                  translate("Open a seat for the room, or make one a computer."));
        return;
    }
    // 4.
    if (!waiting.empty()) {
        lan_ask("notready", translate_format("{0} Is Not Ready", {waiting}),
                translate("Every seat says Ready before the match starts."),
                {{'W', translate_format("Wait for {0}", {waiting}),
                  translate("The match starts when every seat is ready.")},
                 {'S', translate("Start Anyway"), translate("The match starts now, with everyone seated.")},
                 {'C', translate("Cancel"), ""}});
        return;
    }
    // 5.
    send("{\"t\":\"start\",\"match\":" + std::to_string(number) + "}");
    front_log("lan: Start Match, match %d", number);
}

void lan_toggle_ready() {
    send(own_device_ready() ? "{\"t\":\"ready\",\"on\":false}" : "{\"t\":\"ready\",\"on\":true}");
}

const char* lan_ready_label() {
    return translate(own_device_ready() ? "Not Ready" : "Ready");
}

bool lan_match_keys() {
    // The chat line stands on the set-up page only: the map page's Enter is the map page's own.
    const bool line_shown = skirmish_state().page == 1;
    if (state.chatFocus && line_shown) {
        // The chat line holds the keyboard, its Enter too: the set-up screen's own keys wait until it is
        // let go.
        if (ui_key_pressed(kKeyEscape)) {
            state.chatFocus = false;
        }
        return true;
    }
    state.chatFocus = false;
    if (line_shown && ui_key_pressed(kKeyEnter)) {
        state.chatFocus = true;
        // The Enter that gives the line the keyboard is not also the line's own.
        std::erase(ui_frame_input().keys, kKeyEnter);
        return true;
    }
    if (ui_key_pressed('R')) {
        switch_to_room_view();
        return true;
    }
    return false;
}

void lan_match_back_to_console() {
    lan_show_console();
    lan_screen().matchHookInstalled = false;
}

void lan_leave_room_from_match() {
    lan_leave_room();
}

void lan_send_chat_line() {
    if (!state.chatText.empty()) {
        send("{\"t\":\"chat\",\"match\":" + std::to_string(chat_match()) +
             ",\"text\":" + json_quote(state.chatText) + "}");
    }
    state.chatText.clear();
    state.chatFocus = false;
}

void lan_match_lobby_frame() {
    LanScreen& screen = lan_screen();
    const bool host   = admin();
    if (!screen.matchHookInstalled) {
        screen.matchHookInstalled = true;
        state                     = LanMatchState{};
        skirmish_open(kLobbySpeed, host ? &kHost : &kGuest);
    }
    if (host) {
        lan_sync_match_as_host();
    } else {
        lan_sync_match_as_seat();
        skirmish_show_start_label(lan_ready_label());
    }
    // The lobby's keys come after what is open over the page and before the page's own.
    if (!skirmish_keys_over_page() && !(!ui_frame_input().keys.empty() && lan_match_keys())) {
        skirmish_page_keys();
    }
    skirmish_layout();
}
