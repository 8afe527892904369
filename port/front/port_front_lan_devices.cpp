/*
 * Keeps and draws the console's table of devices, with its filters, search and sorting, and the
 * card of one device, either in the pane beside the table or in a modal box. Everything hangs on
 * one shared view record: drawing the table filters and sorts the room's people, writes their ids
 * into the view, settles the selection and then draws the window of rows around it. The key
 * handlers run on those stored ids, so they move through the rows as last drawn. The card builds
 * its facts, actions and log entries as plain lists first and draws them afterwards.
 */
#include "port/front/port_front_lan_devices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/base/port_version.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_page.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_front_lan_watch.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

constexpr int32_t kKeyEnter  = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyUp     = 38;
constexpr int32_t kKeyDown   = 40;

// The theme's roles as this tab uses them.
constexpr uint32_t kText       = 0xCCE7FF;
constexpr uint32_t kMuted      = 0x8DBFEA;
constexpr uint32_t kDim        = 0x39506D;
constexpr uint32_t kBright     = 0xFFFFFF;
constexpr uint32_t kAccent     = 0x66D5FE;
constexpr uint32_t kCard       = 0x081E38;
constexpr uint32_t kCardHover  = 0x124070;
constexpr uint32_t kFaintLine  = 0x3980BC;
constexpr uint32_t kRule       = 0x0F2A45;
constexpr uint32_t kHighlight  = 0xDAA308;
constexpr uint32_t kCountShown = 0xFFE490;
constexpr uint32_t kChipLabel  = 0x64D0F9;
constexpr uint32_t kRefused    = 0xFF6B5B;
constexpr uint32_t kOtherState = 0x4A5D70;

// The position in this list does several jobs: it is the sort rank, the index of the filter chip
// and the index for label and colour. Moving an entry moves all of them. The keys are compared
// exactly with the state text in the room's records, and several places below test against the
// length of 6 by number.
constexpr std::array<LanDeviceState, 6> kStates{{
    {"playing", "Playing", 0x6DF08D},
    {"lobby", "In a lobby", 0xFFD36B},
    {"installing", "Getting the game", 0x66D5FE},
    {"watching", "Watching", 0x66D5FE},
    {"joined", "In the room", 0x4A5D70},
    {"refused", "Couldn\u2019t join", 0xFF6B5B},
}};

// The one record behind the table, the card and their keys. lan_devices_view hands out a reference
// to it, so the console changes the same card number that is read here.
LanDevicesView view;

// A whole number of a member, truncated, with room for any value the room may send.
int64_t whole_of(const PortJson& record, const char* name) {
    const double v = lan_number_of(record, name);
    // An infinity or a value that is not a number has no integer form, so it counts as 0.
    if (!std::isfinite(v)) {
        return 0;
    }
    // The limit lies just inside the range of 64 bits, which keeps the cast defined: 12.9 gives
    // 12, and 1e20 gives 9e18.
    return static_cast<int64_t>(std::clamp(v, -9.0e18, 9.0e18));
}

// Only A to Z are folded, byte by byte: the same order and the same matches on every machine and in every
// locale, and no byte of a cut character is ever read as something else.
char folded_byte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string folded(std::string text) {
    for (char& c : text) {
        c = folded_byte(c);
    }
    return text;
}
// a before b after folding, byte by byte as unsigned bytes, a shorter start first.
bool folded_before(const std::string& a, const std::string& b) {
    // Comparing as unsigned puts bytes above 127 after the ASCII letters whether or not char is
    // signed. So anna comes before Bob, and Ann before Anna.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(folded_byte(x)) < static_cast<unsigned char>(folded_byte(y));
    });
}

// The rows a search or a filter left, told to the log when they change: the table itself keeps no record of
// what it showed. The first names are enough to tell one set of rows from another.
void log_shown_rows(const std::vector<const PortJson*>& shown, size_t all) {
    constexpr size_t kNamesTold = 8;
    // For ten rows out of twelve the text begins with 10 of 12 rows, names the first eight and
    // ends with and 2 more.
    std::string      rows       = std::to_string(shown.size()) + " of " + std::to_string(all) + " rows";
    for (size_t i = 0; i < shown.size() && i < kNamesTold; ++i) {
        rows += (i == 0 ? ": " : ", ") + lan_text_of(*shown[i], "name");
    }
    if (shown.size() > kNamesTold) {
        rows += ", and " + std::to_string(shown.size() - kNamesTold) + " more";
    }
    // The table is drawn anew each frame, so without this comparison the same line would go to the
    // log every time.
    if (rows != view.rowsLogged) {
        view.rowsLogged = rows;
        front_log("lan: the devices table shows %s", rows.c_str());
    }
}

// How far the latency history behind a card's figures (and its row's sparkline) has filled, told to the log
// when its count or its worst sample changes: once full, a steady link writes nothing more.
void log_card_latency(const PortJson& device, bool in_pane) {
    // A refused device has no latency on its card either, so there is nothing to tell.
    if (lan_text_of(device, "state") == "refused") {
        return;
    }
    const int32_t             id      = lan_int32_of(device, "id");
    const std::vector<float>& history = lan_latency_history(id);
    float                     worst   = 0;
    for (const float sample : history) {
        worst = std::max(worst, sample);
    }
    // The worst sample is capped at 1e9, ten digits, so the whole text stays within the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%d shows %zu latency samples, at worst %.0f ms", static_cast<int>(id),
                  history.size(), static_cast<double>(std::min(worst, 1e9f)));
    // The pane and the modal can show different devices in the same frame. With one shared slot
    // the two texts would replace each other and both be logged in every frame, so each has its
    // own.
    std::string& logged = view.cardLatencyLogged[in_pane ? 0 : 1];
    if (logged != text) {
        logged = text;
        front_log("lan: the %s card of device %s", in_pane ? "pane's" : "modal", text);
    }
}

std::string fixed0(double v) {
    // Rounds to the nearest whole number, where whole_of cuts: 12.6 becomes 13 here and 12 there.
    // The clamp keeps the text short enough for the buffer, and a value that is not finite shows
    // as 0.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::isfinite(v) ? std::clamp(v, -1e15, 1e15) : 0.0);
    return buffer;
}

void rule_line() {
    PortUiElement rule    = ui_decl(nullptr, 0);
    rule.layout.width     = ui_grow();
    rule.layout.height    = ui_fixed(ui_font_size(2));
    rule.backgroundColour = ui_colour(rgb_colour(kRule, 1));
    ui_open(rule);
    ui_close();
}

int32_t count_in(const std::vector<const PortJson*>& devices, const char* state) {
    int32_t n = 0;
    for (const PortJson* device : devices) {
        // A null state matches every device, which gives the All chip its count.
        n += state == nullptr || lan_text_of(*device, "state") == state ? 1 : 0;
    }
    return n;
}

int32_t position_of(int32_t device) {
    // Looks only in the ids of the rows last drawn, so a device that is in the room but filtered
    // out gives -1, just like one that has left.
    const auto at = std::find(view.shownIds.begin(), view.shownIds.end(), device);
    return at == view.shownIds.end() ? -1 : static_cast<int32_t>(at - view.shownIds.begin());
}

// --- the table's parts

void state_chips(const std::vector<const PortJson*>& people) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(6);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    // One chip more than there are states: chip 0 is All and stands for filter -1, and chip 3
    // stands for filter 2, the installing state.
    for (int32_t k = 0; k <= static_cast<int32_t>(kStates.size()); ++k) {
        const int32_t filter = k - 1;
        const char*   key    = filter < 0 ? nullptr : kStates[static_cast<size_t>(filter)].key;
        // Counted over everyone in the room, not over the rows left by the search or the route, so
        // the chips keep their figures while someone types.
        const int32_t count  = count_in(people, key);
        const bool    chosen = view.stateFilter == filter;
        PortUiElement chip   = ui_decl("lndchip", static_cast<uint32_t>(k));
        chip.layout.height   = ui_fixed(ui_font_size(34));
        chip.layout.padding  = ui_padding(12, 12, 0, 0);
        chip.layout.childGap = ui_gap_px(8);
        chip.layout.alignY   = kUiAlignCentre;
        ui_corner_radius(chip, 17);
        const bool hovered = ui_pointer_over(chip.id);
        chip.backgroundColour =
            ui_colour(hovered && count > 0 ? rgb_colour(kCardHover, 0.6f) : rgb_colour(kCard, 0.55f));
        chip.border =
            ui_border(chosen ? rgb_colour(kHighlight, 0.7f) : rgb_colour(kFaintLine, 0.35f), 2, 2, 2, 2);
        // An empty state cannot be chosen. A filter that is already chosen stays when its count
        // falls to 0, and the table then shows its empty text until another chip is clicked.
        if (count > 0 && ui_clicked(chip.id)) {
            view.stateFilter = filter;
        }
        ui_open(chip);
        const std::string label = translate(filter < 0 ? "All" : kStates[static_cast<size_t>(filter)].label);
        lan_words(label, 0, 15, count == 0 ? kDim : chosen ? kBright : kChipLabel, 0, kUiWrapNever);
        lan_words(std::to_string(count), 2, 13, chosen ? kCountShown : kMuted, 0, kUiWrapNever);
        ui_close();
    }
    ui_close();
}

// While the search has the keys, the letters that are the console's keys elsewhere (N, S, R) are typed
// instead; the log tells which way each change went.
void focus_search(bool focused) {
    // controls calls this for every press outside the field, so only a real change is stored and
    // logged.
    if (view.searchFocused != focused) {
        view.searchFocused = focused;
        front_log(focused ? "lan: the devices search takes the keys"
                          : "lan: the devices search leaves the keys");
    }
}

void controls() {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    const char*   routes[] = {translate("Both"), translate("In a Browser"), translate("Installed")};
    const int32_t route    = ui_segmented_choice("lndroute", routes, 3, view.routeFilter, 0, nullptr, 34);
    // A negative result means no choice this frame. The index is stored as it is: 0 keeps both
    // routes, 1 the browser and 2 the installed copies, as lan_visible_devices reads it.
    if (route >= 0) {
        view.routeFilter = route;
    }
    // The order of these entries is the meaning of the stored number: lan_device_order switches on
    // the same 0 to 3. A new entry needs its case there.
    const int32_t sort = ui_dropdown("lndsort", 0, 250,
                                     {translate("By what they\u2019re doing"), translate("By name"),
                                      translate("By latency"), translate("By time in the room")},
                                     view.sortOrder, kDropdownNormal, nullptr, nullptr, 0);
    if (sort >= 0) {
        view.sortOrder = sort;
    }
    PortUiElement field = ui_decl("lndsearch", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed(ui_font_size(36));
    // A click on the field takes the keys, and a press anywhere else gives them back. The press is
    // tested with the pointer outside, so pressing inside a focused field does not drop the focus
    // before the click counts.
    if (ui_clicked(field.id)) {
        focus_search(true);
    } else if (ui_frame_input().leftPressed && !ui_pointer_over(field.id)) {
        focus_search(false);
    }
    // Enter ends the search once the field has the letters typed in the same frame.
    if (ui_text_field(field, view.search, kLanDeviceSearchMost, translate("Find a name or a device"),
                      view.searchFocused)) {
        focus_search(false);
    }
    ui_close();
}

void column_heads() {
    PortUiElement row  = ui_decl(nullptr, 0);
    row.layout.width   = ui_grow();
    row.layout.alignY  = kUiAlignCentre;
    row.layout.padding = ui_padding(12, 12, 0, 4);
    ui_open(row);
    // The same widths and order as the cells in lan_device_row, with the same side padding of 12,
    // or the heads would not stand over their columns. The 0 marks the column that takes the space
    // left over.
    const float       widths[] = {330, 120, 0, 200, 230, 120};
    const char* const heads[]  = {"Device", "Plays", "Doing", "Latency", "Cost to the host", "In the room"};
    for (size_t i = 0; i < 6; ++i) {
        lan_table_cell(widths[i]);
        ui_text(translate(heads[i]), 0, 12, 0.04f, rgb_colour(kAccent, 1), -1, 0, kUiWrapNever);
        ui_close();
    }
    ui_close();
    rule_line();
}

void group_header(const LanDevicesLine& line) {
    // The index is that of the group's first row in the window, so the headers of one frame have
    // different ids.
    PortUiElement row   = ui_decl("lndgroup", static_cast<uint32_t>(line.index));
    row.layout.padding  = ui_padding(4, 4, 8, 2);
    row.layout.childGap = ui_gap_px(8);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_state_dot(line.state);
    const int32_t rank = lan_state_rank(line.state);
    // lan_state_rank gives 6 for a state that is not in the list, which would be past the end of
    // kStates, so such a group gets the general label.
    lan_words(translate(rank < 6 ? kStates[static_cast<size_t>(rank)].label : "In the room"), 2, 15, kBright,
              0, kUiWrapNever);
    lan_words(std::to_string(line.count), 0, 14, kMuted, 0, kUiWrapNever);
    ui_close();
}

void body(const std::vector<const PortJson*>& shown, float height) {
    PortUiElement box    = ui_decl("lndbody", 0);
    box.layout.width     = ui_grow();
    box.layout.height    = ui_grow();
    box.layout.direction = kUiTopToBottom;
    box.layout.padding   = ui_padding(16, 16, 8, 8);
    box.layout.childGap  = ui_gap_px(4);
    box.clip.vertical    = true;
    // Asked before the box opens, because the wheel may move the rows only while the pointer is
    // over them.
    const bool over      = ui_pointer_over(box.id);
    ui_open(box);
    if (shown.empty()) {
        lan_paragraph(lan_devices_empty_text(), kMuted, 16);
    }
    for (const LanDevicesLine& line :
         lan_devices_window(shown, ui_wheel_steps(over, 1), lan_devices_rows_shown(height))) {
        if (line.header) {
            group_header(line);
        } else {
            lan_device_row(*shown[static_cast<size_t>(line.index)], line.index);
        }
    }
    ui_close();
}

void summary_line() {
    rule_line();
    PortUiElement row  = ui_decl("lndsummary", 0);
    row.layout.width   = ui_grow();
    row.layout.padding = ui_padding(16, 16, 8, 10);
    ui_open(row);
    lan_words(lan_devices_summary_text(), 0, 14, kMuted);
    ui_close();
}

// --- the card's parts

std::string kind_line(const PortJson& device) {
    const std::string machine = lan_text_of(device, "machine");
    // The machine's own name is preferred; a device that sent none is described by its kind.
    return machine.empty() ? lan_device_kind_label(device) : machine;
}

bool watchable_state(const std::string& state) {
    return state == "playing" || state == "watching";
}

void card_header(const PortJson& device) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(12);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_device_icon(device, 30);
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    lan_words(lan_text_of(device, "name"), 2, 24, kBright);
    lan_words(lan_card_device_line(device), 0, 14, kMuted);
    ui_close();
    lan_route_chip(device, false);
    ui_close();
}

void refusal_box(const PortJson& device) {
    PortUiElement box    = ui_decl(nullptr, 0);
    box.layout.width     = ui_grow();
    box.layout.direction = kUiTopToBottom;
    box.layout.padding   = ui_padding(14, 14, 10, 10);
    box.layout.childGap  = ui_gap_px(4);
    box.border           = ui_border(rgb_colour(kRefused, 1), 2, 2, 2, 2);
    ui_corner_radius(box, 4);
    ui_open(box);
    lan_words(translate("Couldn\u2019t join"), 2, 16, kRefused);
    lan_paragraph(lan_text_of(device, "why"), kText, 14);
    lan_paragraph(lan_text_of(device, "fix"), kChipLabel, 14);
    ui_close();
}

// The match the device plays or watches, asked for to watch from here.
void watch_devices_match(const PortJson& device) {
    // The match is looked up again at the moment of the click. If it has gone in the meantime,
    // nothing is asked for.
    if (const PortJson* match = lan_find_match(json_int32_or(json_member(device, "match"), 0))) {
        lan_watch_match(json_int32_or(json_member(*match, "id"), 0));
    }
}

// The card's buttons; true when the card should close.
bool card_actions(const PortJson& device, bool in_pane) {
    // The pane and the modal can be drawn in the same frame, so their buttons need different names
    // for their ids, or a click and a measured width could be taken for the other's.
    const char*                      name    = in_pane ? "lnpanebtn" : "lncardbtn";
    const std::vector<LanCardAction> actions = lan_card_actions(device);
    bool                             close   = false;
    const auto                       button  = [&](size_t index) {
        const LanCardAction& action = actions[index];
        PortUiElement        decl   = ui_decl(name, static_cast<uint32_t>(index));
        decl.layout.width           = {ui_font_size(100), 0, kUiSizeFit};
        decl.layout.height          = ui_fixed(ui_font_size(36));
        // The reason does two jobs: when it is empty the button works, otherwise it is the text of
        // the tooltip that says why it does not.
        const bool enabled          = action.reason.empty();
        if (!enabled && ui_pointer_over(decl.id)) {
            ui_request_tooltip(decl.id.id, ui_frame_string(action.label), ui_frame_string(action.reason));
        }
        if (!ui_small_button(decl, ui_frame_string(action.label), action.hotkey, enabled) || !enabled) {
            return;
        }
        if (action.kind == kLanCardWatch) {
            // The card stays open: the watch's toast, and its game once the feed comes, show over it.
            watch_devices_match(device);
        } else if (action.kind == kLanCardRemove) {
            lan_remove_device(device, lan_text_of(device, "state") == "playing"
                                                                 ? translate("Their seat leaves the game.")
                                                                 : translate("They can join again with the password."));
            // This holds for the pane as well: lan_device_card then clears the open card's number,
            // although the pane itself stays.
            close = true;
        }
    };
    PortUiElement row   = ui_decl(in_pane ? "lndpaneacts" : "lndcardacts", 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(8);
    row.layout.padding  = ui_padding(0, 0, 6, 0);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    if (in_pane) {
        // The pane is narrower than the four buttons of a playing device: they flow onto a second line,
        // measured by the last layout, so that every one stays inside the pane and can be clicked.
        const float        unit = ui_font_size(1);
        // Widths are divided by the pixel size of one unit, because the sizes given to the layout
        // are in units. A button that has not been laid out yet counts as 180.
        std::vector<float> widths;
        for (size_t i = 0; i < actions.size(); ++i) {
            const PortLayoutElementData last = ui_element_box(ui_id(name, static_cast<uint32_t>(i)));
            widths.push_back(last.found ? last.box.w / unit : 180);
        }
        const PortLayoutElementData space = ui_element_box(row.id);
        // The space is the row's last measured width less 8, so 500 units leave 492 for the
        // buttons. In the first frame there is no measurement and 460 stands in for it.
        ui_chip_lines(widths, space.found ? space.box.w / unit - 8 : 460, 8, button);
    } else {
        for (size_t i = 0; i < actions.size(); ++i) {
            button(i);
        }
        ui_spacer();
        PortUiElement shut = ui_decl("lncardclose", 0);
        shut.layout.width  = ui_fixed(ui_font_size(120));
        shut.layout.height = ui_fixed(ui_font_size(36));
        // The button stands on the left of the or, so it is drawn even when a removal has already
        // set close.
        close              = ui_small_button(shut, translate("Close"), 'C', true) || close;
    }
    ui_close();
    return close;
}

void tonight(const PortJson& device) {
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    column.layout.padding   = ui_padding(0, 0, 8, 0);
    column.layout.childGap  = ui_gap_px(5);
    ui_open(column);
    rule_line();
    ui_panel_title(translate("Tonight"));
    // Built in full before drawing, so that an empty list can be answered with one sentence
    // instead of a bare title.
    const std::vector<LanTonightEntry> entries = lan_card_tonight(device);
    for (const LanTonightEntry& entry : entries) {
        PortUiElement row   = ui_decl(nullptr, 0);
        row.layout.width    = ui_grow();
        row.layout.childGap = ui_gap_px(12);
        ui_open(row);
        PortUiElement when = ui_decl(nullptr, 0);
        when.layout.width  = ui_fixed(ui_font_size(90));
        ui_open(when);
        lan_words(entry.when, 0, 13, kMuted, 0, kUiWrapNever);
        ui_close();
        lan_words(entry.text, 0, 14, entry.bad ? kRefused : kText);
        ui_close();
    }
    if (entries.empty()) {
        lan_paragraph(translate("Nothing of theirs in tonight\u2019s log yet."), kMuted, 14);
    }
    ui_close();
}

}  // namespace

const std::array<LanDeviceState, 6>& lan_device_states() {
    return kStates;
}

LanDevicesView& lan_devices_view() {
    return view;
}
void lan_devices_view_reset() {
    view = LanDevicesView{};
}

// The position in kStates, where a lower rank sorts higher in the table. An unknown state gets 6,
// one past the last entry, so it sorts after the refused devices and callers must test the rank
// before they use it as an index.
int32_t lan_state_rank(const std::string& state) {
    for (size_t i = 0; i < kStates.size(); ++i) {
        if (state == kStates[i].key) {
            return static_cast<int32_t>(i);
        }
    }
    return 6;
}

PortColour lan_state_colour(const std::string& state) {
    const int32_t rank = lan_state_rank(state);
    return rgb_colour(rank < 6 ? kStates[static_cast<size_t>(rank)].rgb : kOtherState, 1);
}

void lan_state_dot(const std::string& state) {
    PortUiElement dot    = ui_decl(nullptr, 0);
    dot.layout.width     = ui_fixed(ui_font_size(9));
    dot.layout.height    = ui_fixed(ui_font_size(9));
    dot.backgroundColour = ui_colour(lan_state_colour(state));
    // Half of the side of 9, which makes the square a circle.
    ui_corner_radius(dot, 4.5f);
    ui_open(dot);
    ui_close();
}

// Opens the cell and leaves it open: the caller puts the contents in and must close it with
// ui_close. A width of 0 or less takes the space the fixed columns leave.
void lan_table_cell(float width) {
    PortUiElement cell   = ui_decl(nullptr, 0);
    cell.layout.width    = width > 0 ? ui_fixed(ui_font_size(width)) : ui_grow();
    cell.layout.childGap = ui_gap_px(8);
    cell.layout.alignY   = kUiAlignCentre;
    ui_open(cell);
}

bool lan_device_order(const PortJson& a, const PortJson& b) {
    // Reads the names only when it is called, so the orders that do not need them skip the work.
    const auto name_before = [&] { return folded_before(lan_text_of(a, "name"), lan_text_of(b, "name")); };
    switch (view.sortOrder) {
        case 1:
            return name_before();
        case 2:
            // The slowest link comes first. Equal values count as neither before the other, and
            // the stable sort then keeps the room's order.
            return lan_number_of(a, "rtt") > lan_number_of(b, "rtt");
        case 3:
            // The longest stay comes first.
            return lan_number_of(a, "in") > lan_number_of(b, "in");
        default: {
            // State decides first, then the match number, then the name. Two players of match 3
            // stand together ahead of one in match 5, and everyone playing stands ahead of those
            // in a lobby.
            const int32_t ra = lan_state_rank(lan_text_of(a, "state"));
            const int32_t rb = lan_state_rank(lan_text_of(b, "state"));
            if (ra != rb) {
                return ra < rb;
            }
            const double ma = lan_number_of(a, "match");
            const double mb = lan_number_of(b, "match");
            if (ma != mb) {
                return ma < mb;
            }
            return name_before();
        }
    }
}

// The pointers refer to the room's own records, so the list is meant for the frame that built it;
// what must last longer is kept as ids in the view.
std::vector<const PortJson*> lan_visible_devices() {
    const std::string            needle = folded(view.search);
    std::vector<const PortJson*> shown;
    std::string                  haystack;
    for (const PortJson* device : lan_room_people()) {
        const std::string& state = lan_text_of(*device, "state");
        const std::string& route = lan_text_of(*device, "route");
        // The filter is checked against both ends of kStates before it is used as an index, so -1
        // or an unknown number lets every state through.
        if (view.stateFilter >= 0 && view.stateFilter < static_cast<int32_t>(kStates.size()) &&
            state != kStates[static_cast<size_t>(view.stateFilter)].key) {
            continue;
        }
        // Only the route install counts as installed. Filter 1 keeps everything else, so a device
        // with an empty route is listed under the browser.
        if ((view.routeFilter == 1 && route == "install") || (view.routeFilter == 2 && route != "install")) {
            continue;
        }
        if (!needle.empty()) {
            // The fields are joined with spaces into one text, so a search can match across two
            // neighbours, such as the end of a name and the start of the machine. Both sides are
            // folded, which makes the case of A to Z irrelevant.
            const std::string haystack =
                folded(lan_text_of(*device, "name") + " " + lan_text_of(*device, "machine") + " " +
                       lan_text_of(*device, "os") + " " + lan_device_kind_label(*device));
            if (haystack.find(needle) == std::string::npos) {
                continue;
            }
        }
        shown.push_back(device);
    }
    // Stable, so devices that compare as equal keep the room's order and do not change places from
    // frame to frame.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const PortJson* a, const PortJson* b) { return lan_device_order(*a, *b); });
    return shown;
}

std::vector<LanDevicesLine> lan_devices_window(const std::vector<const PortJson*>& shown, int32_t wheelSteps,
                                               int32_t rowsShown) {
    const int32_t n = static_cast<int32_t>(shown.size());
    // The steps are added without a check; the corrections below bring the row back into range
    // before it is used.
    view.firstRow += wheelSteps;
    // The selected row stays in view: the wheel moves the window only as far as that allows.
    const int32_t s = position_of(view.selectedDevice);
    if (s >= 0 && s < view.firstRow) {
        view.firstRow = s;
    } else if (s >= 0 && s >= view.firstRow + rowsShown) {
        // Puts the selected row last in the window. With 8 rows shown, a first row of 3 and the
        // selection at 15, the new first row is 15 - 8 + 1 = 8, and rows 8 to 15 are shown.
        view.firstRow = s - rowsShown + 1;
    }
    // Twenty devices with 8 rows shown allow a first row from 0 to 12. With fewer devices than
    // rows the inner max gives 0, which also keeps the upper limit from falling below the lower
    // one.
    view.firstRow = std::clamp(view.firstRow, 0, std::max(0, n - rowsShown));
    std::vector<LanDevicesLine> lines;
    std::string                 last_state;
    for (int32_t i = view.firstRow; i < std::min(n, view.firstRow + rowsShown); ++i) {
        const std::string state = lan_text_of(*shown[static_cast<size_t>(i)], "state");
        // Only the first sort order keeps equal states together; under the others a header would
        // appear again and again. The last state starts empty, so the top row of the window gets
        // its header even when its group began further up.
        if (view.sortOrder == 0 && state != last_state) {
            // The header counts its whole group in the shown list, not only the rows in the window.
            lines.push_back({true, i, state, count_in(shown, state.c_str())});
            last_state = state;
        }
        lines.push_back({false, i, state, 0});
    }
    return lines;
}

int32_t lan_devices_rows_shown(float height) {
    // A height of 850 gives (850 - 230) / 62 = 10 rows. A panel too low for one row still gets
    // one, and the cap on top keeps the cast to an integer in range.
    const float rows = std::floor((height - 230) / 62);
    return rows >= 1 ? static_cast<int32_t>(std::min(rows, 1.0e6f)) : 1;
}

std::string lan_devices_empty_text() {
    // Called when no row is left to show. The tests run from the widest cause to the narrowest: an
    // empty room, then a search, then the filters. When a search and a filter are both set, the
    // text speaks of the search.
    if (lan_room_people().empty()) {
        return translate("Nobody has joined yet. The Room tab\u2019s join card says how.");
    }
    if (!view.search.empty()) {
        return translate("Nobody matches. Clear the search to see everyone.");
    }
    return translate("Nobody matches. Choose All to see everyone.");
}

std::string lan_devices_summary_text() {
    const std::vector<const PortJson*> people   = lan_room_people();
    const int64_t                      total    = static_cast<int64_t>(people.size());
    int64_t                            streamed = 0;
    int64_t                            counted  = 0;
    double                             sum      = 0;
    const PortJson*                    slowest  = nullptr;
    for (const PortJson* device : people) {
        // Installed is worked out below as the total less the streamed, so any route other than
        // stream counts as installed in this line.
        streamed += lan_text_of(*device, "route") == "stream" ? 1 : 0;
        // A refused device stays in the device counts but is left out of the average and of the
        // slowest.
        if (lan_text_of(*device, "state") == "refused") {
            continue;
        }
        ++counted;
        sum += lan_number_of(*device, "rtt");
        // The strict comparison keeps the first of several devices with the same latency.
        if (slowest == nullptr || lan_number_of(*device, "rtt") > lan_number_of(*slowest, "rtt")) {
            slowest = device;
        }
    }
    std::string line = translate_plural(
        "{0} device: {1} streamed, {2} installed", "{0} devices: {1} streamed, {2} installed", total,
        {std::to_string(total), std::to_string(streamed), std::to_string(total - streamed)});
    // A slowest device exists exactly when at least one was counted, so the division below cannot
    // be by zero. With latencies of 10 and 20.7 the line gives 15 on average and 20 for the
    // slowest, as the average is rounded and the other cut.
    if (slowest != nullptr) {
        line += kLanJoiner +
                translate_format("latency {0} ms on average, {1} the slowest at {2} ms",
                                 {fixed0(sum / static_cast<double>(counted)), lan_text_of(*slowest, "name"),
                                  std::to_string(whole_of(*slowest, "rtt"))});
    }
    return line;
}

void lan_device_row(const PortJson& device, int32_t index) {
    const int32_t id       = lan_int32_of(device, "id");
    const bool    selected = id == view.selectedDevice;
    // The id follows the position in the shown list, while selection and clicks go by the device's
    // own number, so they stay with the device when the order changes.
    PortUiElement row      = ui_decl("lndrow", static_cast<uint32_t>(index));
    row.layout.width       = ui_grow();
    row.layout.height      = ui_fixed(ui_font_size(56));
    row.layout.padding     = ui_padding(12, 12, 0, 0);
    row.layout.alignY      = kUiAlignCentre;
    ui_corner_radius(row, 3);
    row.backgroundColour = ui_colour(selected || ui_pointer_over(row.id) ? rgb_colour(kCardHover, 0.6f)
                                                                         : rgb_colour(kCard, 0.55f));
    if (selected) {
        row.border = ui_border(rgb_colour(kHighlight, 0.7f), 2, 2, 2, 2);
    }
    if (ui_clicked(row.id)) {
        const uint64_t now = lan_now_ms();
        // Both clicks must hit the same device within the time limit, so two quick clicks on
        // different rows only move the selection. The test comes before the new click is stored,
        // or every click would match itself.
        if (id == view.lastClickDevice && now - view.lastClickMs < kLanDoubleClickMs) {
            lan_open_device_card(id);
        }
        view.lastClickMs     = now;
        view.lastClickDevice = id;
        view.selectedDevice  = id;
    }
    ui_open(row);
    const std::string state = lan_text_of(device, "state");

    // From here on each cell is opened by lan_table_cell and closed by a ui_close of its own, in
    // the order and with the widths of column_heads. A missing close would put the next cell
    // inside this one.
    lan_table_cell(330);
    lan_state_dot(state);
    lan_device_icon(device, 22);
    PortUiElement names    = ui_decl(nullptr, 0);
    names.layout.width     = ui_grow();
    names.layout.direction = kUiTopToBottom;
    ui_open(names);
    const std::string name = lan_text_of(device, "name");
    // The admin is marked as you, since the console is open only to the copy that is the room's
    // admin.
    lan_words(lan_flag_of(device, "admin") ? translate_format("{0} (you, the host)", {name}) : name, 2, 16,
              kText, 0, kUiWrapNever);
    const std::string machine = lan_text_of(device, "machine");
    lan_words((machine.empty() ? std::string() : machine + kLanJoiner) + lan_device_kind_label(device), 0, 12,
              kMuted, 0, kUiWrapNever);
    ui_close();
    ui_close();

    lan_table_cell(120);
    lan_route_chip(device, true);
    ui_close();

    lan_table_cell(0);
    std::string main;
    std::string detail;
    lan_device_status_text(device, main, detail);
    PortUiElement doing    = ui_decl(nullptr, 0);
    doing.layout.width     = ui_grow();
    doing.layout.direction = kUiTopToBottom;
    ui_open(doing);
    lan_words(main, 2, 15, state == "refused" ? kRefused : kText, 0, kUiWrapNever);
    if (!detail.empty()) {
        lan_words(detail, 0, 12, kMuted, 0, kUiWrapNever);
    }
    ui_close();
    ui_close();

    lan_table_cell(200);
    lan_latency_text(device, 13);
    // The samples are those behind the card's figures, drawn against a full scale of 60.
    lan_sparkline(lan_latency_history(id), 60, 96, 22, 0x66D5FE);
    ui_close();

    lan_table_cell(230);
    lan_words(
        lan_text_of(device, "route") == "stream" ? translate("One stream") : translate("Next to nothing"), 0,
        13, kMuted, 0, kUiWrapNever);
    ui_close();

    lan_table_cell(120);
    lan_words(lan_duration_text(whole_of(device, "in")), 0, 13, kMuted, 0, kUiWrapNever);
    ui_close();
    ui_close();
}

void lan_devices_table(float x, float y, float width, float height, float paneX, float paneWidth) {
    PortUiElement box;
    ui_place_box(box, "lndevs", x, y, width, height);
    box.layout.direction = kUiTopToBottom;
    ui_panel_look(box, 2);
    ui_open(box);
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.height    = ui_grow();
    column.layout.direction = kUiTopToBottom;
    column.layout.padding   = ui_padding(16, 16, 14, 10);
    column.layout.childGap  = ui_gap_px(10);
    ui_open(column);
    const std::vector<const PortJson*> people = lan_room_people();
    // The chips and controls come before the rows are gathered, so a filter or sort order chosen
    // in this frame already applies to the table below.
    state_chips(people);
    controls();
    column_heads();
    const std::vector<const PortJson*> shown = lan_visible_devices();
    // Rebuilt each time from the rows about to be drawn. The selection, the scrolling and the
    // arrow keys all read this list, so it has to be ready before body runs.
    view.shownIds.clear();
    for (const PortJson* device : shown) {
        view.shownIds.push_back(lan_int32_of(*device, "id"));
    }
    // When the selected device has left or is filtered out, the first row takes over. With no rows
    // the selection is 0, and the pane shows its hint.
    if (position_of(view.selectedDevice) < 0) {
        view.selectedDevice = view.shownIds.empty() ? 0 : view.shownIds.front();
    }
    log_shown_rows(shown, people.size());
    body(shown, height);
    summary_line();
    ui_close();
    ui_close();

    lan_open_panel("lndpane", paneX, y, paneWidth, height, nullptr);
    // The device is looked up again by its id, so the pane does not depend on a pointer from the
    // shown list.
    if (const PortJson* device = lan_find_device(view.selectedDevice)) {
        lan_device_card(*device, true);
    } else {
        lan_paragraph(translate("Select a device to see it here."), kMuted, 16);
    }
    ui_close();
}

bool lan_devices_keys() {
    // While the search has the keys, every key counts as handled and the console's letters do not
    // act. Escape only leaves the field; the text stays and goes on filtering.
    if (view.searchFocused) {
        if (ui_key_pressed(kKeyEscape)) {
            focus_search(false);
        }
        return true;
    }
    const int32_t s = position_of(view.selectedDevice);
    const int32_t n = static_cast<int32_t>(view.shownIds.size());
    // Needs a row after the current one: with 5 rows and the selection on index 4, 5 < 5 fails.
    // The key is then reported as not handled, as it is for Up on the first row.
    if (ui_key_pressed(kKeyDown) && s >= 0 && s + 1 < n) {
        view.selectedDevice = view.shownIds[static_cast<size_t>(s + 1)];
        return true;
    }
    if (ui_key_pressed(kKeyUp) && s > 0 && s < n) {
        view.selectedDevice = view.shownIds[static_cast<size_t>(s - 1)];
        return true;
    }
    if (ui_key_pressed(kKeyEnter) && view.selectedDevice != 0) {
        lan_open_device_card(view.selectedDevice);
        return true;
    }
    if (ui_key_pressed('R') && view.selectedDevice != 0) {
        const PortJson* device = lan_find_device(view.selectedDevice);
        // The device may have left since the table was drawn, and the host cannot be removed. In
        // both cases nothing is sent, but the key still counts as used.
        if (device != nullptr && !lan_flag_of(*device, "admin")) {
            lan_remove_device(*device, translate("They can join again with the password."));
        }
        return true;
    }
    return false;
}

void lan_open_device_card(int32_t device) {
    // Opening the card that is already open is not logged again.
    if (view.cardDevice != device) {
        front_log("lan: the card of device %d opens", static_cast<int>(device));
    }
    view.cardDevice = device;
    // Forgets which dropdown was open, so the sort list does not stay unfolded once the card
    // shows.
    front_open_dropdown().clear();
}

std::vector<float>& lan_latency_history(int32_t device) {
    // A reference into the screen's own store: the row's sparkline, the card's figures and the log
    // all read the same samples.
    return lan_screen().latencyHistory[device];
}

void lan_sparkline(const std::vector<float>& samples, float fullScale, float width, float height,
                   uint32_t rgb) {
    std::deque<std::vector<float>>& series = lan_screen().frameSamples;
    // The samples are copied into the frame's list, and the paint record carries only the position
    // of that copy. The entry must therefore keep its place in the list until the painting is
    // done.
    series.push_back(samples);
    PortUiStyle style;
    style.border        = rgb_colour(rgb, 1);
    PortUiElement spark = ui_decl(nullptr, 0);
    // A width of 0 or less makes the line fill its parent, as in lan_table_cell.
    spark.layout.width  = width > 0 ? ui_fixed(ui_font_size(width)) : ui_grow();
    spark.layout.height = ui_fixed(ui_font_size(height));
    spark.customData =
        ui_custom_paint(&lan_paint_sparkline, style, fullScale, static_cast<uint32_t>(series.size() - 1));
    ui_open(spark);
    ui_close();
}

// --- the device card

std::string lan_card_device_line(const PortJson& device) {
    std::string line =
        kind_line(device) + kLanJoiner + lan_text_of(device, "os") + " " + lan_text_of(device, "arch");
    const std::string browser = lan_text_of(device, "browser");
    // A device that names no browser gets no last part, so the line does not end in a joiner.
    if (!browser.empty()) {
        line += kLanJoiner + browser;
    }
    return line;
}

std::vector<LanCardFact> lan_card_facts(const PortJson& device) {
    std::vector<LanCardFact> facts;
    const std::string        state = lan_text_of(device, "state");
    const std::string        route = lan_text_of(device, "route");
    const int32_t            id    = lan_int32_of(device, "id");
    std::string              main;
    std::string              detail;
    lan_device_status_text(device, main, detail);
    // A refused device shows the main text alone, as its reason and remedy stand in the box that
    // refusal_box draws.
    facts.push_back(
        {translate("Doing"), state != "refused" && !detail.empty() ? main + ". " + detail : main});
    facts.push_back(
        {translate("In the room"), translate_format("For {0}", {lan_duration_text(whole_of(device, "in"))}) +
                                       kLanJoiner + lan_text_of(device, "ip") + kLanJoiner +
                                       (route == "stream" ? translate("came in on the host\u2019s page")
                                                          : translate("came in from Join a Room"))});
    // Without a match, or with one that has ended, no seat is listed.
    if (const PortJson* match = lan_find_match(json_int32_or(json_member(device, "match"), 0))) {
        const PortJson& seats = json_member(*match, "seats");
        for (size_t i = 0; seats.kind == kJsonArray && i < seats.elements.size(); ++i) {
            const PortJson& seat = seats.elements[i];
            // A seat belongs to the device only when a player owns it and the number agrees; a
            // seat with another kind of owner is passed over even if it carries the same number.
            // The loop goes on after a hit, so a device with two seats gets two lines.
            if (lan_text_of(seat, "owner") != "player" || whole_of(seat, "dev") != id) {
                continue;
            }
            const PortJson& race_member = json_member(seat, "race");
            // A seat without a race text reads as random. Only a first letter from a to z is
            // raised, so that becomes Random, and other text stays as it is.
            std::string     race = race_member.kind == kJsonString ? race_member.text : std::string("random");
            if (!race.empty() && race[0] >= 'a' && race[0] <= 'z') {
                race[0] = static_cast<char>(race[0] - 'a' + 'A');
            }
            facts.push_back({translate("Seat"),
                             translate_format("{0}, player {1} of {2}",
                                              {race, std::to_string(i + 1), lan_text_of(*match, "name")})});
        }
    }
    if (state == "refused") {
        facts.push_back({translate("Latency"), "\u2014"});
    } else {
        const double              rtt     = lan_number_of(device, "rtt");
        const std::vector<float>& history = lan_latency_history(id);
        // Until the first sample arrives the current value stands in for both figures.
        double                    mean    = rtt;
        double                    worst   = rtt;
        if (!history.empty()) {
            double sum = 0;
            // Started again from 0 so that the worst comes from the history alone. Samples of 10,
            // 20 and 60 give a mean of 30 and a worst of 60, whatever the current value is.
            worst      = 0;
            for (const float sample : history) {
                sum += sample;
                worst = std::max(worst, static_cast<double>(sample));
            }
            mean = sum / static_cast<double>(history.size());
        }
        facts.push_back(
            {translate("Latency"),
             translate_format(
                 "{0} ms now \u00B7 {1} ms on average \u00B7 {2} ms at worst, the last half minute",
                 {fixed0(rtt), fixed0(mean), fixed0(worst)})});
    }
    // A streamed device has no copy of its own, so the list ends here, before the version, the mod
    // and the line about its PC.
    if (route == "stream") {
        facts.push_back(
            {translate("On the host"),
             translate("Nothing yet: the page is the host\u2019s own, and no game is sent until a "
                       "match starts.")});
        return facts;
    }
    const std::string version = lan_text_of(device, "version");
    const std::string shown   = version_for_people(version);
    facts.push_back(
        {translate("Version"), version == kProgramVersionText
                                   ? translate_format("{0}, the host\u2019s own", {shown})
                                   : translate_format("{0}, which computes the game differently", {shown})});
    const std::string mod = lan_text_of(device, "mod");
    if (!mod.empty()) {
        facts.push_back({translate("Mod"), translate_format("{0} active", {mod})});
    }
    if (state == "playing") {
        facts.push_back(
            {translate("On their PC"),
             translate("At its own resolution. It costs the host next to nothing: the host passes "
                       "its commands on.")});
    }
    return facts;
}

// Builds the buttons as data, in the order they are drawn. A playing device gets four: watch,
// move, message and remove. A watching one gets three, and so does a refused one, with the update
// in place of the watch.
std::vector<LanCardAction> lan_card_actions(const PortJson& device) {
    std::vector<LanCardAction> actions;
    const std::string          state = lan_text_of(device, "state");
    if (watchable_state(state)) {
        const PortJson* match = lan_find_match(json_int32_or(json_member(device, "match"), 0));
        actions.push_back({kLanCardWatch,
                           state == "watching" ? translate("Watch the Match") : translate("Watch Their Game"),
                           'W',
                           match == nullptr ? std::string(translate("That match is not being played now."))
                                            : lan_watch_refusal(*match)});
    }
    if (state == "refused") {
        actions.push_back({kLanCardUpdate, translate("Send the Update"), 'U',
                           translate("Updating a copy from this host is not available yet.")});
    }
    if (state == "playing") {
        actions.push_back({kLanCardMove, translate("Move to Watching"), 'M',
                           translate("Not available yet: a seat handed to a computer mid-game waits on the "
                                     "mid-game saves.")});
    }
    actions.push_back({kLanCardMessage, translate("Message"), 'E', translate("Not available yet.")});
    // Listed for the admin as well, but with a reason, so the button is there and explains itself
    // instead of missing.
    actions.push_back(
        {kLanCardRemove, translate("Remove from Room"), 'R',
         lan_flag_of(device, "admin") ? translate("The host stays in its own room.") : std::string()});
    return actions;
}

std::vector<LanTonightEntry> lan_card_tonight(const PortJson& device) {
    std::vector<LanTonightEntry> entries;
    const int64_t                id  = lan_int32_of(device, "id");
    const PortJson&              log = json_member(lan_room_state(), "log");
    for (size_t i = 0; log.kind == kJsonArray && i < log.elements.size(); ++i) {
        const PortJson& entry = log.elements[i];
        const PortJson& devs  = json_member(entry, "devs");
        // An entry belongs to the card when its devs list holds this device's number. Values that
        // are not finite numbers are skipped, and a fraction is cut before comparing, so 7.4
        // counts as 7.
        const bool      about = devs.kind == kJsonArray &&
                           std::any_of(devs.elements.begin(), devs.elements.end(), [&](const PortJson& dev) {
                               return dev.kind == kJsonNumber && std::isfinite(dev.number) &&
                                      std::trunc(dev.number) == static_cast<double>(id);
                           });
        if (!about) {
            continue;
        }
        const int64_t ago = whole_of(entry, "ago");
        // The test uses the value before it is cut, so 59.9 is still just now and 60 is the first
        // to show a duration.
        entries.push_back({lan_number_of(entry, "ago") < 60
                               ? std::string(translate("just now"))
                               : translate_format("{0} ago", {lan_duration_text(ago)}),
                           lan_text_of(entry, "text"), lan_text_of(entry, "kind") == "bad"});
        // Keeps the first matching entries in the order of the log and then stops reading.
        if (entries.size() == kLanTonightShown) {
            break;
        }
    }
    return entries;
}

void lan_card_field(const std::string& label, const std::string& value, const PortColour& value_colour) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(14);
    ui_open(row);
    PortUiElement head = ui_decl(nullptr, 0);
    // The fixed width lines up the values of all facts below each other, while a long value wraps
    // within its own cell.
    head.layout.width  = ui_fixed(ui_font_size(150));
    ui_open(head);
    lan_words(label, 2, 14, kAccent);
    ui_close();
    PortUiElement cell = ui_decl(nullptr, 0);
    cell.layout.width  = ui_grow();
    ui_open(cell);
    ui_text(ui_frame_string(value), 0, 14, 0, value_colour, -1, 1.3f, kUiWrapWords);
    ui_close();
    ui_close();
}

void lan_device_card(const PortJson& device, bool inPane) {
    bool close = false;
    // In the pane the caller has already opened the panel and closes it afterwards. Only the modal
    // opens a box here, so only the modal closes one at the end.
    if (!inPane) {
        close = ui_modal_box("lndev", 940, 640, 170, 70);
    }
    card_header(device);
    lan_paragraph(
        lan_text_of(device, "route") == "stream"
            ? translate("Plays in a browser. The host runs this player\u2019s game and sends it as video; "
                        "the browser sends back the mouse and keys.")
            : translate("Vantrell is installed on this PC. It plays the game itself and sends its "
                        "commands to the host."),
        kMuted, 14);
    for (const LanCardFact& fact : lan_card_facts(device)) {
        lan_card_field(fact.label, fact.value, rgb_colour(kText, 1));
    }
    log_card_latency(device, inPane);
    if (lan_text_of(device, "state") == "refused") {
        refusal_box(device);
    }
    // The call stands first in the or, because the buttons must be drawn even when the modal box
    // has already asked to close.
    close = card_actions(device, inPane) || close;
    tonight(device);
    if (!inPane) {
        ui_close();
    }
    // Done after everything is drawn, so the card is complete in this frame and gone from the
    // next.
    if (close) {
        view.cardDevice = 0;
    }
}

// Returns true on every path: while a card is open it takes all keys, and none reaches the table
// or the console behind it.
bool lan_device_card_keys(const PortJson& device) {
    if (ui_key_pressed(kKeyEscape) || ui_key_pressed('C')) {
        view.cardDevice = 0;
        return true;
    }
    // W watches the device's match when it plays or watches one; lan_watch_match does nothing for a match
    // that may not be watched.
    if (ui_key_pressed('W') && watchable_state(lan_text_of(device, "state"))) {
        watch_devices_match(device);
        return true;
    }
    // Removing closes the card, unlike watching, which leaves it open. For the host the key does
    // nothing.
    if (ui_key_pressed('R') && !lan_flag_of(device, "admin")) {
        lan_remove_device(device, translate("They can join again with the password."));
        view.cardDevice = 0;
    }
    return true;
}

void lan_remove_device(const PortJson& device, const std::string& detail) {
    // For device 5 this sends a message of type remove with dev 5. Nothing is changed in the local
    // lists; the row goes once the room's people no longer include the device.
    lan_room_send("{\"t\":\"remove\",\"dev\":" + std::to_string(lan_int32_of(device, "id")) + "}");
    // Shown as soon as the message is sent, without waiting for an answer. The detail comes from
    // the caller, since losing a seat in a running game needs other words than leaving the room.
    lan_toast(translate_format("{0} left the room", {lan_text_of(device, "name")}), detail);
}
