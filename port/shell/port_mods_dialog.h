// The Mods dialog of the front end: the installed mods in the registry's order (the built-in entries first),
// the selected one's pane (what it changes, opens, is built on, adds to the home screen, where it lies), and
// Activate, which only writes the setting "mod": the mod's data are read at the next start. After an
// activation the front end's confirmation box may ask whether a mod may open the live channel (state 5) and
// then offer a restart when the data to load differ from this run's (state 4).
//
// One record for the whole program, main thread only, laid out by the shell's loop once a frame while the
// dialog is open; while it is open the front end's keys go to it alone, and while a box shows to the box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PortMod;

// The confirmation box states this dialog sets: 0 none, 4 the restart notice, 5 the live channel question.
inline constexpr int32_t kModsBoxNone    = 0;
inline constexpr int32_t kModsBoxRestart = 4;
inline constexpr int32_t kModsBoxChannel = 5;

struct ModsDialogState {
    bool    open     = false;
    int32_t selected = 0;  // index into mod_list() of the highlighted row
    int32_t current  = 0;  // index into mod_list() of the mod chosen as active
    int32_t box      = 0;  // kModsBox*
};
const ModsDialogState& mods_dialog_state();

// mods_dialog_open: the mods folder read again, the active mod selected and current, the drop menu closed
// and the backdrop moving to the mood "mods".
void mods_dialog_open();
// mods_dialog_close: closed, the backdrop back to the mood "home" (Close, Escape, C).
void mods_dialog_close();
bool mods_dialog_is_open();
// mods_dialog: the dialog's layout and its buttons for one frame; nothing while closed.
void mods_dialog();
// mods_dialog_keys: this frame's keys, one action: Escape or C closes, A activates (when it may), O opens
// the mods folder, Down and Up move the selection round the list.
void mods_dialog_keys();

// activate_selected_mod: the selected row becomes the current mod and the setting "mod"; the dialog closes
// on the mod's world; then the live channel question or the restart check.
void activate_selected_mod();
// check_mod_restart: box 4 when the data the current mod loads differ from those this run loaded.
void check_mod_restart();
// answer_mod_channel: the live channel question's answer; the mod stays active either way.
void        answer_mod_channel(bool allowed);
std::string mod_channel_question_text();
std::string mod_restart_text();

// mod_row_status: a row's second line: "Active" for the current mod, else "Built in" for a built-in entry,
// else "Version {0}". mods_activate_label: "Active" while the selected row is the current mod, else
// "Activate"; mods_activate_enabled: the selected row is not the current mod and its load order stands.
std::string mod_row_status(int32_t index);
const char* mods_activate_label();
bool        mods_activate_enabled();

// mod_data_id: the mod's id when it or any mod of its load order brings data; empty when none does; empty
// with the load order's refusal in `error` when the order is refused. mod_load_order_error: that refusal.
std::string mod_data_id(int32_t index, std::string* error);
std::string mod_load_order_error(int32_t index);

// open_mods_folder: the mods folder made when missing, then the file explorer started on it with the folder
// as its one argument (no shell sees the name); a failure shows nothing.
void open_mods_folder();

// One line of the pane, in order: what it is and its text (the chips' texts for kModPaneChips).
enum PortModPaneKind : int32_t {
    kModPaneName,
    kModPaneSubtitle,
    kModPaneLine,
    kModPaneHeading,
    kModPaneChips,
    kModPaneRules,
    kModPaneText,
    kModPaneWarning,
    kModPaneFolder,
};
struct PortModPaneLine {
    PortModPaneKind          kind;
    std::string              text;
    std::vector<std::string> chips;
};
// mod_pane_lines: what the pane shows of a mod record (translated, placeholders filled; a heading's text is
// the one mods_section_header translates); `channel_allowed`
// says whether the user allowed its live channel; `error` is its load order's refusal (empty: none). The
// folder is the whole path: the pane shortens it to its width.
std::vector<PortModPaneLine> mod_pane_lines(const PortMod& mod, bool channel_allowed,
                                            const std::string& error);
// mod_details_pane: the right-hand pane of a mod, laid out inside the well.
void mod_details_pane(const PortMod& mod, bool channel_allowed, const std::string& error);
// mods_section_header: a heading of the pane.
void mods_section_header(const char* text);

// settings_confirm_restore: the front end's confirmation box in states 5 and 4, laid out over the screen
// every frame while the state is not 0, and its answer: Allow / Don't allow (or Escape), Restart now (the
// program started again without this run's --mod; once the copy runs this one ends as "exit" does) / Later
// (or Escape).
void    settings_confirm_restore();
int32_t mods_box_state();

// mods_dialog_reset: the record as at the program's start (tests, the shell's reset).
void mods_dialog_reset();
