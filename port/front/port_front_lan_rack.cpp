/*
 * Draws the room's devices as a table, rebuilt on each call from the room state the seat holds.
 * lan_rack_view opens the clipped panel, draws the column heads and has lan_rack_groups sort the
 * devices; it then passes one row counter through lan_rack_group to lan_rack_row. Every ui_open,
 * including the one inside lan_rack_cell, needs its own ui_close, innermost first, or later
 * elements land in the wrong parent. Between frames only the last logged summary is kept here, and
 * a click leaves through lan_open_device_card.
 */
#include "port/front/port_front_lan_rack.h"

#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"

namespace {

constexpr uint32_t kText      = 0xCCE7FF;
constexpr uint32_t kMuted     = 0x8DBFEA;
constexpr uint32_t kBright    = 0xFFFFFF;
constexpr uint32_t kAccent    = 0x66D5FE;
constexpr uint32_t kRule      = 0x0F2A45;
constexpr uint32_t kRow       = 0x081E38;
constexpr uint32_t kRowHover  = 0x124070;
constexpr uint32_t kRefused   = 0xFF6B5B;
constexpr uint32_t kSparkLine = 0x66D5FE;

// What the rack last showed, logged once per change so that a walk of the program can tell.
std::string shown_summary;

// The widths and the side padding of 12 have to agree with the cells of lan_rack_row: 250, 260,
// 120, 300, 160, then a last one that grows. Changing them in one place only shifts the heads off
// their columns.
void head_row() {
    PortUiElement row  = ui_decl("lnrackhead", 0);
    row.layout.width   = ui_grow();
    row.layout.padding = ui_padding(12, 12, 0, 6);
    row.border         = ui_border(rgb_colour(kRule, 1), 0, 0, 0, 2);
    ui_open(row);
    const float widths[] = {250, 260, 120, 300, 160, 0};
    const char* heads[]  = {"Player", "Device", "Plays", "Doing", "Latency", "Cost to the host"};
    for (size_t i = 0; i < 6; ++i) {
        lan_rack_cell(widths[i]);
        lan_words(translate(heads[i]), 1, 12, kAccent, 0.04f, kUiWrapNever);
        ui_close();
    }
    ui_close();
}

void group_head(const std::string& title, const std::string& note) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.padding  = ui_padding(4, 4, 10, 4);
    row.layout.childGap = ui_gap_px(12);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_words(title, 2, 17, kBright, 0, kUiWrapNever);
    lan_words(note, 0, 14, kMuted, 0, kUiWrapNever);
    ui_close();
}

}  // namespace

// With no map name and the state "lobby" this gives "choosing a map · in the lobby"; a live match
// shows its clock in place of the state.
std::string lan_rack_match_line(const PortJson& match) {
    const std::string& map   = lan_text_of(match, "mapName");
    const std::string& state = lan_text_of(match, "state");
    std::string        line  = map.empty() ? std::string(translate("choosing a map")) : map;
    line += " · ";
    if (state == "lobby") {
        line += translate("in the lobby");
    } else if (state == "live") {
        line += lan_format_clock(lan_match_seconds(match));
    } else {
        // A state the console has no words for is shown as the room wrote it.
        line += state;
    }
    return line;
}

// Works in two passes over the same list: the matches take their devices first, then whatever is
// left is split between the room and the refused. The groups hold pointers to the device records,
// not copies, so they must not outlive those records.
std::vector<LanRackGroup> lan_rack_groups() {
    const std::vector<const PortJson*> people = lan_room_people();
    std::vector<bool>                  placed(people.size(), false);
    std::vector<LanRackGroup>          groups;
    const PortJson&                    matches = json_member(lan_room_state(), "matches");
    for (size_t m = 0; m < json_count(matches); ++m) {
        const PortJson& match = json_element(matches, m);
        LanRackGroup    group{lan_text_of(match, "name"), lan_rack_match_line(match), {}};
        for (size_t i = 0; i < people.size(); ++i) {
            // A device already placed is skipped, so it shows once even if two matches carried the
            // same id. One that names this match but is still "joined" is passed over and falls to
            // "In the room" below.
            if (!placed[i] && lan_int32_of(*people[i], "match") == lan_int32_of(match, "id") &&
                lan_text_of(*people[i], "state") != "joined") {
                placed[i] = true;
                group.devices.push_back(people[i]);
            }
        }
        if (!group.devices.empty()) {
            groups.push_back(std::move(group));
        }
    }
    LanRackGroup room{translate("In the room"), translate("not in a match"), {}};
    LanRackGroup refused{translate("Couldn’t join"), translate("each with why, on its card"), {}};
    for (size_t i = 0; i < people.size(); ++i) {
        if (!placed[i]) {
            (lan_text_of(*people[i], "state") == "refused" ? refused : room).devices.push_back(people[i]);
        }
    }
    // This order puts the refused last. Neither group is read after the loop, so its contents can
    // be moved out.
    for (LanRackGroup* group : {&room, &refused}) {
        if (!group->devices.empty()) {
            groups.push_back(std::move(*group));
        }
    }
    return groups;
}

void lan_rack_view(float x, float y, float width, float height) {
    PortUiElement wrap;
    ui_place_box(wrap, "lnrackwrap", x, y, width, height);
    wrap.layout.direction = kUiTopToBottom;
    wrap.layout.childGap  = ui_gap_px(4);
    wrap.layout.padding   = ui_padding(14, 14, 12, 12);
    wrap.clip.vertical    = true;
    ui_panel_look(wrap, 2);
    ui_open(wrap);
    head_row();
    // Starts at 0 each frame and is raised by lan_rack_row's caller, so after the loop it holds
    // the number of rows drawn.
    int32_t                         counter = 0;
    const std::vector<LanRackGroup> groups  = lan_rack_groups();
    for (const LanRackGroup& group : groups) {
        lan_rack_group(group.title, group.note, group.devices, counter);
    }
    // Built after the rows because the count is final only then. Two matches with 3 and 1 devices
    // plus one device in no match give "3 groups, 5 rows".
    const std::string summary =
        std::to_string(groups.size()) + " groups, " + std::to_string(counter) + " rows";
    if (summary != shown_summary) {
        shown_summary = summary;
        front_log("lan: the rack shows %s", summary.c_str());
    }
    if (counter == 0) {
        lan_paragraph(translate("Nobody has joined yet. The join card on the right says how."), kMuted, 16);
    }
    ui_close();
}

void lan_rack_group(const std::string& title, const std::string& note,
                    const std::vector<const PortJson*>& devices, int32_t& rowCounter) {
    // Returns before the head is drawn, so a title never stands over nothing, and the counter
    // stays as it was.
    if (devices.empty()) {
        return;
    }
    group_head(title, note);
    for (const PortJson* device : devices) {
        lan_rack_row(*device, rowCounter++);
    }
}

void lan_rack_cell(float width) {
    PortUiElement cell   = ui_decl(nullptr, 0);
    cell.layout.width    = width > 0 ? ui_fixed(ui_font_size(width)) : ui_grow();
    cell.layout.childGap = ui_gap_px(6);
    cell.layout.alignY   = kUiAlignCentre;
    // A long name or status is cut at its column's edge, never drawn over the next column.
    cell.clip.horizontal = true;
    cell.clip.vertical   = true;
    ui_open(cell);
}

// The row number makes the element's id, so it must be unique across the whole rack. It is a
// position, not a device: when the groups change, the same number can stand for another device.
void lan_rack_row(const PortJson& device, int32_t row) {
    PortUiElement line  = ui_decl("lnrack", static_cast<uint32_t>(row));
    line.layout.width   = ui_grow();
    line.layout.height  = ui_fixed(ui_font_size(50));
    line.layout.padding = ui_padding(12, 12, 0, 0);
    line.layout.alignY  = kUiAlignCentre;
    const float r       = ui_font_size(3);
    line.cornerRadius   = {r, r, r, r};
    // Hover is asked by id before ui_open, since the colour has to be in the declaration when the
    // row opens.
    line.backgroundColour =
        ui_colour(ui_pointer_over(line.id) ? rgb_colour(kRowHover, 0.6f) : rgb_colour(kRow, 0.55f));
    // Passes the device's own id, not the row number, so the right card opens however the rows are
    // ordered.
    if (ui_clicked(line.id)) {
        lan_open_device_card(lan_int32_of(device, "id"));
    }
    ui_open(line);

    lan_rack_cell(250);
    lan_words(lan_text_of(device, "name"), 2, 16, kText, 0, kUiWrapNever);
    ui_close();

    lan_rack_cell(260);
    lan_device_icon(device, 20);
    PortUiElement names    = ui_decl(nullptr, 0);
    names.layout.direction = kUiTopToBottom;
    ui_open(names);
    const std::string& machine = lan_text_of(device, "machine");
    lan_words(machine.empty() ? lan_device_kind_label(device) : machine, 2, 14, kText, 0, kUiWrapNever);
    lan_words(lan_text_of(device, "os") + " " + lan_text_of(device, "arch"), 0, 12, kMuted, 0, kUiWrapNever);
    // Two closes in a row: this one ends the column of names, the next the cell around it.
    ui_close();
    ui_close();

    lan_rack_cell(120);
    lan_route_chip(device, true);
    ui_close();

    lan_rack_cell(300);
    if (lan_text_of(device, "state") == "refused") {
        // A refusal's reason is a sentence: it wraps in its column rather than run under the next ones.
        lan_words(lan_text_of(device, "why"), 0, 14, kRefused, 0, kUiWrapWords);
    } else {
        std::string main;
        std::string detail;
        lan_device_status_text(device, main, detail);
        lan_words(main, 0, 14, kText, 0, kUiWrapNever);
    }
    ui_close();

    lan_rack_cell(160);
    lan_latency_text(device, 13);
    // The history is looked up by device id, so the line follows the device when it moves to
    // another row.
    lan_sparkline(lan_latency_history(lan_int32_of(device, "id")), 60, 80, 22, kSparkLine);
    ui_close();

    lan_rack_cell(0);
    lan_words(
        lan_text_of(device, "route") == "stream" ? translate("One stream") : translate("Next to nothing"), 0,
        13, kMuted, 0, kUiWrapNever);
    ui_close();
    ui_close();
}
