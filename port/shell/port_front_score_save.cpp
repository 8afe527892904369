/*
 * Runs the Save Replay dialog, from a suggested file name to the copy of the last replay. All of
 * it works on the one SaveState: score_save_action fills and opens it, score_save_dialog edits the
 * name each frame, and score_save_replay checks the name, warns once about an existing file and
 * copies. score_save_reset has to run before a new game's screen, since a finished save otherwise
 * keeps the button off.
 */
#include "port/shell/port_front_score_save.h"

#include <string_view>

#include "platform/files.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/replay/port_replay_names.h"
#include "port/shell/port_front_score.h"

namespace {

constexpr uint32_t kNotice = 0xFFE490;

// saved outlives the dialog and switches the button off, while armed belongs to the name as it
// stands and falls with any edit of it.
struct SaveState {
    bool        open  = false;
    bool        saved = false;
    bool        armed = false;  // the named file exists and the player was told so
    bool        fresh = false;  // opened this frame: the S that opened it is no letter of the name
    std::string name;
    std::string message;
};
SaveState save;

float units(float v) {
    return ui_px(ui_scale(v));
}

// Plain ASCII ranges, independent of the locale; each byte of a multi-byte UTF-8 letter fails all
// three tests and is dropped whole.
bool letter_or_digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The copy goes through a temporary name in the same folder and is renamed over the target once whole, so a
// failed copy leaves an older replay of that name as it was.
bool save_last_replay_as(const std::string& name) {
    // File names are appended directly, so the folder has to come with its closing separator; an
    // empty one means there is nowhere to save.
    const std::string folder = named_replays_folder();
    if (folder.empty() || !plat::file_exists(folder + "LastReplay.rep")) {
        return false;
    }
    return plat::copy_file(folder + "LastReplay.rep", folder + name + ".rep");
}

// Name and message stay behind; the next score_save_action replaces them.
void close_dialog() {
    save.open = false;
}

}  // namespace

bool score_keep_replays() {
    double value = 0;
    return !settings_get_number("vantrell", "keepReplays", value) || value != 0;
}

bool score_save_enabled(const PortGameRecord& record, bool preview) {
    return record.replay_saveable != 0 && !save.saved && !preview && !score_keep_replays();
}

const char* score_save_label(const PortGameRecord& record, bool preview) {
    const bool kept = record.replay_saveable != 0 && !preview && score_keep_replays();
    return translate(save.saved || kept ? "Replay Saved" : "Save Replay");
}

// A map "(4)Big Bridge" after 754 seconds gives "4BigBridge 12.34", and 3,725 seconds give
// "1.02.05". The colons go because a replay's name may not hold them.
std::string score_default_replay_name(const std::string& map_name, int32_t seconds) {
    std::string name;
    for (const char c : map_name) {
        if (letter_or_digit(c)) {
            name += c;
        }
    }
    if (name.empty()) {
        name = "Replay";
    }
    std::string time = score_format_time(seconds);
    for (char& c : time) {
        c = c == ':' ? '.' : c;
    }
    return name + " " + time;
}

void score_save_action(const PortGameRecord& record, bool preview) {
    // Checked here as well as for the button's look, so the S key cannot open the dialog while the
    // button is off.
    if (!score_save_enabled(record, preview)) {
        return;
    }
    save.name = score_default_replay_name(record.map_name, record.length_seconds);
    // The cut takes from the end, where the time stands: a map name of 60 letters loses the time
    // entirely. The name is pure ASCII here, so no character is split.
    if (save.name.size() > kScoreReplayNameBytes) {
        save.name.resize(kScoreReplayNameBytes);
    }
    save.message.clear();
    save.armed = false;
    save.open  = true;
    save.fresh = true;
}

void score_save_dialog() {
    if (!save.open) {
        return;
    }
    const bool scrim = ui_modal_box("scsavedlg", 760, 280, 300, 70);
    ui_dialog_title(translate("SAVE REPLAY"));
    PortUiElement field = ui_decl("scsaveedit", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed(units(44));
    // Has to happen before the text field reads the frame's typing, or the S would be added to the
    // suggested name.
    if (save.fresh) {
        ui_frame_input().typed.clear();
        save.fresh = false;
    }
    // The warning holds only for the name it was given for. After any edit the next Save looks for
    // an existing file again.
    const std::string before = save.name;
    ui_text_field(field, save.name, kScoreReplayNameBytes, translate("The replay's name"), true);
    if (save.name != before) {
        save.armed = false;
    }
    if (!save.message.empty()) {
        ui_text(ui_frame_string(save.message), kFontText, 15, 0, theme_palette_colour(kNotice, 1), -1, 0,
                kUiWrapWords);
    }
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = static_cast<uint16_t>(units(12));
    row.layout.alignX   = kUiAlignCentre;
    ui_open(row);
    PortUiElement yes  = ui_decl("scsaveyes", 0);
    yes.layout.width   = ui_fixed(units(220));
    yes.layout.height  = ui_fixed(units(52));
    const bool    keep = ui_button(yes, translate("Save"), 0, true, true);
    PortUiElement no   = ui_decl("scsaveno", 0);
    no.layout.width    = ui_fixed(units(220));
    no.layout.height   = ui_fixed(units(52));
    const bool cancel  = ui_button(no, translate("Cancel"), 0, false, true);
    ui_close();
    ui_close();
    // Enter saves here, after the field took the frame's typing: a letter typed in the frame of the Enter
    // belongs to the name.
    if (keep || ui_key_pressed(static_cast<int32_t>(plat::kKeyReturn))) {
        score_save_replay();
    } else if (cancel || scrim) {
        close_dialog();
    }
}

// Name, existing file, copy, in that order, and each failure returns with a message and the dialog
// still open.
void score_save_replay() {
    if (!replay_name_allowed(save.name)) {
        save.message = translate("A replay's name cannot be empty or hold \\ / : * ? \" < > |.");
        return;
    }
    const std::string folder = named_replays_folder();
    // With no folder the warning is skipped and the copy below fails, which gives the right
    // message. Once armed, a second Save of the same name goes straight to the copy.
    if (!save.armed && !folder.empty() && plat::file_exists(folder + save.name + ".rep")) {
        save.message = translate("A replay of that name is there already. Save again to replace it.");
        save.armed   = true;
        return;
    }
    if (!save_last_replay_as(save.name)) {
        save.message = translate("The replay could not be saved.");
        return;
    }
    front_log("score: the replay saved as %s", save.name.c_str());
    save.saved = true;
    close_dialog();
}

// Returns true even in the frame in which Escape closes the dialog, so the same key press does not
// reach the score screen behind it.
bool score_save_keys() {
    if (!save.open) {
        return false;
    }
    if (ui_key_pressed(static_cast<int32_t>(plat::kKeyEscape))) {
        close_dialog();
    }
    return true;
}

void score_save_reset() {
    save = SaveState{};
}

bool score_save_open() {
    return save.open;
}
bool score_save_saved() {
    return save.saved;
}
std::string& score_save_name() {
    return save.name;
}
const std::string& score_save_message() {
    return save.message;
}
