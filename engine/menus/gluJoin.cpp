/*
 * Keeps a list box in step with the advertised games and turns the selected one into a game to
 * join. On a timer, join_game_list_refresh empties the box and runs the lister, which hands its
 * games to take_listing to be matched by id with the entries already held. join_game_show then
 * goes from the selected item's text to an id and from the id to a listing, fills the labels and
 * copies that listing into selected. Join passes this copy to join_network_game, and
 * glue_join_game maps the button that closed the screen to the next screen number.
 */
#include "menus/gluJoin.h"

#include <cstdio>
#include <cstring>
#include <list>

#include "base/local_player.h"
#include "dialogs/dlg.h"
#include "game/gametype.h"
#include "menus/glue.h"
#include "net/netapi.h"
#include "port/replay/port_replay.h"

namespace {

constexpr int      kGameList       = 5;
// The label ids 6 to 12 must stay consecutive: join_game_show loops over them to blank the labels,
// and label_texts has one row for each, found by subtracting this first id.
constexpr int      kSubTypeLabel   = 6;
constexpr int      kGameNameLabel  = 7;
constexpr int      kTemplateLabel  = 8;
constexpr int      kSubValueLabel  = 9;
constexpr int      kMapNameLabel   = 10;
constexpr int      kMapSizeLabel   = 11;
constexpr int      kSpeedLabel     = 12;
constexpr int      kJoinButton     = 13;
constexpr int      kBackButton     = 14;
constexpr int      kCreateButton   = 15;
constexpr uint16_t kRefreshTimer   = 45;
constexpr uint32_t kRefreshMs      = 1000;
constexpr int      kReplayText     = 178;
constexpr int      kFirstSpeedText = 85;
constexpr int      kSpeeds         = 7;
// The provider whose Back leads to the connection screen rather than the login screen.
constexpr uint32_t kProviderBattleCable = 0x5343424C;  // "SCBL"
// The alignment code between a game's name and its player counts in the list.
constexpr char kAlignRight = 18;

// One advertised game, kept from refresh to refresh under its id. The index is its list box
// position from the latest refresh, -1 until it has been added, and seen tells whether that
// refresh listed it.
struct JoinEntry {
    uint32_t id;
    char     text[65];
    int      index;
    bool     seen;
};

// The list box shows the entries' own texts, so entries never move while listed.
std::list<JoinEntry> entries;
ListedGame           selected{};
JoinGameLister       lister = &list_network_games;

// Entry i serves the control with id i + 1, so the list callback at index 4 belongs to control 5
// and the last three entries to buttons 13, 14 and 15.
const ControlProc kHandlers[15] = {nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &join_game_list_callback,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc,
                                   &animated_button_plain_proc};

const GlueSlideItem kSlides[4] = {{1, 0}, {2, 3}, {3, 2}, {4, 3}};

// Any non-zero value in this field marks the game as a replay, which changes both the player limit
// in the list and the sub-type labels.
bool plays_replay(const GameSettings& game) {
    return game.unused_50 != 0;
}

// A game named Duel with 2 players and 4 places becomes "Duel", the alignment code and "2/4"; as a
// replay it would show "2/8". With both counts zero only the name is shown.
void item_text(const GameSettings& game, char* out, size_t room) {
    const unsigned most                            = plays_replay(game) ? 8u : game.places;
    // One byte more than the record's field and zeroed first, so a name that fills its whole field
    // still ends in a terminator.
    char           name[sizeof game.game_name + 1] = {};
    std::memcpy(name, game.game_name, sizeof game.game_name);
    if (game.players == 0 && game.places == 0) {
        std::snprintf(out, room, "%s", name);
    } else {
        std::snprintf(out, room, "%s%c%u/%u", name, kAlignRight, static_cast<unsigned>(game.players), most);
    }
}

JoinEntry* entry_of(uint32_t id) {
    for (JoinEntry& e : entries) {
        if (e.id == id) {
            return &e;
        }
    }
    return nullptr;
}

// Travels through the lister's user pointer, giving take_listing the list box to fill and bringing
// back how many games were added.
struct RefreshPass {
    DialogControl* list;
    int            count;
};

// A known id reuses its entry and only gets a fresh text, since player counts can change between
// refreshes. The text is written before the item is added because the list box shows it in place.
void take_listing(const ListedGame& game, void* user) {
    auto*      pass  = static_cast<RefreshPass*>(user);
    JoinEntry* entry = entry_of(game.id());
    if (entry == nullptr) {
        entries.push_back(JoinEntry{game.id(), {}, -1, false});
        entry = &entries.back();
    }
    item_text(game.record, entry->text, sizeof entry->text);
    if (list_box_get_count(pass->list) >= kListCapacity) {
        // A full list drops the rest of this refresh; the entry goes with the unseen ones.
        entry->seen = false;
        return;
    }
    entry->index = list_box_add_item(pass->list, entry->text, 0);
    entry->seen  = true;
    ++pass->count;
}

// The labels show these texts, which live as long as the screen's labels do.
char label_texts[kSpeedLabel - kSubTypeLabel + 1][1024];

// The id must be one of 6 to 12: label 10, for example, uses row 4. A null text becomes an empty
// label, and a text over 1023 characters is cut.
void set_label(DialogControl* dialog, int id, const char* text) {
    char* kept = label_texts[id - kSubTypeLabel];
    std::snprintf(kept, sizeof label_texts[0], "%s", text != nullptr ? text : "");
    glue_set_control_text(dialog, id, kept);
}

void enable_join(DialogControl* dialog, bool on) {
    if (DialogControl* join = dialog_find_control(dialog, kJoinButton)) {
        control_set_disabled(join, !on);
    }
}

}  // namespace

void set_join_game_lister(JoinGameLister l) {
    lister = l != nullptr ? l : &list_network_games;
}

const ListedGame& join_game_selected() {
    return selected;
}

// The match is on the whole item text, player counts included, so it must be made before a refresh
// rewrites the texts. If several entries have the same text, the first one in the entries wins.
uint32_t join_game_find_id(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    for (const JoinEntry& e : entries) {
        if (std::strcmp(e.text, text) == 0) {
            return e.id;
        }
    }
    return 0;
}

void join_game_show(DialogControl* dialog) {
    DialogControl*    list    = dialog_find_control(dialog, kGameList);
    const int         item    = list != nullptr ? list_box_get_selection(list) : kNoItem;
    const ListedGame* listing = nullptr;
    if (item != kNoItem) {
        listing = find_listed_game(join_game_find_id(list_box_get_item_text(list, item)));
    }
    // No selection, or a game whose listing is gone, blanks the labels and zeroes the copy;
    // join_game_callback reads the zero id as nothing to join.
    if (listing == nullptr) {
        for (int id = kSubTypeLabel; id <= kSpeedLabel; ++id) {
            set_label(dialog, id, "");
        }
        selected = ListedGame{};
        return;
    }
    const GameSettings& game = listing->record;
    char                size[35];
    std::snprintf(size, sizeof size, "%ux%u", static_cast<unsigned>(game.map_width),
                  static_cast<unsigned>(game.map_height));
    set_label(dialog, kMapSizeLabel, size);
    char        text[1024];
    const char* name = template_name(game.game_type, game.sub_type);
    set_label(dialog, kTemplateLabel, name != nullptr ? name : "");
    if (plays_replay(game)) {
        set_label(dialog, kSubTypeLabel, "");
        set_label(dialog, kSubValueLabel, glue_string(kReplayText));
    } else {
        const char* sub_label = template_subtype_label(game.game_type, game.sub_type);
        if (sub_label != nullptr && sub_label[0] != '\0') {
            char caption[32];
            std::snprintf(caption, sizeof caption, "%s:", sub_label);
            set_label(dialog, kSubTypeLabel, caption);
            const TemplateEntry* entry = find_game_template(game.game_type, game.sub_type, game.sub_value);
            // Cleared first because the template lookup can fail, and the value label is then set
            // to this empty text.
            text[0]                    = '\0';
            if (entry != nullptr) {
                format_template_subtype(text, static_cast<int>(sizeof text), &entry->game_template,
                                        game.places);
            }
            set_label(dialog, kSubValueLabel, text);
        } else {
            set_label(dialog, kSubTypeLabel, "");
            set_label(dialog, kSubValueLabel, "");
        }
    }
    char game_name[sizeof game.game_name + 1] = {};
    std::memcpy(game_name, game.game_name, sizeof game.game_name);
    set_label(dialog, kGameNameLabel, game_name);
    char map_name[sizeof game.map_title + 1] = {};
    std::memcpy(map_name, game.map_title, sizeof game.map_title);
    set_label(dialog, kMapNameLabel, map_name);
    // Speeds 0 to 6 use the strings 85 to 91; a larger value from the listing gives an empty label
    // instead of some unrelated string.
    set_label(dialog, kSpeedLabel, game.speed < kSpeeds ? glue_string(kFirstSpeedText + game.speed) : "");
    selected = *listing;
}

// The selection is remembered as an id, not a position, because games may come and go and shift
// the items. It has to be read before the list is cleared, since the id is found through the
// selected item's text.
void join_game_list_refresh(DialogControl* list) {
    DialogControl* dialog     = dialog_of(list);
    const int      before     = list_box_get_selection(list);
    uint32_t       remembered = 0;
    if (before != kNoItem) {
        const uint32_t id = join_game_find_id(list_box_get_item_text(list, before));
        if (find_listed_game(id) != nullptr) {
            remembered = id;
        }
    }
    list_box_clear(list);
    for (JoinEntry& e : entries) {
        e.seen = false;
    }
    RefreshPass pass{list, 0};
    lister(&take_listing, &pass);
    // Games that the lister did not report, or that found the list full, go now. The list box was
    // emptied beforehand and holds only seen entries, so no item shows an erased text.
    std::erase_if(entries, [](const JoinEntry& e) { return !e.seen; });
    enable_join(dialog, pass.count > 0);
    // Looked up only after the erase, so the pointer cannot refer to a removed entry. If the
    // remembered game has gone, the first item is selected instead.
    const JoinEntry* kept = remembered != 0 ? entry_of(remembered) : nullptr;
    if (kept != nullptr) {
        list_box_select(list, kept->index);
    } else if (pass.count > 0) {
        list_box_select(list, 0);
    } else {
        list_box_select(list, kNoItem);
    }
    join_game_show(dialog);
}

int join_game_list_callback(DialogControl* list, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                const int result = list_box_proc(list, event);
                join_game_list_refresh(list);
                list_box_set_redraw(list, true);
                dialog_set_timer(list, kRefreshTimer, kRefreshMs, nullptr);
                return result;
            }
            case kUserTimer:
                if (event->value == kRefreshTimer) {
                    join_game_list_refresh(list);
                    return 1;
                }
                break;
            // The list box handles the event first, so that join_game_show reads the new selection
            // and not the old one.
            case kUserSetValue: {
                const int result = list_box_proc(list, event);
                join_game_show(dialog_of(list));
                return result;
            }
            case kUserDestroy:
                dialog_kill_timer(list, kRefreshTimer);
                list_box_clear(list);
                break;
            default:
                break;
        }
    }
    return list_box_proc(list, event);
}

int join_game_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_slide_in_begin(dialog, kSlides, 4, 0);
                glue_dialog_init(dialog, kHandlers, 15, nullptr);
                break;
            case kUserInit:
                forget_listed_games();
                clear_game_creator();
                enable_join(dialog, false);
                glue_dialog_activate(dialog);
                break;
            case kUserActivate:
                if (dialog_result == kJoinButton) {
                    // Join stays disabled while the attempt runs. A zero id stops the test before
                    // join_network_game is called, and returning 1 without the slide-out leaves
                    // the screen open.
                    enable_join(dialog, false);
                    if (selected.id() == 0 || join_network_game(selected) == 0) {
                        // The network layer has shown why; the next refresh enables Join again.
                        return 1;
                    }
                    enable_join(dialog, true);
                }
                glue_slide_out_begin(dialog);
                return 1;
            case kUserDestroy:
                forget_listed_games();
                entries.clear();
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

void glue_join_game() {
    // A replay chosen before is not what this screen plays: its flag and its map data go.
    replay_playing = false;
    free_replay_map_data();
    // Cleared before the screen runs, so a game selected on an earlier visit cannot be joined
    // before a new selection is made.
    selected         = ListedGame{};
    const int result = glue_run_screen(kJoinGameFile, "join game screen", &join_game_callback);
    switch (result) {
        case kJoinButton:
            glue_screen = 3;
            break;
        case kBackButton:
            glue_screen = get_network_provider() == kProviderBattleCable ? 2 : 5;
            break;
        case kCreateButton:
            glue_screen = 11;
            break;
        default:
            glue_screen = 0;
            break;
    }
    glue_screen_leave();
}
