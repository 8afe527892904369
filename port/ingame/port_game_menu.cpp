/*
 * Shows the in-game menu over a running game and carries out what the player picks. One model,
 * `menu`, holds a stack of panels with the visible one at its back, the texts those panels copied
 * when they opened, and at most one pending action. Drawing turns input into a request;
 * game_menu_open_hook takes that request later and hands it to carry_out. Panels open through the
 * engine's dialog hook, another panel or an environment variable. Closing is asked of the engine
 * by command, and game_menu_close_all, listening for its menus-closed event, empties the stack.
 */
#include "port/ingame/port_game_menu.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "engine/base/classic_options.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/end_dialogs.h"
#include "engine/dialogs/game_dialog_events.h"
#include "engine/dialogs/help.h"
#include "engine/dialogs/ingame_dialogs.h"
#include "engine/game/game_loop.h"
#include "engine/menus/tips.h"
#include "engine/video/vidinimo.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "port/base/port_cp949.h"
#include "port/base/port_front_log.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/replay/port_game_record.h"
#include "port/replay/port_observe_mode.h"
#include "port/shell/port_front_shell.h"
#include "port/shell/port_home.h"
#include "port/shell/port_loadsave.h"
#include "port/window/port_present.h"

// Several files may lead to one panel, as quit2mnu.bin and quitrepl.bin do, and lookups by name or
// panel take the first row that matches. The kGameMenuOptions rows are found too, but
// game_menu_panel_shown refuses them, so game_menu_take_dialog leaves those files to the engine.
const GameMenuDialogRow kGameMenuDialogRows[kGameMenuDialogRowCount] = {
    {"rez\\gamemenu.bin", "menu", kGameMenuMain, nullptr},
    {"rez\\abrtmenu.bin", "end", kGameMenuEnd, nullptr},
    {"rez\\restart.bin", "restart", kGameMenuRestart, nullptr},
    {"rez\\quit2mnu.bin", "quit", kGameMenuQuit, nullptr},
    {"rez\\quitrepl.bin", "quit", kGameMenuQuit, nullptr},
    {"rez\\quit.bin", "exit", kGameMenuExit, nullptr},
    {"rez\\helpmenu.bin", "help", kGameMenuHelp, nullptr},
    {"rez\\help.bin", "keys", kGameMenuKeys, nullptr},
    {"rez\\tips_dlg.bin", "tips", kGameMenuTips, nullptr},
    {"rez\\objctdlg.bin", "objectives", kGameMenuObjectives, nullptr},
    {"rez\\options.bin", "options", kGameMenuOptions, nullptr},
    {"rez\\spd_dlg.bin", "speed", kGameMenuOptions, "game"},
    {"rez\\snd_dlg.bin", "sound", kGameMenuOptions, "sound"},
    {"rez\\video.bin", "video", kGameMenuOptions, "graphics"},
    {"rez\\netdlg.bin", "network", kGameMenuOptions, "game"},
    {"rez\\savegame.bin", "save", kGameMenuSave, nullptr},
    {"rez\\loadgame.bin", "load", kGameMenuLoad, nullptr},
    {"rez\\wmission.bin", "victory", kGameMenuVictory, nullptr},
    {"rez\\lmission.bin", "defeat", kGameMenuDefeat, nullptr},
    {"rez\\allyfltr.bin", "allies", kGameMenuAlliances, nullptr},
    {"rez\\teamfltr.bin", "allies", kGameMenuAlliances, nullptr},
    {"rez\\msgfltr.bin", "messages", kGameMenuMessaging, nullptr},
};

// Indexed by the number end_panel_kind gives, so the order is fixed. setup_panel falls back to
// rows 0 and 5, and the last row has no text of its own because end_panel asks observe_end_text
// for it.
const GameMenuEndRow kGameMenuEndRows[kGameMenuEndRowCount] = {
    {"Victory", "Congratulations! You are victorious!", "Victory", 'V'},
    {"Victory", "Congratulations! You are victorious!", "End Mission", 'E'},
    {"Draw", "The game ended in a draw.", "OK", 'O'},
    {"Disconnected", "You were disconnected.", "OK", 'O'},
    {"Replay", "The replay has finished.", "Exit Replay", 'E'},
    {"Defeat", "You failed to achieve victory!", "OK", 'O'},
    {"Game Over", nullptr, "Leave Game", 'L'},
};

namespace {

constexpr int32_t     kInGameState          = 3;
// Counted from the first pass that finds the game running, not from the start of the process.
constexpr uint64_t    kOpenDelayMs          = 3000;
// list_panel leaves out shown items beyond this number.
constexpr int32_t     kMostListItems        = 10;
constexpr float       kKeyColumnGap         = 40;
constexpr float       kKeyRowHeight         = 27;
constexpr float       kKeyBlankHeight       = 12;
constexpr float       kKeyCellWidth         = 200;
constexpr uint32_t    kColourBright         = 0xFFFFFF;
constexpr uint32_t    kColourBody           = 0x3DABE6;
constexpr uint32_t    kColourHeading        = 0xC6F0FF;
constexpr uint32_t    kColourLabel          = 0x9ECCF3;
constexpr uint32_t    kColourDisabled       = 0x39506D;
// Element indices for the two fixed rows, which have to differ from those of the named recipients
// counted from 0. They are not the values sent; those are kPanelSelectAllies and kPanelSelectAll.
constexpr int32_t     kRecipientAlliesRow   = 8;
constexpr int32_t     kRecipientEveryoneRow = 9;
constexpr uint32_t    kCommandOpened        = 0;
constexpr uint32_t    kCommandClosed        = 1;
constexpr const char* kOpenVariable         = "VANTRELL_GAME_MENU_OPEN";
// The position in kGameMenuEndRows whose second button reads "Keep Watching" with the key K.
constexpr int32_t     kObserverEndRow       = 6;

// An empty stack means the menu is closed. The game's pass, the drawing and the input handler all
// work on this one model.
GameMenuModel menu;

// VANTRELL_GAME_MENU_OPEN acts once per process: read at the first pass, used when its deadline passes.
struct OpenRequest {
    bool        read = false;
    // Also set when the variable is absent, so later passes stop at the first test.
    bool        used = false;
    std::string value;
    // 0 means that no countdown is running.
    uint64_t    deadline = 0;
};
OpenRequest open_request;
uint64_t (*menu_clock)() = nullptr;

uint64_t now_ms() {
    return menu_clock != nullptr ? menu_clock() : plat::tick_count_ms();
}

// Sizes set directly on a layout go through here; the numbers given to drop_menu, ui_padding and
// ui_text are passed unconverted.
float d(float design) {
    return ui_px(ui_scale(design));
}

PortColour colour(uint32_t rgb) {
    return theme_palette_colour(rgb, 1);
}

bool menu_open() {
    return !menu.stack.empty();
}

int32_t top_panel() {
    return menu.stack.empty() ? -1 : menu.stack.back();
}

// The menu draws over a game this copy shows on the GPU presenter with the new menus on; anywhere else the
// engine's classic dialogs stay.
bool menu_may_show() {
    return program_state == kInGameState && front_menus_enabled() && gpu_presenter_active();
}

// The counterpart of setup_panel: it unloads or closes what that opened. Panels that only copied
// data into `menu` need nothing here. It leaves the stack to its caller.
void release_panel(int32_t panel) {
    switch (panel) {
        case kGameMenuKeys:
            help_unload();
            break;
        case kGameMenuTips:
            tips_unload();
            break;
        case kGameMenuSave:
        case kGameMenuLoad:
            // The dialog may have closed itself before the menu goes back from its panel, so it is
            // closed only if still open.
            if (is_load_save_open()) {
                close_load_save_dialog();
            }
            break;
        case kGameMenuVictory:
        case kGameMenuDefeat:
            // Gone unanswered (another dialog took its place): the engine may offer it again.
            clear_end_dialog_open();
            break;
        default:
            break;
    }
}

const char* end_panel_name(int32_t panel) {
    return panel == kGameMenuVictory ? "victory" : "defeat";
}

// Each panel is popped before its release, so code reached from the release sees a stack without
// it. The engine is not told here; callers that need that send the command themselves.
void release_all() {
    while (!menu.stack.empty()) {
        const int32_t panel = menu.stack.back();
        menu.stack.pop_back();
        release_panel(panel);
    }
    // game_menu_open also comes through here when it replaces panels, and has to set this to true
    // again afterwards.
    new_menu_record.open = false;
}

// tips_panel draws these copies, so this has to run after each change of the tip or of the option
// bit, or the panel keeps showing the old state.
void read_tip() {
    menu.tip             = locale_lines_to_utf8(current_tip_text());
    menu.tips_at_startup = (classic_options.flags & kOptionTips) != 0;
}

// Prepares what a panel draws from, once, when it opens. `from_engine` matters only to the tips;
// panels without a case here need no preparation.
void setup_panel(int32_t panel, bool from_engine) {
    switch (panel) {
        case kGameMenuKeys:
            game_menu_build_keys();
            break;
        case kGameMenuTips:
            // Opened by the engine, the panel is in game as the engine's opening said (not at a game's
            // start).
            tips_prepare(from_engine ? tips_were_opened_in_game() : true);
            read_tip();
            break;
        case kGameMenuObjectives: {
            const char* text = objectives_text();
            menu.objectives  = locale_lines_to_utf8(text != nullptr ? text : "");
            break;
        }
        case kGameMenuSave:
        case kGameMenuLoad:
            open_load_save_in_game(panel == kGameMenuSave);
            break;
        case kGameMenuAlliances:
            fill_alliance_panel(&menu.alliances);
            // Both lists are emptied first, since a panel opened again would otherwise add to the
            // old rows. They are filled in step, because alliances_panel uses one index for the
            // names, the members and the engine's rows.
            menu.ally_names.clear();
            menu.ally_members.clear();
            for (int32_t i = 0; i < menu.alliances.row_count && i < kPanelRows; ++i) {
                const AlliancePanelRow& row = menu.alliances.rows[i];
                menu.ally_names.push_back(cp949_to_utf8(row.name != nullptr ? row.name : ""));
                std::vector<std::string> members;
                for (int32_t m = 0; m < row.member_count && m < 8; ++m) {
                    members.push_back(cp949_to_utf8(row.members[m] != nullptr ? row.members[m] : ""));
                }
                menu.ally_members.push_back(std::move(members));
            }
            break;
        case kGameMenuMessaging:
            fill_recipient_panel(&menu.recipients);
            menu.recipient_names.clear();
            for (int32_t i = 0; i < menu.recipients.item_count && i < kPanelRows; ++i) {
                const char* name = menu.recipients.items[i];
                menu.recipient_names.push_back(cp949_to_utf8(name != nullptr ? name : ""));
            }
            // The panel changes this copy, so the engine's own choice stays as it was until
            // Accept.
            menu.recipient_choice = menu.recipients.selected;
            break;
        case kGameMenuVictory:
        case kGameMenuDefeat: {
            const bool victory = panel == kGameMenuVictory;
            menu.end_row       = end_panel_kind(victory, &menu.end_second);
            // end_panel indexes kGameMenuEndRows with this number unchecked, so an unknown kind
            // becomes the plain Victory row, 0, or the Defeat row, 5.
            if (menu.end_row < 0 || menu.end_row >= kGameMenuEndRowCount) {
                menu.end_row = victory ? 0 : 5;
            }
            play_end_sound(victory);
            front_log("game menu: %s, text %d\n", end_panel_name(panel), menu.end_row);
            // game_menu_open_hook measures the defeat box's time limit from here.
            menu.end_opened_ms = now_ms();
            break;
        }
        default:
            break;
    }
}

// The panel's name in the front log: its first dialog row's.
const char* panel_log_name(int32_t panel) {
    for (const GameMenuDialogRow& row : kGameMenuDialogRows) {
        if (row.panel == panel) {
            return row.name;
        }
    }
    return "panel";
}

// Back: the top panel leaves; with the last one the whole menu closes through the engine.
void go_back() {
    // The last panel stays on the stack here; game_menu_close_all, hooked to ingame_menus_closed,
    // is what removes it.
    if (menu.stack.size() <= 1) {
        game_menu_command(kCommandClosed);
        return;
    }
    release_panel(menu.stack.back());
    menu.stack.pop_back();
    front_log("game menu: back to %s\n", panel_log_name(menu.stack.back()));
    request_present();
}

// Runs from game_menu_open_hook with the request already taken out of the model. When nothing was
// pending it gets kGameMenuNoAction, which ends in the default case.
void carry_out(int32_t action, int32_t argument) {
    switch (action) {
        case kGameMenuPush:
            // Returns before the push: the settings take no place on the stack, so the panel that
            // opened them is on top again when they close.
            if (argument == kGameMenuOptions) {
                // The options are the Settings dialog, over the game and this menu.
                settings_open(true, nullptr);
                front_log("game menu: settings shown\n");
                request_present();
                return;
            }
            // On the stack before its setup, with the former panel kept beneath it for go_back.
            menu.stack.push_back(argument);
            setup_panel(argument, false);
            front_log("game menu: %s shown\n", panel_log_name(argument));
            request_present();
            break;
        case kGameMenuBack:
            go_back();
            break;
        case kGameMenuClose:
            game_menu_command(kCommandClosed);
            break;
        case kGameMenuCommand:
            // The number goes to the engine unchanged, for example 2 from "Pause Game" and 3 from
            // "Resume Game".
            game_menu_command(argument);
            request_present();
            break;
        case kGameMenuStepTip:
            tips_step(argument);
            front_log("game menu: tip %u\n", classic_options.next_tip);
            read_tip();
            request_present();
            break;
        case kGameMenuToggleTips:
            // Flips this one bit and keeps the other options.
            classic_options.flags ^= kOptionTips;
            read_tip();
            request_present();
            break;
        case kGameMenuEndChoice: {
            const int32_t top = top_panel();
            // Another panel may have taken the top between the request and this pass; without an
            // end panel there, the answer is dropped.
            if (top != kGameMenuVictory && top != kGameMenuDefeat) {
                break;
            }
            front_log("game menu: %s, %s\n", end_panel_name(top), argument == 1 ? "Continue Playing" : "OK");
            answer_end_panel(top == kGameMenuVictory, argument == 1);
            game_menu_command(kCommandClosed);
            break;
        }
        // The alliances edit the engine's pending choices; only Accept sends them (in a replay: shows them).
        case kGameMenuAlly:
            // Nothing is filled again after a toggle: alliances_panel asks pending_ally and
            // pending_vision_bit on every draw, so a new frame is enough.
            toggle_pending_ally(argument);
            request_present();
            break;
        case kGameMenuVision:
            toggle_pending_vision(argument);
            request_present();
            break;
        case kGameMenuAlliedWin:
            toggle_allied_victory();
            request_present();
            break;
        case kGameMenuAccept:
            // The flag is true only in a replay with the box ticked; there alliances_panel labels
            // that same box "Reveal Entire Map".
            apply_alliances(replay_playing && allied_victory_on());
            go_back();
            break;
        case kGameMenuRecipients:
            choose_recipient(argument);
            go_back();
            break;
        default:
            break;
    }
}

// With the clock at 10000 on the first in-game pass, the deadline becomes 13000, and the first
// pass at or after that opens the panel. Leaving the game earlier clears the deadline, so the next
// game waits the full time again.
void step_open_request() {
    if (!open_request.read) {
        open_request.read = true;
        // A variable that is set but empty is not absent: it waits out the delay and is then
        // logged as naming no panel.
        if (const char* value = std::getenv(kOpenVariable); value != nullptr) {
            open_request.value = value;
        } else {
            open_request.used = true;
        }
    }
    if (open_request.used || program_state != kInGameState) {
        open_request.deadline = 0;
        return;
    }
    const uint64_t now = now_ms();
    if (open_request.deadline == 0) {
        open_request.deadline = now + kOpenDelayMs;
        return;
    }
    if (now < open_request.deadline) {
        return;
    }
    // Marked before the checks below, so a name that matches nothing, or a moment when the menu
    // may not show, is not tried again on each later pass.
    open_request.used            = true;
    const GameMenuDialogRow* row = game_menu_row_of_name(open_request.value.c_str());
    if (row == nullptr) {
        front_log("game menu: %s=%s names no panel\n", kOpenVariable, open_request.value.c_str());
        return;
    }
    if (!menu_may_show()) {
        return;
    }
    if (!game_menu_panel_shown(row->panel)) {
        front_log("game menu: %s is the classic dialog's (%s)\n", row->name, kOpenVariable);
        return;
    }
    game_menu_open(row->panel, false);
    front_log("game menu: %s opened (%s)\n", row->name, kOpenVariable);
}

// --- drawing ---

void text_block(const std::string& text, float min_height) {
    PortUiElement block     = ui_decl(nullptr, 0);
    block.layout.width      = ui_grow();
    block.layout.height     = ui_grow();
    block.layout.height.min = d(min_height);
    ui_open(block);
    ui_text(ui_frame_string(text), kFontText, 18, 0, colour(kColourBody), -1, 1.4f, kUiWrapWords);
    ui_close();
}

// Leaves the row element open: the caller adds its buttons and then has to call ui_close.
void button_row() {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.padding  = ui_padding(0, 0, 16, 0);
    row.layout.childGap = static_cast<uint16_t>(d(14));
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
}

bool button(const char* id, const char* label, int32_t key, bool primary) {
    PortUiElement b = ui_decl(id, 0);
    b.layout.width  = ui_fixed(d(240));
    b.layout.height = ui_fixed(d(62));
    return ui_button(b, translate(label), key, primary, true);
}

// Key 0 stands for an item without a key, so it does not count as pressed.
bool key_pressed(int32_t key) {
    return key != 0 && ui_key_pressed(key);
}

// Hidden items are filtered out, and `drops` and `shown` grow together, so the number drop_list
// returns is also the index of the chosen item in `shown`.
void list_panel(int32_t panel) {
    const char*                      back  = "";
    const std::vector<GameMenuItem>  items = game_menu_items(panel, menu.allowed, &back);
    std::vector<PortDropItem>        drops;
    // Holds pointers into `items`, which therefore has to stay alive and unchanged until the
    // request at the end.
    std::vector<const GameMenuItem*> shown;
    for (const GameMenuItem& item : items) {
        if (item.shown && static_cast<int32_t>(shown.size()) < kMostListItems) {
            shown.push_back(&item);
            drops.push_back({translate(item.label), item.key, item.enabled});
        }
    }
    // Indexed by panel number, so it has to follow the order of the panel enum. draw_panel sends
    // only the main, end and help panels here; the empty texts fill the places between.
    static const char* const kTitles[] = {"Game Menu", "End Mission", "", "", "", "Help"};
    int32_t chosen = drop_list(translate(kTitles[panel]), drops.data(), static_cast<int32_t>(drops.size()),
                               translate(back), 0);
    // -1 means no click. The items' keys are tried next, skipping disabled ones, and the first
    // match wins.
    if (chosen == -1) {
        for (size_t i = 0; i < shown.size() && chosen == -1; ++i) {
            if (shown[i]->enabled && key_pressed(shown[i]->key)) {
                chosen = static_cast<int32_t>(i);
            }
        }
    }
    // Tried last, so an item's own key goes before Escape, which acts like the back button.
    if (chosen == -1 && ui_key_pressed(plat::kKeyEscape)) {
        chosen = kDropBack;
    }
    if (chosen == kDropBack) {
        // The same request serves "Return to Game" and "Previous": go_back closes the menu when
        // this is the only panel, and otherwise shows the one beneath.
        game_menu_request(kGameMenuBack, 0);
    } else if (chosen >= 0) {
        game_menu_request(shown[chosen]->action, shown[chosen]->argument);
    }
}

// Answer 0 is the first button and sends `command`; answer 1 is Cancel, and Escape counts as
// Cancel. With neither, nothing is requested and the box stays up for the next frame.
void confirm(const char* title, const char* text, const char* label, char key, int32_t command) {
    const char* const buttons[] = {translate(label), translate("Cancel")};
    const char        keys[]    = {key, ' ', '\0'};
    const int32_t     answer    = front_message_box(translate(title), translate(text), buttons, keys, 2);
    if (answer == 0) {
        game_menu_request(kGameMenuCommand, command);
    } else if (answer == 1 || ui_key_pressed(plat::kKeyEscape)) {
        game_menu_request(kGameMenuBack, 0);
    }
}

void confirm_panel(int32_t panel) {
    if (panel == kGameMenuRestart) {
        confirm("Restart Mission", "Are you sure you want to restart the mission?", "Restart Mission", 'R',
                4);
    } else if (panel == kGameMenuExit) {
        confirm("Exit Program", "Are you sure you want to exit Vantrell?", "Exit Program", 'X', 6);
    } else if (menu.allowed.quit_kind == 4) {
        confirm("Exit Replay", "Are you sure you want to exit the replay?", "Exit Replay", 'E', 5);
    } else {
        // Kind 4 was handled above, so this keeps 0 to 3 and turns anything larger into 0. Kind 1
        // thus asks under the title "Surrender", with the same word on the button.
        const uint32_t kind  = menu.allowed.quit_kind <= 4 ? menu.allowed.quit_kind : 0;
        const char*    label = game_menu_quit_label(kind);
        confirm(label, "Are you sure you want to quit the mission?", label, kGameMenuQuitKeys[kind], 5);
    }
}

// Draws the lines from `from` up to but not including `to`. A line with a first part is a key with
// its meaning beside it, a line with only a second part is a heading, and an empty line is a
// shorter gap.
void key_column(const std::vector<GameMenuKeyLine>& keys, size_t from, size_t to) {
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.width     = ui_grow();
    column.layout.direction = kUiTopToBottom;
    ui_open(column);
    for (size_t i = from; i < to; ++i) {
        const GameMenuKeyLine& line = keys[i];
        PortUiElement          row  = ui_decl(nullptr, 0);
        row.layout.width            = ui_grow();
        const bool blank            = line.first.empty() && line.second.empty();
        row.layout.height           = ui_fixed(d(blank ? kKeyBlankHeight : kKeyRowHeight));
        row.layout.alignY           = kUiAlignCentre;
        ui_open(row);
        if (!line.first.empty()) {
            PortUiElement cell = ui_decl(nullptr, 0);
            cell.layout.width  = ui_fixed(d(kKeyCellWidth));
            ui_open(cell);
            ui_text(ui_frame_string(line.first), kFontBold, 16, 0, colour(kColourBright), -1, 0,
                    kUiWrapNever);
            ui_close();
            ui_text(ui_frame_string(line.second), kFontText, 16, 0, colour(kColourBody), -1, 0, kUiWrapNever);
        } else if (!blank) {
            ui_text(ui_frame_string(line.second), kFontBold, 16, 0, colour(kColourHeading), -1, 0,
                    kUiWrapNever);
        }
        ui_close();
    }
    ui_close();
}

// A reading panel's end: its Previous button, closing the panel; Escape, Enter or a click beside the panel
// go back too.
void previous_row(bool scrim) {
    button_row();
    const bool back = button("gmback", "Previous", 0, false);
    ui_close();
    // This closes the element that drop_menu opened in the calling panel, so previous_row has to
    // be that panel's last call.
    ui_close();  // the drop panel
    if (back || scrim || ui_key_pressed(plat::kKeyEscape) || ui_key_pressed(plat::kKeyReturn)) {
        game_menu_request(kGameMenuBack, 0);
    }
}

void keys_panel() {
    const bool scrim = drop_menu(translate("Keystroke Help"), 1180, 0);
    if (menu.keys.empty()) {
        text_block(translate("The game's files this copy of Vantrell reads have no list of keys."), 120);
    } else {
        const int32_t split = game_menu_key_split(menu.keys);
        PortUiElement row   = ui_decl(nullptr, 0);
        row.layout.width    = ui_grow();
        row.layout.childGap = static_cast<uint16_t>(d(kKeyColumnGap));
        ui_open(row);
        const size_t n = menu.keys.size();
        key_column(menu.keys, 0, split < 0 ? n : static_cast<size_t>(split));
        if (split >= 0) {
            key_column(menu.keys, static_cast<size_t>(split) + 1, n);
        }
        ui_close();
    }
    previous_row(scrim);
}

void tips_panel() {
    const bool scrim = drop_menu(translate("Tips"), 900, 0);
    text_block(menu.tip, 200);
    PortUiElement check = ui_decl("gmtipstart", 0);
    check.layout.width  = ui_grow();
    const bool toggled =
        ui_checkbox(check, translate("Show Tips at Startup"), 'S', menu.tips_at_startup, true);
    button_row();
    const bool previous = button("gmtipprev", "Previous Tip", 'P', false);
    const bool next     = button("gmtipnext", "Next Tip", 'N', false);
    const bool ok       = button("gmback", "OK", 'O', true);
    ui_close();
    ui_close();  // the drop panel
    // One frame sends at most one request, and this order decides which when several inputs arrive
    // together. The check mark itself changes only after the pass has carried out the toggle and
    // read_tip has run.
    if (toggled || ui_key_pressed('S')) {
        game_menu_request(kGameMenuToggleTips, 0);
    } else if (previous || ui_key_pressed('P')) {
        game_menu_request(kGameMenuStepTip, -1);
    } else if (next || ui_key_pressed('N')) {
        game_menu_request(kGameMenuStepTip, 1);
    } else if (ok || scrim || ui_key_pressed('O') || ui_key_pressed(plat::kKeyEscape) ||
               ui_key_pressed(plat::kKeyReturn)) {
        game_menu_request(kGameMenuBack, 0);
    }
}

void objectives_panel() {
    const bool scrim = drop_menu(translate("Mission Objectives"), 900, 0);
    text_block(menu.objectives, 160);
    previous_row(scrim);
}

void end_panel() {
    const GameMenuEndRow& row = kGameMenuEndRows[menu.end_row];
    // The row without a text is the observer's, whose words come from the engine and are converted
    // on every draw.
    const std::string     text =
        row.text != nullptr ? std::string(translate(row.text)) : locale_lines_to_utf8(observe_end_text());
    const char*       second    = menu.end_row == kObserverEndRow ? "Keep Watching" : "Continue Playing";
    const char* const buttons[] = {translate(row.button), translate(second)};
    // Both keys are listed even when only one button shows; the count passed below, 2 or 1, comes
    // from end_second.
    const char        keys[]    = {row.key, menu.end_row == kObserverEndRow ? 'K' : 'C', '\0'};
    const int32_t     answer = front_message_box(translate(row.title), ui_frame_string(text), buttons, keys,
                                             menu.end_second ? 2 : 1);
    // Escape and F10 leave the box up: the game's end waits for an answer.
    if (answer == 0 || (answer == -1 && ui_key_pressed(plat::kKeyReturn))) {
        game_menu_request(kGameMenuEndChoice, 0);
    } else if (answer == 1) {
        game_menu_request(kGameMenuEndChoice, 1);
    }
}

void column_header(const char* text, float width) {
    PortUiElement cell = ui_decl(nullptr, 0);
    cell.layout.width  = ui_fixed(d(width));
    cell.layout.alignX = kUiAlignCentre;
    ui_open(cell);
    ui_text(translate(text), kFontBold, 16, 0, colour(kColourHeading), -1, 0, kUiWrapNever);
    ui_close();
}

// A check mark in a cell of the given width: true when an enabled one was clicked.
bool check_cell(const char* id, int32_t index, float width, bool shown, bool checked, bool enabled) {
    PortUiElement cell = ui_decl(nullptr, 0);
    cell.layout.width  = ui_fixed(d(width));
    cell.layout.height = ui_fixed(d(40));
    cell.layout.alignX = kUiAlignCentre;
    cell.layout.alignY = kUiAlignCentre;
    ui_open(cell);
    bool clicked = false;
    // A hidden mark still leaves its cell at full width, so the columns stay in line from row to
    // row.
    if (shown) {
        PortUiElement mark = ui_decl(id, static_cast<uint32_t>(index));
        mark.layout.width  = ui_fixed(d(30));
        mark.layout.height = ui_fixed(d(30));
        const bool hovered = enabled && ui_pointer_over(mark.id);
        clicked            = enabled && ui_clicked(mark.id);
        const uint32_t flags =
            (checked ? kPaintChecked : 0) | (hovered ? kPaintHovered : 0) | (enabled ? 0 : kPaintDisabled);
        mark.customData = ui_custom_paint(&paint_check, ui_style(theme_palette().disabled, 5.4f), 0, flags);
        ui_open(mark);
        ui_close();
    }
    ui_close();
    return clicked;
}

// The player's colour as the score screen shows it too: the slot's custom colour, else its palette entry.
PortColour player_colour(int32_t slot) {
    const uint32_t rgb = player_colour_rgb(slot);
    // Splits 0xRRGGBB into parts from 0 to 1: 0x3DABE6 gives 61/255, 171/255 and 230/255, or about
    // 0.24, 0.67 and 0.90.
    return {static_cast<float>(rgb >> 16 & 0xFF) / 255.0f, static_cast<float>(rgb >> 8 & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1};
}

// The rows only note which player was clicked. The request is made at the end, once all elements
// are closed, and Accept is what applies the pending choices.
void alliances_panel() {
    const AlliancePanelRecord& list   = menu.alliances;
    const bool                 replay = list.replay != 0;
    const bool                 scrim  = drop_menu(translate(replay ? "Replay Players" : "Alliances"), 760, 0);
    PortUiElement              heading = ui_decl(nullptr, 0);
    heading.layout.width               = ui_grow();
    heading.layout.padding             = ui_padding(0, 0, 0, 6);
    ui_open(heading);
    // Takes the free width, which pushes the headings to the right. Their widths, 150 and 170,
    // have to match those of the check cells in the rows below.
    PortUiElement spacer = ui_decl(nullptr, 0);
    spacer.layout.width  = ui_grow();
    ui_open(spacer);
    ui_close();
    if (!replay) {
        column_header("Allied", 150);
    }
    column_header(replay ? "Vision" : "Shared Vision", 170);
    ui_close();
    int32_t ally_click = -1, vision_click = -1;
    if (menu.ally_names.empty()) {
        text_block(translate(replay ? "The replay has no players to show."
                                    : "There is no one else in this game to ally with."),
                   60);
    }
    for (size_t i = 0; i < menu.ally_names.size(); ++i) {
        const AlliancePanelRow& entry = list.rows[i];
        PortUiElement           row   = ui_decl(nullptr, 0);
        row.layout.width              = ui_grow();
        ui_open(row);
        PortUiElement left    = ui_decl(nullptr, 0);
        left.layout.width     = ui_grow();
        left.layout.direction = kUiTopToBottom;
        ui_open(left);
        PortUiElement name   = ui_decl(nullptr, 0);
        name.layout.height   = ui_fixed(d(40));
        name.layout.childGap = static_cast<uint16_t>(d(12));
        name.layout.alignY   = kUiAlignCentre;
        ui_open(name);
        PortUiElement square    = ui_decl(nullptr, 0);
        square.layout.width     = ui_fixed(d(18));
        square.layout.height    = ui_fixed(d(18));
        square.backgroundColour = ui_colour(player_colour(entry.player));
        ui_open(square);
        ui_close();
        ui_text(ui_frame_string(menu.ally_names[i]), kFontBold, 18, 0, colour(kColourBright), -1, 0,
                kUiWrapNever);
        ui_close();
        for (const std::string& member : menu.ally_members[i]) {
            PortUiElement line  = ui_decl(nullptr, 0);
            line.layout.padding = ui_padding(30, 0, 0, 4);
            ui_open(line);
            ui_text(ui_frame_string(member), kFontText, 16, 0, colour(kColourBody), -1, 0, kUiWrapNever);
            ui_close();
        }
        ui_close();
        // The local player's own team has no marks: nothing to choose about it.
        const bool own_team = entry.ally_shown == 0 && !replay;
        // In a replay the test stops at !replay and the cell is not laid out at all, matching the
        // heading that is missing above. The player's number, not the row's, is both the element
        // index and the request's argument.
        if (!replay && check_cell("gmally", entry.player, 150, entry.ally_shown != 0,
                                  pending_ally(entry.player), entry.ally_locked == 0)) {
            ally_click = entry.player;
        }
        if (check_cell("gmvision", entry.player, 170, !own_team, pending_vision_bit(entry.player),
                       entry.vision_locked == 0)) {
            vision_click = entry.player;
        }
        ui_close();
    }
    PortUiElement victory      = ui_decl("gmalliedvictory", 0);
    victory.layout.width       = ui_grow();
    victory.layout.padding     = ui_padding(0, 0, 12, 0);
    // The same flag guards the V key below, so a locked box cannot be changed from the keyboard.
    const bool victory_enabled = list.locked == 0;
    const bool victory_click =
        ui_checkbox(victory, translate(replay ? "Reveal Entire Map" : "Allied Victory"), 'V',
                    allied_victory_on(), victory_enabled);
    button_row();
    const bool accept = button("gmaccept", "Accept", 'A', true);
    const bool cancel = button("gmcancel", "Cancel", 'C', false);
    ui_close();
    ui_close();  // the drop panel
    // A click on a mark goes before the keys: clicking an ally's mark and pressing Enter in one
    // frame sends the toggle and not the Accept.
    if (ally_click >= 0) {
        game_menu_request(kGameMenuAlly, ally_click);
    } else if (vision_click >= 0) {
        game_menu_request(kGameMenuVision, vision_click);
    } else if (victory_click || (victory_enabled && ui_key_pressed('V'))) {
        game_menu_request(kGameMenuAlliedWin, 0);
    } else if (accept || ui_key_pressed('A') || ui_key_pressed(plat::kKeyReturn)) {
        game_menu_request(kGameMenuAccept, 0);
    } else if (cancel || scrim || ui_key_pressed('C') || ui_key_pressed(plat::kKeyEscape)) {
        game_menu_request(kGameMenuBack, 0);
    }
}

// One row of the recipients: a round mark and the label; true when an enabled row was clicked.
bool choice_row(int32_t index, const std::string& label, bool selected, bool enabled) {
    PortUiElement row   = ui_decl("gmmsg", static_cast<uint32_t>(index));
    row.layout.width    = ui_grow();
    row.layout.height   = ui_fixed(d(40));
    row.layout.childGap = static_cast<uint16_t>(d(12));
    row.layout.alignY   = kUiAlignCentre;
    const bool hovered  = enabled && ui_pointer_over(row.id);
    const bool clicked  = enabled && ui_clicked(row.id);
    ui_open(row);
    PortUiElement mark   = ui_decl(nullptr, 0);
    mark.layout.width    = ui_fixed(d(28));
    mark.layout.height   = ui_fixed(d(28));
    const uint32_t flags = kPaintRound | (selected ? kPaintChecked : 0) | (hovered ? kPaintHovered : 0) |
                           (enabled ? 0 : kPaintDisabled);
    mark.customData = ui_custom_paint(&paint_check, ui_style(theme_palette().disabled, 14), 0, flags);
    ui_open(mark);
    ui_close();
    // Disabled goes before the other states, so a locked row stays dim even when it is the
    // selected one.
    const uint32_t rgb = !enabled ? kColourDisabled : selected || hovered ? kColourBright : kColourLabel;
    ui_text(ui_frame_string(label), kFontBold, 18, 0, colour(rgb), -1, 0, kUiWrapNever);
    ui_close();
    return clicked;
}

// A click on a row changes only menu.recipient_choice, during the draw itself. Accept sends the
// choice to the engine, and Cancel leaves without sending it; the next opening fills the choice
// afresh.
void messaging_panel() {
    const bool    scrim    = drop_menu(translate("Messaging"), 640, 0);
    PortUiElement heading  = ui_decl(nullptr, 0);
    heading.layout.padding = ui_padding(0, 0, 0, 6);
    ui_open(heading);
    ui_text(translate("Send messages to"), kFontBold, 16, 0, colour(kColourHeading), -1, 0, kUiWrapNever);
    ui_close();
    PortUiElement rows    = ui_decl(nullptr, 0);
    rows.layout.width     = ui_grow();
    rows.layout.direction = kUiTopToBottom;
    ui_open(rows);
    for (size_t i = 0; i < menu.recipient_names.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        if (choice_row(index, menu.recipient_names[i], menu.recipient_choice == index, true)) {
            // Rows already laid out in this frame still show the old mark, so another frame is
            // asked for.
            menu.recipient_choice = index;
            request_present();
        }
    }
    if (choice_row(kRecipientAlliesRow, translate("Allies"), menu.recipient_choice == kPanelSelectAllies,
                   menu.recipients.allies_locked == 0)) {
        menu.recipient_choice = kPanelSelectAllies;
        request_present();
    }
    if (choice_row(kRecipientEveryoneRow, translate("Everyone"), menu.recipient_choice == kPanelSelectAll,
                   true)) {
        menu.recipient_choice = kPanelSelectAll;
        request_present();
    }
    ui_close();
    button_row();
    const bool accept = button("gmaccept", "Accept", 'A', true);
    const bool cancel = button("gmcancel", "Cancel", 'C', false);
    ui_close();
    ui_close();  // the drop panel
    if (accept || ui_key_pressed('A') || ui_key_pressed(plat::kKeyReturn)) {
        game_menu_request(kGameMenuRecipients, menu.recipient_choice);
    } else if (cancel || scrim || ui_key_pressed('C') || ui_key_pressed(plat::kKeyEscape)) {
        game_menu_request(kGameMenuBack, 0);
    }
}

void draw_panel(int32_t panel) {
    switch (panel) {
        case kGameMenuMain:
        case kGameMenuEnd:
        case kGameMenuHelp:
            list_panel(panel);
            break;
        case kGameMenuRestart:
        case kGameMenuQuit:
        case kGameMenuExit:
            confirm_panel(panel);
            break;
        case kGameMenuKeys:
            keys_panel();
            break;
        case kGameMenuTips:
            tips_panel();
            break;
        case kGameMenuObjectives:
            objectives_panel();
            break;
        case kGameMenuVictory:
        case kGameMenuDefeat:
            end_panel();
            break;
        case kGameMenuAlliances:
            alliances_panel();
            break;
        case kGameMenuMessaging:
            messaging_panel();
            break;
        default:
            // Save and load: the Load/Save dialog's own layer draws them.
            break;
    }
}

// False once the dialog has closed, even while its panel is still on top; layer_gamemenu_draw uses
// that to show the panel beneath.
bool waits_for_load_save(int32_t panel) {
    return (panel == kGameMenuSave || panel == kGameMenuLoad) && is_load_save_open();
}

// --- the layer ---

const LayerDescriptor       kGameMenuLayer      = {"gamemenu",
                                                   850,
                                                   kLayerPresenter | kLayerSystemKeys | kLayerMenuOverGame,
                                                   &layer_gamemenu_active,
                                                   nullptr,
                                                   &layer_gamemenu_draw,
                                                   &layer_gamemenu_input,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};
// The initialisers of these two constants do the registration at program start; the values
// themselves are not read.
[[maybe_unused]] const bool kGameMenuRegistered = register_layer(&kGameMenuLayer);
// A comma expression: it sets both hooks, starts listening for the engine's menus-closed event,
// and yields true for the constant.
[[maybe_unused]] const bool kGameMenuHooked =
    (modeless_menu_hooks = {&game_menu_take_dialog}, game_menu_pass_hook = &game_menu_open_hook,
     ingame_menus_closed.listen(IngameMenusClosedPlace::new_menu,
                                [](const IngameMenusClosed&, void*) { game_menu_close_all(); }),
     true);

}  // namespace

// The whole path has to match, folder included, though letter case does not count. A null file
// gives no row.
const GameMenuDialogRow* game_menu_row_of_file(const char* file) {
    if (file == nullptr) {
        return nullptr;
    }
    for (const GameMenuDialogRow& row : kGameMenuDialogRows) {
        if (strcasecmp(row.file, file) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// Case does not count. A name that stands twice gives its first row: "quit" finds quit2mnu.bin.
const GameMenuDialogRow* game_menu_row_of_name(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const GameMenuDialogRow& row : kGameMenuDialogRows) {
        if (strcasecmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// Relies on the panel numbers running without a break from kGameMenuMain to kGameMenuMessaging; a
// panel numbered outside that range stays with the classic dialogs.
bool game_menu_panel_shown(int32_t panel) {
    return panel >= kGameMenuMain && panel <= kGameMenuMessaging && panel != kGameMenuOptions;
}

// A null clock goes back to the platform's. game_menu_reset leaves this setting alone.
void set_game_menu_clock(uint64_t (*clock)()) {
    menu_clock = clock;
}

const GameMenuModel& game_menu_model() {
    return menu;
}

void game_menu_reset() {
    if (settings_is_open()) {
        settings_close();
    }
    // Has to come before the model is cleared, because the stack says what there is to unload.
    // Clearing open_request as well lets the environment variable act once more.
    release_all();
    menu         = {};
    open_request = {};
}

// False leaves the file to the classic dialog; true means that the panel is already open in its
// place.
bool game_menu_take_dialog(const char* file) {
    if (file == nullptr || !menu_may_show()) {
        return false;
    }
    const GameMenuDialogRow* row = game_menu_row_of_file(file);
    if (row == nullptr || !game_menu_panel_shown(row->panel)) {
        return false;
    }
    // The log tells when a player's key reached the new menu (a panel, not the classic dialog).
    front_log("game menu: %s opened\n", row->name);
    game_menu_open(row->panel, true);
    return true;
}

// A closed menu first tells the engine, loads the theme, drops old input and reads what is
// allowed. A menu that is already open only releases its panels, so the engine gets no second
// opening command.
void game_menu_open(int32_t panel, bool from_engine) {
    if (!menu_open()) {
        game_menu_command(kCommandOpened);
        ui_load_theme();
        game_menu_reset_input();
        fill_game_menu_state(&menu.allowed);
    } else {
        release_all();
    }
    // The new panel stands alone on the stack, so going back from it closes the menu and does not
    // return to an earlier panel.
    menu.stack           = {panel};
    new_menu_record.open = true;
    // A request still pending was meant for the panel that was just replaced.
    menu.action          = kGameMenuNoAction;
    menu.argument        = 0;
    setup_panel(panel, from_engine);
    request_present();
}

// Sends no closing command, since it runs in answer to the engine's own event. It returns false
// when the menu was already closed, so a repeated event does nothing.
bool game_menu_close_all() {
    if (!menu_open()) {
        return false;
    }
    if (settings_is_open()) {
        settings_close();
    }
    release_all();
    front_log("game menu: closed\n");
    menu.action   = kGameMenuNoAction;
    menu.argument = 0;
    game_menu_reset_input();
    request_present();
    return true;
}

void game_menu_reset_input() {
    ui_input_release();
}

// The first request wins until the game's pass takes it. F10 is read before the panel is drawn, so
// its Close stands and a Back from the same frame is refused.
bool game_menu_request(int32_t action, int32_t argument) {
    if (menu.action != kGameMenuNoAction) {
        return false;
    }
    menu.action   = action;
    menu.argument = argument;
    return true;
}

void game_menu_open_hook() {
    // An Accept of the Settings dialog over the game applies here, between two game frames.
    settings_accept_deferred();
    step_open_request();
    if (!menu_open()) {
        return;
    }
    GameMenuState now{};
    fill_game_menu_state(&now);
    // Drawing reads menu.allowed, so a change in the game, such as saving becoming blocked, shows
    // on the open menu; without a change no frame is requested.
    if (std::memcmp(&now, &menu.allowed, sizeof now) != 0) {
        menu.allowed = now;
        request_present();
    }
    const int32_t top = top_panel();
    // The dialog's work runs only while its panel is on top. A true result closes the whole menu
    // and not just this panel.
    if ((top == kGameMenuSave || top == kGameMenuLoad) && run_load_save_request()) {
        game_menu_command(kCommandClosed);
        return;
    }
    // Only defeat has a time limit; the victory box waits for as long as the player does.
    if (top == kGameMenuDefeat && now_ms() - menu.end_opened_ms >= kDefeatDialogMs) {
        // Left alone, the defeat box ends the game as if answered.
        end_game_from_panel();
        game_menu_command(kCommandClosed);
        return;
    }
    // Copied and cleared before it is carried out, so the model is free for a new request and
    // nothing made during carry_out is wiped afterwards.
    const int32_t action   = menu.action;
    const int32_t argument = menu.argument;
    menu.action            = kGameMenuNoAction;
    menu.argument          = 0;
    carry_out(action, argument);
}

bool layer_gamemenu_active() {
    return menu_open();
}

bool layer_gamemenu_draw(uint32_t, uint32_t, float, float, float, float) {
    if (!menu_open()) {
        return false;
    }
    int32_t panel = top_panel();
    // The Load/Save dialog above draws itself and takes this frame's input.
    if (waits_for_load_save(panel)) {
        return false;
    }
    PortUiInput& in = ui_frame_input();
    ui_frame_reset();
    ui_begin_frame(in.pointerX, in.pointerY, ui_pointer_down());
    ui_layout_reset();
    front_layout_begin(nullptr);
    PortUiElement root = ui_decl("gmroot", 0);
    root.layout.width  = ui_grow();
    root.layout.height = ui_grow();
    ui_open(root);
    // The Settings dialog and its boxes stand over the menu and take every key while they show.
    const bool settings_shown = settings_is_open() || settings_confirmation_state() != kSettingsBoxNone;
    if (settings_shown) {
        settings_keys();
    } else if (ui_key_pressed(static_cast<int32_t>(plat::kKeyF10)) && panel != kGameMenuVictory &&
               panel != kGameMenuDefeat) {
        game_menu_request(kGameMenuClose, 0);
    }
    // Keys that come while the game's pass has yet to go back from a closed dialog belong to the panel
    // beneath once it is back: kept aside for this frame, given back after it.
    std::vector<int32_t> held_keys;
    std::string          held_typed;
    std::vector<size_t>  held_backspaces;
    if (panel == kGameMenuSave || panel == kGameMenuLoad) {
        // The dialog has closed: back to the panel beneath, shown in this frame without the closing keys.
        game_menu_request(kGameMenuBack, 0);
        // With the main menu beneath Save the stack holds 2 panels, and the one at index 0 is
        // drawn. A dialog that the engine opened directly has nothing beneath: this is skipped,
        // and the Back just requested closes the menu.
        if (menu.stack.size() >= 2) {
            // False in the first frame after the closing, whose keys closed the dialog and are
            // dropped. In later frames before the pass runs, the keys are new and are set aside.
            if (menu.dialog_close_seen) {
                held_keys       = std::move(in.keys);
                held_typed      = std::move(in.typed);
                held_backspaces = std::move(in.backspaceAt);
            }
            menu.dialog_close_seen = true;
            in.keys.clear();
            in.typed.clear();
            in.backspaceAt.clear();
            in.leftPressed = in.leftReleased = false;
            in.wheel                         = 0;
            panel                            = menu.stack[menu.stack.size() - 2];
        }
    } else {
        menu.dialog_close_seen = false;
    }
    if (settings_shown) {
        settings_dialog();
        settings_confirmations();
    } else {
        draw_panel(panel);
    }
    ui_close();
    front_layout_end();
    ui_layout_leak_check("gamemenu");
    ui_end_layout();
    ui_input_clear();
    // Has to follow ui_input_clear, which would wipe the keys given back here. When none were
    // held, the moved lists are empty and the input stays cleared.
    in.keys        = std::move(held_keys);
    in.typed       = std::move(held_typed);
    in.backspaceAt = std::move(held_backspaces);
    return true;
}

// False lets a message go on to the game or the window; true keeps it in the menu. While the
// Load/Save dialog is open, this layer takes nothing.
bool layer_gamemenu_input(uint32_t message, uint64_t wparam, int64_t lparam) {
    if (!menu_open() || waits_for_load_save(top_panel())) {
        return false;
    }
    // Takes every message in this range, including clicks beside the panel, so none of them
    // reaches the game beneath.
    if (message >= plat::kMsgMouseMove && message <= plat::kMsgMouseWheel) {
        ui_input_message(message, wparam, lparam);
        request_present();
        return true;
    }
    const auto key     = static_cast<uint32_t>(wparam);
    const bool control = (plat::key_state(plat::kKeyControl) & 0x8000) != 0;
    const bool alt = (lparam & plat::kKeyAltContext) != 0 || (plat::key_state(plat::kKeyAlt) & 0x8000) != 0;
    const bool modifier = (key >= plat::kKeyShift && key <= plat::kKeyAlt) ||
                          (key >= plat::kKeyLeftShift && key <= plat::kKeyRightAlt);
    switch (message) {
        case plat::kMsgKeyDown:
        case plat::kMsgSysKeyDown:
            // The game's own Ctrl+M and Ctrl+S, and the window's Alt+F4, pass the menu.
            if (modifier || (control && (key == 'M' || key == 'S')) || (alt && key == plat::kKeyF4)) {
                return false;
            }
            if ((lparam & plat::kKeyWasDown) != 0 && key != plat::kKeyBack) {
                return true;  // held down: only Backspace repeats
            }
            ui_press_key(static_cast<int32_t>(key));
            request_present();
            return true;
        case plat::kMsgKeyUp:
        case plat::kMsgSysKeyUp:
            // Releases of modifiers pass just as their presses did, so nothing below is left
            // thinking that one is still held.
            return !modifier && !(alt && key == plat::kKeyF4);
        case plat::kMsgChar:
        case plat::kMsgSysChar:
            // Only printable ASCII is typed. Other characters, and those that come with Alt, are
            // swallowed without effect.
            if (message == plat::kMsgChar && !alt && wparam >= 32 && wparam <= 126) {
                ui_frame_input().typed.push_back(static_cast<char>(wparam));
                request_present();
            }
            return true;
        default:
            return false;
    }
}

// Drops each carriage return and converts line by line, so "a\r\nb" becomes "a\nb" and a final
// newline is kept. Splitting on single bytes works because the second byte of a CP949 character is
// not a carriage return or newline.
std::string locale_lines_to_utf8(const char* text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    std::string line;
    bool        first = true;
    for (const char* p = text;; ++p) {
        if (*p == '\r') {
            continue;
        }
        if (*p == '\n' || *p == '\0') {
            if (!first) {
                out += '\n';
            }
            out += cp949_to_utf8(line);
            line.clear();
            first = false;
            if (*p == '\0') {
                break;
            }
            continue;
        }
        line += *p;
    }
    return out;
}

// Splits at the first " - ": "F1 - Help" gives "F1" and "Help". A line without it goes wholly into
// the second part, which key_column draws as a heading.
GameMenuKeyLine game_menu_key_line(const std::string& line) {
    GameMenuKeyLine pair;
    const size_t    at = line.size() >= 3 ? line.find(" - ") : std::string::npos;
    if (at != std::string::npos) {
        pair.first  = line.substr(0, at);
        pair.second = line.substr(at + 3);
    } else {
        pair.second = line;
    }
    // This one meaning is replaced by the menu's own translated wording, whatever its letter case.
    if (strcasecmp(pair.second.c_str(), "Exit Dunmarrow") == 0) {
        pair.second = translate("Exit Program");
    }
    return pair;
}

// help_text counts from 1. The lines are copied, but the loaded help stays until release_panel
// unloads it when the panel leaves.
void game_menu_build_keys() {
    menu.keys.clear();
    const int count = help_load();
    for (int n = 1; n <= count && n <= kHelpTextCount; ++n) {
        const char* text = help_text(n);
        menu.keys.push_back(game_menu_key_line(cp949_to_utf8(text != nullptr ? text : "")));
    }
    // Blank lines at the end go, so they neither lengthen the panel nor offer a place to split it.
    while (!menu.keys.empty() && menu.keys.back().first.empty() && menu.keys.back().second.empty()) {
        menu.keys.pop_back();
    }
}

// Finds the blank line nearest the middle, or -1 when there is none. Comparing 2i with n avoids
// halves: for 20 lines with blanks at 7 and 12 the distances are 6 and 4, so 12 is chosen. On a
// tie the earlier line stays.
int32_t game_menu_key_split(const std::vector<GameMenuKeyLine>& keys) {
    const int64_t n    = static_cast<int64_t>(keys.size());
    int32_t       best = -1;
    int64_t       gap  = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (!keys[i].first.empty() || !keys[i].second.empty()) {
            continue;
        }
        const int64_t here = std::llabs(2 * i - n);
        if (best < 0 || here < gap) {
            best = static_cast<int32_t>(i);
            gap  = here;
        }
    }
    return best;
}

// Gives the untranslated text, which callers translate when they draw. A kind above 4 reads as
// "Quit Mission".
const char* game_menu_quit_label(uint32_t quit_kind) {
    static const char* const kLabels[] = {"Quit Mission", "Surrender", "Victory", "Quit (Draw)",
                                          "Exit Replay"};
    return quit_kind <= 4 ? kLabels[quit_kind] : kLabels[0];
}

// The two flags after the key say whether an item is shown and whether it is enabled: with
// can_save set and save_blocked set too, "Save Game" is visible but cannot be chosen.
std::vector<GameMenuItem> game_menu_items(int32_t panel, const GameMenuState& a, const char** back) {
    switch (panel) {
        case kGameMenuMain:
            *back = "Return to Game";
            return {
                {"Save Game", 'S', a.can_save != 0, a.save_blocked == 0, kGameMenuPush, kGameMenuSave},
                {"Load Game", 'L', a.can_load != 0, true, kGameMenuPush, kGameMenuLoad},
                {"Pause Game", 'P', a.can_pause != 0, true, kGameMenuCommand, 2},
                {"Resume Game", 'R', a.can_resume != 0, true, kGameMenuCommand, 3},
                {"Options", 'O', true, true, kGameMenuPush, kGameMenuOptions},
                {"Help", 'H', true, true, kGameMenuPush, kGameMenuHelp},
                {"Mission Objectives", 'J', true, true, kGameMenuPush, kGameMenuObjectives},
                {"End Mission", 'E', true, true, kGameMenuPush, kGameMenuEnd},
            };
        case kGameMenuEnd: {
            *back               = "Previous";
            // Limited first, because the same number also indexes kGameMenuQuitKeys.
            const uint32_t kind = a.quit_kind <= 4 ? a.quit_kind : 0;
            return {
                {"Restart Mission", 'R', a.can_restart != 0, true, kGameMenuPush, kGameMenuRestart},
                {game_menu_quit_label(kind), kGameMenuQuitKeys[kind], true, true, kGameMenuPush,
                 kGameMenuQuit},
                {"Exit Program", 'X', a.can_exit != 0, true, kGameMenuPush, kGameMenuExit},
            };
        }
        case kGameMenuHelp:
            *back = "Previous";
            return {
                {"Keystroke Help", 'H', true, true, kGameMenuPush, kGameMenuKeys},
                {"Tips", 'T', true, true, kGameMenuPush, kGameMenuTips},
            };
        default:
            *back = "";
            return {};
    }
}
