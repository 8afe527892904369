/*
 * Lays out the multiplayer page and carries a join from the click to its outcome. Cards, list
 * rows, the typed address and the page's keys lead to lan_choose_room or the password box, and
 * from there to lan_join_room, which starts the attempt; lan_page_layout then calls
 * lan_follow_join each time until it settles. All of it works on the one LanScreen, where two
 * names double as states: a non-empty joiningName means a join is under way, a non-empty
 * passwordRoomName means the password box is open.
 */
#include "port/front/port_front_lan_page.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/base/port_version.h"
#include "port/data/port_modlist.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_front_lan_server.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/lan/port_link.h"
#include "port/lan/port_seat.h"

namespace {

constexpr int32_t  kKeyEscape = 27;
constexpr uint32_t kLineBlue  = 0x64D0F9;
constexpr uint32_t kAccent    = 0x64D0F9;
constexpr uint32_t kGreen     = 0x7BD88F;
constexpr uint32_t kRed       = 0xFF6B5B;
constexpr uint32_t kDim       = 0x39506D;
constexpr uint32_t kWarning   = 0xFFB347;
constexpr uint32_t kCardEdge  = 0x3980BC;
constexpr uint32_t kBoxTitle  = 0xC1FFFF;

const PortLanCalls& calls() {
    return lan_calls();
}
void leave() {
    seat_leave();
}

PortColour text_colour() {
    return theme_palette().dialogText;
}
PortColour muted() {
    return theme_palette().labelDisabled;
}
void words(const std::string& text, int32_t font, float size, const PortColour& colour, float line = 0) {
    ui_text(ui_frame_string(text), font, size, 0, colour, -1, line, kUiWrapWords);
}

bool asks_password(const LanFoundRoom& room) {
    const PortJson& value = json_member(room.room, "password");
    // Only a JSON true counts; for anything else the room is joined with an empty password and no
    // box.
    return value.kind == kJsonBool && value.flag;
}
std::string room_name(const LanFoundRoom& room) {
    const std::string name = lan_text_of(room.room, "name");
    // The address stands in for a missing name because the result becomes joiningName or
    // passwordRoomName, where an empty string would mean that nothing is going on.
    return name.empty() ? room.address : name;
}
const LanFoundRoom* first_joinable() {
    // The first joinable room in list order wins. The pointer leads into foundRooms, which
    // lan_page_layout replaces, so callers copy the room before they act on it.
    for (const LanFoundRoom& room : lan_screen().foundRooms) {
        if (room.canJoin) {
            return &room;
        }
    }
    return nullptr;
}
// Whether the install holds the expansion, as the classic menus told the front end when they found out.
std::string game_text() {
    return translate(campaign_expansion_installed() ? "Dunmarrow and Ashen Rim" : "Dunmarrow");
}

// A spacer of a column: it pushes what follows to the column's foot.
void ui_spacer_down() {
    PortUiElement spacer = ui_decl(nullptr, 0);
    spacer.layout.height = ui_grow();
    ui_open(spacer);
    ui_close();
}

void open_password_box(const std::string& name, const std::string& address, int32_t port) {
    // Setting the name is what opens the box. Address and port are stored as values, not as a
    // reference to the room, because the list may have changed by the time the password is typed.
    // A port of 0 stands for none given.
    LanScreen& screen       = lan_screen();
    screen.passwordRoomName = name;
    screen.passwordAddress  = address;
    screen.passwordPort     = port;
    screen.typedPassword.clear();
    // Logged as the screen's other questions are.
    front_log("lan: asks password: %s", translate_format("Join {0}", {name}).c_str());
}

void password_join() {
    LanScreen&   screen = lan_screen();
    // Built from the stored address and port alone, without the room's own JSON, so lan_join_room
    // would name it by its address; the box's name is put back afterwards.
    LanFoundRoom room;
    room.address             = screen.passwordAddress;
    room.port                = screen.passwordPort;
    // Both strings are taken out and emptied in one step: that closes the box and removes the
    // typed password from the screen state before the join starts.
    const std::string name   = std::exchange(screen.passwordRoomName, {});
    const std::string secret = std::exchange(screen.typedPassword, {});
    lan_join_room(room, secret);
    // A failed connection is then also followed to "Nothing answers in", with the name the box showed.
    screen.joiningName = name;
}

// --- the page's pieces

void tabs() {
    PortUiElement row     = ui_floating_decl("lntabs", 0, ui_font_size(-34), ui_font_size(32), 22, 6, 6);
    row.layout.childGap   = ui_gap_px(8);
    row.floating.attachTo = kUiAttachParent;
    ui_open(row);
    PortUiElement net = ui_decl("lnnet", 0);
    net.border        = ui_border(rgb_colour(0xDAA308, 0.7f), 2, 2, 2, 2);
    // This page is the one being shown, so the button's result is not used.
    ui_small_button(net, translate("This Network"), '1', true);
    PortUiElement online = ui_decl("lnonline", 0);
    // Disabled for good, and the tooltip below tells why. It is asked for by pointer position, so
    // it does not depend on the button being enabled.
    ui_small_button(online, translate("Online"), 0, false);
    if (ui_pointer_over(ui_id("lnonline", 0))) {
        ui_request_tooltip(ui_id("lnonline", 0).id, translate("Online"),
                           translate("Not available yet. Online play comes later, on the same connection the "
                                     "network uses."));
    }
    PortUiElement original = ui_decl("lnoriginal", 0);
    // Sets the same two members as the O key does in lan_page_keys; the two places have to stay
    // alike.
    if (ui_small_button(original, translate("The Original’s Screens"), 'O', true)) {
        lan_screen().result       = kLanResultClassic;
        lan_screen().reopenScreen = true;
    }
    if (ui_pointer_over(ui_id("lnoriginal", 0))) {
        ui_request_tooltip(ui_id("lnoriginal", 0).id, translate("The original’s screens"),
                           translate("Dunmarrow’s own multiplayer screens, as the original draws them: Local "
                                     "Area Network, its game list and chat room. Hotkey: O"));
    }
    ui_close();
}

// Shows a requirement and checks nothing: the caller decides whether it is met. An unmet one gets
// a dim mark and title, while its note keeps its colour.
void requirement(const std::string& title, const std::string& note, bool met) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    PortUiElement mark    = ui_decl(nullptr, 0);
    mark.layout.width     = ui_fixed_units(12);
    mark.layout.height    = ui_fixed_units(12);
    mark.backgroundColour = ui_colour(rgb_colour(met ? kGreen : kDim, 1));
    ui_open(mark);
    ui_close();
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    words(title, 2, 16, met ? text_colour() : rgb_colour(kDim, 1));
    words(note, 0, 14, muted());
    ui_close();
    ui_close();
}

// The index is the room's place in the list and makes the ids of the card and its button unique,
// so both must be given the same one.
void room_card(uint32_t index, const LanFoundRoom& room) {
    PortUiElement card   = ui_decl("lnroom", index);
    card.layout.width    = ui_grow();
    card.layout.height   = PortUiSizing{ui_font_size(76), 0, kUiSizeFit};
    card.layout.padding  = ui_padding(16, 16, 10, 10);
    card.layout.childGap = ui_gap_px(18);
    card.layout.alignY   = kUiAlignCentre;
    ui_card_look(card);
    ui_corner_radius(card, 4);
    ui_open(card);
    PortUiElement lines    = ui_decl(nullptr, 0);
    lines.layout.width     = ui_grow();
    lines.layout.direction = kUiTopToBottom;
    lines.layout.childGap  = ui_gap_px(3);
    ui_open(lines);
    // Unlike room_name this does not fall back to the address, which already stands in the detail
    // line below.
    const std::string name = lan_text_of(room.room, "name");
    words(name.empty() ? std::string(translate("A room")) : name, 2, 19, text_colour());
    words(lan_room_detail_line(room), 0, 14, rgb_colour(kLineBlue, 1));
    words(lan_room_count_line(room), 0, 14, muted());
    ui_close();
    PortUiElement verdict    = ui_decl(nullptr, 0);
    verdict.layout.width     = ui_fit_max(ui_font_size(520));
    verdict.layout.direction = kUiTopToBottom;
    verdict.layout.childGap  = ui_gap_px(3);
    verdict.layout.alignX    = kUiAlignEnd;
    ui_open(verdict);
    words(room.status, 2, 13, rgb_colour(room.canJoin ? kGreen : kRed, 1));
    if (!room.canJoin) {
        words(room.reason + " " + room.fix, 0, 13, muted(), 1.3f);
    }
    ui_close();
    PortUiElement join = ui_decl("lnroomjoin", index);
    join.layout.width  = ui_fixed_units(120);
    join.layout.height = ui_fixed_units(36);
    // The room passed on belongs to the copy of the list held by lan_rooms_panel, so it stays
    // valid whatever the join does to the screen.
    if (ui_small_button(join, translate("Join"), 0, room.canJoin)) {
        lan_choose_room(room);
    }
    if (!room.canJoin && ui_pointer_over(ui_id("lnroomjoin", index))) {
        ui_request_tooltip(ui_id("lnroomjoin", index).id, translate("Can’t join"),
                           ui_frame_string(room.reason));
    }
    ui_close();
}

void address_row() {
    LanScreen&    screen = lan_screen();
    PortUiElement row    = ui_decl("lnaddrrow", 0);
    row.layout.width     = ui_grow();
    row.layout.height    = ui_fixed_units(60);
    row.layout.padding   = ui_padding(16, 16, 0, 0);
    row.layout.childGap  = ui_gap_px(14);
    row.layout.alignY    = kUiAlignCentre;
    ui_card_look(row);
    ui_corner_radius(row, 4);
    ui_open(row);
    words(translate("Or an address"), 2, 17, rgb_colour(kAccent, 1));
    PortUiElement field = ui_decl("lnaddr", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed_units(40);
    // The field takes typing only while it is being edited and no password box is open; otherwise
    // both fields would receive the same keys.
    if (ui_text_field(field, screen.typedAddress, kLanAddressMost, translate("192.168.1.20"),
                      screen.editingAddress && screen.passwordRoomName.empty())) {
        screen.editingAddress = false;
        lan_join_by_address();
    }
    // A click on the field starts the editing and a press anywhere else ends it. A press on the
    // field that is not yet a click changes nothing here.
    if (ui_clicked(ui_id("lnaddr", 0))) {
        screen.editingAddress = true;
    } else if (ui_frame_input().leftPressed && !ui_pointer_over(ui_id("lnaddr", 0))) {
        screen.editingAddress = false;
    }
    PortUiElement join = ui_decl("lnaddrjoin", 0);
    join.layout.width  = ui_fixed_units(120);
    join.layout.height = ui_fixed_units(36);
    if (ui_small_button(join, translate("Join"), 0, true)) {
        // Needs no check of its own: an empty or unreadable address is answered by the toast in
        // lan_join_by_address.
        lan_join_by_address();
    }
    ui_close();
}

}  // namespace

void lan_split_address(const std::string& typed, std::string& host, int32_t& port) {
    const size_t colon = typed.find(':');
    host               = typed.substr(0, colon);
    port               = 0;
    if (colon != std::string::npos) {
        const long n = std::strtol(typed.c_str() + colon + 1, nullptr, 10);
        port         = n > 0 && n <= 65535 ? static_cast<int32_t>(n) : 0;
    }
}

std::string lan_page_subtitle() {
    const LanScreen& screen = lan_screen();
    // A join under way comes before an old refusal. The refusal stays in the subtitle until
    // lan_join_room clears it for the next attempt.
    if (!screen.joiningName.empty()) {
        return translate_format("Joining {0}…", {screen.joiningName});
    }
    if (!screen.lastRefusal.empty()) {
        return translate_format("Couldn’t join: {0} {1}", {screen.lastRefusal, screen.lastRefusalFix});
    }
    return translate("Play with others on this network: host a room here, or join one");
}

std::string lan_join_card_status() {
    const std::vector<LanFoundRoom>& rooms = lan_screen().foundRooms;
    int64_t                          k     = 0;
    for (const LanFoundRoom& room : rooms) {
        k += room.canJoin ? 1 : 0;
    }
    const int64_t     n     = static_cast<int64_t>(rooms.size());
    const std::string found = translate_plural("{0} room found on this network",
                                               "{0} rooms found on this network", n, {std::to_string(n)});
    // Three rooms of which two can be joined read "3 rooms found on this network, 2 this copy can
    // join". When all can be joined, or there are none, the first half says enough.
    return k == n ? found : translate_format("{0}, {1} this copy can join", {found, std::to_string(k)});
}

std::string lan_host_card_status() {
    return lan_server_running()
               ? translate("Your room is running: H opens its console.")
               : translate("Installed players cost the host next to nothing; as many as the network holds.");
}

std::string lan_room_detail_line(const LanFoundRoom& room) {
    const std::string game = lan_text_of(room.room, "game");
    // The address is the one kept with the found room; the other parts come from what the room
    // says of itself. A room that names no game is shown as Ashen Rim.
    return lan_text_of(room.room, "machine") + " · " + room.address + " · " +
           version_for_people(lan_text_of(room.room, "version")) + " · " +
           (game.empty() ? std::string(translate("Ashen Rim")) : game);
}

std::string lan_room_count_line(const LanFoundRoom& room) {
    // A missing count reads as 0, so the line keeps its shape for a room that sends less.
    const int64_t people  = json_int32_or(json_member(room.room, "people"), 0);
    const int64_t matches = json_int32_or(json_member(room.room, "matches"), 0);
    std::string   line =
        translate_plural("{0} device in the room", "{0} devices in the room", people,
                         {std::to_string(people)}) +
        " · " +
        translate_plural("{0} match running", "{0} matches running", matches, {std::to_string(matches)});
    if (asks_password(room)) {
        line += " · " + std::string(translate("asks for a password"));
    }
    return line;
}

std::string lan_this_copy_text() {
    const PortModList& mods  = mod_list();
    const int          index = active_mod_index();
    std::string        mod   = translate("no mod");
    // The index may be negative or lie past the end of the list, and both are tested before the
    // list is read. A built-in entry counts as no mod.
    if (index >= 0 && static_cast<size_t>(index) < mods.mods.size() && !mods.mods[index].builtin) {
        mod = translate_format("the mod {0}", {mods.mods[index].name});
    }
    return translate_format("{0}, {1}, {2}", {version_for_people(kProgramVersionText), game_text(), mod});
}

void lan_choose_room(const LanFoundRoom& room) {
    // Every way to a listed room comes through here, so this one test keeps the rooms this copy
    // cannot join out, whatever the button or key let through.
    if (!room.canJoin) {
        return;
    }
    if (asks_password(room)) {
        open_password_box(room_name(room), room.address, room.port);
        return;
    }
    lan_join_room(room, "");
}

void lan_join_by_address() {
    std::string host;
    int32_t     port = 0;
    lan_split_address(lan_screen().typedAddress, host, port);
    // Only an IPv4 address passes; a host name such as "gamepc" gets the toast. The parsed number
    // is not used, as the text itself is what goes on to the join.
    if (uint32_t address = 0; !parse_ipv4(host.c_str(), address)) {
        lan_toast(translate("That is not an address"),
                  translate("An address on this network is four numbers, like 192.168.1.20."));
        return;
    }
    // A listed room at that address (and at the port typed, when one was) is joined as its card joins it:
    // by its name, at its port, through the password box only when it asks for a password.
    for (const LanFoundRoom& room : lan_screen().foundRooms) {
        if (room.canJoin && room.address == host && (port == 0 || room.port == port)) {
            // Copied so that the join does not hold a reference into a list that can be replaced.
            const LanFoundRoom chosen = room;
            lan_choose_room(chosen);
            return;
        }
    }
    // Nothing is known of a room that was not matched, not even whether it wants a password, so
    // the box is opened in any case and shows the address as the name.
    open_password_box(host, host, port);
}

void lan_join_room(const LanFoundRoom& room, const std::string& password) {
    LanScreen& screen = lan_screen();
    // A host who joins another room first stops the room run from here. The message has to go out
    // before leave() gives up the seat, and the flag records that the stop was asked for on this
    // machine.
    if (lan_admin()) {
        lan_room_send("{\"t\":\"stop\"}");
        screen.serverStoppedHere = true;
    }
    leave();
    // Cleared now, so that the subtitle cannot show the last refusal again if this attempt ends in
    // another way.
    screen.lastRefusal.clear();
    screen.lastRefusalFix.clear();
    // From here lan_follow_join regards a join as under way and measures kLanJoinWaitMs from the
    // time set below.
    screen.joiningName   = room_name(room);
    screen.joinStartedAt = lan_now_ms();
    // A false result ends the attempt at once with a toast. A true one only means it has begun:
    // whether the room takes this copy in is found out by lan_follow_join.
    const bool made      = lan_seat_join(room.address, room.port, password, "");
    if (!made) {
        lan_toast(translate_format("Nothing answers at {0}", {room.address}),
                  translate("A room is joined on port 6112, and found on 6111."));
        screen.joiningName.clear();
    }
    front_log("lan: joining %s at %s:%d", screen.joiningName.c_str(), room.address.c_str(), room.port);
}

// Polled once per layout, this settles a join in one of three ways: connected, refused, or no
// answer. Each of them clears joiningName, so its toast is shown once and later calls return at
// the top. The tests run in that order, so a connection that stands outranks a refusal text.
void lan_follow_join() {
    LanScreen& screen = lan_screen();
    if (screen.joiningName.empty()) {
        return;
    }
    std::string       fix;
    const std::string why  = seat_refusal(&fix);
    const std::string name = screen.joiningName;
    if (lan_connected()) {
        lan_toast(translate_format("In {0}", {name}), "");
        screen.joiningName.clear();
        // The join is over, and the screen moves from the page to the room's lobby.
        screen.view = kLanRoomLobby;
    } else if (!why.empty()) {
        // Kept apart from the toast, so the page's subtitle can go on telling the reason and the
        // remedy.
        screen.lastRefusal    = lan_shown_text(why);
        screen.lastRefusalFix = lan_shown_text(fix);
        lan_toast(translate_format("Couldn’t join {0}", {name}), why);
        screen.joiningName.clear();
        leave();
    } else if (lan_connecting() && lan_now_ms() - screen.joinStartedAt <= kLanJoinWaitMs) {
        // Still connecting and within the wait: joiningName stays set and the next layout looks
        // again.
        return;
    } else {
        // Reached when the connecting has ended without a reason, or when the wait ran out while
        // it was still going on. In the second case leave() below also drops the attempt, so that
        // it cannot succeed after the player was told it failed.
        lan_toast(translate_format("Nothing answers in {0}", {name}),
                  translate("The room may have stopped."));
        screen.joiningName.clear();
        leave();
    }
}

void lan_password_box() {
    LanScreen& screen = lan_screen();
    if (screen.passwordRoomName.empty()) {
        return;
    }
    // The result is read as a click outside the box and treated like Cancel further down.
    const bool scrim = ui_modal_box("lnpw", 640, 290, 260, 80);
    ui_text(ui_frame_string(ui_upper(translate_format("Join {0}", {screen.passwordRoomName}))), 1, 18, 0.03f,
            rgb_colour(kBoxTitle, 1), -1, 0, kUiWrapWords);
    words(translate("The room asks for its password. The host’s console shows it, under Join This Room."), 0,
          16, text_colour(), 1.35f);
    PortUiElement field = ui_decl("lnpwedit", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed_units(40);
    // True when Enter was pressed in the field, which then counts the same as the Join button.
    const bool entered =
        ui_text_field(field, screen.typedPassword, kLanPasswordMost, translate("the password"), true);
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(10);
    ui_open(row);
    PortUiElement join    = ui_decl("lnpwjoin", 0);
    join.layout.width     = ui_fixed_units(220);
    join.layout.height    = ui_fixed_units(48);
    const bool    clicked = ui_button(join, translate("Join"), 0, true, true);
    const bool    joined  = entered || clicked;
    PortUiElement cancel  = ui_decl("lnpwcancel", 0);
    cancel.layout.width   = ui_fixed_units(220);
    cancel.layout.height  = ui_fixed_units(48);
    const bool cancelled  = ui_button(cancel, translate("Cancel"), 0, false, true);
    ui_close();
    ui_close();
    // The results are gathered while the box is laid out and acted on after it is closed, because
    // password_join empties the strings the box shows. Joining is tested first, so it wins if both
    // happen in one frame.
    if (joined) {
        password_join();
    } else if (cancelled || scrim) {
        // An empty name closes the box. The typed password goes with it, so nothing of it is left
        // on the screen state.
        screen.passwordRoomName.clear();
        screen.typedPassword.clear();
    }
}

// Keys go to one taker at a time: the password box if it is open, else the address field if it is
// being edited, else the page itself. The early returns keep an H or a B typed into a field from
// hosting a room or leaving the page.
void lan_page_keys() {
    LanScreen& screen = lan_screen();
    if (!screen.passwordRoomName.empty()) {
        // Enter is the password field's.
        if (ui_key_pressed(kKeyEscape)) {
            // Escape closes only the box; the return below keeps the same press from also leaving
            // the page.
            screen.passwordRoomName.clear();
            screen.typedPassword.clear();
        }
        return;
    }
    // A click on the address field gives it the keys of its own frame: a slow frame that gathered the
    // click and the typing after it must not read that typing as the page's keys, nor drop its Backspaces.
    const PortUiInput& in = ui_frame_input();
    if (in.leftReleased && !screen.editingAddress) {
        const PortLayoutElementData field = ui_element_box(ui_id("lnaddr", 0));
        // The pointer is tested against the field's laid-out box, with the right and bottom edges
        // left out. If the field was not found, the editing stays off.
        screen.editingAddress = field.found && in.pointerX >= field.box.x && in.pointerY >= field.box.y &&
                                in.pointerX < field.box.x + field.box.w &&
                                in.pointerY < field.box.y + field.box.h;
    }
    if (screen.editingAddress) {
        // Enter is the address field's.
        if (ui_key_pressed(kKeyEscape)) {
            // One Escape leaves the field, and the next one leaves the page.
            screen.editingAddress = false;
        }
        return;
    }
    // The letter of a key taken here is no text: J's "j" must not land in the password box it opens.
    ui_frame_input().typed.clear();
    if (ui_key_pressed('H')) {
        lan_start_room_server();
        lan_show_console();
    } else if (ui_key_pressed('J')) {
        if (const LanFoundRoom* room = first_joinable()) {
            // Copied out of foundRooms before the join, since first_joinable returns a pointer
            // into that list.
            const LanFoundRoom chosen = *room;
            lan_choose_room(chosen);
        }
    } else if (ui_key_pressed('O')) {
        screen.result       = kLanResultClassic;
        screen.reopenScreen = true;
    } else if (ui_key_pressed(kKeyEscape) || ui_key_pressed('B')) {
        screen.result = kLanResultHome;
    }
}

void lan_header(float width, const std::string& title, const std::string& subtitle, uint32_t subtitle_rgb) {
    PortUiElement head = ui_decl("lnhead", 0);
    ui_place_box(head, "lnhead", 40, 22, width - 740, 0);
    head.layout.direction = kUiTopToBottom;
    head.layout.childGap  = ui_gap_px(2);
    ui_open(head);
    words(title, 2, 27, rgb_colour(0xFFFFFF, 1));
    words(subtitle, 0, 17, rgb_colour(subtitle_rgb, 1));
    ui_close();
}

void lan_mp_card(uint32_t index, const std::string& title, const std::string& text, const std::string& status,
                 const char* key_letter, bool host, float width) {
    // Asked by id ahead of the declaration, because the background colour it chooses is part of
    // what is declared.
    const bool    over    = ui_pointer_over(ui_id("lnmpcard", index));
    PortUiElement card    = ui_decl("lnmpcard", index);
    card.layout.width     = ui_fixed_units(width);
    // The height grows with the row that holds the cards, so both are equally tall however much
    // text each has.
    card.layout.height    = ui_grow();
    card.layout.padding   = ui_padding(24, 24, 20, 20);
    card.layout.childGap  = ui_gap_px(10);
    card.layout.direction = kUiTopToBottom;
    card.backgroundColour =
        over ? ui_colour(rgb_colour(0x124070, 0.6f)) : ui_colour(rgb_colour(0x081E38, 0.55f));
    card.border = ui_border(rgb_colour(0x3980BC, 0.35f), 2, 2, 2, 2);
    ui_corner_radius(card, 4);
    ui_open(card);
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    words(title, 2, 26, text_colour());
    PortUiElement badge    = ui_decl(nullptr, 0);
    badge.layout.padding   = ui_padding(6, 6, 1, 1);
    badge.layout.width     = PortUiSizing{ui_font_size(18), 0, kUiSizeFit};
    badge.layout.alignX    = kUiAlignCentre;
    badge.backgroundColour = ui_colour(rgb_colour(kCardEdge, 0.18f));
    badge.border           = ui_border(rgb_colour(kCardEdge, 0.35f), 1, 1, 1, 1);
    ui_corner_radius(badge, 3);
    ui_open(badge);
    words(key_letter, 2, 12, text_colour());
    ui_close();
    ui_close();
    words(text, 0, 16, rgb_colour(kLineBlue, 1), 1.35f);
    // Only the host's card lists requirements. Whether each is met is written in here as a
    // constant, not found out from the machine.
    if (host) {
        requirement(translate("The game, installed here"),
                    translate_format("{0}, from this PC’s copy", {game_text()}), true);
        requirement(translate("A wired network"), translate("Wi-Fi works, with more delay"), true);
        requirement(translate("A graphics card that makes video"),
                    translate("For players in a browser, which is not available yet"), false);
    }
    ui_spacer_down();
    words(status, 0, 14, muted(), 1.35f);
    ui_close();
    // The whole card is the button. The host's card does what H does and the other what J does;
    // with no joinable room a click on the second does nothing.
    if (ui_clicked(ui_id("lnmpcard", index))) {
        if (host) {
            lan_start_room_server();
            lan_show_console();
        } else if (const LanFoundRoom* room = first_joinable()) {
            const LanFoundRoom chosen = *room;
            lan_choose_room(chosen);
        }
    }
}

void lan_rooms_panel(float x, float y, float width, float height) {
    lan_open_panel("lnrooms", x, y, width, height, translate("Rooms on This Network"));
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    column.layout.childGap  = ui_gap_px(8);
    ui_open(column);
    // A copy, because a Join pressed inside the loop changes the screen state while the rooms are
    // still being walked.
    const std::vector<LanFoundRoom> rooms = lan_screen().foundRooms;
    if (rooms.empty()) {
        words(translate("No room answers on this network yet. A room appears here a moment after its host "
                        "starts it."),
              0, 16, muted(), 1.35f);
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
        room_card(static_cast<uint32_t>(i), rooms[i]);
    }
    // The address is the way in to a room that discovery does not reach (another subnet, a blocked
    // broadcast), so it shows when no room answers too.
    address_row();
    ui_close();
    ui_close();
}

void lan_two_ways_panel(float x, float y, float width, float height) {
    lan_open_panel("lnhow", x, y, width, height, translate("Two Ways to Play"));
    struct Route {
        const char* json;
        const char* title;
        const char* text;
    };
    // The titles and texts are translation keys, kept in their source language here and translated
    // as they are drawn, so a change of wording needs the translations to follow.
    const Route routes[] = {
        {R"({"route":"stream"})", "In a browser, streamed",
         "Phones, tablets, Macs, Chromebooks, a television: anything with a browser. The host runs that "
         "player’s game and sends it as video; nothing is installed and nothing of the game leaves the host. "
         "Not available yet."},
        {R"({"route":"install"})", "Installed, from the host",
         "Windows and Linux PCs, x64 or ARM. Each plays the game itself at its own resolution, and sends its "
         "commands through the host."},
    };
    for (const Route& route : routes) {
        PortUiElement block    = ui_decl(nullptr, 0);
        block.layout.width     = ui_grow();
        block.layout.direction = kUiTopToBottom;
        block.layout.childGap  = ui_gap_px(6);
        block.layout.padding   = ui_padding(0, 0, 0, 12);
        block.border           = ui_border(rgb_colour(0x0F2A45, 1), 0, 0, 0, 2);
        ui_open(block);
        PortJson device;
        // lan_route_chip draws from a device's JSON object, so a small one holding nothing but the
        // route is parsed for it.
        json_parse(std::string_view(route.json), device);
        lan_route_chip(device, false);
        words(translate(route.title), 2, 17, text_colour());
        words(translate(route.text), 0, 14, muted(), 1.35f);
        ui_close();
    }
    words(translate("Both kinds play in one match: every seat sends its commands through the host, and every "
                    "seat computes the same game from them."),
          0, 14, muted(), 1.35f);
    ui_text(ui_frame_string(translate("THIS COPY")), 1, 14, 0.04f, rgb_colour(kAccent, 1), -1, 0,
            kUiWrapWords);
    words(lan_this_copy_text(), 0, 15, text_colour());
    // Shown so that two players can compare their copies by eye when a room turns one of them
    // away.
    const std::string& fingerprint = game_data_fingerprint();
    words(
        translate_format("A room plays only with copies that match it: the same version, the same game data "
                         "({0}), the same mod.",
                         {fingerprint}),
        0, 14, muted(), 1.35f);
    // Pushes the closing sentence to the panel's foot.
    ui_spacer_down();
    words(
        translate("Rooms are for this network only, and everyone playing needs their own copy of Dunmarrow."),
        0, 14, text_colour(), 1.35f);
    ui_close();
}

// The order matters: the room list is refreshed first, as the cards and the list draw from it, and
// the join is followed before the header, so the subtitle tells this frame's outcome and not the
// last one's.
void lan_page_layout(float width, float height) {
    LanScreen& screen = lan_screen();
    // The callback may be unset, and then the list already on the screen stays.
    if (calls().rooms_found != nullptr) {
        screen.foundRooms = calls().rooms_found();
    }
    // The front log follows what the list offers, once a change.
    const size_t   joinable = static_cast<size_t>(std::count_if(
          screen.foundRooms.begin(), screen.foundRooms.end(), [](const LanFoundRoom& r) { return r.canJoin; }));
    // Both counts in one number, the rooms in the upper 32 bits and the joinable ones in the
    // lower: three rooms with two joinable give 0x300000002. A change of either count is logged,
    // but one room replaced by another with the same counts is not.
    const uint64_t listed   = (static_cast<uint64_t>(screen.foundRooms.size()) << 32) | joinable;
    if (listed != screen.pageListed) {
        screen.pageListed = listed;
        front_log("lan: the page lists %zu rooms, %zu joinable", screen.foundRooms.size(), joinable);
    }
    lan_follow_join();
    // The same order as in lan_page_subtitle, so the warning colour appears exactly when the
    // subtitle tells of a refusal.
    const bool refused = screen.joiningName.empty() && !screen.lastRefusal.empty();
    lan_header(width, translate("Multiplayer"), lan_page_subtitle(), refused ? kWarning : 0xC6F0FF);
    tabs();
    // The left column's width. At a page width of 1920 it is 1438, running from 13 to 1451; the
    // panel on the right starts at 1461, which leaves a gap of 10, and ends at 1886.
    const float   r     = width - 482;
    PortUiElement cards = ui_decl("lnmpcards", 0);
    ui_place_box(cards, "lnmpcards", 13, 93, r, 320);
    cards.layout.childGap = ui_gap_px(10);
    ui_open(cards);
    // Two cards with a gap of 10 between them: a column of 1438 gives 714 each. The 10 has to
    // match the child gap set above.
    const float half = (r - 10) / 2;
    lan_mp_card(0, translate("Host a Room"),
                translate("This machine hosts. Everyone else on the network joins "
                          "with Vantrell installed, from Join a Room."),
                lan_host_card_status(), "H", true, half);
    lan_mp_card(
        1, translate("Join a Room"),
        translate("Play in a room on this network. Pick one below, or type its address. This copy plays "
                  "there itself, as one of the room’s installed players."),
        lan_join_card_status(), "J", false, half);
    ui_close();
    // The cards end at 93 + 320 = 413, and the list starts 10 below. Its height is chosen to end
    // 20 above the page's foot, as the right panel does: 423 + height - 443 and 93 + height - 113
    // are both height - 20.
    lan_rooms_panel(13, 423, r, height - 443);
    lan_two_ways_panel(width - 459, 93, 425, height - 113);
}
