/*
 * Builds the room panel that the set-up screen shows for a LAN match: the left column tells who is
 * seated and whom the room refused, the right one holds the chat and its typing line. lan_room_box
 * declares the whole panel, and its helpers read the room's JSON state afresh instead of keeping a
 * copy. Elements nest by call order, so an ui_open needs its ui_close after its children. The
 * typed text and the keyboard focus live in lan_match_state(), shared with the lobby's key
 * handling, and a finished line leaves through lan_send_chat_line.
 */
#include "port/setup/port_front_lan_roombox.h"

#include <vector>

#include "port/base/port_cp949.h"
#include "port/base/port_translation.h"
#include "port/base/port_version.h"
#include "port/front/port_chat_filter.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_page.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/setup/port_front_lan_match.h"

namespace {

constexpr uint32_t kLight   = 0xCCE7FF;
constexpr uint32_t kDim     = 0x8DBFEA;
constexpr uint32_t kSummary = 0x66D5FE;
constexpr uint32_t kRefused = 0xFF6B5B;
constexpr uint32_t kNothing = 0x39506D;

const char* const kMiddleDot = " \xc2\xb7 ";

std::string text_of(const PortJson& record, const char* name) {
    return json_string_or(json_member(record, name), "");
}
// Only a JSON true counts: a missing member, a number 1 or the text "true" all read as false.
bool flag_of(const PortJson& record, const char* name) {
    const PortJson& value = json_member(record, name);
    return value.kind == kJsonBool && value.flag;
}
const PortJsonList<PortJson>& elements_of(const PortJson& record, const char* name) {
    // The result is a reference, so the empty list has to outlive the call; a member that is no
    // array then loops zero times.
    static const PortJsonList<PortJson> none;
    const PortJson&                     list = json_member(record, name);
    return list.kind == kJsonArray ? list.elements : none;
}

// Callers pass temporaries, such as a summary built in the call, so the text goes through
// ui_frame_string instead of being handed over by its own pointer.
void words(const std::string& text, int32_t font, float size, uint32_t rgb, float line_height = 0) {
    ui_text(ui_frame_string(text), font, size, 0, rgb_colour(rgb, 1), -1, line_height, kUiWrapWords);
}

// Who the match's seats hold: the seated devices in seat order and the counts made of them.
struct SeatCount {
    // Borrowed pointers to the room's device records: a count is made anew for each use and must
    // not be kept across frames.
    std::vector<const PortJson*> devices;
    int32_t                      players   = 0;
    int32_t                      computers = 0;
    // A part of players, not a group beside it: the installed copies are players minus streams.
    int32_t                      streams   = 0;
};

// With no match to show, all counts stay 0. Example: a computer's seat, a seat of a streaming
// device and a seat whose device is gone give 1 computer, 1 player and 1 stream.
SeatCount count_seats() {
    SeatCount       count;
    const PortJson* match = lan_room_box_match();
    if (match == nullptr) {
        return count;
    }
    for (const PortJson& seat : elements_of(*match, "seats")) {
        const std::string owner = text_of(seat, "owner");
        if (owner == "computer") {
            ++count.computers;
            continue;
        }
        // A seat whose device has left the room counts nothing.
        const PortJson* device =
            owner == "player" ? lan_find_device(json_int32_or(json_member(seat, "dev"), 0)) : nullptr;
        // Null also stands for a seat owned by neither a player nor a computer, since only
        // "player" seats are looked up.
        if (device == nullptr) {
            continue;
        }
        ++count.players;
        count.devices.push_back(device);
        count.streams += text_of(*device, "route") == "stream" ? 1 : 0;
    }
    return count;
}

void seated_row(const PortJson& device, uint32_t index) {
    PortUiElement row   = ui_decl("lnboxseat", index);
    row.layout.width    = ui_grow();
    row.layout.childGap = ui_gap_px(8);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_device_icon(device, 20);
    words(text_of(device, "name"), 2, 16, kLight);
    lan_route_chip(device, true);
    // The admin is the host's own copy: its machine and version are this program's, whatever it sent.
    const std::string where =
        flag_of(device, "admin")
            ? std::string(translate("This machine")) + kMiddleDot + version_for_people(kProgramVersionText)
            : text_of(device, "machine") + kMiddleDot +
                  translate_format("{0}, the host\xe2\x80\x99s own",
                                   {version_for_people(text_of(device, "version"))});
    words(where, 0, 14, kDim, 1.35f);
    ui_close();
}

// The reason and the remedy are texts from the device's own record, shown as they came and not
// translated here.
void refused_device(const PortJson& device, uint32_t index) {
    PortUiElement column    = ui_decl("lnboxrefused", index);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.childGap = ui_gap_px(8);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_device_icon(device, 20);
    words(text_of(device, "name"), 2, 16, kLight);
    words(translate("Couldn\xe2\x80\x99t join"), 2, 13, kRefused);
    ui_close();
    words(text_of(device, "why") + " " + text_of(device, "fix"), 0, 13, kDim, 1.35f);
    ui_close();
}

// Two passes: the first counts the entries that are arrays, the second skips the oldest of them
// and draws the rest. Both must use the same test, or the skip would be off by the entries that
// are no lines.
void chat_list() {
    PortUiElement list    = ui_decl("lnboxchat", 0);
    list.layout.width     = ui_grow();
    list.layout.height    = ui_grow();
    list.layout.direction = kUiTopToBottom;
    list.layout.childGap  = ui_gap_px(3);
    // A few lines sit at the bottom of the column, next to the typing line, and the free space
    // stays above them.
    list.layout.alignY    = kUiAlignEnd;
    list.clip.vertical    = true;
    ui_open(list);
    if (const PortJson* match = lan_room_box_match(); match != nullptr) {
        const PortJsonList<PortJson>& lines = elements_of(*match, "chat");
        size_t                        shown = 0;
        for (const PortJson& line : lines) {
            shown += line.kind == kJsonArray ? 1 : 0;
        }
        if (shown == 0) {
            words(translate("Nothing said yet. Enter types a line."), 0, 14, kNothing, 1.35f);
        }
        // Only the last lines show; an entry that is no pair of texts is no line.
        size_t skip = shown > kRoomBoxChatLines ? shown - kRoomBoxChatLines : 0;
        for (const PortJson& line : lines) {
            if (line.kind != kJsonArray) {
                continue;
            }
            if (skip > 0) {
                --skip;
                continue;
            }
            // An array that is too short reads as empty texts, so no element is touched beyond its
            // end.
            const std::string speaker = utf8_valid_text(
                json_string_or(line.elements.size() > 0 ? line.elements[0] : json_absent(), ""));
            const std::string said = lan_room_box_chat_text(
                json_string_or(line.elements.size() > 1 ? line.elements[1] : json_absent(), ""));
            PortUiElement row   = ui_decl(nullptr, 0);
            row.layout.width    = ui_grow();
            row.layout.childGap = ui_gap_px(6);
            ui_open(row);
            if (!speaker.empty()) {
                words(speaker.substr(0, utf8_cut_size(speaker, kRoomBoxChatShownMost)) + ":", 2, 14,
                      kSummary);
            }
            words(said, 0, 14, speaker.empty() ? kDim : kLight);
            ui_close();
        }
    }
    ui_close();
}

void chat_input() {
    LanMatchState& state = lan_match_state();
    PortUiElement  field = ui_decl("lnchat", 0);
    field.layout.width   = ui_grow();
    field.layout.height  = ui_fixed(ui_font_size(36));
    // The click is taken before the field is declared, so the field already has the focus and
    // drops its hint in the same frame.
    if (ui_clicked(field.id)) {
        state.chatFocus = true;
    }
    if (ui_text_field(field, state.chatText, kRoomBoxTypedMost,
                      state.chatFocus ? "" : translate("Enter to chat"), state.chatFocus)) {
        lan_send_chat_line();
    }
}

}  // namespace

// The admin sees the match chosen on the console, a guest the one its own device is in. The result
// can be null, for instance when the guest's device is not in the room's list, and callers must
// check it.
const PortJson* lan_room_box_match() {
    if (lan_admin()) {
        return lan_find_match(lan_screen().shownMatch);
    }
    const PortJson* device = lan_find_device(lan_own_device());
    return device != nullptr ? lan_find_match(json_int32_or(json_member(*device, "match"), 0)) : nullptr;
}

// Example: 3 players, one of them streaming, and 2 computers give "3 players and 2 computers",
// then "1 in a browser, 2 installed". Without computers the first part names the players alone.
std::string lan_room_box_summary() {
    const SeatCount count = count_seats();
    std::string     players =
        translate_plural("{0} player", "{0} players", count.players, {std::to_string(count.players)});
    if (count.computers > 0) {
        players = translate_format(
            "{0} and {1}", {players, translate_plural("{0} computer", "{0} computers", count.computers,
                                                      {std::to_string(count.computers)})});
    }
    // The subtraction can't go below 0, because count_seats adds a stream only for a device it has
    // just counted as a player.
    return players + kMiddleDot +
           translate_format("{0} in a browser, {1} installed",
                            {std::to_string(count.streams), std::to_string(count.players - count.streams)});
}

std::string lan_room_box_stream_line() {
    const int32_t streams = count_seats().streams;
    return translate_format(
        "When it starts: {0} from the host",
        {translate_plural("{0} new stream", "{0} new streams", streams, {std::to_string(streams)})});
}

std::string lan_room_box_chat_text(const std::string& text) {
    // The room mends what it passes on, but an older room may not: the box trusts no byte of it, and cuts
    // it to what the filter holds on a whole character so that a mask never splits a letter.
    std::string valid = utf8_valid_text(text);
    // The cut comes after the mending, so it works on whole characters, and before the filter, so
    // the text fits the buffer with its closing zero.
    valid.resize(utf8_cut_size(valid, kRoomBoxChatShownMost));
    char buffer[kRoomBoxChatShownMost + 1];
    return filter_profanity(valid.c_str(), buffer, sizeof buffer);
}

void lan_room_box(float x, float y, float width, float height) {
    PortUiElement box = ui_decl("lnroombox", 0);
    ui_place_box(box, "lnroombox", x, y, width, height > 0 ? height : 0);
    box.layout.padding  = ui_padding(20, 20, 14, 14);
    box.layout.childGap = ui_gap_px(18);
    box.clip.vertical   = true;
    ui_panel_look(box, 2);
    ui_open(box);
    PortUiElement left    = ui_decl("lnboxroom", 0);
    // The left column gets 55% of what remains after the side paddings (20 + 20) and the gap (18):
    // a width of 800 leaves 742, so 408.1 before ui_font_size. Changing the padding or gap above
    // means changing these numbers too; the chat column grows into the rest.
    left.layout.width     = ui_fixed(ui_font_size(0.55f * (width - 40 - 18)));
    left.layout.direction = kUiTopToBottom;
    left.layout.childGap  = ui_gap_px(8);
    ui_open(left);
    ui_panel_title(translate("The Room"));
    const SeatCount count = count_seats();
    words(lan_room_box_summary(), 2, 16, kSummary);
    words(lan_room_box_stream_line(), 0, 14, kDim, 1.35f);
    for (size_t i = 0; i < count.devices.size(); ++i) {
        seated_row(*count.devices[i], static_cast<uint32_t>(i));
    }
    // Every device the room refused, listed ones or not: this is where their owners learn why.
    uint32_t refused = 0;
    for (const PortJson& device : elements_of(lan_room_state(), "devices")) {
        if (text_of(device, "state") == "refused") {
            // The index counts refused devices only, so their elements are numbered 0, 1, 2
            // without gaps, whatever stands between them in the list.
            refused_device(device, refused++);
        }
    }
    ui_close();
    PortUiElement chat    = ui_decl("lnboxchatcol", 0);
    chat.layout.width     = ui_grow();
    chat.layout.height    = ui_grow();
    chat.layout.direction = kUiTopToBottom;
    chat.layout.childGap  = ui_gap_px(6);
    ui_open(chat);
    ui_panel_title(translate("Chat"));
    // The list grows and the field has a fixed height, so the typing line keeps its place at the
    // bottom however much has been said.
    chat_list();
    chat_input();
    ui_close();
    ui_close();
}
