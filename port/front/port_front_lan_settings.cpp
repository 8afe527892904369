/*
 * Holds the host's working copy of the room settings and draws the form that edits it.
 * lan_settings_sync fills the copy from the room state; the panels then read it on each draw,
 * write a changed choice straight into it and call lan_send_settings, which sends the whole copy
 * as text. The flags for "already synced" and "name being edited" live in
 * lan_screen().consoleFlags, apart from the copy, so resetting one does not reset the other. Rows
 * for choices not offered yet show a fixed value and change nothing.
 */
#include "port/front/port_front_lan_settings.h"

#include <algorithm>
#include <utility>

#include "port/base/port_cp949.h"
#include "port/base/port_json.h"
#include "port/base/port_translation.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_front_lan_console.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/lan/port_seat.h"

namespace {

LanRoomSettings settings;

constexpr uint32_t kMuted = 0x84D2FF;

// Returned by reference, so callers set the flag by assigning to the call. While it is false,
// lan_settings_sync may overwrite the copy.
bool& synced() {
    return lan_screen().consoleFlags[kConsoleSynced];
}
bool& editing() {
    return lan_screen().consoleFlags[kConsoleEditingName];
}

// One row of a panel: the label column, then the control the caller declares before closing the row.
void open_row(const char* title, const std::string& note) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.height   = ui_fixed(ui_font_size(58));
    row.layout.childGap = ui_gap_px(12);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    lan_setting_label(title, note);
}

// A row whose drop-down only shows what a later version lets the host choose.
void shown_only_row(const char* title, const char* note, const char* name, int32_t index, float width,
                    const char* shown, const char* why) {
    // The title, note and reason arrive in English and are translated here, while the shown value
    // must come ready to display. No choice is read back from the drop-down.
    open_row(translate(title), translate(note));
    ui_dropdown_with_tooltip(name, index, width, shown, translate(title), translate(why));
    ui_close();
}

void room_panel(float x, float y, float u, float t) {
    lan_open_panel("lnsetroom", x, y, u, t, translate("The Room"));
    open_row(translate("Name"), translate("What Join a Room shows"));
    PortUiElement field = ui_decl("lnsetname", 0);
    field.layout.width  = ui_fixed(ui_font_size(300));
    field.layout.height = ui_fixed(ui_font_size(38));
    // Tested before the field is drawn, so the click's own frame already shows it in its editing
    // form.
    if (ui_clicked(field.id)) {
        // Every click starts again from the room's name, so a half-typed one is never taken by accident.
        settings.typedName = settings.name;
        editing()          = true;
    }
    if (editing()) {
        // A true answer from the field ends the edit and takes the text. Until then the typing
        // stays in typedName, and the room's name is unchanged.
        if (ui_text_field(field, settings.typedName, kLanRoomNameMost, translate("the room's name"), true)) {
            lan_settings_end_name_edit(true);
        }
    } else {
        // The field gets a copy, so drawing it outside an edit cannot alter the stored name.
        std::string shown = settings.name;
        ui_text_field(field, shown, kLanRoomNameMost, translate("the room's name"), false);
    }
    ui_close();

    open_row(translate("Password"), settings.password ? translate("Asked in Join a Room")
                                                      : translate("Anyone on this network can join"));
    const char*   on_off[] = {translate("On"), translate("Off")};
    // Segment 0 is On, so the index runs opposite to the flag. A negative answer means no choice
    // in this frame, and picking the segment already in force sends nothing.
    const int32_t pw = ui_segmented_choice("lnsetpw", on_off, 2, settings.password ? 0 : 1, 0, nullptr, 34);
    if (pw >= 0 && (pw == 0) != settings.password) {
        settings.password = pw == 0;
        lan_send_settings();
    }
    ui_close();

    const PortJson& room = lan_room_state();
    // Made an integer because std::to_string would print a double with decimals. With port 7001
    // the row reads "games on 7001, found on 7000".
    const int64_t   port = static_cast<int64_t>(json_number_or(json_member(room, "port"), 0));
    open_row(translate("Listens on"), json_string_or(json_member(room, "address"), "") + ": " +
                                          translate_format("games on {0}, found on {1}",
                                                           {std::to_string(port), std::to_string(port - 1)}));
    const char* where[] = {translate("This network"), translate("The internet")};
    // Online play is not offered: the segment stays disabled and says why.
    ui_segmented_choice("lnsetwhere", where, 2, 0, 1u << 1,
                        translate("Not available yet. The room is for one network; online play comes later."),
                        34);
    ui_close();

    shown_only_row("Checks every seat", "Each seat’s game state is compared, so one that drifts is named",
                   "lnsetcheck", 0, 220, translate("Every 5 seconds"),
                   "Every 120 frames, about 5 seconds at Fastest. Choosing how often is not available yet.");
    shown_only_row("A player drops", "Wait 2 minutes, then it counts as lost", "lnsetdrop", 0, 220,
                   translate("Wait 2 minutes"),
                   "Waiting for a dropped player, or pausing for everyone, is not available yet: a dropped "
                   "player’s seat leaves the game.");
    ui_close();
}

void browser_panel(float x, float y, float u, float t) {
    lan_open_panel("lnsetbrowser", x, y, u, t, translate("Players in a Browser"));
    open_row(
        translate("Dunmarrow’s files"),
        translate("This machine’s copy, to a browser that plays in its tab; a player may use their own"));
    // A stored text other than exactly "Never" is shown as the offer, the first entry.
    const bool    never  = settings.browserFiles == "Never";
    const int32_t chosen = ui_dropdown("lnsetbf", 0, 220, {translate("Offer them"), translate("Never")},
                                       never ? 1 : 0, kDropdownNormal, nullptr, nullptr, 0);
    if (chosen >= 0 && (chosen == 1) != never) {
        // The stored words are fixed English and differ from the label: the entry "Offer them" is
        // kept as "Offer".
        settings.browserFiles = chosen == 1 ? "Never" : "Offer";
        lan_send_settings();
    }
    ui_close();
    struct Row {
        const char* title;
        const char* shown;
        const char* note;
    };
    // The texts stay in English here and are translated at each draw. A null shown value marks the
    // row whose value is the bare number 60.
    static const Row kRows[] = {
        {"Picture", "As the game draws it", "As drawn: 1136 × 480, or 854 × 480 on a phone"},
        {"Quality", "High, 12 Mbit/s", "High keeps the pixel art and small text sharp on a LAN"},
        {"Frame rate", nullptr, "Of the video; the game itself runs at its own speed"},
        {"Encoding", "The card, then the CPU", "The graphics card first, the processor after it"},
        {"Sound", "On", "Sent with the picture"},
    };
    // The bound must match the number of rows in kRows. The index also tells the five drop-downs
    // apart, since they share the name "lnsetb".
    for (int32_t i = 0; i < 5; ++i) {
        const Row& row = kRows[i];
        // A number reads the same in every language.
        shown_only_row(row.title, row.note, "lnsetb", i, 220,
                       row.shown != nullptr ? translate(row.shown) : "60",
                       "Players in a browser are not available yet.");
    }
    ui_close();
}

void install_panel(float x, float y, float u, float h) {
    lan_open_panel("lnsetinstall", x, y, u, h, translate("Installing from This Host"));
    // The three rows share the name "lnseti", so each needs an index of its own.
    shown_only_row("Offer the game for", "Windows x64, Linux x64 and Linux ARM64: the host’s own version",
                   "lnseti", 5, 300, translate("Windows and Linux"),
                   "Installing from this host is not available yet.");
    shown_only_row("Game data to a PC", "About 1.2 GB, to this network’s devices only", "lnseti", 6, 300,
                   translate("When the player chooses it"),
                   "Installing from this host is not available yet.");
    shown_only_row("Updates", "A PC with an older copy is offered this one", "lnseti", 7, 300,
                   translate("Offer the host’s version"), "Installing from this host is not available yet.");
    ui_close();
}

// The index of the choice equal to the text, else the fallback.
int32_t choice_index(const std::vector<std::string>& choices, const std::string& value, int32_t fallback) {
    // With the delay choices, "30 s" gives 2, while a text not in the list, such as "20 s", gives
    // the fallback.
    const auto found = std::find(choices.begin(), choices.end(), value);
    return found != choices.end() ? static_cast<int32_t>(found - choices.begin()) : fallback;
}
// Keeps the order and the count, so an index chosen in the translated list is also the index of
// the English text.
std::vector<std::string> translated(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& text : texts) {
        out.emplace_back(translate(text.c_str()));
    }
    return out;
}

void watch_panel(float x, float y, float u, float h) {
    lan_open_panel("lnsetwatch", x, y, u, h, translate("Watching"));
    open_row(translate("Delay"),
             translate("So nobody watching can tell a player what is coming; a tournament may ask for more"));
    const std::vector<std::string>& delays = lan_delay_options();
    // A stored delay that is not in the list is shown as entry 1, "10 s", but stays in the copy
    // until the host chooses.
    const int32_t                   delay =
        ui_dropdown("lnsetw", 0, 220, translated(delays), choice_index(delays, settings.delay, 1),
                    kDropdownNormal, nullptr, nullptr, 0);
    // The comparison is by text, not by index. If an unlisted delay is being shown as "10 s",
    // choosing "10 s" therefore still stores and sends it.
    if (delay >= 0 && delays[static_cast<size_t>(delay)] != settings.delay) {
        settings.delay = delays[static_cast<size_t>(delay)];
        lan_send_settings();
    }
    ui_close();
    open_row(translate("Who may watch"), translate("The room’s people who are not seated"));
    const std::vector<std::string>& watches = lan_watch_options();
    // The 1 is the place of "Nobody" in lan_watch_options; another stored text is shown as entry
    // 0.
    const int32_t                   watch =
        ui_dropdown("lnsetw", 1, 220, translated(watches), settings.watch == "Nobody" ? 1 : 0,
                    kDropdownNormal, nullptr, nullptr, 0);
    if (watch >= 0 && watches[static_cast<size_t>(watch)] != settings.watch) {
        settings.watch = watches[static_cast<size_t>(watch)];
        lan_send_settings();
    }
    ui_close();
    shown_only_row("The big screen", "A feed that switches between the live matches", "lnsetw", 2, 220,
                   translate("On"), "The big screen is not available yet.");
    ui_close();
}

}  // namespace

// Hands out the live copy. A caller that changes a field has to call lan_send_settings itself, as
// nothing here notices the change.
LanRoomSettings& lan_room_settings() {
    return settings;
}
// Neither sends anything nor clears the synced flag, so a view that has already synced keeps these
// defaults until that flag is cleared.
void lan_room_settings_reset() {
    settings = LanRoomSettings{};
}

// The order matters: watch_panel falls back to index 1, which has to stay "10 s" to agree with the
// default in LanRoomSettings.
const std::vector<std::string>& lan_delay_options() {
    static const std::vector<std::string> kDelays = {"5 s", "10 s", "30 s", "1 min"};
    return kDelays;
}
// "Nobody" has to stay at index 1, because watch_panel picks the shown entry by that number.
const std::vector<std::string>& lan_watch_options() {
    static const std::vector<std::string> kWatch = {"Anyone in the room", "Nobody"};
    return kWatch;
}
// A value other than rack or wall becomes "floor". lan_settings_sync reads the same words back, so
// a new direction has to be added in both places.
const char* lan_direction_word(ConsoleDirection dir) {
    return dir == kConsoleRack ? "rack" : dir == kConsoleWall ? "wall" : "floor";
}

void lan_settings_sync() {
    const PortJson& room   = lan_room_state();
    const PortJson& stored = json_member(room, "settings");
    // Until the room state carries a settings object the flag stays false and a later call tries
    // again. Once synced, newer room state no longer overwrites what the host is changing.
    if (synced() || stored.kind != kJsonObject) {
        return;
    }
    synced()                  = true;
    const PortJson& name      = json_member(stored, "name");
    const PortJson& room_name = json_member(room, "name");
    // A name that is not UTF-8 would go back into the room's JSON and every page as it came; its bad bytes
    // are replaced so that what the console sends back reads everywhere.
    settings.name            = utf8_valid_text(name.kind == kJsonString        ? name.text
                                               : room_name.kind == kJsonString ? room_name.text
                                                                               : std::string());
    const PortJson& password = json_member(stored, "password");
    // A missing or non-boolean value means a password is asked for, the same as the struct's
    // default.
    settings.password        = password.kind == kJsonBool ? password.flag : true;
    const std::string dir    = json_string_or(json_member(stored, "dir"), "");
    settings.dir             = dir == "rack" ? kConsoleRack : dir == "wall" ? kConsoleWall : kConsoleFloor;
    settings.delay           = json_string_or(json_member(stored, "delay"), "10 s");
    settings.watch           = json_string_or(json_member(stored, "watch"), "Anyone in the room");
    settings.browserFiles    = json_string_or(json_member(stored, "browserFiles"), "Offer");
    // The room's stored settings carry the fingerprint of the copy that hosts it.
    if (json_string_or(json_member(stored, "fp"), "") != game_data_fingerprint()) {
        lan_send_settings();
    }
}

// The texts go through json_quote, so quotes or backslashes in a room name cannot break the
// object. The direction is put in bare quotes because lan_direction_word returns one of three
// plain words.
std::string lan_settings_raw() {
    std::string raw = "{\"name\":" + json_quote(settings.name);
    raw += ",\"password\":";
    raw += settings.password ? "true" : "false";
    raw += ",\"dir\":\"";
    raw += lan_direction_word(settings.dir);
    raw += "\",\"delay\":" + json_quote(settings.delay);
    raw += ",\"watch\":" + json_quote(settings.watch);
    raw += ",\"browserFiles\":" + json_quote(settings.browserFiles);
    raw += ",\"fp\":" + json_quote(game_data_fingerprint());
    raw += "}";
    return raw;
}

void lan_send_settings() {
    // The settings are quoted a second time because "raw" is a string, not a nested object:
    // {"name":"Den"} travels as "{\"name\":\"Den\"}".
    lan_room_send("{\"t\":\"settings\",\"raw\":" + json_quote(lan_settings_raw()) + "}");
}

// The column opens and closes itself, so the caller's next element becomes its neighbour in the
// row. It grows into the width that the control leaves.
void lan_setting_label(const char* title, const std::string& note) {
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    column.layout.childGap  = ui_gap_px(2);
    ui_open(column);
    ui_text(ui_frame_string(title), 2, 16, 0, theme_palette().noteTitle, -1, 0, kUiWrapWords);
    if (!note.empty()) {
        ui_text(ui_frame_string(note), 0, 13, 0, rgb_colour(kMuted, 1), -1, 1.35f, kUiWrapWords);
    }
    ui_close();
}

// Two columns and two rows with gaps of 10. For 1010 by 610, u is 500 and t is 300, so the right
// column starts at x + 510 and the lower row at y + 310. The lower panels take the height that
// remains.
void lan_settings_form(float x, float y, float width, float height) {
    const float u = (width - 10) / 2;
    const float t = (height - 10) / 2;
    room_panel(x, y, u, t);
    browser_panel(x + u + 10, y, u, t);
    install_panel(x, y + t + 10, u, height - t - 10);
    watch_panel(x + u + 10, y + t + 10, u, height - t - 10);
}

bool lan_settings_editing_name() {
    return editing();
}

// An empty or unchanged name is dropped without a send. typedName is cleared last, after it may
// have been copied into the name, and on a cancelled edit as well.
void lan_settings_end_name_edit(bool take) {
    editing() = false;
    if (take && !settings.typedName.empty() && settings.typedName != settings.name) {
        settings.name = settings.typedName;
        lan_send_settings();
    }
    settings.typedName.clear();
}
