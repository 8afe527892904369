/*
 * Shows the installed mods as a list beside a pane for the highlighted one, and takes a chosen mod
 * through activation, the live channel question and the restart notice. One record, `dialog`, is
 * shared by the dialog and the box that follows it. Its `selected` and `current` are positions in
 * mod_list(), so opening rescans the list before it sets them. Activation closes the dialog and
 * sets `box`; settings_confirm_restore draws that box and handles its answer, so it has to run
 * each frame even while the dialog is closed. The pane is made in two steps: mod_pane_lines
 * decides the texts and mod_details_pane lays them out.
 */
#include "port/shell/port_mods_dialog.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_restart.h"
#include "port/base/port_translation.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlist.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/front/port_world.h"
#include "port/shell/port_front_nav.h"
#include "port/shell/port_front_shell.h"

namespace {

// In kit sizes. The pane starts 40 inside the 975-wide well, and 40 + 895 leaves the same 40 free
// on the right.
constexpr float kPaneWidth = 895;

// The two fields after `state` are bookkeeping for the confirmation box alone; mods_dialog_state()
// does not expose them.
struct ModsDialog {
    ModsDialogState state;
    uint64_t        box_seen  = 0;  // one more than the UI frame in which the box was last laid out; 0 never
    int32_t         shown_box = kModsBoxNone;  // the box the front log last said was shown
};
ModsDialog dialog;

// The dialog's sizes are kit sizes: a size v is v x 0.9 design pixels (ui_scale), which the display scale
// then turns into pixels, so that the 1170-high dialog fits a 1080-high screen with its buttons.
float px(float v) {
    // The dialog's height of 1170 gives 1053 design pixels here, 27 less than a 1080-high screen.
    // Text sizes take ui_scale alone (see text_in), so a px() value must not be passed as a text
    // size.
    return ui_px(ui_scale(v));
}
// Kit sizes in the order left, right, top, bottom, which is not the clockwise order of CSS.
PortUiPadding pad(float left, float right, float top, float bottom) {
    return ui_padding(ui_scale(left), ui_scale(right), ui_scale(top), ui_scale(bottom));
}

// The three channels run from 0 to 255 and are divided down to 0 to 1, while alpha is given as 0
// to 1 already: bytes(0, 16, 37, 0.8f) is a colour at 80 percent.
PortColour bytes(uint8_t r, uint8_t g, uint8_t b, float alpha = 1) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, alpha};
}

// Signed, so that it compares with the int32_t positions without turning a negative one into a
// huge unsigned number.
int32_t mod_count() {
    return static_cast<int32_t>(mod_list().mods.size());
}

// Null for a position outside the list, negative ones included. The pointer goes straight into the
// registry's vector, so use it at once and do not keep it across a change of the list.
const PortMod* mod_at(int32_t index) {
    const std::vector<PortMod>& mods = mod_list().mods;
    return index >= 0 && index < static_cast<int32_t>(mods.size()) ? &mods[static_cast<size_t>(index)]
                                                                   : nullptr;
}

// The name of the installed mod with that id, the id itself when none is installed.
std::string name_of_id(const std::string& id) {
    // Exact comparison in list order: if two mods shared an id, the first one's name would be
    // used.
    for (const PortMod& mod : mod_list().mods) {
        if (mod.id == id) {
            return mod.name;
        }
    }
    return id;
}

// Joins the dependencies with commas. One without a version and one wanting 1.2 read "First,
// Second 1.2 or later"; one that is not installed appears under its id, so the player still sees
// what is wanted.
std::string built_on_text(const PortMod& mod) {
    std::string out;
    for (const PortModDepend& want : mod.depends) {
        if (!out.empty()) {
            out += ", ";
        }
        const std::string name = name_of_id(want.id);
        out += want.version.empty() ? name : translate_format("{0} {1} or later", {name, want.version});
    }
    return out;
}

// The kinds are compared exactly. An empty or unknown kind falls through to the button's label
// alone, so a new kind shows something before it has a sentence here.
std::string home_entry_text(const PortMod& mod) {
    const std::string& kind = mod.home;
    if (kind == "campaign") {
        return translate_format("{0}, and every episode of its campaigns.", {mod.button});
    }
    if (kind == "canvas") {
        return translate_format("{0}: a map made on the spot ({1}), started at once.",
                                {mod.button, mod.canvas_tileset});
    }
    if (kind == "bench") {
        return translate_format(
            "{0}: up to 64 computers on a map up to 1,024 by 1,024 tiles, watched whole and timed, to "
            "measure "
            "how far this build can be pushed; the runs logged to compare builds by. Still a work in "
            "progress.",
            {mod.button});
    }
    if (kind == "trainer") {
        return translate_format(
            "{0}: a game against computers you can go back in, to any moment, and try again; the tries worth "
            "keeping saved as sessions. A proof of concept, still a work in progress, for trying out "
            "timelines "
            "and their paths.",
            {mod.button});
    }
    if (kind == "lab") {
        return translate_format(
            "{0}: games of computers played in the background, many at once, shown as a wall of maps with "
            "their units moving, any one of them watched.",
            {mod.button});
    }
    return mod.button;
}

// `size` is a raw kit size and is scaled here, so callers must not scale it first. The text wraps
// at words, which needs an enclosing element of limited width; wide_text provides one.
void text_in(const std::string& text, int32_t font, float size, float spacing, const PortColour& colour) {
    ui_text(ui_frame_string(text), font, ui_scale(size), spacing, colour, -1, 0, kUiWrapWords);
}

// A full-width element holding one text.
void wide_text(const std::string& text, int32_t font, float size, float spacing, const PortColour& colour,
               float above) {
    PortUiElement e  = ui_decl(nullptr, 0);
    // Growing to the parent's width gives the wrapped text its line length.
    e.layout.width   = ui_grow();
    e.layout.padding = pad(0, 0, above, 0);
    ui_open(e);
    text_in(text, font, size, spacing, colour);
    ui_close();
}

void chip_row(const std::vector<std::string>& chips) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    // The gap is a whole number of pixels, and a plain cast would cut the fraction off: 10 is 9
    // design pixels, which at a display scale of 1.5 is 13.5 and rounds to 14, not 13.
    row.layout.childGap = static_cast<uint16_t>(std::lround(px(10)));
    ui_open(row);
    for (const std::string& chip : chips) {
        PortUiElement c    = ui_decl(nullptr, 0);
        c.layout.padding   = pad(12, 12, 5, 5);
        c.border           = ui_border(bytes(55, 128, 188), 1, 1, 1, 1);
        c.backgroundColour = ui_colour(bytes(0, 16, 37, 0.8f));
        ui_open(c);
        text_in(chip, kFontText, 16, 0.02f, bytes(159, 209, 235));
        ui_close();
    }
    ui_close();
}

void move_backdrop_home() {
    front_world_mood("home", false);
}

// The box keys and Escape answer only a box that was on screen the frame before, so the key that opened it
// never answers it.
bool box_keys_count() {
    // For a box first drawn in frame 7, box_seen is 0, so the answer is false and 8 is stored; in
    // frame 8 the two match and keys count. A frame without the box breaks the match again.
    const bool counts = dialog.box_seen != 0 && dialog.box_seen == ui_frame_counter();
    // Stored after the comparison, and one ahead of the current frame. A second call in the same
    // frame would therefore return false, so call this once a frame and keep the result.
    dialog.box_seen   = ui_frame_counter() + 1;
    return counts;
}

}  // namespace

// A reference to the live record, not a snapshot. It stays valid over mods_dialog_reset, which
// assigns into the same object.
const ModsDialogState& mods_dialog_state() {
    return dialog.state;
}

void mods_dialog_open() {
    // The scan comes first because active_mod_index() is a position in the list, and a position
    // taken before the scan could point at another mod after it.
    rescan_mods();
    ModsDialogState& s = dialog.state;
    s.current          = active_mod_index();
    s.selected         = s.current;
    s.open             = true;
    front_set_drop_menu(false);
    front_world_mood("mods", false);
    front_log("mods dialog: %d mods, %s active", mod_count(),
              mod_at(s.current) != nullptr ? mod_at(s.current)->id.c_str() : "none");
}

// Leaves `selected`, `current` and `box` as they are; the next opening sets the first two afresh.
void mods_dialog_close() {
    dialog.state.open = false;
    move_backdrop_home();
}

bool mods_dialog_is_open() {
    return dialog.state.open;
}

std::string mod_row_status(int32_t index) {
    const PortMod* mod = mod_at(index);
    // Tested before the built-in case, so a built-in entry that is current reads "Active".
    if (index == dialog.state.current) {
        return translate("Active");
    }
    if (mod == nullptr || mod->builtin) {
        return translate("Built in");
    }
    return translate_format("Version {0}", {mod->version});
}

const char* mods_activate_label() {
    return dialog.state.selected == dialog.state.current ? translate("Active") : translate("Activate");
}

bool mods_activate_enabled() {
    const ModsDialogState& s = dialog.state;
    // The load order is worked out only when the selected row differs from the current one.
    // activate_selected_mod does not repeat this test, so its callers have to make it.
    return s.selected != s.current && mod_load_order_error(s.selected).empty();
}

// An empty result has two meanings, no data or a refused order, and only `error` tells them apart.
// A caller that passes null cannot distinguish them.
std::string mod_data_id(int32_t index, std::string* error) {
    std::vector<int> order;
    std::string      refusal;
    if (error != nullptr) {
        // Cleared at the start so that a string used for an earlier mod does not keep its old
        // refusal.
        error->clear();
    }
    if (!mod_load_order_by_index(index, order, refusal)) {
        if (error != nullptr) {
            *error = refusal;
        }
        return std::string();
    }
    for (int i : order) {
        const PortMod* mod = mod_at(i);
        if (mod != nullptr && !mod->data.empty()) {
            // The id returned is that of the mod asked about, not of the one that brings the data:
            // if X has no data but is built on Y, which has some, asking for X gives X's id.
            return mod_at(index)->id;
        }
    }
    return std::string();
}

std::string mod_load_order_error(int32_t index) {
    std::string error;
    mod_data_id(index, &error);
    return error;
}

void activate_selected_mod() {
    ModsDialogState& s   = dialog.state;
    const PortMod*   mod = mod_at(s.selected);
    if (mod == nullptr) {
        return;
    }
    // Set before anything else because check_mod_restart, answer_mod_channel and both box texts
    // work from `current`.
    s.current = s.selected;
    set_active_mod(s.current);
    front_log("mods dialog: %s active from the next start", mod->id.c_str());
    front_world_planet(mod->world.c_str(), false);
    s.open = false;
    move_backdrop_home();
    // There is one `box` field for both boxes, so they come in turn. When the channel question is
    // needed, the restart check waits until answer_mod_channel runs it.
    if (mod->channel && !mod_channel_allowed(s.current)) {
        s.box = kModsBoxChannel;
    } else {
        check_mod_restart();
    }
}

void check_mod_restart() {
    // Choosing a mod without data in a run that loaded none compares empty with empty, and no box
    // appears. Going from a mod with data to one without compares an empty id with that mod's id
    // and asks for a restart.
    if (mod_data_id(dialog.state.current, nullptr) != active_mod_id()) {
        dialog.state.box = kModsBoxRestart;
    }
}

void answer_mod_channel(bool allowed) {
    // Cleared first because check_mod_restart only ever sets the box; without this the question
    // would stay up whenever no restart is needed.
    dialog.state.box = kModsBoxNone;
    // Only a yes is recorded. A no stores nothing here, and the mod remains the current one.
    if (allowed) {
        allow_mod_channel(dialog.state.current);
    }
    check_mod_restart();
}

std::string mod_channel_question_text() {
    const PortMod* mod = mod_at(dialog.state.current);
    // The \x escapes are the UTF-8 bytes of the curly quotes. A hex escape swallows each hex digit
    // that follows it, so keep the space after \x9D: a word beginning with a to f placed directly
    // behind it would change the byte.
    return translate_format(
        "\xE2\x80\x9C{0}\xE2\x80\x9D opens Vantrell's live channel while it is active. Programs on this "
        "computer "
        "that you run can then read and change your games through it. Allow it only for a mod you trust.",
        {mod != nullptr ? mod->name : std::string()});
}

std::string mod_restart_text() {
    const PortMod* mod = mod_at(dialog.state.current);
    // With data to load, the text names the mod just chosen. Otherwise the restart is about
    // leaving a mod behind, and the text below names active_mod_name() instead of the chosen one.
    if (mod != nullptr && !mod_data_id(dialog.state.current, nullptr).empty()) {
        return translate_format(
            "\xE2\x80\x9C{0}\xE2\x80\x9D brings its own units, weapons and rules, which Vantrell reads as it "
            "starts.",
            {mod->name});
    }
    return translate_format(
        "Games are played without \xE2\x80\x9C{0}\xE2\x80\x9D once Vantrell starts again.",
        {active_mod_name()});
}

void open_mods_folder() {
    const std::string folder = mods_folder();
    std::string       error;
    // A failure is logged and does not stop the function: the explorer is still started on the
    // path.
    if (!plat::create_directories(folder, &error)) {
        front_log("the mods folder %s cannot be made: %s", folder.c_str(), error.c_str());
    }
    // The folder is one argument of the explorer's own: no shell reads the name, so quotes or "$(...)" in it
    // run nothing.
    if (plat::start_process({plat::get_explorer_path(), folder}) == 0) {
        front_log("the mods folder cannot be shown: %s does not start", plat::get_explorer_path().c_str());
    }
}

std::vector<PortModPaneLine> mod_pane_lines(const PortMod& mod, bool channel_allowed,
                                            const std::string& error) {
    std::vector<PortModPaneLine> lines;
    // Adds a line that has text and no chips. The chips line below is the reverse, so it is pushed
    // directly.
    auto add = [&](PortModPaneKind kind, std::string text) { lines.push_back({kind, std::move(text), {}}); };
    add(kModPaneName, mod.name);
    add(kModPaneSubtitle, mod.builtin ? translate_format("Built in \xC2\xB7 by {0}", {mod.author})
                                      : translate_format("Installed \xC2\xB7 version {0} \xC2\xB7 by {1}",
                                                         {mod.version, mod.author}));
    add(kModPaneLine, translate(mod.line.c_str()));
    add(kModPaneHeading, "WHAT IT CHANGES");
    // Without chips the line is left out, so the layout gets no empty row. The heading above still
    // has the rules line under it.
    if (!mod.holds.empty()) {
        lines.push_back({kModPaneChips, std::string(), mod.holds});
    }
    add(kModPaneRules,
        mod.rules == "changed"
            ? translate("It changes the rules: games on it play differently from the original, "
                        "and their replays are its own.")
            : translate("It keeps the classic rules: its games play as the original plays them."));
    if (mod.channel) {
        add(kModPaneHeading, "WHAT IT OPENS");
        add(kModPaneWarning,
            channel_allowed
                ? translate("Vantrell's live channel, while it is active: programs on this computer "
                            "can read and change your games through it. You allowed it.")
                : translate("Vantrell's live channel, while it is active: programs on this computer "
                            "can read and change your games through it. It asks before it opens "
                            "the channel the first time."));
    }
    if (!mod.depends.empty()) {
        add(kModPaneHeading, "BUILT ON");
        add(kModPaneText, built_on_text(mod));
        // The refusal appears under the dependencies, and the full stop is added here.
        if (!error.empty()) {
            add(kModPaneWarning, error + ".");
        }
    }
    if (!mod.button.empty()) {
        add(kModPaneHeading, "ON THE HOME SCREEN");
        add(kModPaneText, home_entry_text(mod));
    }
    if (!mod.folder.empty()) {
        add(kModPaneHeading, "FOLDER");
        add(kModPaneFolder, mod.folder);
    }
    return lines;
}

void mods_section_header(const char* text) {
    PortUiElement e  = ui_decl(nullptr, 0);
    e.layout.padding = pad(0, 0, 26, 8);
    ui_open(e);
    text_in(translate(text), kFontBold, 16, 0.08f, bytes(102, 213, 254));
    ui_close();
}

// Attached to its parent, so it has to be called while the well's element is open; the offsets 40
// and 30 count from the well.
void mod_details_pane(const PortMod& mod, bool channel_allowed, const std::string& error) {
    PortUiElement pane     = ui_floating_decl("modpane", 0, px(40), px(30), 63, 0, 0);
    pane.floating.attachTo = kUiAttachParent;
    pane.layout.width      = ui_fixed(px(kPaneWidth));
    pane.layout.direction  = kUiTopToBottom;
    ui_open(pane);
    for (const PortModPaneLine& line : mod_pane_lines(mod, channel_allowed, error)) {
        switch (line.kind) {
            case kModPaneName:
                text_in(line.text, kFontWide, 40, 0.02f, bytes(198, 240, 255));
                break;
            case kModPaneSubtitle: {
                PortUiElement e  = ui_decl(nullptr, 0);
                e.layout.padding = pad(0, 0, 8, 22);
                ui_open(e);
                text_in(line.text, kFontText, 17, 0, bytes(61, 171, 230));
                ui_close();
                break;
            }
            case kModPaneLine:
                wide_text(line.text, kFontText, 21, 0, bytes(158, 204, 243), 0);
                break;
            case kModPaneHeading:
                mods_section_header(line.text.c_str());
                break;
            case kModPaneChips:
                chip_row(line.chips);
                break;
            case kModPaneRules:
                wide_text(line.text, kFontText, 18, 0,
                          mod.rules == "changed" ? bytes(255, 228, 144) : bytes(61, 171, 230), 14);
                break;
            case kModPaneText:
                wide_text(line.text, kFontText, 18, 0, bytes(158, 204, 243), 0);
                break;
            case kModPaneWarning:
                wide_text(line.text, kFontText, 18, 0, bytes(255, 228, 144), 0);
                break;
            case kModPaneFolder:
                // The path is cut to the pane's width before it is laid out. The font and size
                // measured must be those drawn: shorten_from_left gets ui_scale(16), while
                // wide_text gets a plain 16 and scales it itself.
                wide_text(shorten_from_left(line.text, kFontWide, ui_scale(16), px(kPaneWidth)), kFontWide,
                          16, 0, bytes(159, 209, 235), 0);
                break;
        }
    }
    ui_close();
}

void mods_dialog_keys() {
    ModsDialogState& s = dialog.state;
    if (!s.open) {
        return;
    }
    const int32_t count = mod_count();
    // The chain takes one action a frame and the earlier test wins, so Escape pressed together
    // with A closes the dialog without activating.
    if (ui_key_pressed(plat::kKeyEscape) || ui_key_pressed('C')) {
        mods_dialog_close();
    } else if (ui_key_pressed('A')) {
        if (mods_activate_enabled()) {
            activate_selected_mod();
        }
    } else if (ui_key_pressed('O')) {
        open_mods_folder();
    } else if (ui_key_pressed(plat::kKeyDown) && count > 0) {
        // With three mods, Down on row 2 goes to row 0 and Up on row 0 goes to row 2. The count
        // test keeps Up from setting -1 on an empty list.
        s.selected = s.selected + 1 >= count ? 0 : s.selected + 1;
    } else if (ui_key_pressed(plat::kKeyUp) && count > 0) {
        s.selected = s.selected <= 0 ? count - 1 : s.selected - 1;
    }
}

void mods_dialog() {
    ModsDialogState& s = dialog.state;
    if (!s.open) {
        return;
    }
    const int32_t count = mod_count();
    // Brings a position outside the list, such as one from an active index that names no mod, back
    // to the first row. With an empty list 0 is still out of range, so the pane below checks
    // mod_at for null.
    if (s.selected < 0 || s.selected >= count) {
        s.selected = 0;
    }
    const PortThemePalette& pal = theme_palette();

    ui_scrim("modblack", 60);

    PortUiElement box     = ui_floating_decl("moddlg", 0, 0, px(15), 61, 3, 3);
    box.floating.attachTo = kUiAttachRoot;
    box.layout.width      = ui_fixed(px(1400));
    box.layout.height     = ui_fixed(px(1170));
    PortUiStyle panel     = {};
    panel.faceTop         = bytes(1, 9, 24);
    box.customData        = ui_custom_paint(&paint_card, panel, 0, 0);
    ui_open(box);
    // A floating element placed in kit sizes from the dialog's own corner, so the rows, well and
    // buttons move with the box.
    auto placed = [](const char* name, uint32_t index, float x, float y) {
        PortUiElement e     = ui_floating_decl(name, index, px(x), px(y), 62, 0, 0);
        e.floating.attachTo = kUiAttachParent;
        return e;
    };
    {
        PortUiElement title     = ui_floating_decl(nullptr, 0, 0, px(35), 62, 3, 3);
        title.floating.attachTo = kUiAttachParent;
        ui_open(title);
        text_in(translate("MODS"), kFontWide, 24, 0.04f, bytes(255, 255, 255));
        ui_close();
    }
    for (int32_t i = 0; i < count; ++i) {
        const PortMod& mod                = *mod_at(i);
        const uint32_t index              = static_cast<uint32_t>(i);
        const bool     selected           = i == s.selected;
        const bool     hovered            = ui_pointer_over(ui_id("modrow", index));
        // Rows are 82 high and start every 96, leaving 14 between them; row 2 starts at 87 + 192 =
        // 279. The name and index must match those used for the hover and click tests, or the row
        // stops responding.
        PortUiElement  row                = placed("modrow", index, 35, 87 + 96.0f * static_cast<float>(i));
        row.layout.width                  = ui_fixed(px(341));
        row.layout.height                 = ui_fixed(px(82));
        row.layout.padding                = pad(24, 20, 0, 0);
        row.layout.direction              = kUiTopToBottom;
        row.layout.childGap               = static_cast<uint16_t>(std::lround(px(4)));
        row.layout.alignY                 = kUiAlignCentre;
        const PortThemeStyleColours& look = selected  ? pal.notesRowSelected
                                            : hovered ? pal.notesRowHovered
                                                      : pal.notesRow;
        row.customData                    = ui_custom_paint(&paint_button, ui_style(look, 6), 0, 0);
        ui_open(row);
        text_in(mod.name, kFontWide, 18, 0.02f,
                selected || hovered ? bytes(255, 255, 255) : bytes(158, 204, 243));
        text_in(mod_row_status(i), kFontText, 15, 0.02f,
                i == s.current ? bytes(255, 228, 144) : bytes(58, 128, 187));
        ui_close();
        if (ui_clicked(ui_id("modrow", index))) {
            // The pane is laid out after this loop, so it shows the clicked mod in this same
            // frame. The row's own look was chosen above and follows in the next one.
            s.selected = i;
        }
    }
    PortUiElement folder   = placed("modfolder", 0, 35, 1000);
    folder.layout.width    = ui_fixed(px(341));
    folder.layout.height   = ui_fixed(px(42));
    // The result is only kept here and acted on after the dialog's elements are closed.
    const bool open_folder = ui_small_button(folder, translate("Open mods folder"), 'O', true);

    // Covers 386 to 1361 across and 78 to 1053 down, 10 to the right of the rows and 11 above the
    // buttons at 1064.
    PortUiElement well    = placed("modwell", 0, 386, 78);
    well.layout.width     = ui_fixed(px(975));
    well.layout.height    = ui_fixed(px(975));
    well.backgroundColour = ui_colour({0, 0, 0, 0.17f});
    well.border           = ui_border(bytes(16, 52, 74), 2, 2, 2, 2);
    ui_open(well);
    std::string error;
    mod_data_id(s.selected, &error);
    if (const PortMod* mod = mod_at(s.selected); mod != nullptr) {
        mod_details_pane(*mod, mod_channel_allowed(s.selected), error);
    }
    ui_close();

    PortUiElement act      = placed("modact", 0, 382, 1064);
    act.layout.width       = ui_fixed(px(315));
    act.layout.height      = ui_fixed(px(52));
    const bool    activate = ui_button(act, mods_activate_label(), 'A', true, mods_activate_enabled());
    PortUiElement close    = placed("modclose", 0, 703, 1064);
    close.layout.width     = ui_fixed(px(315));
    close.layout.height    = ui_fixed(px(52));
    const bool closed      = ui_button(close, translate("Close"), 'C', false, true);
    ui_close();

    // The actions run once the layout is complete, because they change the state it was built
    // from. Activating goes before closing, and as it closes the dialog itself, only one of the
    // two runs.
    if (open_folder) {
        open_mods_folder();
    }
    if (activate) {
        activate_selected_mod();
    } else if (closed) {
        mods_dialog_close();
    }
}

void settings_confirm_restore() {
    ModsDialogState& s = dialog.state;
    if (s.box == kModsBoxNone) {
        // Forgetting both marks makes the next box start afresh: it is logged again, and its first
        // frame ignores Escape and Return.
        dialog.box_seen  = 0;
        dialog.shown_box = kModsBoxNone;
        return;
    }
    // Called once, before either box is handled, so the frame mark is kept up for both.
    const bool keys = box_keys_count();
    // Logs once for each box and not every frame; going from the question to the notice counts as
    // a change and logs again.
    if (dialog.shown_box != s.box) {
        dialog.shown_box = s.box;
        front_log("%s shown", s.box == kModsBoxChannel ? "the live channel question" : "the restart notice");
    }
    if (s.box == kModsBoxChannel) {
        const std::string text       = mod_channel_question_text();
        const char* const buttons[2] = {translate("Allow"), translate("Don't allow")};
        const int32_t     answer =
            front_message_box(translate("Open the live channel?"), text.c_str(), buttons, "AD", 2);
        // 0 is the first button and 1 the second; any other value leaves the box up for the next
        // frame. Escape counts as the refusal, so dismissing the question never opens the channel.
        if (answer == 0) {
            answer_mod_channel(true);
        } else if (answer == 1 || (keys && ui_key_pressed(plat::kKeyEscape))) {
            answer_mod_channel(false);
        }
        // The answer may have set the restart box, which is then drawn from the next call on.
        return;
    }
    const std::string text       = mod_restart_text();
    const char* const buttons[2] = {translate("Restart now"), translate("Later")};
    const int32_t answer = front_message_box(translate("Restart Vantrell"), text.c_str(), buttons, "RL", 2);
    if (answer == 0) {
        // Cleared before the attempt, so a failed restart does not leave the notice up. The choice
        // was already handed to set_active_mod on activation.
        s.box = kModsBoxNone;
        // The copy loads the mod of the settings: this run's --mod goes with its value.
        if (restart_self("--mod")) {
            front_log("restarting for the mod %s",
                      mod_at(s.current) != nullptr ? mod_at(s.current)->id.c_str() : "");
            // This copy leaves only after the new one has started; on failure it stays running.
            front_navigate("exit");
        } else {
            front_log("the program could not be started again; this copy goes on");
        }
    } else if (answer == 1 ||
               (keys && (ui_key_pressed(plat::kKeyEscape) || ui_key_pressed(plat::kKeyReturn)))) {
        s.box = kModsBoxNone;
    }
}

int32_t mods_box_state() {
    return dialog.state.box;
}

void mods_dialog_reset() {
    // Replaces the whole record, box marks included. The active mod setting and the backdrop are
    // not touched.
    dialog = ModsDialog{};
}
