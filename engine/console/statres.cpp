/*
 * Runs the console's resource line: a dialog whose labels show supply, gas and minerals, plus a
 * countdown text. Loading opens the dialog, its init event binds a record to each label and starts
 * a timer, and each tick reads the player tables and writes changed numbers into the records.
 * Drawing then takes the icon from the label's frame_base and the text from the control. The
 * single static line object holds the icons, the records and the rolled numbers, so the dialog
 * must be closed before that object is reset.
 */
#include "console/statres.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/input_events.h"
#include "base/local_player.h"
#include "console/console_state_record.h"
#include "console/statcmd.h"
#include "console/status.h"
#include "dialogs/dlg.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "port/base/port_alloc.h"
#include "sprites/gamepics.h"
#include "sprites/grp.h"
#include "units/core/CUnitSelect.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "video/font.h"
#include "video/vidblit.h"

namespace {

constexpr const char* kTag             = "statres.cpp";
constexpr uint32_t    kPartDialogFlags = 0x30002000;
constexpr int         kLabels          = 6;
constexpr int         kBarEmptyIcon    = 10;
constexpr int         kBarFullIcon     = 11;
constexpr int         kNeutralPlayer   = 11;
constexpr int         kIconGap         = 2;
constexpr char        kSupplyEnough    = 7;  // colour codes of the supply text
constexpr char        kSupplyShort     = 6;
constexpr size_t      kCountdownLength = 32;

// A label's record: the value it shows (supply: used << 16 | available) and its text.
struct LabelRecord {
    uint32_t value;
    char     text[32];
};

struct ResourceLine {
    DialogControl* dialog = nullptr;
    GrpHeader*     icons  = nullptr;
    LabelRecord    labels[kLabels]{};
    // The rolled numbers on screen, which lag behind the player tables while a roll is under way.
    int32_t        shown_minerals = 0;
    int32_t        shown_gas      = 0;
    int            watched        = -1;
    // The player of the previous completed refresh; a difference from the current one makes the
    // numbers jump.
    int            watched_last   = -1;
    char           countdown[kCountdownLength]{};
};

// Control user pointers point into this object's labels, so it must outlive the open dialog.
ResourceLine line;

LabelRecord* record_of(DialogControl* control) {
    return static_cast<LabelRecord*>(control->user);
}

// The next label of the walk: controls without a record (the countdown) are passed over.
DialogControl* next_label(DialogControl* control) {
    // Null is accepted, so a caller may pass label->next at the end of the list and get null back.
    while (control != nullptr && control->user == nullptr) {
        control = control->next;
    }
    return control;
}

void show_supply(DialogControl* label, int race, int player) {
    LabelRecord*   record    = record_of(label);
    const int32_t  used      = player_supply_used(race, player);
    const int32_t  available = player_supply_available(race, player);
    // The mask keeps the sign bits of a negative available supply out of the used half. Used 17
    // and available 20 give 17 * 65536 + 20 = 1114132.
    const uint32_t pair = (static_cast<uint32_t>(used) << 16) | (static_cast<uint32_t>(available) & 0xFFFF);
    const uint16_t icon = static_cast<uint16_t>(kResourceIconSupply + race);
    control_show(label);
    // The icon is compared too, because the same label can pass to another race that has equal
    // numbers.
    if (label->text != nullptr && record->value == pair && label->frame_base == icon) {
        return;
    }
    record->value     = pair;
    label->frame_base = icon;
    // Supply is counted in halves and both numbers round up, while the colour compares the raw
    // counts. Used 17 of 20 reads 9/10 in colour 7; used 20 of 19 reads 10/10 but in colour 6.
    std::snprintf(record->text, sizeof record->text, "%c%d/%d",
                  available >= used ? kSupplyEnough : kSupplyShort, (used + 1) / 2, (available + 1) / 2);
    control_set_text(label, record->text);
}

void roll(DialogControl* label, int32_t value, int32_t* shown, bool jump, int icon) {
    LabelRecord* record = record_of(label);
    control_show(label);
    // Matching the rolled number is not enough to skip the work: the label may have shown
    // something else before, so its own record, text and icon must match as well.
    if (label->text != nullptr && label->text[0] != 0 && value == *shown &&
        static_cast<uint32_t>(value) == record->value && label->frame_base == icon) {
        return;
    }
    if (value != *shown) {
        *shown = jump ? value : resource_roll_step(*shown, value);
    }
    record->value     = static_cast<uint32_t>(*shown);
    label->frame_base = static_cast<uint16_t>(icon);
    std::snprintf(record->text, sizeof record->text, "%d", *shown);
    control_set_text(label, record->text);
}

// The player a replay's line follows: the owner of the shown unit or of the selection copy's first unit;
// -1 when nothing is selected or the owner is neutral.
int replay_watched_player() {
    const CUnit* unit = console_shown_unit();
    if (unit == nullptr) {
        unit = console_selection()[0];
    }
    if (unit == nullptr || unit->owner == kNeutralPlayer) {
        return -1;
    }
    return unit->owner;
}

}  // namespace

// The extra one guarantees progress when the division gives 0, and the step never overshoots. From
// 0 toward 50 the first ticks show 4 and 7; from 50 toward 0 the first shows 46, since the
// division truncates toward zero.
int32_t resource_roll_step(int32_t shown, int32_t value) {
    if (value > shown) {
        return shown + (value - shown) / 16 + 1;
    }
    if (value < shown) {
        return shown + (value - shown) / 16 - 1;
    }
    return shown;
}

void resources_load() {
    line.icons          = load_grp("game\\icons.grp", kTag, __LINE__);
    line.shown_minerals = 0;
    line.shown_gas      = 0;
    line.watched        = -1;
    // The local player is watched from the start, so a new game's numbers roll up from 0.
    line.watched_last = local_player_slot;
    line.dialog       = dialog_load("rez\\statres.bin", &load_file_whole, nullptr, kTag, __LINE__);
    mark_console_panel(line.dialog, true);
    dialog_open(line.dialog, resources_proc);
}

// Closes the dialog first, while the icons and records its labels use still exist. The final reset
// clears the pointers, so a second call does nothing and resource_icons returns null.
void resources_unload() {
    if (line.dialog != nullptr) {
        dialog_close(line.dialog);
    }
    if (line.icons != nullptr) {
        kovel_free(line.icons, kTag, __LINE__, 0);
    }
    line = ResourceLine{};
}

void resources_set_countdown_text(const char* text) {
    DialogControl* countdown =
        line.dialog != nullptr ? dialog_find_control(line.dialog, kResourceCountdown) : nullptr;
    if (countdown == nullptr) {
        return;
    }
    // The control is given the copy in line, so the caller's buffer need not outlive the call.
    // Null text becomes an empty string.
    std::snprintf(line.countdown, sizeof line.countdown, "%s", text != nullptr ? text : "");
    control_show(countdown);
    control_set_text(countdown, line.countdown);
}

void resources_hide_countdown() {
    if (DialogControl* countdown =
            line.dialog != nullptr ? dialog_find_control(line.dialog, kResourceCountdown) : nullptr) {
        control_hide(countdown);
    }
}

void resources_refresh() {
    if (line.dialog == nullptr) {
        return;
    }
    DialogControl* first = dialog_find_control(line.dialog, 1);
    if (first == nullptr) {
        return;
    }
    // The watched player is passed down; the local player stays who it is.
    int player = local_player_slot;
    if (replay_playing) {
        player = replay_watched_player();
        // This return comes before watched and watched_last are written, so selecting a unit of
        // the same player again rolls on from the old numbers instead of jumping.
        if (player < 0) {
            control_hide(first);
            return;
        }
    }
    line.watched      = player;
    // Must be computed before watched_last is overwritten. With 50 shown and 800 to reach, a new
    // player shows 800 at once, while the same player shows 50 + 46 + 1 = 97.
    const bool jump   = player != line.watched_last;
    line.watched_last = player;

    // Labels are handed out in list order without gaps, so what a label shows depends on how many
    // races have supply. With one such race the first label is supply, the second gas and the
    // third minerals; with three, gas moves to the fourth.
    DialogControl* label = next_label(first);
    for (int race = 0; race < 3 && label != nullptr; ++race) {
        // A race without available supply uses up no label.
        if (player_supply_available(race, player) != 0) {
            show_supply(label, race, player);
            label = next_label(label->next);
        }
    }
    if (label != nullptr) {
        roll(label, *player_gas_entry(player_gas, player), &line.shown_gas, jump,
             kResourceIconGas + local_race);
        label = next_label(label->next);
    }
    if (label != nullptr) {
        roll(label, *player_minerals_entry(player_minerals, player), &line.shown_minerals, jump,
             kResourceIconMinerals);
        label = label->next;
    }
    for (; label != nullptr; label = label->next) {
        // Hides unused labels left from an earlier refresh that needed more of them. The id test
        // spares the countdown, whose id is negative, and the bar.
        if (label->id >= 1 && label->id < kResourceBar) {
            control_hide(label);
        }
    }
}

namespace {

void refresh_timer(DialogControl*, uint16_t) {
    resources_refresh();
}

}  // namespace

int resources_proc(DialogControl* dialog, DialogEvent* event) {
    switch (event->type) {
        case kEventKeyUp:
        case kEventLeftUp:
        case kEventRightUp:
        case kEventMiddleDown:
        case kEventMiddleUp:
        case kEventMiddleDouble:
        case kEventTimer:
            return dialog_proc(dialog, event);
        case kEventUser:
            break;
        default:
            return 0;  // clicks and keys go through to the game view
    }
    switch (event->user_code) {
        case kUserInit: {
            dialog->flags |= kPartDialogFlags;
            static const ControlProc handlers[kLabels] = {resource_label_proc, resource_label_proc,
                                                          resource_label_proc, resource_label_proc,
                                                          resource_label_proc, resource_label_proc};
            dialog_set_control_handlers(dialog, handlers, kLabels);
            // The background has to be cut during init, because console_load frees the console
            // picture after its parts are opened.
            console_part_copy_background(dialog);
            dialog_set_timer(dialog, kResourceTimer, kResourceRefreshMs, refresh_timer);
            if (DialogControl* bar = dialog_find_control(dialog, kResourceBar)) {
                control_hide(bar);
                // The record is bound by the bar's own init event, so it may not exist yet at this
                // point.
                if (bar->user != nullptr) {
                    record_of(bar)->value = 0;
                }
            }
            break;
        }
        case kUserDestroy:
            dialog_kill_timer(dialog, kResourceTimer);
            break;
        case kUserQuery:
            return 0;  // the line never takes the mouse
        default:
            break;
    }
    // Init and destroy also end here, so the framework's own handling runs after the line's.
    return dialog_proc(dialog, event);
}

int resource_label_proc(DialogControl* control, DialogEvent* event) {
    // Controls outside ids 1 to 6 keep a null user pointer, which is how next_label recognises
    // what to pass over.
    if (event->type == kEventUser && event->user_code == kUserInit && control->id >= 1 &&
        control->id <= kLabels) {
        // Ids start at 1 and the array at 0, so label 3 uses labels[2]. Clearing the record drops
        // values from an earlier opening.
        LabelRecord* record = &line.labels[control->id - 1];
        *record             = LabelRecord{};
        control->user       = record;
        control->draw       = draw_resource_label;
        control->frame_base = control->id == kResourceBar ? kBarEmptyIcon : 0;
    }
    return label_proc(control, event);
}

// The line keeps ownership: callers must not free the icons or hold the pointer past
// resources_unload.
const GrpHeader* resource_icons() {
    return line.icons;
}

void draw_resource_icon_at(DialogControl* control, int frame, int x_offset, int y_offset,
                           const DlgRect* clip) {
    if (line.icons == nullptr) {
        return;
    }
    // Centres by the height of the whole icon set, not of the single frame, so frames keep their
    // relative positions. A control 20 high with icons 14 high starts 3 rows down.
    const int y = control->rect.top + y_offset + (rect_height(control->rect) - line.icons->height) / 2;
    draw_frame_into_target(line.icons, frame, control->rect.left + x_offset, y, clip);
}

void draw_console_text(DialogControl* control, const char* text, int font, uint8_t flags, int colour, int x,
                       int y, int x_offset, int y_offset) {
    // The range test must precede the slot lookup. A font slot that is not loaded draws nothing.
    if (text == nullptr || text[0] == 0 || font < 0 || font >= kFontSlots || font_slots[font] == nullptr) {
        return;
    }
    set_classic_font(font_slots[font]);
    set_classic_text_colour(colour);
    set_text_format(flags);
    // Only the rectangle is moved by the offsets here; x and y must already include them.
    const DlgRect box{static_cast<int16_t>(control->rect.left + x_offset),
                      static_cast<int16_t>(control->rect.top + y_offset),
                      static_cast<int16_t>(control->rect.right + x_offset),
                      static_cast<int16_t>(control->rect.bottom + y_offset)};
    draw_text_in(text, x, y, box);
}

void draw_resource_label(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    draw_resource_icon_at(control, control->frame_base, x_offset, y_offset, clip);
    // Without icons the label draws no text either, since the text position is measured from the
    // icon frame.
    if (line.icons == nullptr) {
        return;
    }
    GrpFrame  first{};
    uint16_t  w = 0, h = 0;
    const int x = control->rect.left + x_offset;
    grp_frame_info(line.icons, control->frame_base, &first, &w, &h);
    // Text or bar starts just past the icon's visible pixels: left edge 100, frame offset 1 and
    // width 14 give 100 + 1 + 14 + 2 = 117.
    const int after = x + first.x + first.width + kIconGap;
    if (control->id == kResourceBar) {
        GrpFrame full{};
        grp_frame_info(line.icons, kBarFullIcon, &full, &w, &h);
        const LabelRecord* record = record_of(control);
        // The bar's value is a fraction of 256: 128 with a picture 60 wide fills 30 pixels.
        const int filled = record != nullptr ? full.width * static_cast<int>(record->value) / 256 : 0;
        const int y = control->rect.top + y_offset + (rect_height(control->rect) - line.icons->height) / 2;
        // The full picture's left part, then colour 0 over the rest of its width.
        const DlgRect part{static_cast<int16_t>(after), static_cast<int16_t>(y),
                           static_cast<int16_t>(after + filled - 1),
                           static_cast<int16_t>(y + line.icons->height - 1)};
        DlgRect       bounded = part;
        if (clip != nullptr) {
            bounded.left   = std::max(bounded.left, clip->left);
            bounded.top    = std::max(bounded.top, clip->top);
            bounded.right  = std::min(bounded.right, clip->right);
            bounded.bottom = std::min(bounded.bottom, clip->bottom);
        }
        if (filled > 0) {
            // Subtracting the frame's own offset puts its first visible column at the bar's start;
            // the bounds then cut it at the filled width.
            draw_frame_into_target(line.icons, kBarFullIcon, after - full.x, y, &bounded);
        }
        if (filled < full.width) {
            // The drawing colour is shared global state, so it is put back after the fill.
            const uint8_t saved = drawing_colour;
            drawing_colour      = 0;
            draw_filled_rows(after + filled, y + full.y, full.width - filled, full.height);
            drawing_colour = saved;
        }
        return;
    }
    draw_console_text(control, control->text, kConsoleTextFont, kConsoleTextFlags, kConsoleTextColour, after,
                      control->rect.top + y_offset, x_offset, y_offset);
}

DialogControl* resources_dialog() {
    return line.dialog;
}

int32_t resources_shown_minerals() {
    return line.shown_minerals;
}

int32_t resources_shown_gas() {
    return line.shown_gas;
}

// Stays -1 after loading until a refresh finds a player to follow.
int resources_watched_player() {
    return line.watched;
}
