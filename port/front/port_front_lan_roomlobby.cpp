/*
 * Draws the room's own screen for a guest: the header, the buttons, the matches on the left and
 * the people on the right. lan_room_lobby_layout runs it each frame from the current room state,
 * and turns back to the LAN page once the connection is gone. The buttons of tab_row and the keys
 * of lan_room_lobby_keys lead to the same two actions, opening the match lobby or leaving the
 * room, and share the test in seated_in_lobby. Either action can change the view, so the layout
 * looks at it again before drawing the panels.
 */
#include "port/front/port_front_lan_roomlobby.h"

#include <algorithm>
#include <vector>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_page.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/lan/port_seat.h"

namespace {

constexpr int32_t  kKeyEscape = 27;
constexpr uint32_t kLight     = 0xCCE7FF;
constexpr uint32_t kDim       = 0x8DBFEA;
constexpr uint32_t kSeated    = 0x64D0F9;
constexpr uint32_t kCard      = 0x081E38;
constexpr uint32_t kCardEdge  = 0x3980BC;
// The panels' top and the gaps around them, in the kit's units.
constexpr float kPanelsTop   = 93;
constexpr float kPanelsLeft  = 13;
constexpr float kPanelsRight = 34;
constexpr float kPanelsGap   = 10;
constexpr float kPanelsBelow = 20;

// The lobby opened by the guest: the shell takes it there again by itself from now on.
void open_match_lobby() {
    lan_screen().view            = kLanMatchLobby;
    lan_screen().roomLobbyChosen = false;
}

// The match lobby is this copy's to open only while the host has it seated in a match's lobby.
bool seated_in_lobby() {
    // The lookup can come back null, which counts as not seated. So does every state other than
    // "lobby", a live match included.
    const PortJson* device = lan_find_device(lan_own_device());
    return device != nullptr && lan_text_of(*device, "state") == "lobby";
}

// Gives a list to walk whatever the record holds: a member that is not an array reads as empty.
// The shared empty list is static because a reference to it is returned; otherwise the reference
// points into the record, which must outlive its use.
const PortJsonList<PortJson>& elements_of(const PortJson& record, const char* name) {
    static const PortJsonList<PortJson> none;
    const PortJson&                     list = json_member(record, name);
    return list.kind == kJsonArray ? list.elements : none;
}

void tab_row() {
    PortUiElement row     = ui_floating_decl("lntabs", 0, -ui_font_size(34), ui_font_size(32), 22, 6, 6);
    row.floating.attachTo = kUiAttachParent;
    row.layout.childGap   = ui_gap_px(8);
    row.layout.alignY     = kUiAlignCentre;
    ui_open(row);
    const bool    may_open = seated_in_lobby();
    PortUiElement lobby    = ui_decl("lnroomlobby", 0);
    lobby.layout.width     = {ui_font_size(150), 0, kUiSizeFit};
    lobby.layout.height    = ui_fixed(ui_font_size(40));
    // The flag both sets the button's look and guards the action, so a click does nothing while
    // this copy has no seat in a lobby.
    if (ui_small_button(lobby, translate("The Lobby"), 'L', may_open) && may_open) {
        open_match_lobby();
    }
    if (!may_open && ui_pointer_over(lobby.id)) {
        ui_request_tooltip(lobby.id.id, translate("The lobby"),
                           translate("The host seats you in a match; its lobby opens then."));
    }
    PortUiElement leave = ui_decl("lnleave", 0);
    leave.layout.width  = {ui_font_size(170), 0, kUiSizeFit};
    leave.layout.height = ui_fixed(ui_font_size(40));
    // The click is only noted here and acted on after ui_close, so the row is complete before the
    // room is left.
    const bool left     = ui_small_button(leave, translate("Leave Room"), 'B', true);
    ui_close();
    if (left) {
        lan_leave_room();
    }
}

// The index keeps the ids of the card and its watch button apart from those of the other matches;
// it is the position in the list, while watching goes by the match's own id.
void match_card(const PortJson& match, uint32_t index) {
    PortUiElement card    = ui_decl("lnroomcard", index);
    card.layout.width     = ui_grow();
    card.layout.padding   = ui_padding(14, 14, 12, 12);
    card.layout.childGap  = ui_gap_px(4);
    card.layout.direction = kUiTopToBottom;
    card.backgroundColour = ui_colour(rgb_colour(kCard, 0.55f));
    card.border           = ui_border(rgb_colour(kCardEdge, 0.35f), 2, 2, 2, 2);
    ui_corner_radius(card, 4);
    ui_open(card);
    lan_words(lan_text_of(match, "name"), 2, 19, kLight);
    lan_words(lan_room_match_line(match), 0, 14, kDim);
    if (const std::string seated = lan_room_match_seated(match); !seated.empty()) {
        lan_words(seated, 0, 14, kSeated);
    }
    if (lan_text_of(match, "state") == "live") {
        PortUiElement watch = ui_decl("lnroomwatch", index);
        watch.layout.width  = {0, 0, kUiSizeFit};
        watch.layout.height = ui_fixed(ui_font_size(34));
        // An empty refusal means the match may be watched. The same text feeds the tooltip, so a
        // disabled button tells why when pointed at.
        const bool may      = lan_watch_refusal(match).empty();
        if (ui_pointer_over(watch.id)) {
            ui_request_tooltip(watch.id.id, translate("Watch this match"),
                               ui_frame_string(lan_room_watch_tooltip(match)));
        }
        if (ui_small_button(watch, translate("Watch"), 0, may) && may) {
            lan_watch_match(json_int32_or(json_member(match, "id"), 0));
        }
    }
    ui_close();
}

void matches_panel(float x, float w, float h) {
    lan_open_panel("lnroommatches", x, kPanelsTop, w, h, translate("Matches"));
    const PortJsonList<PortJson>& matches = elements_of(lan_room_state(), "matches");
    // Also true when the room state has no list of matches at all, since elements_of then gives
    // the empty one.
    if (matches.empty()) {
        lan_paragraph(
            translate("No match yet. The host opens one, and seats the room\xe2\x80\x99s people in it."),
            kDim, 16);
    }
    for (size_t i = 0; i < matches.size(); ++i) {
        match_card(matches[i], static_cast<uint32_t>(i));
    }
    ui_close();
}

void person_row(const PortJson& device, uint32_t index) {
    PortUiElement row   = ui_decl("lnroomperson", index);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_device_icon(device, 22);
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    const std::string name = lan_text_of(device, "name");
    // Marked by its number: another device may well carry the same name.
    lan_words(json_int32_or(json_member(device, "id"), 0) == lan_own_device()
                  ? translate_format("{0} (you)", {name})
                  : name,
              2, 16, kLight);
    std::string status;
    std::string detail;
    lan_device_status_text(device, status, detail);
    // The joiner goes in only when there is a detail, so a short status does not end in a dangling
    // separator.
    lan_words(detail.empty() ? status : status + kLanJoiner + detail, 0, 13, kDim);
    ui_close();
    lan_route_chip(device, true);
    lan_latency_text(device, 13);
    ui_close();
}

void people_panel(float x, float w, float h) {
    lan_open_panel("lnroompeople", x, kPanelsTop, w, h, translate("In the Room"));
    uint32_t index = 0;
    for (const PortJson* device : lan_room_people()) {
        // A device the room refused shows in the match lobby's room box with why; here it is nobody.
        if (lan_text_of(*device, "state") != "refused") {
            // The index rises only for people shown, so the row ids run on without gaps where a
            // refused device was passed over.
            person_row(*device, index++);
        }
    }
    ui_close();
}

}  // namespace

std::string lan_room_lobby_title() {
    // A name that is missing or not a string falls back to the general title.
    const PortJson& name = json_member(lan_room_state(), "name");
    return name.kind == kJsonString ? name.text : std::string(translate("The room"));
}

std::string lan_room_lobby_subtitle() {
    const std::string& address = seat_room_address();
    const int32_t      n       = static_cast<int32_t>(lan_room_people().size());
    return translate_format("Hosted on {0}", {lan_text_of(lan_room_state(), "machine")}) + kLanJoiner +
           address + kLanJoiner +
           translate_plural("{0} device in the room", "{0} devices in the room", n, {std::to_string(n)});
}

// Joins the map and what the match is doing. No map and the state "starting" give "Choosing a
// map", the joiner, then "starting". Any state other than the three named counts as ended, with
// the result added when there is one.
std::string lan_room_match_line(const PortJson& match) {
    std::string map = lan_text_of(match, "mapName");
    if (map.empty()) {
        map = translate("Choosing a map");
    }
    const std::string state = lan_text_of(match, "state");
    std::string       doing;
    if (state == "lobby") {
        doing = translate("in its lobby");
    } else if (state == "starting") {
        doing = translate("starting");
    } else if (state == "live") {
        doing = translate_format("playing for {0}", {lan_format_clock(lan_match_seconds(match))});
    } else if (const std::string result = lan_text_of(match, "result"); !result.empty()) {
        doing = translate_format("ended: {0}", {result});
    } else {
        doing = translate("ended");
    }
    return map + kLanJoiner + doing;
}

// Lists the seats taken, in seat order; those with any other owner are left out. A player named
// Ann, a seat of another kind and a computer give "Ann, a computer". With nobody seated the result
// is empty, and match_card then draws no line for it.
std::string lan_room_match_seated(const PortJson& match) {
    std::string seated;
    for (const PortJson& seat : elements_of(match, "seats")) {
        const std::string owner = lan_text_of(seat, "owner");
        if (owner != "player" && owner != "computer") {
            continue;
        }
        if (!seated.empty()) {
            seated += ", ";
        }
        seated += owner == "player" ? lan_text_of(seat, "name") : std::string(translate("a computer"));
    }
    return seated;
}

std::string lan_room_watch_tooltip(const PortJson& match) {
    // The refusal comes first, so the delay is promised only for a match that can be watched.
    const std::string refusal = lan_watch_refusal(match);
    if (!refusal.empty()) {
        return refusal;
    }
    return translate_format(
        "From this machine, {0} s behind the players, with the replay player\xe2\x80\x99s camera.",
        {std::to_string(lan_watch_delay_seconds())});
}

void lan_room_lobby_layout(float width, float height) {
    // Nothing of the room is drawn once the connection is gone; the view is switched and this
    // frame ends here.
    if (!lan_connected()) {
        lan_show_page();
        return;
    }
    lan_header(width, lan_room_lobby_title(), lan_room_lobby_subtitle(), kLight);
    tab_row();
    // A button in the row above may just have opened the match lobby or left the room; the panels
    // then no longer belong on screen.
    if (lan_screen().view != kLanRoomLobby) {
        return;
    }
    // Both panels share what the margins and the gap leave. At a width of 1280 that is (1280 - 13
    // - 34 - 10) / 2 = 611.5 each, the second starting at 634.5 and ending at 1246. The floor of 0
    // keeps a tiny window from giving a negative size.
    const float w = std::max((width - kPanelsLeft - kPanelsRight - kPanelsGap) / 2, 0.0f);
    const float h = std::max(height - kPanelsTop - kPanelsBelow, 0.0f);
    matches_panel(kPanelsLeft, w, h);
    people_panel(kPanelsLeft + w + kPanelsGap, w, h);
}

bool lan_room_lobby_keys() {
    // L counts only while seated in a lobby, as with the button, and then wins over a leave key
    // pressed in the same frame. The result is true whether or not a key was pressed.
    if (ui_key_pressed('L') && seated_in_lobby()) {
        open_match_lobby();
    } else if (ui_key_pressed(kKeyEscape) || ui_key_pressed('B')) {
        lan_leave_room();
    }
    return true;
}
