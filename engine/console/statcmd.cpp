/*
 * Runs the nine-slot command card of the console: it picks a button set for the selection, fills
 * the slots from it, draws them, shows their tooltips with costs, and turns clicks and hotkeys
 * into button actions. All of it shares one record, which command_card_load fills and
 * command_card_unload empties. On each pass command_card_update settles which set applies and,
 * when the console is dirty, rebuilds the slots by asking the buttons' conditions. The rebuild
 * stores the chosen button in the control's user pointer and its icon in frame_base, and drawing,
 * tooltips and hotkeys read them from there. An action may switch the set, which marks the console
 * dirty and runs the pass again at once.
 */
#include "console/statcmd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/input_events.h"
#include "base/local_player.h"
#include "console/classic_code.h"
#include "console/console_state_calls.h"
#include "console/console_state_record.h"
#include "console/hud_mouse.h"
#include "console/placebox.h"
#include "console/statbtn.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "net/net_record.h"
#include "port/base/port_alloc.h"
#include "port/base/port_hotkeys.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/units/port_big_selection.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/UnitsDat.h"
#include "units/tech/DatTables.h"
#include "units/tech/TechState.h"

namespace {

constexpr const char* kTag          = "statcmd.cpp";
constexpr int         kSlots        = 9;
// Id of the progress bar control, one past the slots; it doubles as the length of the handler
// table in command_card_proc, so both uses must change together.
constexpr int         kProgressId   = 10;
constexpr uint32_t    kUserCodeIcon = 6;
constexpr uint32_t    kAttackAction = 0x47C310;  // the classic key of the attack button's action

// The whole state of the card. Three fields decide the set shown: forced wins over group, and
// group wins over the shown unit's own set; kSetNone in either means it has no say. current is the
// set the slots were last built from.
struct CardState {
    DialogControl* dialog             = nullptr;
    GrpHeader*     frames             = nullptr;
    GrpHeader*     icons              = nullptr;
    // Row 0 colours a normal icon, row 1 a refused one and row 2 a pressed or highlighted one.
    // Each row replaces the first 16 entries of draw_remap while an icon is drawn.
    uint8_t        colour_rows[6][16] = {};
    uint16_t       current            = kSetNone;
    uint16_t       forced             = kSetNone;
    uint16_t       group              = kSetNone;
    int            highlighted_icon   = -1;
    // The orders seen when the highlight was last worked out; -1 stands for no unit or no subunit.
    // A pass with nothing dirty compares them to see whether the highlight must be searched again.
    int            remembered_order   = -1;
    int            remembered_sub     = -1;
    // The slot whose tooltip was last asked for. Mouse moves compare against it, so the tooltip is
    // built once on entering a slot and not on every move inside it.
    DialogControl* hovered            = nullptr;
    DialogControl* disabled_hovered   = nullptr;
    TooltipCosts   costs{};
    std::string    tooltip;
    CBitmap        progress_empty{};
    CBitmap        progress_full{};
};

CardState card;

CUnit* shown_unit() {
    return console_shown_unit();
}

DialogControl* slot_control(int slot) {
    return card.dialog != nullptr ? dialog_find_control(card.dialog, slot) : nullptr;
}

// Null for an empty slot, because the rebuild clears the user pointer of the slots it hides.
const CommandButton* button_of(const DialogControl* c) {
    return c != nullptr ? static_cast<const CommandButton*>(c->user) : nullptr;
}

int remembered_order_of(const CUnit* u) {
    return u != nullptr ? u->order_id : -1;
}

int remembered_sub_order_of(const CUnit* u) {
    return u != nullptr && u->subunit != nullptr ? u->subunit->order_id : -1;
}

// The letter the player's hotkey profile gives the button (its own letter, the grid's, or the classic one),
// lower-cased as typed characters are; -1 for a button without text.
int button_hotkey(const CommandButton& b) {
    const char* text = stat_txt_string(b.enabled_text);
    if (text == nullptr || text[0] == '\0') {
        return -1;
    }
    return std::tolower(hotkeys_button_letter(b.enabled_text, b.position, text, replay_playing));
}

uint8_t shift_state() {
    return shift_held() ? 1 : 0;
}

void clear_costs() {
    card.costs = {};
}

// The text of a tooltip after its hotkey and cost-kind characters; a text shorter than two bytes is shown
// whole (it has no cost kind).
int cost_kind_of(const char* t) {
    // The second byte of the text is the cost kind, so a text whose bytes start 'm', 2 has kind 2.
    // Kind 0 matches no case in fill_costs and leaves the costs empty.
    return t != nullptr && std::strlen(t) >= 2 ? static_cast<uint8_t>(t[1]) : 0;
}

// Writes only the fields that belong to the kind, so the caller must clear the costs first or
// numbers of the previous button would remain. Kinds 1 and 5 price a unit type, 2 an upgrade
// level, 3 the energy of a tech and 4 its research. Values outside the tables leave the costs at
// zero.
void fill_costs(const CommandButton& b, int kind) {
    const CUnit* shown = shown_unit();
    const int    v     = b.action_value;
    switch (kind) {
        case 1:
        case 5:
            if (v < unit_type_count()) {
                card.costs.minerals = units_dat.minerals[v];
                card.costs.gas      = units_dat.gas[v];
                if (kind == 1) {
                    // Without flag 0x400 the table value is halved, rounding down: a stored 4
                    // shows as 2 and a stored 1 as 0. With the flag it is shown as stored.
                    uint16_t supply = units_dat.supply_required[v];
                    if ((units_dat.flags[v] & 0x400) == 0) {
                        supply = static_cast<uint16_t>(supply >> 1);
                    }
                    // The cost slots run opposite to the race numbers: race 0 goes to index 2 and
                    // race 2 to index 0. A type with several group bits fills several slots.
                    for (int race = 0; race < 3; ++race) {
                        if ((units_dat.group_flags[v] & (1 << race)) != 0) {
                            card.costs.supply[2 - race] = supply;
                        }
                    }
                }
            }
            break;
        case 2:
            if (shown != nullptr && v < kUpgradeRoom) {
                const int level     = get_upgrade_level(shown->owner, v);
                // The price grows with the level the owner already has: base 100 and factor 75 at
                // level 2 give 100 + 2 * 75 = 250.
                card.costs.minerals = static_cast<uint16_t>(upgrades_dat.mineral_base[v] +
                                                            level * upgrades_dat.mineral_factor[v]);
                card.costs.gas =
                    static_cast<uint16_t>(upgrades_dat.gas_base[v] + level * upgrades_dat.gas_factor[v]);
                // The line names the level being bought, so level 2 gives 3. Upgrades with a
                // single level keep 0, which show_button_tooltip takes as no level line.
                if (upgrades_dat.max_level[v] >= 2) {
                    card.costs.level_line = static_cast<uint16_t>(level + 1);
                }
            }
            break;
        case 3: {
            // The action value of a mod order button is an order number, not a tech, so its tech
            // is taken from the condition value instead.
            const bool mod_order = b.action == mod_order_at_unit || b.action == mod_order_with_target;
            const int  tech      = mod_order ? b.condition_value : v;
            if (shown != nullptr && tech < kTechRoom) {
                // The clamp keeps the index below within the three energy slots whatever race
                // number the unit reports.
                const int race              = std::clamp(unit_race(shown), 0, 2);
                card.costs.energy[2 - race] = tech_dat.energy[tech];
            }
            break;
        }
        case 4:
            if (v < kTechRoom) {
                card.costs.minerals = tech_dat.minerals[v];
                card.costs.gas      = tech_dat.gas[v];
            }
            break;
        default:
            break;
    }
}

void show_tooltip_text(DialogControl* c, const std::string& text) {
    // The text is kept in the record before its pointer is handed on, so it outlives this call
    // even when the caller's string was a temporary. Control rectangles are relative to the
    // dialog, hence the dialog's own corner is added to get screen positions.
    card.tooltip = text;
    // Within the card's columns: on a wide screen the console, and with it the card, ends before the
    // screen's right edge.
    show_context_help_above(c->rect.left + card.dialog->rect.left, c->rect.top + card.dialog->rect.top - 1,
                            card.tooltip.c_str(), card.dialog->rect.right + 1);
}

void hide_tooltip() {
    card.tooltip.clear();
    context_help_hide();
}

// The pointer left the card's buttons (for the map, another panel or past the card): the tooltip and the
// costs it showed go, and so does the focus a hovered button took, which marks it as the one under the
// pointer. The slots' own handlers do this only for a move over the card.
void leave_card() {
    hide_tooltip();
    clear_costs();
    if (card.dialog != nullptr && card.dialog->dialog.focus != nullptr) {
        // The control is remembered before the focus is cleared, so that its redraw already finds
        // it without focus.
        DialogControl* focused    = card.dialog->dialog.focus;
        card.dialog->dialog.focus = nullptr;
        control_invalidate(focused);
    }
}

// Answers the slot number 1 to 9 under the event, or 0 for no control or one that is not a slot,
// such as the progress bar.
int first_slot_at(DialogEvent* event) {
    if (card.dialog == nullptr) {
        return 0;
    }
    DialogControl* c = dialog_control_at(card.dialog, event);
    return c != nullptr && c->id >= 1 && c->id <= kSlots ? c->id : 0;
}

// Brings the hovered slot in line with the pointer; a paused game counts as nothing under it.
// Leaving needs two steps: show_button_tooltip with null only repaints a refused slot, and
// leave_card then removes the text, the costs and the focus.
void hover_rule(DialogEvent* event) {
    DialogControl* over = nullptr;
    if (!game_paused) {
        const int slot = first_slot_at(event);
        over           = slot != 0 ? slot_control(slot) : nullptr;
    }
    if (over == card.hovered) {
        return;
    }
    const bool left = over == nullptr && card.hovered != nullptr;
    card.hovered    = over;
    show_button_tooltip(over);
    if (left) {
        leave_card();
    }
}

void draw_command_progress(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    draw_progress_bar(&card.progress_empty, &card.progress_full, control, x_offset, y_offset, clip);
}

}  // namespace

// Draws one frame pixel by pixel through draw_remap. The frame's own offset is added to the
// position, so x 10 with a frame offset of 3 starts at column 13. A bad frame number, a missing
// picture or a missing target draws nothing.
void draw_frame_into_target(const GrpHeader* grp, int frame, int x, int y, const DlgRect* clip) {
    GrpFrame record{};
    uint16_t width  = 0;
    uint16_t height = 0;
    if (grp == nullptr || frame < 0 || frame >= grp_frame_count(grp) ||
        !grp_frame_info(grp, frame, &record, &width, &height)) {
        return;
    }
    std::vector<int16_t> pixels;
    CBitmap*             target = dialog_target;
    if (target == nullptr || target->data == nullptr || !grp_decode_frame(grp, frame, &pixels)) {
        return;
    }
    for (int py = 0; py < record.height; ++py) {
        for (int px = 0; px < record.width; ++px) {
            const int16_t v  = pixels[static_cast<size_t>(py) * record.width + px];
            const int     sx = x + record.x + px;
            const int     sy = y + record.y + py;
            // Negative values are transparent pixels. The bounds test must come before the write,
            // since a frame may hang over any edge of the target.
            if (v < 0 || sx < 0 || sy < 0 || sx >= target->width || sy >= target->height) {
                continue;
            }
            // The clip rectangle includes its right and bottom edges, hence the strict
            // comparisons.
            if (clip != nullptr &&
                (sx < clip->left || sx > clip->right || sy < clip->top || sy > clip->bottom)) {
                continue;
            }
            target->data[static_cast<size_t>(sy) * target->width + sx] = draw_remap[v & 0xFF];
        }
    }
}

// Draws the empty picture and lays the filled part over it, reading the percentage from
// frame_base. The clip rectangle is copied and narrowed, so it must not be null once the full
// picture is loaded.
void draw_progress_bar(const CBitmap* empty, const CBitmap* full, DialogControl* control, int x_offset,
                       int y_offset, const DlgRect* clip) {
    const int x = control->rect.left + x_offset;
    const int y = control->rect.top + y_offset;
    if (empty->data != nullptr) {
        draw_bitmap_clipped(empty, x, y, clip, 0);
    }
    if (full->data != nullptr) {
        // Percentages above 100 are capped. A control 60 wide at 50 percent gets a width of 30,
        // and its last column is x + 29 because the right edge is inclusive.
        const int percent = std::min<int>(control->frame_base, 100);
        const int width   = rect_width(control->rect) * percent / 100;
        DlgRect   part    = *clip;
        part.right        = static_cast<int16_t>(std::min<int>(part.right, x + width - 1));
        if (width > 0) {
            draw_bitmap_clipped(full, x, y, &part, 0);
        }
    }
}

// Does nothing when the picture is already there, so a repeated init event does not leak the first
// one. The race letter goes in front of the given name.
void load_progress_picture(const char* which, CBitmap* out) {
    if (out->data != nullptr) {
        return;
    }
    char name[40];
    std::snprintf(name, sizeof name, "game\\%c%s", console_race_letter(), which);
    load_pcx_image(name, out, nullptr, kTag);
}

// Resetting the bitmap makes a second call harmless. The card needs that, because both the bar's
// destroy event and command_card_unload free the same two pictures.
void free_console_picture(CBitmap* b) {
    if (b->data != nullptr) {
        kovel_free(b->data, kTag, __LINE__, 0);
    }
    *b = {};
}

// Handles only the init and destroy events of a progress bar and consumes neither; the calling
// control procedure still passes each event on to the control type's own procedure.
void progress_bar_event(DialogControl* control, const DialogEvent*                       event,
                        void (*draw)(DialogControl*, int, int, const DlgRect*), CBitmap* empty,
                        CBitmap* full) {
    if (event->type != kEventUser) {
        return;
    }
    if (event->user_code == kUserInit) {
        control->draw       = draw;
        control->frame_base = 0;
        load_progress_picture("pbrempt.pcx", empty);
        load_progress_picture("pbrfull.pcx", full);
    } else if (event->user_code == kUserDestroy) {
        free_console_picture(empty);
        free_console_picture(full);
    }
}

const GrpHeader* command_button_frames() {
    return card.frames;
}

const GrpHeader* command_icons() {
    return card.icons;
}

const uint8_t* command_icon_colour_row(int row) {
    return row >= 0 && row < 6 ? card.colour_rows[row] : nullptr;
}

// --- loading
// ------------------------------------------------------------------------------------------------

void command_card_load() {
    // Starts from an empty record without freeing what the old one held, so a card that is already
    // loaded has to be unloaded first.
    card              = CardState{};
    const char letter = console_race_letter();
    char       name[64];
    std::snprintf(name, sizeof name, "unit\\cmdbtns\\%ccmdbtns.grp", letter);
    card.frames = load_grp(name, kTag, __LINE__);
    // The mod's icons, when it draws any, in place of the classic picture.
    card.icons = static_cast<GrpHeader*>(
        console_art_frames(kConsoleIcon, load_grp("unit\\cmdbtns\\cmdicons.grp", kTag, __LINE__)));
    int32_t width  = 0;
    int32_t height = 0;
    load_pcx_fatal("unit\\cmdbtns\\vicon.pcx", nullptr, card.colour_rows, sizeof card.colour_rows, &width,
                   &height);
    std::snprintf(name, sizeof name, "rez\\statbtn%c.bin", letter);
    card.dialog = dialog_load(name, &load_file_whole, nullptr, kTag, __LINE__);
    mark_console_panel(card.dialog, true);
    // Opened last: the handlers installed on init draw with the frames, icons and colour rows, and
    // look the slots up through card.dialog, so these must be in place by now.
    dialog_open(card.dialog, command_card_proc);
}

void command_card_unload() {
    // The dialog closes while the pictures still exist, because its controls draw from them. The
    // final reset drops the pointers, so later calls find no card and return early.
    if (card.dialog != nullptr) {
        dialog_close(card.dialog);
    }
    if (card.frames != nullptr) {
        kovel_free(card.frames, kTag, __LINE__, 0);
    }
    if (card.icons != nullptr) {
        kovel_free(card.icons, kTag, __LINE__, 0);
    }
    free_console_picture(&card.progress_empty);
    free_console_picture(&card.progress_full);
    card = CardState{};
}

// --- choosing the set
// ---------------------------------------------------------------------------------------

void reset_button_set_choice() {
    // Works the forced and group sets out afresh from the state of the game. In a replay the
    // forced set is the paused or the playing card, so no group is looked for. Otherwise target
    // selection comes before placement, and both count only while something is selected.
    card.forced  = kSetNone;
    card.current = kSetNone;
    if (replay_playing) {
        card.forced = replay_playback_paused() ? kSetReplayPaused : kSetReplayPlaying;
    } else if (console_selection_count() > 0) {
        if (is_targeting()) {
            card.forced = kSetCancelTarget;
        } else if (is_placing_building()) {
            card.forced = kSetCancelPlace;
        }
    }
    card.group = kSetNone;
    if (console_selection_count() > 1 && !replay_playing) {
        choose_group_set();
    }
}

// Finds one set that suits a selection of several units. It expects card.group to be kSetNone on
// entry and leaves it so when the units agree, in which case the shown unit's own set is used.
void choose_group_set() {
    const CUnit* shown = shown_unit();
    if (shown == nullptr) {
        return;
    }
    const int max      = selection_maximum();
    CUnit**   list     = console_selection();
    uint16_t  s        = shown->button_set;
    int       race0    = 0;
    int       counted  = 0;
    int       with_8   = 0;
    int       with_200 = 0;
    bool      burrow   = false;
    for (int i = 0; i < max; ++i) {
        const CUnit* u = list[i];
        // When the selection may exceed 12 units, only those of the shown unit's type take part;
        // the total used at the end has to follow the same rule.
        if (u == nullptr || (max > 12 && u->unit_type != shown->unit_type)) {
            continue;
        }
        ++counted;
        if ((u->status & 0x4) == 0 && unit_race(u) == 0) {
            ++race0;
        }
        const uint16_t a = u->button_set;
        if (a != s) {
            const ButtonSet* sa   = button_set(a);
            const ButtonSet* ss   = button_set(s);
            // Two set numbers that share one button array give the same card and so count as
            // equal.
            const bool       same = sa != nullptr && ss != nullptr && sa->buttons == ss->buttons;
            if (same || (ss != nullptr && ss->connected == a)) {
                // nothing changes
            } else if (sa != nullptr && sa->connected == s) {
                card.group = a;
                s          = a;
            } else {
                card.group = kSetGroupMixed;
            }
        }
        const uint32_t flags = units_dat.flags[u->unit_type];
        burrow               = burrow || (flags & 0x100000) != 0;
        with_200 += (flags & 0x200) != 0 ? 1 : 0;
        with_8 += (flags & 0x8) != 0 ? 1 : 0;
    }
    if (card.group == kSetNone) {
        return;
    }
    // The special cards need every counted unit to carry the flag, and the first match wins: three
    // units out of three with flag 0x8 give set 245 even if all three also have 0x200. For set 247
    // one unit with flag 0x100000 is enough, but all must pass the race 0 test.
    const int n = max >= 13 ? counted : console_selection_count();
    if (with_8 == n) {
        card.group = kSetGroupWorkers;
    } else if (with_200 == n) {
        card.group = kSetGroupCloakers;
    } else if (burrow && race0 == n) {
        card.group = kSetGroupBurrow;
    }
}

// The forced value survives the update below, since outside replays only an unforced card is
// chosen afresh. Passing kSetNone therefore makes the update work out the card from the selection
// again.
void switch_button_set(uint16_t value, uint8_t) {
    card.forced = value;
    console_mark_dirty();
    command_card_update();
}

// --- the pass
// -----------------------------------------------------------------------------------------------

void command_card_update() {
    if (card.dialog == nullptr) {
        return;
    }
    // A forced set stays through dirty passes until something resets it. A replay is the
    // exception: its forced set is worked out each time, to follow pausing and resuming.
    if (console_card_dirty() && (card.forced == kSetNone || replay_playing)) {
        reset_button_set_choice();
    }
    const CUnit* shown = shown_unit();
    // Without a forced set, a group set or a shown unit, the current set simply stays.
    uint16_t     want  = card.current;
    if (card.forced != kSetNone) {
        want = card.forced;
    } else if (card.group != kSetNone) {
        want = card.group;
    } else if (shown != nullptr) {
        want = shown->button_set;
    }
    if (want != card.current) {
        card.current = want;
        console_mark_dirty();
    }
    // The cheap path: nothing is rebuilt, but a unit can change its order without marking the
    // console dirty, so the highlight is still checked.
    if (!console_card_dirty()) {
        if (remembered_order_of(shown) != card.remembered_order ||
            remembered_sub_order_of(shown) != card.remembered_sub) {
            highlight_order_button();
        }
        return;
    }
    command_card_rebuild();
    int mx = 0;
    int my = 0;
    dialog_cursor_position(&mx, &my);
    if (console_dialog_record.hud_design_active) {
        // The card a HUD design draws stands elsewhere than the classic one.
        mx = hud_mouse_record.classic_x;
        my = hud_mouse_record.classic_y;
    }
    DialogEvent at{};
    at.x           = static_cast<int16_t>(mx);
    at.y           = static_cast<int16_t>(my);
    const int slot = first_slot_at(&at);
    // Set directly instead of through hover_rule: a rebuild can put another button under a resting
    // pointer, and hover_rule would see the same control and keep the old tooltip.
    card.hovered   = slot != 0 ? slot_control(slot) : nullptr;
    if (card.hovered != nullptr) {
        show_button_tooltip(card.hovered);
    }
    highlight_order_button();
    // Cleared only after the rebuild, so marks made earlier in this pass are covered by it.
    console_clear_card_dirty();
}

// Walks slots and buttons side by side, so the buttons must be sorted by position and the slot
// controls by id. For positions 1, 1, 3 with conditions 1, 0, 1, slot 1 takes the first button,
// slot 2 skips the second and stays empty because 3 > 2, and slot 3 takes the third. A second
// non-zero button for position 1 would move on into slot 2.
void command_card_rebuild() {
    const ButtonSet*     set   = button_set(card.current);
    const CommandButton* b     = set != nullptr ? set->buttons : nullptr;
    const int            count = set != nullptr && b != nullptr ? static_cast<int>(set->count & 0xFFFF) : 0;
    int                  i     = 0;
    CUnit*               shown = shown_unit();
    const bool           foreign =
        shown != nullptr && !replay_playing && shown->owner != static_cast<uint8_t>(local_player_slot);
    for (DialogControl* c = card.dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->id <= 0) {
            break;
        }
        if (c->id > kSlots) {
            continue;
        }
        int r = 0;
        // A rebuild without a shown unit asks no condition about one: the slots stay empty (the replay
        // controls need no unit).
        if (shown != nullptr || replay_playing) {
            while (i < count) {
                r = b[i].condition(b[i].condition_value, static_cast<uint8_t>(local_player_slot), shown);
                if (r != 0) {
                    break;
                }
                ++i;
            }
        }
        // A button placed further along is not consumed: i stays on it and a later slot asks its
        // condition again. For a unit of another player every slot is hidden.
        if (foreign || i >= count || r == 0 || b[i].position > c->id) {
            control_hide(c);
            c->user       = nullptr;
            // 0xFFFF means no icon, so the next button put here differs from it and gets redrawn.
            c->frame_base = 0xFFFF;
            continue;
        }
        // The const is dropped because the disabled text may be written below, straight into the
        // record of the set.
        CommandButton* shown_button = const_cast<CommandButton*>(&b[i]);
        c->user                     = shown_button;
        if (shown_button->icon != c->frame_base) {
            c->frame_base = shown_button->icon;
            control_invalidate(c);
            control_send_user_event(c, kUserCodeIcon, 0);
        }
        control_show(c);
        if (r < 0) {
            control_disable(c);
            // The error code comes from the condition asked last, which is this button's, so it
            // must be read before the loop asks another.
            if (last_requirement_error() == 21) {
                shown_button->disabled_text = 762;
            }
        } else {
            control_enable(c);
        }
        ++i;
    }
}

// Finds the slot whose icon stands for the unit's current order. It relies on the icons the
// rebuild stored, and so runs after it.
void highlight_order_button() {
    const CUnit* shown    = shown_unit();
    card.remembered_order = remembered_order_of(shown);
    card.remembered_sub   = remembered_sub_order_of(shown);
    int icon              = 0xFFFF;
    if (shown != nullptr) {
        icon = orders_dat.highlight[shown->order_id];
        const int sub_icon =
            shown->subunit != nullptr ? orders_dat.highlight[shown->subunit->order_id] : 0xFFFF;
        // The subunit's order decides when the unit's own has no icon, or when that icon is 229
        // and the subunit has one.
        if (icon == 0xFFFF || (icon == 229 && sub_icon != 0xFFFF)) {
            icon = sub_icon;
        }
    }
    card.highlighted_icon = -1;
    if (card.dialog == nullptr || icon == 0xFFFF) {
        return;
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
        DialogControl* c = slot_control(slot);
        if (c != nullptr && (c->flags & kCtrlVisible) != 0 && c->frame_base == icon) {
            control_invalidate(c);
            card.highlighted_icon = icon;
            return;
        }
    }
}

// --- tooltips
// -----------------------------------------------------------------------------------------------

void show_button_tooltip(DialogControl* c) {
    if (c == nullptr) {
        // With null only the refused slot is repainted; hiding the text and costs is left to the
        // caller.
        if (card.disabled_hovered != nullptr) {
            control_invalidate(card.disabled_hovered);
            card.disabled_hovered = nullptr;
        }
        return;
    }
    const CommandButton* b = button_of(c);
    if (b == nullptr || (c->flags & kCtrlVisible) == 0) {
        return;
    }
    const char* t = stat_txt_string(b->enabled_text);
    clear_costs();
    if ((c->flags & kCtrlDisabled) == 0) {
        // Taking the focus marks the button as the one under the pointer; leave_card gives it up
        // again.
        dialog_set_focus(c);
        if (t == nullptr) {
            hide_tooltip();
            return;
        }
        fill_costs(*b, cost_kind_of(t));
        std::string text = hotkeys_button_text(b->enabled_text, b->position, t, replay_playing);
        if (card.costs.level_line != 0) {
            const char* level = stat_txt_string(795);
            char        line[128];
            // Adds the level as a second line. The buffer holds 127 characters, and anything
            // longer is cut off.
            std::snprintf(line, sizeof line, "%s\n%s %d", text.c_str(), level != nullptr ? level : "",
                          card.costs.level_line);
            text = line;
        }
        show_tooltip_text(c, text);
        return;
    }
    card.disabled_hovered = c;
    if (b->disabled_text == 0) {
        hide_tooltip();
        return;
    }
    uint16_t number = b->disabled_text;
    if (cost_kind_of(t) == 2 && shown_unit() != nullptr) {
        // Refusal texts of upgrades stand in a row, one for each level: text 800 with the owner at
        // level 2 shows text 802.
        number = static_cast<uint16_t>(number + get_upgrade_level(shown_unit()->owner, b->action_value));
    }
    const char* d = stat_txt_string(number);
    if (d == nullptr) {
        hide_tooltip();
        return;
    }
    show_tooltip_text(c, d);
}

// The index counts from 0, so index 0 is slot 1, and a negative one hides the tooltip. It answers
// false for an empty or hidden slot and then leaves the present tooltip alone.
bool hud_select_tooltip_button(int index) {
    if (index < 0) {
        hide_tooltip();
        clear_costs();
        return true;
    }
    DialogControl* c = slot_control(index + 1);
    if (c == nullptr || (c->flags & kCtrlVisible) == 0 || c->user == nullptr) {
        return false;
    }
    card.hovered = c;
    show_button_tooltip(c);
    return true;
}

// --- input
// --------------------------------------------------------------------------------------------------

int command_card_key(DialogEvent* event) {
    // A held key runs its button once, as repeats are dropped here.
    if ((event->key_flags & kKeyFlagRepeat) != 0) {
        return 0;
    }
    const int key = std::tolower(event->key & 0xFF);
    for (int slot = 1; slot <= kSlots; ++slot) {
        DialogControl*       c = slot_control(slot);
        const CommandButton* b = button_of(c);
        // Refused buttons are passed over, so an enabled button further on with the same letter
        // can still answer.
        if (c == nullptr || b == nullptr || (c->flags & kCtrlVisible) == 0 ||
            (c->flags & kCtrlDisabled) != 0) {
            continue;
        }
        if (button_hotkey(*b) == key) {
            dialog_found_control = c;
            return control_send_user_event(c, kUserClick, 0);
        }
    }
    const CUnit* shown = shown_unit();
    // When the types are mixed and the card lacks a button for the key, the attack key of the
    // mixed group's set still works. It applies only to own units outside replays, and not while a
    // set is forced.
    if (selection_has_mixed_types() && !replay_playing && card.forced == kSetNone && shown != nullptr &&
        shown->owner == static_cast<uint8_t>(local_player_slot)) {
        const ButtonSet* mixed = button_set(kSetGroupMixed);
        for (uint32_t i = 0; mixed != nullptr && i < (mixed->count & 0xFFFF); ++i) {
            const CommandButton& b = mixed->buttons[i];
            if (b.action != classic_routine_as<ButtonAction>(kAttackAction, RoutineKind::kButtonAction)) {
                continue;
            }
            if (button_hotkey(b) != key) {
                return 0;
            }
            CUnit** list = console_selection();
            for (int s = 0; s < selection_maximum(); ++s) {
                // The condition is put to each selected unit in turn, not just to the shown one.
                // The first that passes runs the action, once for the whole selection.
                if (list[s] != nullptr &&
                    b.condition(b.condition_value, static_cast<uint8_t>(local_player_slot), list[s]) > 0) {
                    b.action(b.action_value, shift_state());
                    return 1;
                }
            }
            return 0;
        }
    }
    return 0;
}

int command_card_proc(DialogControl* dialog, DialogEvent* event) {
    switch (event->type) {
        case kEventKeyDown:
        // Hotkeys arrive as character events; the raw key events end here without reaching
        // dialog_proc.
        case kEventKeyRepeat:
            return 0;
        case kEventMouseMove:
            hover_rule(event);
            break;
        case kEventChar:
            return command_card_key(event);
        case kEventUser:
            if (event->user_code == kUserInit) {
                // The handlers go by control id: the first nine serve slots 1 to 9, the tenth the
                // progress bar.
                static const ControlProc handlers[kProgressId] = {
                    command_button_proc, command_button_proc,  command_button_proc, command_button_proc,
                    command_button_proc, command_button_proc,  command_button_proc, command_button_proc,
                    command_button_proc, command_progress_proc};
                dialog_set_control_handlers(dialog, handlers, kProgressId);
                console_part_copy_background(dialog);
            } else if (event->user_code == kUserQuery) {
                return 1;
            }
            break;
        default:
            break;
    }
    return dialog_proc(dialog, event);
}

int command_button_proc(DialogControl* control, DialogEvent* event) {
    switch (event->type) {
        case kEventMouseMove:
            // A slot can still receive moves after the pointer has left it, so its id is checked
            // against the slot really under the pointer.
            if (game_paused || first_slot_at(event) != control->id) {
                card.hovered = nullptr;
                hide_tooltip();
                clear_costs();
            } else if (card.hovered != control) {
                card.hovered = control;
                show_button_tooltip(control);
            }
            return 1;
        case kEventLeftDown:
        case kEventLeftDouble:
            if ((control->flags & kCtrlDisabled) != 0) {
                return 0;
            }
            break;
        case kEventLeftUp: {
            // The type's own procedure goes first because it may carry out the click and change
            // the card; the hover check then sees the slots as they are afterwards.
            control_type_proc(control->type)(control, event);
            hover_rule(event);
            return 1;
        }
        case kEventUser:
            if (event->user_code == kUserActivate) {
                const CommandButton* b = button_of(control);
                if (b != nullptr) {
                    // Clicks and hotkeys both end here, and Shift is read at this moment rather
                    // than when the button was pressed.
                    b->action(b->action_value, shift_state());
                }
                return 1;
            }
            if (event->user_code == kUserQuery && (control->flags & kCtrlDisabled) != 0) {
                return 1;
            }
            if (event->user_code == kUserInit) {
                // Slots start hidden and without an icon until the first rebuild fills them.
                control->frame_base = 0xFFFF;
                control->draw       = draw_command_button;
                control_hide(control);
            }
            break;
        default:
            break;
    }
    return control_type_proc(control->type)(control, event);
}

int command_progress_proc(DialogControl* control, DialogEvent* event) {
    progress_bar_event(control, event, draw_command_progress, &card.progress_empty, &card.progress_full);
    return control_type_proc(control->type)(control, event);
}

// --- drawing
// ------------------------------------------------------------------------------------------------

int command_card_slot_colour_row(int slot) {
    // Refused is tested before pressed or highlighted, so a refused button keeps row 1 even when
    // its icon matches the current order. An unknown slot gets the normal row.
    const DialogControl* c = slot_control(slot);
    if (c == nullptr) {
        return 0;
    }
    if ((c->flags & kCtrlDisabled) != 0) {
        return 1;
    }
    if ((c->flags & kCtrlPressed) != 0 ||
        (card.highlighted_icon >= 0 && c->frame_base == card.highlighted_icon)) {
        return 2;
    }
    return 0;
}

void draw_command_button(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    const bool pressed = (control->flags & kCtrlPressed) != 0;
    const int  x       = control->rect.left + x_offset;
    const int  y       = control->rect.top + y_offset;
    if (!replay_playing && !console_panel_skipped(dialog_of(control)) && card.frames != nullptr) {
        draw_frame_into_target(card.frames, pressed ? 1 : 0, x, y, clip);
    }
    const int row = command_card_slot_colour_row(control->id);
    // The button frame above is drawn with the unchanged table; only the icon may see the row, so
    // the copy has to stand between the two draws.
    std::memcpy(draw_remap, card.colour_rows[row], 16);
    // A mod's own picture of the icon is drawn by the HD console instead.
    if (card.icons != nullptr && control->frame_base != 0xFFFF &&
        !console_state_calls.mod_picture_replaces_classic(0, control->frame_base)) {
        // Centres the icon, rounding an odd remainder up: a slot 37 wide with an icon 34 wide
        // gives (37 - 34 + 1) / 2 = 2. A pressed button moves it one pixel right and down.
        int ix = x + (rect_width(control->rect) - card.icons->width + 1) / 2;
        int iy = y + (rect_height(control->rect) - card.icons->height + 1) / 2;
        if (pressed) {
            ++ix;
            ++iy;
        }
        draw_frame_into_target(card.icons, control->frame_base, ix, iy, clip);
    }
    // The table is shared by other drawing, so its first 16 entries go back to mapping each colour
    // to itself, whether or not an icon was drawn.
    for (int i = 0; i < 16; ++i) {
        draw_remap[i] = static_cast<uint8_t>(i);
    }
}

// --- state
// --------------------------------------------------------------------------------------------------

DialogControl* command_card_dialog() {
    return card.dialog;
}
uint16_t command_card_current_set() {
    return card.current;
}
uint16_t command_card_forced_set() {
    return card.forced;
}
uint16_t command_card_group_set() {
    return card.group;
}
int command_card_highlighted_icon() {
    return card.highlighted_icon;
}
const CommandButton* command_card_slot_button(int slot) {
    const DialogControl* c = slot_control(slot);
    // Answers null for a hidden slot as well as for an empty one.
    return c != nullptr && (c->flags & kCtrlVisible) != 0 ? button_of(c) : nullptr;
}
const TooltipCosts& command_card_tooltip_costs() {
    return card.costs;
}
const char* command_card_tooltip_text() {
    // Points into the record's own string: empty when no tooltip is shown, and valid only until
    // the tooltip next changes.
    return card.tooltip.c_str();
}
