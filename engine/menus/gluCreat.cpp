/*
 * Runs the screen on which a map, saved game or replay and a game type are picked, then leads on
 * to the game, a next screen or back. With no network game on, the new front end is asked first,
 * and the classic modal dialog runs only if it gives no final answer. The dialog's handlers share
 * the file-level state, the list pointers and the chosen template. Control flows from type to
 * sub-type to template, and the template and the map together decide which rows and labels show.
 * OK makes the game first and checks the opponents afterwards, so a refused check has to undo the
 * made game.
 */
#include "menus/gluCreat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/classic_files.h"
#include "base/input_events.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "base/player_slot.h"
#include "base/program_state.h"
#include "base/tbl.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "menus/gluMap.h"
#include "menus/gluPopup.h"
#include "menus/glue.h"
#include "menus/uiMulti.h"
#include "menus/uiSingle.h"
#include "net/net_glue.h"
#include "net/net_slots.h"
#include "platform/ascii.h"
#include "port/base/port_alloc.h"
#include "port/base/port_error.h"
#include "port/base/port_registry.h"
#include "port/base/port_string.h"
#include "port/data/port_kovelfile.h"
#include "port/replay/port_replay.h"
#include "port/shell/port_front_nav.h"
#include "sprites/gamepics.h"
#include "video/font.h"

namespace {

constexpr const char* kTag            = "gluCreat.cpp";
constexpr const char* kSettingsKey    = "Dunmarrow";
constexpr int         kPanelSlides    = 5;
constexpr int         kHandlerCount   = 38;
constexpr int         kMapTitle       = 7;
constexpr int         kMapDescription = 8;
constexpr int         kPlayersLabel   = 9;
constexpr int         kSizeLabel      = 10;
constexpr int         kTilesetLabel   = 11;
constexpr int         kSubtypeCaption = 14;
constexpr int         kSpeedLabel     = 15;
constexpr int         kComputersLabel = 36;
constexpr int         kHumansLabel    = 37;
constexpr int         kFirstSpeedText = 85;
constexpr int         kSpeedFormat    = 93;
constexpr int         kClosedText     = 134;
constexpr int         kComputerText   = 132;
constexpr int         kNoOpponentText = 57;
constexpr int         kInfoRoom       = 128;
constexpr int         kNoNetworkError = 1222;
constexpr char        kAlign[]        = "\x12";  // the alignment code between a caption and its value

const GlueSlideItem kSlides[kPanelSlides] = {{1, 0}, {2, 2}, {3, 3}, {4, 2}, {19, 0}};

// The items of an opponent row and of a race list: value, and the text's table (0 glue, 1 network).
struct Item {
    uint8_t value;
    int     table;
    int     text;
};
// The value is what the code tests, not the position: check_players looks for a row of value 1,
// and a row of value 0 keeps its race list hidden.
constexpr Item kRowItems[]  = {{0, 0, kClosedText}, {1, 0, kComputerText}};
constexpr Item kRaceItems[] = {
    {kRaceSkor, 1, 7}, {kRaceVelkar, 1, 8}, {kRaceAurelic, 1, 9}, {kRaceRandom, 1, 10}};
// This and the next are positions in the item tables, not values: position 3 is the random race,
// position 1 a computer opponent. Reordering a table means changing its default too.
constexpr int kDefaultRaceItem = 3;
constexpr int kDefaultRowItem  = 1;

// A player count of 255 means that the map's players are not known yet. The sub-value starts at 1,
// which is also what it falls back to when a type has no sub-types.
CreateGameState state{kCreateModeMaps, 0, 1, kDefaultGameSpeed, false, 255};
// The remembered folder and map outlast the dialog and are written once a game has been made from
// a map, while the current folder follows the browsing. Leaving by Cancel therefore reopens the
// screen at the folder last played from, not the one last looked at.
char            remembered_folder[kMapPathSize] = {};
char            remembered_map[kMapPathSize]    = {};
char            current_folder[kMapPathSize]    = {};
char            root_folder[kMapPathSize]       = {};
// Holds real data only while have_template is true; a lookup that finds nothing resets it to an
// empty template, so test the flag first as melee_chosen does.
GameTemplate    chosen_template{};
bool            have_template = false;
GrpHeader*      icons         = nullptr;
DialogControl*  screen_dialog = nullptr;  // while the classic dialog runs
DialogControl*  map_list      = nullptr;
DialogControl*  type_list     = nullptr;
DialogControl*  subtype_list  = nullptr;

// The labels keep pointers to these texts for as long as they show them.
char info_texts[kMapInfoKinds][kInfoRoom];
char folder_text[kMapPathSize];
char subtype_caption_text[32];
char speed_text[1024];
char own_name_text[32];
char subtype_texts[16][64];

// A missing text becomes an empty one, so the lists are not handed a null pointer.
const char* item_text(const Item& item) {
    const char* text = item.table == 0 ? glue_string(item.text) : get_network_text(item.text);
    return text != nullptr ? text : "";
}

bool single_player() {
    return glue_multiplayer == 0;
}

// The type word packs the game type in bits 0 to 7 and the sub-type in bits 8 to 15: 0x0203 would
// read as type 3, sub-type 2. apply_type stores the low byte alone, so after it the sub-type reads
// 0.
int game_type() {
    return static_cast<int>(state.type_word & 0xFF);
}
int sub_type() {
    return static_cast<int>(state.type_word >> 8 & 0xFF);
}

// The sub-value is kept apart from the type word while the screen runs and is joined to it here,
// when the game is made.
uint32_t full_type_word() {
    return game_type_word(game_type(), sub_type(), state.sub_value);
}

bool melee_chosen() {
    return have_template && chosen_template.victory_condition == kVictoryMelee;
}

// Asks by type numbers instead of reading chosen_template, so the answer does not depend on
// have_template.
bool map_settings_chosen() {
    return template_uses_map_settings(game_type(), sub_type(), state.sub_value);
}

DialogControl* control(int id) {
    return screen_dialog != nullptr ? dialog_find_control(screen_dialog, id) : nullptr;
}

// Runs the behaviour that the control's type has by default. Handlers call it before their own
// work on init and set-value, so that they see the control already set up or the selection already
// changed, and last for what they only watch.
int pass_on(DialogControl* c, DialogEvent* event) {
    const ControlProc proc = control_type_proc(c->type);
    return proc != nullptr ? proc(c, event) : control_common_proc(c, event);
}

PortSettings& settings() {
    return glue_settings_store();
}

// The output is ended before the read, so it is an empty text on failure. A stored but empty text
// also counts as no setting, and the caller then uses its default.
bool load_setting(const char* name, char* out, uint32_t room) {
    out[0] = '\0';
    return kovel_reg_load_string(settings(), kSettingsKey, name, 0, out, room) == 1 && out[0] != '\0';
}

void save_setting(const char* name, const char* text) {
    kovel_reg_save_string(settings(), kSettingsKey, name, 0, text);
}

void copy_text(char* out, size_t room, const char* text) {
    kovel_str_copy(out, text != nullptr ? text : "", static_cast<uint32_t>(room));
}

// The entry shown by the list's item, or null.
MapListEntry* entry_of_item(int item) {
    if (item == kNoItem || item < 0) {
        return nullptr;
    }
    // Items are matched by the index kept in each entry, because an item's place in the list box
    // need not be the entry's place in the map list.
    for (int i = 0; i < map_list_count(); ++i) {
        if (map_list_at(i)->list_index == item) {
            return map_list_at(i);
        }
    }
    return nullptr;
}

MapListEntry* selected_entry() {
    return map_list != nullptr ? entry_of_item(list_box_get_selection(map_list)) : nullptr;
}

// Gives the item's data, not its position. The fallback matters for a list without a selection:
// selected_value(row, 1) reads such a row as a computer, selected_value(row, 0) as closed.
int selected_value(DialogControl* list, int fallback) {
    if (list == nullptr) {
        return fallback;
    }
    const int item = list_box_get_selection(list);
    return item == kNoItem ? fallback : static_cast<int>(list_box_get_item_data(list, item));
}

bool shown(const DialogControl* c) {
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

// --- drawing -------------------------------------------------------------------------------------------
// One frame of the screen's picture set on the dialog being drawn, inside the clip.
int draw_icon(int frame, int x, int y, const DlgRect* clip) {
    // A returned width of 0 means that nothing was drawn; the callers then leave out the gap after
    // the picture, so the text starts at its usual place.
    if (icons == nullptr || dialog_target == nullptr || frame < 0 || frame >= grp_frame_count(icons)) {
        return 0;
    }
    GrpFrame record{};
    uint16_t width = 0, height = 0;
    if (!grp_frame_info(icons, frame, &record, &width, &height)) {
        return 0;
    }
    std::vector<int16_t> pixels;
    if (!grp_decode_frame(icons, frame, &pixels)) {
        return 0;
    }
    const int w = record.width, h = record.height;
    for (int row = 0; row < h; ++row) {
        const int ty = y + row;
        // The clip's bottom and right edges belong to the clip, while the target's height and
        // width lie one past the last pixel, hence the > beside the >=.
        if (ty < 0 || ty >= dialog_target->height ||
            (clip != nullptr && (ty < clip->top || ty > clip->bottom))) {
            continue;
        }
        for (int col = 0; col < w; ++col) {
            const int     tx = x + col;
            const int16_t p  = pixels[static_cast<size_t>(row * w + col)];
            // Pixels are decoded wider than a byte so that a negative one can mean transparent: it
            // is skipped and what lies below stays. The others are written as a single palette
            // byte.
            if (p < 0 || tx < 0 || tx >= dialog_target->width ||
                (clip != nullptr && (tx < clip->left || tx > clip->right))) {
                continue;
            }
            dialog_target->data[static_cast<size_t>(ty) * dialog_target->width + static_cast<size_t>(tx)] =
                static_cast<uint8_t>(p);
        }
    }
    return w;
}

void map_list_draw_item(DialogControl* list, uint8_t index, const DlgRect* row, int x_inset, int y_inset) {
    const MapListEntry* e        = entry_of_item(index);
    const bool          selected = index == list->list.selection;
    // A file has frame 3, a folder or an item without an entry frame 0, and selection moves on by
    // one, to 4 or 1. A file found unreadable takes frame 0 and keeps it when selected. Until its
    // information is loaded a file counts as readable.
    int                 frame    = 3;
    if (e == nullptr || (e->flags & kMapEntryFolder) != 0) {
        frame = 0;
    } else if (e->loaded && e->state == kMapInfoUnreadable) {
        frame = 0;
    }
    if (selected && !(e != nullptr && e->loaded && e->state == kMapInfoUnreadable)) {
        ++frame;
    }
    const int width = draw_icon(frame, row->left + x_inset, row->top + y_inset, row);
    // The text moves right by the picture's width and two pixels, so a picture 16 wide adds 18 to
    // the inset.
    list_box_draw_item(list, index, row, x_inset + width + (width > 0 ? 2 : 0), y_inset);
}

void folder_label_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const int     width = draw_icon(0, c->rect.left + x, c->rect.top + y, clip);
    const int16_t left  = c->rect.left;
    // The label's own rectangle is moved for the length of the draw and then put back. Without the
    // restore each redraw would push the text further to the right.
    c->rect.left        = static_cast<int16_t>(left + width + (width > 0 ? 4 : 0));
    label_left_draw(c, x, y, clip);
    c->rect.left = left;
}

// --- the information sinks -----------------------------------------------------------------------------
void info_set_text(int kind, DialogControl* c, const char* text) {
    if (c == nullptr || kind < 0 || kind >= kMapInfoKinds) {
        return;
    }
    char formatted[kInfoRoom];
    // A format of 0 means no caption: the title and the description are shown as they come, cut to
    // the buffer if longer.
    int  format = 0;
    switch (kind) {
        case kMapInfoPlayers:
            format = 31;
            // The plain player count and the separate computer and human counts take turns: the
            // first shows when the map's own settings are not used, the other two when they are.
            // The visibility is set even if the text later proves too long.
            control_set_visible(c, !map_settings_chosen());
            break;
        case kMapInfoSize:
            format = 33;
            break;
        case kMapInfoComputers:
            format = 36;
            control_set_visible(c, map_settings_chosen());
            break;
        case kMapInfoHumans:
            format = 38;
            control_set_visible(c, map_settings_chosen());
            break;
        case kMapInfoTileset:
            format = 34;
            break;
        default:
            break;
    }
    if (format == 0) {
        copy_text(formatted, sizeof formatted, text);
    } else if (text == nullptr || text[0] == '\0') {
        formatted[0] = '\0';
    } else {
        // A data text of more conversions than these two is copied as it is (format_data_text).
        char      wide[1024];
        const int length = format_data_text(wide, sizeof wide, glue_string(format), "ss", kAlign, text);
        if (length < 0 || length >= kInfoRoom) {
            return;  // would not fit: the label keeps what it showed
        }
        copy_text(formatted, sizeof formatted, wide);
    }
    std::memcpy(info_texts[kind], formatted, sizeof formatted);
    control_set_text(c, info_texts[kind]);
}

void info_set_visible(int, DialogControl* c, bool visible) {
    if (c != nullptr) {
        control_set_visible(c, visible);
    }
}

// --- the map list --------------------------------------------------------------------------------------
uint8_t add_list_item(MapListEntry*, const char* name, uint8_t, void* user) {
    auto* list = static_cast<DialogControl*>(user);
    // A full list turns further entries away with kMapListNone; the same value tells
    // create_game_refill_map_list that there is nothing to select.
    if (list_box_get_count(list) >= kListCapacity) {
        return kMapListNone;
    }
    return static_cast<uint8_t>(list_box_add_item(list, name, 0));
}

// Takes whichever separator comes later, so both path styles work: "maps\\AshenRim" gives
// "AshenRim". A path without a separator is returned whole, and one that ends in a separator gives
// an empty text.
const char* last_component(const char* path) {
    const char* slash = std::strrchr(path, '\\');
    const char* posix = std::strrchr(path, '/');
    const char* last  = slash > posix ? slash : posix;
    return last != nullptr ? last + 1 : path;
}

// Sets up the folders, the drawing and the information labels, but does not fill the list; that
// waits for the end of the slide-in. The folder must be settled here because
// create_game_refill_map_list compares it with the root.
void open_map_list(DialogControl* list) {
    map_list             = list;
    list->list.draw_item = &map_list_draw_item;
    // Replays start at their own folder on each opening and leave the remembered map folder alone,
    // so looking at replays does not lose the player's place among the maps.
    if (state.mode == kCreateModeReplays) {
        copy_text(root_folder, sizeof root_folder, kReplaysFolder);
        copy_text(current_folder, sizeof current_folder, kReplaysFolder);
    } else {
        copy_text(root_folder, sizeof root_folder, "maps");
        if (remembered_folder[0] == '\0') {
            std::snprintf(remembered_folder, sizeof remembered_folder, "%s",
                          expansion_mode != 0 ? "maps\\AshenRim" : "maps");
        }
        // A folder that is not there (an install without the expansion's maps, a remembered folder since
        // removed) would open as an empty list with no way up: the maps folder opens in its place.
        if (!map_folder_exists(remembered_folder)) {
            copy_text(remembered_folder, sizeof remembered_folder, "maps");
        }
        copy_text(current_folder, sizeof current_folder, remembered_folder);
    }
    char base[kMapPathSize];
    kovel_get_base_path(base, sizeof base, 1);
    char replays[kMapPathSize * 2];
    std::snprintf(replays, sizeof replays, "%s%s", base, kReplaysFolder);
    // The replays folder is created in either mode, so that it is there to be listed even before a
    // replay has been saved.
    create_folder_path(replays);
    create_game_show_folder(current_folder);
    struct Sink {
        int kind;
        int id;
    };
    const Sink sinks[] = {{kMapInfoTitle, kMapTitle},           {kMapInfoDescription, kMapDescription},
                          {kMapInfoPlayers, kPlayersLabel},     {kMapInfoSize, kSizeLabel},
                          {kMapInfoComputers, kComputersLabel}, {kMapInfoHumans, kHumansLabel},
                          {kMapInfoTileset, kTilesetLabel}};
    // Each kind of information goes to one label, looked up in the list's own dialog. All kinds
    // share the same two routines, and the kind tells info_set_text which caption and which store
    // to use.
    for (const Sink& s : sinks) {
        map_info_add_sink(s.kind, dialog_find_control(dialog_of(list), s.id), &info_set_text,
                          &info_set_visible);
    }
    map_list_set_timer_host(list);
}

// --- the game type and its sub-types ---------------------------------------------------------------------
bool offered(const TemplateEntry* entry) {
    // The template is read by byte offsets 14 and 18, so moving or resizing the fields of
    // GameTemplate changes which types are offered without any build error.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&entry->game_template);
    // A non-zero byte 18 limits the type to games on the online service.
    if (bytes[18] != 0 && !is_online_service_game()) {
        return false;
    }
    // Of game type 128 just the entry with sub-type 0 is listed, so its other sub-types do not
    // appear as types of their own.
    if (entry->game_template.game_type == 128 && entry->game_template.sub_type != 0) {
        return false;
    }
    // Without a network, a type whose byte 14 is 0 or 1 is left out; in a network game that byte
    // does not matter.
    return !single_player() || (bytes[14] != 0 && bytes[14] != 1);
}

void add_type_item(const TemplateEntry* entry, void* user) {
    auto* list = static_cast<DialogControl*>(user);
    if (!offered(entry) || list_box_get_count(list) >= kListCapacity) {
        return;
    }
    const int item = list_box_add_item(list, entry->name, 0);
    // The game type is kept as item data because the list's order says nothing about it.
    // apply_type reads it back, and create_game_map_changed finds a recorded type by it.
    list_box_set_item_data(list, item, entry->game_template.game_type);
}

struct SubtypeFill {
    DialogControl* list;
    int            count;
};

void add_subtype_item(const TemplateEntry* entry, void* user) {
    auto*     fill  = static_cast<SubtypeFill*>(user);
    const int value = entry->game_template.sub_value;
    // For the two-team type the sub-value has to stay below the player count: with 4 players the
    // values 1, 2 and 3 are listed and 4 is not. With one player or none the list stays empty. An
    // unknown count of 255 lets every smaller value through.
    if (game_type() == kTwoTeamGameType && (state.player_count <= 1 || value >= state.player_count)) {
        return;
    }
    // Each item needs a text buffer of its own, so entries after the sixteenth are dropped.
    if (fill->count >= static_cast<int>(std::size(subtype_texts))) {
        return;
    }
    char* text = subtype_texts[fill->count++];
    text[0]    = '\0';
    // An unknown player count is handed on as 0, so that 255 is not taken for a real number of
    // players.
    format_template_subtype(text, static_cast<int>(sizeof subtype_texts[0]), &entry->game_template,
                            state.player_count == 255 ? 0 : state.player_count);
    const int item = list_box_add_item(fill->list, text, 0);
    list_box_set_item_data(fill->list, item, static_cast<uint64_t>(value));
}

// True while fill_subtypes changes the list itself. game_subtype_proc then ignores the selection,
// since fill_subtypes stores the sub-value on its own once the list is complete.
bool filling_subtypes = false;

void fill_subtypes() {
    DialogControl* list = subtype_list;
    if (list == nullptr) {
        return;
    }
    filling_subtypes = true;
    list_box_clear(list);
    SubtypeFill fill{list, 0};
    for_each_subvalue(game_type(), sub_type(), &add_subtype_item, &fill);
    const int count = list_box_get_count(list);
    int       item  = 0;
    char      stored[64];
    // The two-team type starts at the middle item, such as item 1 of 3 or item 2 of 4, whatever
    // was saved. Other types look for the saved text and stay at the first item if it is no longer
    // offered.
    if (game_type() == kTwoTeamGameType) {
        item = count / 2;
    } else if (load_setting(kGameSubtypeValue, stored, sizeof stored)) {
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(list_box_get_item_text(list, i), stored) == 0) {
                item = i;
                break;
            }
        }
    }
    if (count > 0) {
        list_box_select(list, item);
        control_show(list);
        state.sub_value = static_cast<uint16_t>(list_box_get_item_data(list, list_box_get_selection(list)));
    } else {
        control_hide(list);
        state.sub_value = 1;
    }
    filling_subtypes = false;
}

// Puts a change of type into effect, and the order matters: the caption and the sub-types read the
// type word, filling the sub-types sets the sub-value, the template lookup needs both, and the
// opponent rows are laid out from the template.
void apply_type() {
    state.type_word         = static_cast<uint32_t>(selected_value(type_list, 0)) & 0xFF;
    subtype_caption_text[0] = '\0';
    const char* label       = template_subtype_label(game_type(), sub_type());
    if (label != nullptr && label[0] != '\0') {
        // Thirty characters, the colon and the end mark fill the 32 bytes exactly; a longer label
        // is cut and still keeps its colon.
        std::snprintf(subtype_caption_text, sizeof subtype_caption_text, "%.30s:", label);
    }
    if (DialogControl* caption = control(kSubtypeCaption)) {
        control_set_text(caption, subtype_caption_text);
    }
    fill_subtypes();
    const TemplateEntry* entry = find_game_template(game_type(), sub_type(), state.sub_value);
    have_template              = entry != nullptr;
    chosen_template            = entry != nullptr ? entry->game_template : GameTemplate{};
    if (single_player()) {
        // No game has been made at this point, so the own slot is marked as pending:
        // create_game_update_slots then judges by the first open slot and waits for the map's
        // information if it is still being read.
        state.own_slot_pending = true;
        create_game_update_slots();
    }
    // Done last because info_set_text decides by the new type which of the player labels show.
    if (MapListEntry* e = selected_entry()) {
        map_list_select(e);
    }
}

void fill_types(DialogControl* list) {
    list_box_clear(list);
    for_each_template_with_subvalue_1(&add_type_item, list);
    const int count = list_box_get_count(list);
    char      stored[64];
    int       item = kNoItem;
    // Single-player and network games save their last type under different names, so one does not
    // change the other. The match is on the shown text, so a type whose name has changed falls
    // back to the default.
    if (load_setting(single_player() ? kCustomTypeValue : kGameTypeValue, stored, sizeof stored)) {
        for (int i = 0; i < count && item == kNoItem; ++i) {
            if (std::strcmp(list_box_get_item_text(list, i), stored) == 0) {
                item = i;
            }
        }
    }
    // With no usable setting the first type is taken. A single-player game prefers a melee type
    // and, searching from the end, takes the last one in the list.
    if (item == kNoItem && count > 0) {
        item = 0;
        if (single_player()) {
            for (int i = count - 1; i >= 0; --i) {
                const int type = static_cast<int>(list_box_get_item_data(list, i));
                if (is_melee_template(type, 0, 1)) {
                    item = i;
                    break;
                }
            }
        }
    }
    control_set_disabled(list, count == 0);
    if (item != kNoItem) {
        list_box_select(list, item);
    }
    // Needed even for an empty list: the type then reads 0, and the caption, the sub-types and the
    // template are still brought in line with it.
    apply_type();
}

// --- the opponent rows -----------------------------------------------------------------------------------
void fill_items(DialogControl* list, const Item* items, int count, int chosen) {
    list_box_clear(list);
    for (int i = 0; i < count; ++i) {
        const int item = list_box_add_item(list, item_text(items[i]), 0);
        list_box_set_item_data(list, item, items[i].value);
    }
    list_box_select(list, chosen);
}

// In a melee game the player may close a row or give it a race. For other types the row only
// reports a computer slot of the map, so it is locked on the computer item and has no race list.
// Call it after the row's visibility is set, because that decides whether the race shows.
void set_row_mode(DialogControl* row, bool melee) {
    DialogControl* race = control(row->id + kCreateRaceOffset);
    if (melee) {
        control_enable(row);
        control_set_visible(race, shown(row) && selected_value(row, 1) != 0);
    } else {
        // Disabling comes before the selection, because create_slot_type_proc leaves the race list
        // alone for a disabled row.
        control_disable(row);
        for (int i = 0; i < list_box_get_count(row); ++i) {
            if (list_box_get_item_data(row, i) == 1 && list_box_get_selection(row) != i) {
                list_box_select(row, i);
            }
        }
        control_set_visible(race, false);
    }
}

void slots_timer(DialogControl*, uint16_t) {
    create_game_update_slots();
}

// The own slot's race and the opponents' for a melee game, or the own race for any other type.
void take_races() {
    DialogControl* own = control(kCreateOwnRace);
    if (melee_chosen()) {
        // Every place starts out inactive and the races are packed from the front. With Skor for
        // the player, a closed first row and Velkar in the second, the result is Skor, Velkar and
        // then inactive places; the closed row leaves no gap, since its race list is hidden.
        std::memset(chosen_races, kRaceInactive, sizeof chosen_races);
        int taken = 0;
        if (own != nullptr && list_box_get_selection(own) != kNoItem) {
            chosen_races[taken++] = static_cast<uint8_t>(selected_value(own, kRaceRandom));
        }
        // The bound on taken keeps the writes to eight places, the player's own included.
        for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent && taken < 8; ++id) {
            DialogControl* race = control(id + kCreateRaceOffset);
            if (shown(race) && list_box_get_selection(race) != kNoItem) {
                chosen_races[taken++] = static_cast<uint8_t>(selected_value(race, kRaceRandom));
            }
        }
        multiplayer_setup = 1;
    } else if (shown(own)) {
        set_own_race(selected_value(own, kRaceRandom));
    }
}

// Runs after the game has been made, for single-player games. False means that the game was given
// up and the screen stays open. A folder or no selection passes, as there are no opponents to
// count.
bool check_players() {
    if (screen_dialog != nullptr) {
        dialog_kill_timer(screen_dialog, kCreateSlotsTimer);
    }
    MapListEntry* e = selected_entry();
    if (e == nullptr || (e->flags & kMapEntryFolder) != 0) {
        return true;
    }
    // The game's slots exist now, so the flag goes down before the update: the update then looks
    // at the local player's real slot instead of the first open one, and does not start the timer
    // again.
    state.own_slot_pending = false;
    create_game_update_slots();
    bool enough = true;
    if (map_settings_chosen()) {
        // With the map's own settings the opponents come from the map, so its information must be
        // loaded and show at least one computer slot.
        enough = (e->flags & kMapEntryMap) != 0 && e->loaded && e->state == kMapInfoLoaded &&
                 e->computer_slots > 0;
    } else {
        enough = false;
        for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent; ++id) {
            DialogControl* row = control(id);
            // Otherwise one visible row set to computer is enough. The fallback of 0 makes a row
            // without a selection count as closed.
            enough |= shown(row) && selected_value(row, 0) == 1;
        }
    }
    // A replay brings its own players, so it goes ahead even when the count finds no opponent.
    if (!enough && !replay_playing) {
        // The game made for this choice goes again: the next OK makes a new one.
        leave_network_game(0);
        state.own_slot_pending = true;
        glue_popup_ok(glue_string(kNoOpponentText));
        return false;
    }
    // The races are read last, from rows that have just been updated, and only for a game that
    // will really start.
    take_races();
    return true;
}

// Gives the glue text that explains why no game could be made. A specific result code wins; for
// the rest the last error decides, where the network error has a text of its own for one provider,
// and text 52 covers whatever is left.
int refusal_text(uint32_t code) {
    switch (code) {
        case kGameDescUnreadable:
            return 60;
        case kGameDescTilesetNeedsUms:
            return 59;
        case kGameDescNetworkError68:
            return 55;
        case kGameDescMissing:
            return 51;
        case kGameDescNoTemplate:
            return 54;
        case kGameDescNoHumanSlot:
            return 58;
        case kGameDescTooFewSlots:
            return 57;
        default:
            break;
    }
    if (map_create_last_error() == kNoNetworkError) {
        return get_network_provider() == provider_code("MODM") ? 74 : 56;
    }
    return 52;
}

// The screen was chosen in the new front end: its Cancel goes back there, through the main menu.
bool chosen_in_front = false;

// A network game goes back to a screen that depends on its provider, with 10 for those not named
// here. Where the player came from counts only without a network.
int cancel_screen(bool from_front) {
    if (!single_player()) {
        const uint32_t provider = get_network_provider();
        if (provider == provider_code("ZOLO")) {
            return 4;
        }
        if (provider == provider_code("MDMX") || provider == provider_code("MODM")) {
            return 20;
        }
        return provider == provider_code("SCBL") ? 21 : 10;
    }
    return from_front ? kGlueMainMenuScreen : expansion_mode != 0 ? 22 : 6;
}

void create_game_show_speed(DialogControl* bar) {
    // The clamp keeps the speed inside the run of speed names, where position 0 reads text 85 and
    // position 1 text 86. The speed is stored first, so it holds even if its text turns out too
    // long to show.
    state.speed = std::clamp(scroll_bar_get_pos(bar), 0, kGameSpeedCount - 1);
    char      text[sizeof speed_text];
    const int length = format_data_text(text, sizeof text, glue_string(kSpeedFormat), "ss", kAlign,
                                        glue_string(kFirstSpeedText + state.speed));
    if (length >= 0 && static_cast<size_t>(length) < sizeof text) {
        // The text is formatted elsewhere and copied only when it fits, so a failed format does
        // not damage what the label is showing.
        std::memcpy(speed_text, text, sizeof text);
        if (DialogControl* label = control(kSpeedLabel)) {
            control_set_text(label, speed_text);
        }
    }
}

}  // namespace

// --- the screen's state ----------------------------------------------------------------------------------
const CreateGameState& create_game_state() {
    return state;
}
const char* create_game_remembered_folder() {
    return remembered_folder;
}
const char* create_game_remembered_map() {
    return remembered_map;
}
void create_game_forget() {
    remembered_folder[0] = '\0';
    remembered_map[0]    = '\0';
}

void create_game_show_folder(const char* path) {
    // Shows the last part of the path alone, and an empty text for null. The text is stored even
    // when there is no label to show it.
    copy_text(folder_text, sizeof folder_text, last_component(path != nullptr ? path : ""));
    if (DialogControl* label = control(kCreateFolderLabel)) {
        control_set_text(label, folder_text);
    }
}

void create_game_refill_map_list() {
    DialogControl* list = map_list;
    if (list == nullptr) {
        return;
    }
    list_box_clear(list);
    // Tells the builder whether this is the top folder. The comparison is by exact text, so the
    // current folder has to be spelled just like the root to count as the top.
    const bool    at_root = std::strcmp(current_folder, root_folder) == 0;
    const char*   select  = remembered_map[0] != '\0' ? remembered_map : nullptr;
    const uint8_t item    = map_list_build(kMapListFolders | kMapListSorted, current_folder, at_root,
                                           &add_list_item, list, select);
    if (item != kMapListNone) {
        list_box_select(list, item);
    } else {
        list_box_select(list, kNoItem);
    }
}

// Called with the player count once a map's information is in. It brings the sub-types, the rows
// and the locked controls in line with the map, and it must work in both directions, because the
// player may move from a recording back to a plain map.
void create_game_map_changed(int player_count) {
    if (screen_dialog == nullptr) {
        return;
    }
    state.player_count = player_count;
    // Only this type's choices depend on the number of players, so the other types keep their list
    // and the player's selection.
    if (game_type() == kTwoTeamGameType) {
        fill_subtypes();
    }
    // The opponent rows follow the map as soon as its information is known.
    create_game_update_slots();
    // A replay or saved game plays by its recorded type, sub-type and speed.
    MapListEntry* e     = selected_entry();
    const bool recorded = e != nullptr && (e->flags & (kMapEntryReplay | kMapEntrySave)) != 0 && e->loaded &&
                          e->state == kMapInfoLoaded;
    DialogControl* caption = control(kCreateTypeCaption);
    DialogControl* slider  = control(kCreateSpeedSlider);
    if (recorded) {
        if (type_list != nullptr) {
            for (int i = 0; i < list_box_get_count(type_list); ++i) {
                if (list_box_get_item_data(type_list, i) == e->recorded.game_type) {
                    list_box_select(type_list, i);
                }
            }
            if (single_player()) {
                control_hide(type_list);
                control_hide(caption);
            } else {
                control_disable(type_list);
            }
        }
        // Matched after the type, since a change of type refills this list and would lose a
        // selection made earlier.
        if (subtype_list != nullptr) {
            for (int i = 0; i < list_box_get_count(subtype_list); ++i) {
                if (list_box_get_item_data(subtype_list, i) == e->recorded.sub_value) {
                    list_box_select(subtype_list, i);
                }
            }
            control_disable(subtype_list);
        }
        if (slider != nullptr) {
            scroll_bar_set_pos(slider, e->recorded.speed);
            control_disable(slider);
        }
        return;
    }
    // Undoes the locking left by a recording chosen before. The type list stays disabled if it is
    // empty, as fill_types had it.
    if (type_list != nullptr) {
        control_show(type_list);
        control_set_disabled(type_list, list_box_get_count(type_list) == 0);
    }
    control_show(caption);
    if (subtype_list != nullptr) {
        control_enable(subtype_list);
    }
    if (slider != nullptr) {
        control_enable(slider);
    }
}

// Lays out the own name, the own race and the opponent rows for the selected map. It does nothing
// in a network game or without the classic dialog, and it may be called as often as needed,
// because it works everything out afresh from the state.
void create_game_update_slots() {
    if (screen_dialog == nullptr || !single_player()) {
        return;
    }
    MapEntrySummary summary{};
    MapListEntry*   e     = selected_entry();
    const bool      known = e != nullptr && map_entry_summary(e, &summary);
    // The map's player count is not known yet, so the rows stay as they are and a timer calls
    // again shortly. This waiting happens only while no game has been made.
    if (state.own_slot_pending && known && (summary.flags & kMapEntryFolder) == 0 && summary.players == 255) {
        dialog_set_timer(screen_dialog, kCreateSlotsTimer, kCreateSlotsRetryMs, &slots_timer);
        return;
    }
    const bool map_chosen = known && (summary.flags & kMapEntryFolder) == 0;
    control_set_visible(control(kCreateOwnName), map_chosen && have_template);
    const bool melee = melee_chosen();
    int        rows  = 0;
    if (map_chosen && summary.players != 255) {
        // A melee game fills each place but the player's own, so a map for 4 gives 3 rows; other
        // types show one row for each computer slot. An unknown count of 255 leaves no rows at
        // all.
        rows = melee ? summary.players - 1 : summary.computer_slots;
    }
    rows = std::clamp(rows, 0, kCreateLastOpponent - kCreateFirstOpponent + 1);
    for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent; ++id) {
        control_set_visible(control(id), id - kCreateFirstOpponent < rows);
    }
    // Before the game is made the player is taken to get the first open slot; afterwards the real
    // slot is known, and its number is checked to lie from 0 to 7 before use.
    const bool no_units = state.own_slot_pending ? first_open_slot_units_removed()
                                                 : local_player_slot >= 0 && local_player_slot < 8 &&
                                                       slot_units_removed(local_player_slot);
    // The player may pick a race in a melee game, or where the map's units for the own slot are
    // taken away; otherwise the map settles the race.
    control_set_visible(control(kCreateOwnRace), map_chosen && (melee || no_units));
    // A second pass, because set_row_mode reads the visibility that the first loop set.
    for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent; ++id) {
        if (DialogControl* row = control(id)) {
            set_row_mode(row, melee);
        }
    }
}

// Handles OK and returns true only when the screen may close. False keeps it open in all other
// cases: nothing selected, a folder entered, too few opponents, or an error already shown to the
// player.
bool create_game_start() {
    MapListEntry* e = selected_entry();
    if (e == nullptr) {
        return false;
    }
    char           path[kMapPathSize] = {};
    const uint32_t code = start_game_from_map_entry(e, local_player_name, nullptr, full_type_word(),
                                                    state.speed, path, sizeof path);
    if (code == kGameDescStarted) {
        // Remembered only from the map list, so starting a replay does not change which folder the
        // map screen opens in. It happens before the players are checked, so a refused game still
        // leaves its map remembered.
        if (state.mode == kCreateModeMaps) {
            copy_text(remembered_folder, sizeof remembered_folder, current_folder);
            copy_text(remembered_map, sizeof remembered_map,
                      list_box_get_item_text(map_list, list_box_get_selection(map_list)));
        }
        if (single_player() && !check_players()) {
            // The game set up does not start: the speed it chose is no other game's.
            set_custom_game_speed(-1);
            return false;
        }
        return true;
    }
    // OK on a folder moves into it: path holds the folder to show. The remembered map is dropped
    // before the refill, because it belonged to the folder being left.
    if (code == kGameDescFolder) {
        copy_text(current_folder, sizeof current_folder, path);
        create_game_show_folder(current_folder);
        remembered_map[0] = '\0';
        create_game_refill_map_list();
        return false;
    }
    glue_popup_ok(glue_string(refusal_text(code)));
    return false;
}

// --- handlers --------------------------------------------------------------------------------------------
int create_map_list_proc(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                const int result = list_box_proc(list, event);
                open_map_list(list);
                return result;
            }
            case kUserDestroy:
                // The items go first and the map entries behind them next. With the pointer
                // cleared, selected_entry gives null to anything that still asks.
                list_box_clear(list);
                map_select_free();
                map_list = nullptr;
                break;
            case kUserSetValue: {
                // The default handling comes first, so that selected_entry already finds the new
                // item.
                const int result = list_box_proc(list, event);
                if (MapListEntry* e = selected_entry()) {
                    map_list_select(e);
                }
                // Once the map's information is in, create_game_map_changed updates the rows; here
                // it is done just while the own slot is pending, which also starts the wait for
                // that information.
                if (state.own_slot_pending) {
                    create_game_update_slots();
                }
                return result;
            }
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int game_speed_proc(DialogControl* bar, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                const int result = pass_on(bar, event);
                scroll_bar_set_range(bar, 0, kGameSpeedCount - 1, 0);
                int  speed = kDefaultGameSpeed;
                char stored[64];
                // The speed is saved by its shown name and compared without regard to case. A name
                // that matches none of the present texts gives the default speed.
                if (load_setting(kGameSpeedValue, stored, sizeof stored)) {
                    for (int s = 0; s < kGameSpeedCount; ++s) {
                        if (plat::ascii_iequal(stored, glue_string(kFirstSpeedText + s))) {
                            speed = s;
                        }
                    }
                }
                scroll_bar_set_pos(bar, speed);
                state.speed = scroll_bar_get_pos(bar);
                create_game_show_speed(bar);
                return result;
            }
            case kUserSetValue: {
                const int result = pass_on(bar, event);
                create_game_show_speed(bar);
                return result;
            }
            case kUserDestroy:
                // Saved when the control goes away, so the last speed is kept after Cancel as well
                // as after OK.
                save_setting(kGameSpeedValue, glue_string(kFirstSpeedText + state.speed));
                break;
            default:
                break;
        }
    }
    return pass_on(bar, event);
}

int game_type_proc(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                type_list = list;
                break;
            case kUserSetValue: {
                const int before = list_box_get_selection(list);
                const int result = pass_on(list, event);
                // Choosing the same type again changes nothing, which spares the player's sub-type
                // from being refilled. A list that had no selection before is applied in any case.
                if (list_box_get_selection(list) != before || before == kNoItem) {
                    apply_type();
                }
                return result;
            }
            case kUserDestroy: {
                // The text has to be saved before the default handling at the end destroys the
                // list.
                const int item = list_box_get_selection(list);
                if (item != kNoItem) {
                    save_setting(single_player() ? kCustomTypeValue : kGameTypeValue,
                                 list_box_get_item_text(list, item));
                }
                type_list = nullptr;
                break;
            }
            default:
                break;
        }
    }
    return pass_on(list, event);
}

int game_subtype_proc(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                subtype_list = list;
                break;
            case kUserInit: {
                const int result = pass_on(list, event);
                // Hidden until the types are filled in after the slide; fill_subtypes shows it if
                // the type has anything to choose.
                control_hide(list);
                state.sub_value = 1;
                return result;
            }
            case kUserSetValue: {
                const int result = pass_on(list, event);
                const int item   = list_box_get_selection(list);
                // A choice by the player needs its own template lookup, because apply_type runs
                // only when the type changes.
                if (item != kNoItem && !filling_subtypes) {
                    state.sub_value            = static_cast<uint16_t>(list_box_get_item_data(list, item));
                    const TemplateEntry* entry = find_game_template(game_type(), sub_type(), state.sub_value);
                    have_template              = entry != nullptr;
                    chosen_template            = entry != nullptr ? entry->game_template : GameTemplate{};
                }
                return result;
            }
            case kUserDestroy: {
                const int item = list_box_get_selection(list);
                if (item != kNoItem) {
                    save_setting(kGameSubtypeValue, list_box_get_item_text(list, item));
                }
                subtype_list = nullptr;
                break;
            }
            default:
                break;
        }
    }
    return pass_on(list, event);
}

int create_player_name_proc(DialogControl* c, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        const int result = pass_on(c, event);
        copy_text(own_name_text, sizeof own_name_text, local_player_name);
        control_set_text(c, own_name_text);
        // Stays hidden until create_game_update_slots finds a map and a template to go with it.
        control_hide(c);
        return result;
    }
    return pass_on(c, event);
}

int create_slot_type_proc(DialogControl* row, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                const int result = pass_on(row, event);
                fill_items(row, kRowItems, static_cast<int>(std::size(kRowItems)), kDefaultRowItem);
                control_hide(row);
                return result;
            }
            case kUserSetValue: {
                const int result = pass_on(row, event);
                // A disabled row belongs to a game without race choices, so only a row that the
                // player can change may show its race list.
                if (screen_dialog != nullptr && (row->flags & kCtrlDisabled) == 0) {
                    control_set_visible(control(row->id + kCreateRaceOffset),
                                        shown(row) && selected_value(row, 1) != 0);
                }
                return result;
            }
            default:
                break;
        }
    }
    return pass_on(row, event);
}

int create_race_proc(DialogControl* race, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserInit) {
        const int result = pass_on(race, event);
        fill_items(race, kRaceItems, static_cast<int>(std::size(kRaceItems)), kDefaultRaceItem);
        control_hide(race);
        return result;
    }
    return pass_on(race, event);
}

int create_game_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen: {
                // Handlers are placed by control id less one, so control 1 uses entry 0. The table
                // is built once and kept, and kHandlerCount has to be at least the highest id
                // entered here.
                static const std::array<ControlProc, kHandlerCount> handlers = [] {
                    std::array<ControlProc, kHandlerCount> h{};
                    h[kCreateMapList - 1]     = &create_map_list_proc;
                    h[kCreateSpeedSlider - 1] = &game_speed_proc;
                    h[kCreateTypeList - 1]    = &game_type_proc;
                    h[kCreateSubtypeList - 1] = &game_subtype_proc;
                    h[kCreateOwnName - 1]     = &create_player_name_proc;
                    for (int id = kCreateFirstOpponent; id <= kCreateLastOpponent; ++id) {
                        h[id - 1] = &create_slot_type_proc;
                    }
                    for (int id = kCreateOwnRace; id <= kCreateLastOpponent + kCreateRaceOffset; ++id) {
                        h[id - 1] = &create_race_proc;
                    }
                    return h;
                }();
                // Set before the handlers are attached, because they reach their neighbours
                // through control(), which gives null without it.
                screen_dialog = dialog;
                glue_dialog_init(dialog, handlers.data(), kHandlerCount, nullptr);
                if (DialogControl* label = dialog_find_control(dialog, kCreateFolderLabel)) {
                    label->draw = &folder_label_draw;
                }
                glue_slide_in_begin(dialog, kSlides, kPanelSlides, 0);
                break;
            }
            case kUserInit:
                glue_dialog_activate(dialog);
                break;
            case kGlueSlideDone:
                // The lists are filled only when the panels have stopped moving. Maps come before
                // types, because apply_type works on the selected map.
                create_game_refill_map_list();
                if (type_list != nullptr) {
                    fill_types(type_list);
                }
                break;
            case kUserActivate:
                // Returning here without sliding out keeps the dialog open, which is how a refused
                // start or an entered folder leaves the player on the screen. Any other answer
                // closes it without making a game.
                if (dialog_result == kCreateGameOk && !create_game_start()) {
                    return 1;
                }
                dialog_kill_timer(dialog, kCreateSlotsTimer);
                glue_slide_out_begin(dialog);
                return 1;
            case kUserDestroy:
                dialog_kill_timer(dialog, kCreateSlotsTimer);
                break;
            default:
                break;
        }
    } else if ((event->type == kEventWheelUp || event->type == kEventWheelDown) && map_list != nullptr &&
               map_list->list.scroll_bar != nullptr) {
        // The wheel drives the map list's scroll bar whichever control has the focus, provided the
        // event reaches the dialog.
        control_send_user_event(map_list->list.scroll_bar,
                                event->type == kEventWheelUp ? kUserStepBack : kUserStepForward, 0);
        return 1;
    }
    return dialog_proc(dialog, event);
}

// Gives callers elsewhere the same rules as the type list, with null counted as not offered.
bool create_game_offers(const TemplateEntry* entry) {
    return entry != nullptr && offered(entry);
}

void create_game_from_front() {
    chosen_in_front = true;
}

namespace {

// take_created_game: where the create game screen's answer leads: a made game starts (or its briefing
// shows), a cancel goes back.
void take_created_game(bool from_front, int result) {
    switch (result) {
        case kCreateGameOk:
            // A single-player game made here is a custom game, no campaign mission: its score screen may
            // save its replay, and its Continue leads to the map's next scenario or the campaign choice.
            if (single_player() && !replay_playing) {
                set_custom_single_game(true);
            }
            if (!single_player()) {
                glue_screen = 3;
            } else if (!map_settings_chosen() || replay_playing) {
                program_state = 1;
            } else {
                // A game on the map's own settings goes on to the screen for the player's race. A
                // slot number out of range gives -1, which matches no race.
                const int race = local_player_slot >= 0 && local_player_slot < kClassicPlayerSlots
                                     ? player_slots[local_player_slot].race
                                     : -1;
                // Another race leaves the screen number as it was.
                glue_screen = race == kRaceSkor      ? 8
                              : race == kRaceVelkar  ? 7
                              : race == kRaceAurelic ? 9
                                                     : glue_screen;
            }
            break;
        case kCreateGameCancel:
        case kIdCancel:
            // The replay flag and its map data are dropped together, so that the next game made is
            // not taken for a replay.
            replay_playing = false;
            free_replay_map_data();
            glue_screen = cancel_screen(from_front);
            break;
        default:
            glue_screen = kGlueMainMenuScreen;
            break;
    }
}

}  // namespace

void glue_create_game(int mode) {
    // The mark counts for one visit: it is read and cleared at once, so the early returns below
    // cannot leave it for a later one.
    const bool from_front  = chosen_in_front;
    chosen_in_front        = false;
    state.mode             = mode == kCreateModeReplays ? kCreateModeReplays : kCreateModeMaps;
    state.player_count     = 255;
    state.own_slot_pending = false;
    if (single_player()) {
        const int answer = state.mode == kCreateModeReplays ? front_run_replays(is_expansion_installed())
                                                            : front_run_skirmish(last_game_speed);
        // An answer of 0 is a cancel and goes to the main menu. Another positive answer than the
        // skirmish start keeps glue_screen if it is OK, and otherwise also leads to the main menu.
        // A negative answer falls through to the classic dialog.
        if (answer == 0) {
            replay_playing = false;
            free_replay_map_data();
            glue_screen = kGlueMainMenuScreen;
            return;
        }
        if (answer == kFrontExitSkirmishStart) {
            // The set-up page made the game as this screen's OK does: it starts the same way.
            take_created_game(from_front, kCreateGameOk);
            return;
        }
        if (answer > 0) {
            glue_screen = answer == kCreateGameOk ? glue_screen : kGlueMainMenuScreen;
            return;
        }
    }
    const char*    file   = single_player() ? kCustomGameFile : kCreateGameFile;
    DialogControl* dialog = glue_load_screen(file, "create game screen");
    // Loaded before the dialog runs and freed after it, because the list and the folder label draw
    // from these pictures all the while.
    icons                 = load_grp(kCreateGamePictures, kTag, __LINE__);
    const int result      = dialog_run_modal(dialog, &create_game_dialog_proc);
    // The dialog has ended, so the pointer is cleared: calls to the create_game functions that
    // arrive later then find no dialog and leave its controls alone.
    screen_dialog         = nullptr;
    take_created_game(from_front, result);
    glue_screen_leave();
    kovel_free(icons, kTag, __LINE__, 0);
    icons = nullptr;
}
