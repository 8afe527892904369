/*
 * Draws the host console's floor from the room state and turns clicks into room messages or a
 * change of view. lan_console_floor leads: it orders the matches, lays their cards out in rows
 * with the new-match card in the last place, then adds the idle people and the log. The cards take
 * their text from small functions that read a match's JSON and draw nothing, such as
 * lan_match_state_line. No state is kept here between frames; matches and devices travel as
 * pointers into the room state. Elements nest by paired ui_open and ui_close calls, so an early
 * return must first close what it opened.
 */
#include "port/front/port_front_lan_floor.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_roomlobby.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_front_lan_wall.h"
#include "port/front/port_front_lan_watchend.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// The floor's chips: six to a row, the panel's inner margins of 14 and five gaps of 8 taken off.
constexpr int32_t kChipsPerRow   = 6;
// Tied to the padding of 14 a side in idle_people and the row gap of 8 in lan_people_chips: 14 +
// 14 + 5 * 8 = 68. Change one of them and this must follow, or six chips no longer fill the row
// exactly.
constexpr float   kChipsTakeOff  = 68;
// lan_console_floor takes two gaps of 10 off the width for these three cards, so a change here
// needs its 20 changed too.
constexpr int32_t kCardsPerRow   = 3;
// A match with more held seats shows the first four as cards and the rest as a number. seat_row's
// element indexes rely on this staying at 16 or less.
constexpr size_t  kSeatCardsMost = 4;

// A player seat's device in the room; none for a computer seat, or a player whose device left.
const PortJson* seat_device(const PortJson& seat) {
    // The owner is checked before the device is looked up, so a "dev" value on a computer's seat
    // is ignored.
    if (lan_text_of(seat, "owner") != "player") {
        return nullptr;
    }
    return lan_find_device(json_int32_or(json_member(seat, "dev"), 0));
}

// The look shared by seat cards and device chips; hovering changes the background alone. Callers
// pass the hover state in, which lets a seat card that can't be clicked stay dark under the
// pointer.
void card_look(PortUiElement& card, bool hovered) {
    card.backgroundColour = ui_colour(rgb_colour(hovered ? kLanCardHoverRgb : kLanCardRgb, 1));
    const float b         = ui_scale(2);
    card.border           = ui_border(rgb_colour(kLanFaintLineRgb, 1), b, b, b, b);
    ui_corner_radius(card, 4);
}

// Takes the floor's last place. The card is enabled while the console is live and no match is in
// its lobby, so one match at a time is set up; otherwise it is dimmed, ignores clicks and its note
// gives the reason. An open lobby is named before a stopped server.
void new_match_card(float width) {
    const bool    lobby   = lan_room_has_lobby_match();
    const bool    enabled = lan_console_live() && !lobby;
    PortUiElement card    = ui_decl("lnnewmatch", 0);
    card.layout.width     = ui_fixed(ui_font_size(width));
    card.layout.height    = {ui_font_size(150), 0, kUiSizeFit};
    card.layout.direction = kUiTopToBottom;
    card.layout.padding   = ui_padding(16, 16, 14, 14);
    card.layout.childGap  = ui_gap_px(8);
    card.layout.alignY    = kUiAlignCentre;
    if (enabled && ui_pointer_over(card.id)) {
        card.backgroundColour = ui_colour(rgb_colour(kLanCardRgb, 1));
    }
    const PortThemePalette& palette = theme_palette();
    const float             b       = ui_scale(2);
    card.border                     = ui_border(palette.panelEdge, b, b, b, b);
    ui_corner_radius(card, 4);
    ui_open(card);
    lan_words(translate("+ New Match"), 2, 20, enabled ? kLanTextRgb : kLanDimRgb);
    const char* note =
        enabled ? translate("The map, then the seats: Skirmish’s set-up, with the room’s players. Hotkey: N")
        : lobby ? translate("A match is being set up: open its lobby to start it.")
                : translate("The server is stopped.");
    lan_words(note, 0, 15, kLanMutedRgb);
    ui_close();
    if (enabled && ui_clicked(card.id)) {
        lan_send_new_match();
        // The new match has no id at hand here, so 0 is passed where card_buttons passes a match's
        // id.
        lan_show_match(0);
    }
}

// w is the panel's outer width. It goes to the chips unreduced, because lan_people_chips takes the
// panel's padding off itself.
void idle_people(float w) {
    PortUiElement panel    = ui_decl("lnidle", 0);
    panel.layout.width     = ui_grow();
    panel.layout.direction = kUiTopToBottom;
    panel.layout.padding   = ui_padding(14, 14, 12, 14);
    panel.layout.childGap  = ui_gap_px(8);
    ui_panel_look(panel, 2);
    ui_open(panel);
    ui_panel_title(translate("In the Room, Not Playing"));
    lan_people_chips(lan_floor_idle_people(), 0, w);
    ui_close();
}

// Called while the card's header row is still open, so the buttons land to the right of the
// titles. The position on the floor serves as element index, which keeps the buttons of different
// cards apart.
void card_buttons(const PortJson& match, int32_t position) {
    PortUiElement buttons   = ui_decl(nullptr, 0);
    buttons.layout.childGap = ui_gap_px(6);
    ui_open(buttons);
    const std::string state = lan_text_of(match, "state");
    const uint32_t    index = static_cast<uint32_t>(position);
    if (state == "lobby") {
        PortUiElement open = ui_decl("lnopenlobby", index);
        open.layout.width  = {0, 0, kUiSizeFit};
        open.layout.height = ui_fixed(ui_font_size(34));
        if (ui_small_button(open, translate("Open Lobby"), 'O', true)) {
            lan_show_match(json_int32_or(json_member(match, "id"), 0));
        }
    } else if (state == "ended") {
        PortUiElement clear = ui_decl("lnclear", index);
        clear.layout.width  = {0, 0, kUiSizeFit};
        clear.layout.height = ui_fixed(ui_font_size(34));
        if (ui_small_button(clear, translate("Clear"), 0, true)) {
            // The message is put together by hand; that works without escaping because the id is
            // read as an integer, giving for example {"t":"drop","match":7}.
            lan_room_send("{\"t\":\"drop\",\"match\":" +
                          std::to_string(json_int32_or(json_member(match, "id"), 0)) + "}");
        }
    } else {
        // From the floor this branch gets live and starting matches, since lan_floor_matches lets
        // no other state through besides the two handled above.
        lan_match_watch_end(match, index);
    }
    ui_close();
}

void seat_row(const PortJson& match, int32_t position) {
    const std::vector<int32_t> seats = lan_match_seat_list(match);
    PortUiElement              row   = lan_row_decl(ui_gap_px(8));
    row.layout.alignY                = kUiAlignStart;
    ui_open(row);
    if (seats.empty()) {
        lan_paragraph(translate("No seat taken yet."), kLanMutedRgb, 14);
    }
    // "VS" needs exactly two held seats and a match past its lobby, where the seats may still
    // change.
    const bool vs = seats.size() == 2 && lan_text_of(match, "state") != "lobby";
    for (size_t j = 0; j < std::min(seats.size(), kSeatCardsMost); ++j) {
        if (vs && j == 1) {
            PortUiElement between = ui_decl(nullptr, 0);
            between.layout.height = ui_grow();
            between.layout.alignY = kUiAlignCentre;
            ui_open(between);
            lan_words("VS", 1, 13, kLanMutedRgb);
            ui_close();
        }
        // Sixteen indexes are set aside for each match so that seat cards of different matches
        // never share one: the second seat of the card at position 2 gets 2 * 16 + 1 = 33.
        lan_seat_card(match, seats[j], static_cast<uint32_t>(position * 16 + static_cast<int32_t>(j)));
    }
    ui_close();
    // Added after the row is closed, so it stands under the cards and not beside them. With six
    // held seats, four are drawn and this says "and 2 more".
    if (seats.size() > kSeatCardsMost) {
        const size_t more = seats.size() - kSeatCardsMost;
        lan_paragraph(translate_format("and {0} more", {std::to_string(more)}), kLanMutedRgb, 14);
    }
}

void card_footer(const PortJson& match) {
    PortUiElement footer  = lan_row_decl(ui_gap_px(8));
    footer.layout.padding = ui_padding(0, 0, 8, 0);
    const float b         = ui_scale(2);
    footer.border         = ui_border(rgb_colour(kLanRuleRgb, 1), 0, 0, b, 0);
    ui_open(footer);
    const int64_t watchers = static_cast<int64_t>(json_count(json_member(match, "watchers")));
    lan_words(watchers == 0 ? std::string(translate("Nobody watching"))
                            : translate_plural("{0} person watching", "{0} people watching", watchers,
                                               {std::to_string(watchers)}),
              0, 14, kLanMutedRgb);
    ui_spacer();
    // Without a "hashes" object the right side of the footer stays empty, rather than claiming
    // that zero checks agreed.
    const PortJson& hashes = json_member(match, "hashes");
    if (hashes.kind == kJsonObject) {
        // A single differing check outweighs any number of agreeing ones: with 1 differed and 40
        // agreed, only the red warning shows.
        if (json_number_or(json_member(hashes, "differed"), 0) > 0) {
            lan_words(translate("The seats’ games differ"), 0, 14, kLanRedRgb);
        } else {
            const int64_t agreed = lan_whole_number(json_member(hashes, "agreed"));
            lan_words(translate_plural("{0} check, every seat agreed", "{0} checks, every seat agreed",
                                       agreed, {std::to_string(agreed)}),
                      0, 14, kLanLightBlueRgb);
        }
    }
    ui_close();
}

}  // namespace

// The fraction is cut off, not rounded: 2.9 gives 2 and -2.9 gives -2. A missing or non-numeric
// value counts as 0.
int64_t lan_whole_number(const PortJson& value) {
    // Within what a duration or a count of the room can be, so that no huge or odd number converts badly.
    const double number = json_number_or(value, 0);
    // Converting NaN, or a double outside the int64_t range, is undefined behaviour, and clamp
    // lets NaN through; hence the test for finite first. The limit of 1e15 fits easily, so 1e20
    // becomes 1e15.
    return std::isfinite(number) ? static_cast<int64_t>(std::clamp(number, -1e15, 1e15)) : 0;
}

// The pointers lead into the room state, so they must not be kept once that state changes. When
// "matches" is neither an array nor an object the list is empty.
std::vector<const PortJson*> lan_room_matches() {
    std::vector<const PortJson*> out;
    const PortJson&              matches = json_member(lan_room_state(), "matches");
    if (matches.kind == kJsonArray) {
        for (const PortJson& match : matches.elements) {
            out.push_back(&match);
        }
    } else if (matches.kind == kJsonObject) {
        for (const PortJsonMember& member : matches.members) {
            out.push_back(&member.value);
        }
    }
    return out;
}

// Walks the whole list once per group, which keeps the room's order inside each group. Ended A,
// starting B, lobby C and live D come out as B, D, C, A; live and starting share a pass, so
// neither goes ahead of the other.
std::vector<const PortJson*> lan_floor_matches() {
    const std::vector<const PortJson*> matches = lan_room_matches();
    std::vector<const PortJson*>       out;
    const auto                         take = [&](std::initializer_list<const char*> states) {
        for (const PortJson* match : matches) {
            const std::string state = lan_text_of(*match, "state");
            if (std::any_of(states.begin(), states.end(), [&](const char* s) { return state == s; })) {
                out.push_back(match);
            }
        }
    };
    take({"live", "starting"});
    take({"lobby"});
    take({"ended"});
    return out;
}

bool lan_room_has_lobby_match() {
    const std::vector<const PortJson*> matches = lan_room_matches();
    return std::any_of(matches.begin(), matches.end(),
                       [](const PortJson* match) { return lan_text_of(*match, "state") == "lobby"; });
}

// The values are places in the match's "seats" array, not a running count, and lan_seat_card looks
// the seat up by them. If only the second and fourth seats are held, the result is 1, 3.
std::vector<int32_t> lan_match_seat_list(const PortJson& match) {
    std::vector<int32_t> out;
    const PortJson&      seats = json_member(match, "seats");
    // The kind is part of the condition because elements is indexed below; for anything but an
    // array the loop ends before its first step.
    for (size_t i = 0; i < json_count(seats) && seats.kind == kJsonArray; ++i) {
        const std::string owner = lan_text_of(seats.elements[i], "owner");
        if (owner == "player" || owner == "computer") {
            out.push_back(static_cast<int32_t>(i));
        }
    }
    return out;
}

// The search starts at -1, so a device whose "rtt" is missing, read as 0, can still be chosen.
// Round trips of 40, 75 and 75 give the second seat, as only a longer time replaces the one found.
LanSlowestPlayer lan_match_slowest_player(const PortJson& match) {
    LanSlowestPlayer slowest;
    const PortJson&  seats = json_member(match, "seats");
    if (seats.kind != kJsonArray) {
        return slowest;
    }
    for (const PortJson& seat : seats.elements) {
        const PortJson* device = seat_device(seat);
        if (device == nullptr) {
            continue;
        }
        const double rtt = json_number_or(json_member(*device, "rtt"), 0);
        if (rtt > slowest.rtt) {
            slowest = {device, rtt};
        }
    }
    return slowest;
}

// Joins the map and the state's wording into one line, with the clock put in for a match being
// played. amber may be null when the caller has no use for the colour.
std::string lan_match_state_line(const PortJson& match, bool* amber) {
    std::string map = lan_text_of(match, "mapName");
    if (map.empty()) {
        map = translate("Choosing a map");
    }
    const std::string      state   = lan_text_of(match, "state");
    const LanSlowestPlayer slowest = lan_match_slowest_player(match);
    // Exactly 60 ms is not yet slow. The -1 of a match without any player device can't pass this
    // test, and that is what makes it right to use slowest.device below without a null check.
    const bool             slow    = state != "lobby" && slowest.rtt > kLanSlowPlayerMs;
    if (amber != nullptr) {
        *amber = slow;
    }
    std::string part;
    if (state == "lobby") {
        part = translate("in the lobby");
    } else if (state == "starting") {
        part = translate("starting");
    } else if (state == "ended") {
        const std::string result = lan_text_of(match, "result");
        part = result.empty() ? std::string(translate("ended")) : translate_format("ended: {0}", {result});
    } else {
        part = lan_format_clock(lan_match_seconds(match)) + kLanJoiner +
               (slow ? translate_format("waits on {0}", {lan_text_of(*slowest.device, "name")})
                     : std::string(translate("nobody holds it back")));
    }
    return map + kLanJoiner + part;
}

// Chosen by what is excluded, so a refused device is listed too and its chip gives the reason. The
// admin flag counts only as a JSON true; a missing flag or one of another type leaves the device
// in.
std::vector<const PortJson*> lan_floor_idle_people() {
    std::vector<const PortJson*> out;
    for (const PortJson* device : lan_room_people()) {
        const std::string state = lan_text_of(*device, "state");
        const PortJson&   flag  = json_member(*device, "admin");
        if (state != "playing" && state != "lobby" && !(flag.kind == kJsonBool && flag.flag)) {
            out.push_back(device);
        }
    }
    return out;
}

// The header comes first in every state. Below it, an ended match has one paragraph on who sat in
// it, a lobby has its seats, and any other match has its seats and the footer.
void lan_match_card(const PortJson& match, int32_t position, float width) {
    const uint32_t index  = static_cast<uint32_t>(position);
    PortUiElement  card   = ui_decl("lntable", index);
    card.layout.width     = ui_fixed(ui_font_size(width));
    card.layout.direction = kUiTopToBottom;
    card.layout.padding   = ui_padding(14, 14, 12, 12);
    card.layout.childGap  = ui_gap_px(10);
    ui_panel_look(card, 2);
    ui_open(card);
    PortUiElement header = lan_row_decl(ui_gap_px(8));
    header.layout.alignY = kUiAlignStart;
    ui_open(header);
    PortUiElement titles    = ui_decl(nullptr, 0);
    titles.layout.width     = ui_grow();
    titles.layout.direction = kUiTopToBottom;
    titles.layout.childGap  = ui_gap_px(4);
    ui_open(titles);
    lan_words(lan_text_of(match, "name"), 2, 20, kLanBrightRgb);
    bool              amber = false;
    const std::string line  = lan_match_state_line(match, &amber);
    lan_words(line, 0, 14, amber ? kLanAmberRgb : kLanMutedRgb);
    ui_close();
    card_buttons(match, position);
    ui_close();
    const std::string state = lan_text_of(match, "state");
    if (state == "ended") {
        lan_paragraph(lan_room_match_seated(match), kLanLightBlueRgb, 14);
        // Closes the card itself before leaving; the header and the titles are closed already.
        // Without this the next elements would end up inside this card.
        ui_close();
        return;
    }
    seat_row(match, position);
    if (state != "lobby") {
        card_footer(match);
    }
    ui_close();
}

// A seat without a device, whether a computer's or that of a player who left, gets a plain line in
// place of icon, route and latency, and neither lights up nor reacts to a click.
void lan_seat_card(const PortJson& match, int32_t seat_index, uint32_t index) {
    const PortJson& seat   = json_element(json_member(match, "seats"), static_cast<size_t>(seat_index));
    const bool      player = lan_text_of(seat, "owner") == "player";
    const PortJson* device = seat_device(seat);
    PortUiElement   card   = ui_decl("lnseat", index);
    card.layout.width      = ui_grow();
    card.layout.direction  = kUiTopToBottom;
    card.layout.padding    = ui_padding(10, 10, 8, 8);
    card.layout.childGap   = ui_gap_px(4);
    card_look(card, device != nullptr && ui_pointer_over(card.id));
    ui_open(card);
    PortUiElement names    = ui_decl(nullptr, 0);
    names.layout.width     = ui_grow();
    names.layout.direction = kUiTopToBottom;
    ui_open(names);
    // The player's name is read from the seat, not the device, so it still shows once the device
    // has left the room.
    lan_words(player ? lan_text_of(seat, "name") : std::string(translate("Computer")), 2, 18, kLanTextRgb);
    std::string race = lan_text_of(seat, "race");
    // Has to come before race[0] is written, since an empty string has no first letter to change.
    // A seat with no race therefore reads "Random".
    if (race.empty()) {
        race = "random";
    }
    // toupper is undefined for negative values other than EOF, which a plain char can hold; the
    // cast to unsigned char rules them out.
    race[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(race[0])));
    lan_words(race, 0, 13, kLanMutedRgb);
    ui_close();
    if (device != nullptr) {
        ui_open(lan_row_decl(ui_gap_px(6)));
        lan_device_icon(*device, 18);
        lan_words(lan_device_kind_label(*device), 0, 14, kLanLightBlueRgb);
        ui_close();
        ui_open(lan_row_decl(ui_gap_px(6)));
        lan_route_chip(*device, true);
        ui_spacer();
        lan_latency_text(*device, 13);
        ui_close();
    } else {
        lan_paragraph(player ? translate("Gone from the room") : translate("Runs in every seat’s game"),
                      kLanMutedRgb, 13);
    }
    ui_close();
    if (device != nullptr && ui_clicked(card.id)) {
        lan_open_device_card(json_int32_or(json_member(*device, "id"), 0));
    }
}

// Chip indexes run on across the rows, from first_index to first_index + people.size() - 1. Lists
// drawn in the same frame need ranges that don't overlap, because the chips share one element
// name.
void lan_people_chips(const std::vector<const PortJson*>& people, uint32_t first_index, float w) {
    if (people.empty()) {
        lan_paragraph(translate("Everyone in the room is in a match."), kLanMutedRgb, 14);
    }
    // For w = 668 a chip is (668 - 68) / 6 = 100 wide. The floor of 0 keeps a very narrow box from
    // giving a negative width.
    const float chip = std::max((w - kChipsTakeOff) / kChipsPerRow, 0.0f);
    for (size_t first = 0; first < people.size(); first += kChipsPerRow) {
        ui_open(lan_row_decl(ui_gap_px(8)));
        for (size_t k = first; k < std::min(people.size(), first + kChipsPerRow); ++k) {
            lan_device_chip(*people[k], first_index + static_cast<uint32_t>(k), chip);
        }
        ui_close();
    }
}

// A refused device shows the room's reason, wrapped over as many lines as it needs, and no
// latency; any other shows its latency and a status line.
void lan_device_chip(const PortJson& device, uint32_t index, float width) {
    PortUiElement chip    = ui_decl("lnchip", index);
    chip.layout.width     = ui_fixed(ui_font_size(width));
    chip.layout.direction = kUiTopToBottom;
    chip.layout.padding   = ui_padding(10, 10, 8, 8);
    chip.layout.childGap  = ui_gap_px(4);
    card_look(chip, ui_pointer_over(chip.id));
    ui_open(chip);
    ui_open(lan_row_decl(ui_gap_px(6)));
    lan_device_icon(device, 20);
    lan_words(lan_text_of(device, "name"), 2, 17, kLanTextRgb);
    ui_spacer();
    lan_route_chip(device, true);
    ui_close();
    const std::string state = lan_text_of(device, "state");
    ui_open(lan_row_decl(ui_gap_px(6)));
    lan_words(lan_text_of(device, "machine") + kLanJoiner + lan_device_kind_label(device), 0, 13,
              kLanMutedRgb);
    ui_spacer();
    if (state != "refused") {
        lan_latency_text(device, 13);
    }
    ui_close();
    if (state == "refused") {
        ui_text(ui_frame_string(lan_text_of(device, "why")), 0, 13, 0, rgb_colour(kLanRedRgb, 1), -1, 1.3f,
                kUiWrapWords);
    } else {
        std::string status;
        std::string detail;
        // Fills both strings, but the chip has room for the status alone; detail is not drawn.
        lan_device_status_text(device, status, detail);
        lan_words(status, 0, 13, kLanMutedRgb);
    }
    ui_close();
    if (ui_clicked(chip.id)) {
        lan_open_device_card(json_int32_or(json_member(device, "id"), 0));
    }
}

void lan_console_floor(float x, float y, float w, float h) {
    PortUiElement floor;
    ui_place_box(floor, "lnfloor", x, y, w, h);
    floor.layout.direction = kUiTopToBottom;
    floor.layout.childGap  = ui_gap_px(10);
    floor.clip.vertical    = true;
    ui_open(floor);
    const std::vector<const PortJson*> matches = lan_floor_matches();
    // For w = 920 each card is (920 - 20) / 3 = 300 wide.
    const float                        width   = std::max((w - 20) / kCardsPerRow, 0.0f);
    // One place more than there are matches, for the new-match card. Three matches make four
    // places, so that card starts a second row; with no match it stands alone in the first.
    const size_t                       places  = matches.size() + 1;
    for (size_t first = 0; first < places; first += kCardsPerRow) {
        PortUiElement row   = ui_decl("lnfloorrow", static_cast<uint32_t>(first / kCardsPerRow));
        row.layout.childGap = ui_gap_px(10);
        ui_open(row);
        for (size_t p = first; p < std::min(places, first + kCardsPerRow); ++p) {
            // p is the place on the floor, not the match's id, so a card's element indexes shift
            // when the order of the matches changes.
            if (p < matches.size()) {
                lan_match_card(*matches[p], static_cast<int32_t>(p), width);
            } else {
                new_match_card(width);
            }
        }
        ui_close();
    }
    idle_people(w);
    PortUiElement log    = ui_decl("lnfloorlog", 0);
    log.layout.width     = ui_grow();
    log.layout.direction = kUiTopToBottom;
    log.layout.childGap  = ui_gap_px(8);
    ui_open(log);
    lan_tonight_log(kLanFloorLogEntries);
    ui_close();
    ui_close();
}
