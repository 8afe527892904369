// The profile card, the manager with its detail panel, the name dialog and the delete confirmation.
#include "port/front/port_profile_dialogs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ascii.h"
#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/base/port_utf8.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_campaign.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_home_look.h"
#include "port/front/port_profile_import.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// The state shared by the drawing functions and profile_keys. card_open, manager_open and
// import_open say which windows show, mode says which name editor is up, and pending_delete holds
// the list row waiting for its confirmation, or -1.
PortProfileDialogs    dialogs;
// Null until set_profile_message_box is called; delete_confirmation does nothing while it is null.
PortProfileMessageBox message_box_call = nullptr;

// The manager's fixed parts above and below its list, and one row with its gap, in design units.
constexpr float kManagerTitleAndPadding = 75;
constexpr float kManagerButtons         = 120;
constexpr float kManagerFoundPanel      = 104;
// The list's padding of 8 above and 8 below.
constexpr float kManagerListPadding     = 16;
// The 68 units of manager_row plus the list's gap of 4. Changing either there without this number
// makes profile_manager_rows count the wrong number of rows.
constexpr float kManagerRowPitch        = 72;

// The navigation the first-start flow holds while it is up, and the one it hands the front end when it
// ends with a profile.
std::string kept_target;
// Filled from kept_target by profile_flow_resume and emptied when profile_take_resume_target hands
// it over.
std::string resume_target;

const PortColour kWhite = {1, 1, 1, 1};
const PortColour kGold  = {0.96f, 0.78f, 0.36f, 1};
const PortColour kGreen = {0.482f, 0.847f, 0.561f, 1};
const PortColour kTrack = {1, 1, 1, 0.06f};
// The found-IDs panels: a dark face with an amber edge.
const PortColour kFoundFace = {0.05f, 0.05f, 0.06f, 0.85f};
const PortColour kAmber     = {0.85f, 0.62f, 0.25f, 1};

const PortThemePalette& pal() {
    return theme_palette();
}

// The layout takes gaps in whole pixels, so the scaled value is rounded: 10 units at 1.25 pixels
// each make 12.5, which becomes 13.
uint16_t gap_of(float units) {
    return static_cast<uint16_t>(std::lround(ui_px(units)));
}

// The first-start flow counts as an open editor too, not just creating and renaming.
bool editor_open() {
    return dialogs.mode != kProfileEditNone;
}

// Also the test for a pending deletion: -1 fails it, and so does an index left over from a longer
// list, so a stale row never brings up a confirmation.
bool row_exists(int32_t row) {
    return row >= 0 && row < static_cast<int32_t>(profile_list().size());
}

// Names are compared without regard to ASCII case. With no current profile nothing matches, not
// even an empty name.
bool is_current(const std::string& name) {
    const std::string current = current_profile_name();
    return !current.empty() && plat::ascii_iequal(current, name);
}

// The window's width in design units, the reverse of ui_px: 1920 pixels at 1.5 pixels per unit are
// 1280 units.
float window_units_wide() {
    return static_cast<float>(ui_screen_width()) / ui_px(1);
}
float window_units_high() {
    return static_cast<float>(ui_screen_height()) / ui_px(1);
}

// Leaves 220 units of the window free until the cap of 900 takes over: a window 1080 units high
// gives 860, one of 1200 gives 900.
float manager_height() {
    return std::min(900.0f, window_units_high() - 220);
}

// Brings the selection back into the list after it got shorter. An empty list leaves row 0
// selected although no such row exists, so users of the selection still test the count or
// row_exists. The inner max keeps the upper bound from falling below the lower one, which
// std::clamp does not allow.
void clamp_selected() {
    const int32_t rows = static_cast<int32_t>(profile_list().size());
    profile_set_selected_row(std::clamp(profile_selected_row(), 0, std::max(rows - 1, 0)));
}

// The name field's confirm: create or rename by the editor's mode; the editor closes once it is done.
void submit_name() {
    // Stays false when the name is refused, so the editor remains open with what was typed. The
    // first-start flow does not come through here: it calls profile_create itself, because it also
    // has a navigation to resume.
    bool done = false;
    if (dialogs.mode == kProfileEditNew) {
        done = profile_create(dialogs.name_buffer);
    } else if (dialogs.mode == kProfileEditRename) {
        done = profile_rename(dialogs.old_name, dialogs.name_buffer);
    }
    if (done) {
        profile_edit_close();
    }
}

PortUiElement column(const char* name, uint32_t index, float gap) {
    PortUiElement e    = ui_decl(name, index);
    e.layout.direction = kUiTopToBottom;
    e.layout.childGap  = gap_of(gap);
    return e;
}

// Many callers pass temporaries, such as the result of profile_initial, which are gone when the
// call ends; that is why the text goes through ui_frame_string and not by the string's own
// pointer.
void text_line(const std::string& text, int32_t font, float size, const PortColour& colour,
               float line_height = 0, uint8_t wrap = kUiWrapWords) {
    ui_text(ui_frame_string(text), font, size, 0, colour, -1, line_height, wrap);
}

// The name field with its confirm and cancel buttons, and the refusal under it.
void profile_name_field(const char* label) {
    PortUiElement block = column(nullptr, 0, 8);
    block.layout.width  = ui_grow();
    ui_open(block);
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = gap_of(10);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    // The first-start flow names its field "pfedit" as well. The two do not meet, because mode
    // holds one editor at a time and profile_dialogs lays out the flow alone.
    PortUiElement field = ui_decl("pfedit", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_fixed(ui_px(54));
    ui_text_field(field, dialogs.name_buffer, kProfileNameSize - 1, translate("Name"), true);
    PortUiElement ok     = ui_decl("pfok", 0);
    ok.layout.height     = ui_fixed(ui_px(54));
    const bool    submit = ui_button(ok, translate(label), 0, true, true);
    PortUiElement no     = ui_decl("pfno", 0);
    no.layout.height     = ui_fixed(ui_px(54));
    const bool cancel    = ui_button(no, translate("Cancel"), 0, false, true);
    ui_close();
    if (!profile_error().empty()) {
        text_line(profile_error(), kFontText, 16, kGold, 1.3f);
    }
    ui_close();
    // Enter confirms here, after the field took the frame's typed text: a letter typed in the frame of the
    // Enter belongs to the name.
    if (submit || ui_key_pressed(static_cast<int32_t>(plat::kKeyReturn))) {
        submit_name();
    } else if (cancel) {
        profile_edit_close();
    }
}

// Runs each frame while a deletion is pending, and asks the message box again each time. Answer 0
// is the first button and deletes, 1 is the second and cancels; another answer leaves the row
// pending, so the question is put again next frame.
void delete_confirmation() {
    if (!row_exists(dialogs.pending_delete) || message_box_call == nullptr) {
        return;
    }
    const PortProfileEntry& row   = profile_list()[static_cast<size_t>(dialogs.pending_delete)];
    const std::string       title = translate_format("Delete {0}?", {row.name});
    // A profile imported from a classic ID gets one more sentence, so the player knows the ID
    // itself stays.
    const char*             text =
        row.importedFrom.empty()
                        ? translate(
                              "Its campaign progress and saved games are deleted with it. Its replays stay where "
                                          "they are.")
                        : translate(
                              "Its campaign progress and saved games are deleted with it. Its replays stay where "
                                          "they are. The classic ID it came from is not touched.");
    const char* const buttons[2] = {translate("Delete"), translate("Cancel")};
    const int32_t     answer     = message_box_call(title.c_str(), text, buttons, "DC", 2);
    if (answer == 0) {
        // The index is copied and the pending row cleared before the list changes. Deleting row 1
        // of three moves the old row 2 up to 1, and a pending index still at 1 would ask about
        // that profile next.
        const int32_t gone     = dialogs.pending_delete;
        dialogs.pending_delete = -1;
        profile_delete(gone);
    } else if (answer == 1) {
        dialogs.pending_delete = -1;
    }
}

// --- the card ---

void card_header(const std::string& current) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = gap_of(16);
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    profile_avatar(current, 64, 30);
    PortUiElement names = column(nullptr, 0, 2);
    names.layout.width  = ui_grow();
    ui_open(names);
    text_line(current, kFontWide, 22, kWhite, 0, kUiWrapNever);
    text_line(translate("Local profile"), kFontText, 16, pal().labelSecondary, 0, kUiWrapNever);
    ui_close();
    // The editor begun here shows from the next frame on, when profile_card finds the rename mode
    // and lays out the name field in place of this header.
    if (ui_small_button(ui_decl("pfrename", 0), translate("Rename"), 'N', true)) {
        profile_edit_begin(kProfileEditRename, current);
    }
    ui_close();
}

// A row of a profile list, opened: lit while hovered or marked (the profile playing, the manager's
// selection), framed while marked.
void open_profile_row(const char* name, uint32_t index, float height, float left, float right, float between,
                      bool marked, bool hovered) {
    PortUiElement row   = ui_decl(name, index);
    row.layout.width    = ui_grow();
    row.layout.height   = ui_fixed(ui_px(height));
    row.layout.padding  = ui_padding(left, right, 0, 0);
    row.layout.childGap = gap_of(between);
    row.layout.alignY   = kUiAlignCentre;
    ui_corner_radius(row, 3);
    if (marked || hovered) {
        row.backgroundColour = ui_colour(pal().itemHover);
    }
    if (marked) {
        row.border = ui_border(pal().listEdge, 1, 1, 1, 1);
    }
    // The row is left open: the caller adds its contents and closes it with ui_close.
    ui_open(row);
}

void card_rows(const std::string& current) {
    const auto& list = profile_list();
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32_t index   = static_cast<uint32_t>(i);
        const bool     playing = !current.empty() && plat::ascii_iequal(list[i].name, current);
        // Hover and clicks are asked for by id before the elements are declared, so the row's and
        // the cross's colours can follow them in this same pass.
        const bool     hovered = ui_pointer_over(ui_id("pfrow", index));
        // The delete cross lies over the row's own box, so a click on it can count for the row as
        // well. This keeps such a click from also choosing the profile.
        const bool     on_x    = ui_pointer_over(ui_id("pfx", index));
        const bool     clicked = ui_clicked(ui_id("pfrow", index));
        // The right padding of 52 makes room for the floating cross: 34 units wide and 6 in from
        // the edge take up 40, which leaves 12 clear beside the text.
        open_profile_row("pfrow", index, 46, 14, 52, 10, playing, hovered);
        text_line(list[i].name, kFontText, 18, playing ? kWhite : pal().labelSecondary, 0, kUiWrapNever);
        if (playing) {
            text_line(translate("Playing"), kFontText, 16, pal().labelDisabled, 0, kUiWrapNever);
        }
        // Attached to the row, so it moves with it without taking a place in its layout. Layer 71
        // is one above the card's 70.
        PortUiElement x     = ui_floating_decl("pfx", index, -ui_px(6), 0, 71, 7, 7);
        x.floating.attachTo = kUiAttachParent;
        x.layout.width      = ui_fixed(ui_px(34));
        x.layout.height     = ui_fixed(ui_px(34));
        x.layout.alignX     = kUiAlignCentre;
        x.layout.alignY     = kUiAlignCentre;
        const bool x_hover  = ui_pointer_over(ui_id("pfx", index));
        if (x_hover) {
            x.backgroundColour = ui_colour(pal().itemHover);
        }
        const bool x_clicked = ui_clicked(ui_id("pfx", index));
        ui_open(x);
        text_line("\xc3\x97", kFontText, 24, x_hover ? kWhite : pal().labelSecondary, 0, kUiWrapNever);
        ui_close();
        ui_close();
        // The cross goes first and works on the playing profile too, while choosing skips that
        // one. Neither acts while a name is being edited. The deletion is just noted here;
        // profile_dialogs looks for it right after the card and asks in the same frame.
        if (x_clicked && !editor_open()) {
            dialogs.pending_delete = static_cast<int32_t>(i);
        } else if (clicked && !playing && !on_x && !editor_open()) {
            profile_choose(static_cast<int32_t>(i));
        }
    }
}

void profile_card() {
    // A copy taken once per frame: if a click in card_rows changes the profile, the remaining rows
    // are still marked by the old name, and the new one shows next frame.
    const std::string current = current_profile_name();
    PortUiElement     card    = ui_floating_decl("pfcard", 0, -ui_px(11), ui_px(130), 70, 6, 6);
    card.floating.attachTo    = kUiAttachRoot;
    card.layout.width         = ui_fixed(ui_px(422));
    card.layout.direction     = kUiTopToBottom;
    card.layout.padding       = ui_padding(22, 22, 22, 24);
    card.layout.childGap      = gap_of(18);
    // The card face is opaque: the home screen's toasts sit under the card's corner of the window.
    card.customData = ui_custom_paint(&paint_card, {}, 0, 0);
    ui_open(card);
    if (current.empty()) {
        text_line(translate("No profile yet. Make one to play: it keeps your campaign and saved games."),
                  kFontText, 18, pal().labelSecondary, 1.35f);
    } else if (dialogs.mode == kProfileEditRename) {
        profile_name_field("Save");
    } else {
        card_header(current);
    }
    PortUiElement divider  = column(nullptr, 0, 10);
    divider.layout.width   = ui_grow();
    divider.layout.padding = ui_padding(0, 0, 16, 0);
    ui_open(divider);
    text_line(translate("Profiles on this computer"), kFontBold, 18, pal().labelSecondary, 0, kUiWrapNever);
    card_rows(current);
    ui_close();
    // Tested after card_header ran, but a rename begun there sets another mode, so the New Profile
    // button still shows in that frame.
    if (dialogs.mode == kProfileEditNew) {
        profile_name_field("Create");
    } else {
        PortUiElement add = ui_decl("pfnew", 0);
        add.layout.width  = ui_fixed(ui_px(250));
        add.layout.height = ui_fixed(ui_px(48));
        if (ui_button(add, translate("New Profile"), 'W', false, true) && !editor_open()) {
            profile_edit_begin(kProfileEditNew, {});
        }
    }
    PortUiElement manage    = ui_decl("pfmanage", 0);
    manage.layout.width     = ui_fixed(ui_px(320));
    manage.layout.height    = ui_fixed(ui_px(48));
    const bool open_manager = ui_button(manage, translate("Manage Profiles"), 'G', false, true);
    ui_close();
    // Acted on once the card's elements are closed. profile_manager_open clears card_open, and the
    // manager is laid out from the next frame, since profile_dialogs has already passed its
    // manager branch.
    if (open_manager && !editor_open()) {
        profile_manager_open();
    }
}

// --- the manager ---

void manager_row(int32_t i, bool interactive) {
    // The index must be a row of the list; profile_manager's loop bounds see to that.
    const PortProfileEntry& entry    = profile_list()[static_cast<size_t>(i)];
    const uint32_t          index    = static_cast<uint32_t>(i);
    const bool              selected = i == profile_selected_row();
    const bool              hovered  = ui_pointer_over(ui_id("pmrow", index));
    const bool              clicked  = ui_clicked(ui_id("pmrow", index));
    open_profile_row("pmrow", index, 68, 12, 14, 14, selected, hovered);
    profile_avatar(entry.name, 44, 20);
    PortUiElement names = column(nullptr, 0, 2);
    names.layout.width  = ui_grow();
    ui_open(names);
    text_line(entry.name, kFontBold, 19, selected || hovered ? kWhite : pal().labelSecondary, 0,
              kUiWrapNever);
    text_line(campaign_progress_summary(entry.record), kFontText, 14, pal().labelDisabled, 0, kUiWrapNever);
    ui_close();
    if (is_current(entry.name)) {
        ui_text("PLAYING", kFontBold, 12, 0.05f, kGold, -1, 0, kUiWrapNever);
    }
    ui_close();
    // While another dialog lies over the manager the row is still drawn, with its hover, but its
    // click is dropped.
    if (!clicked || !interactive) {
        return;
    }
    const uint64_t now = ui_clock_ms();
    // Two clicks on the same row within kProfileDoubleClickMs choose it. The first click has
    // selected the row, which is what profile_choose_selected goes by. Clearing last_click_row
    // keeps a third quick click from pairing with the second.
    if (dialogs.last_click_row == i && now - dialogs.last_click_ms < kProfileDoubleClickMs) {
        dialogs.last_click_row = -1;
        profile_choose_selected();
        return;
    }
    // A single click selects and starts the time for a double click; a click on another row starts
    // it afresh for that row.
    profile_set_selected_row(i);
    dialogs.last_click_row = i;
    dialogs.last_click_ms  = now;
}

// The manager's panel about the classic IDs found on this computer, with the way into their import.
void found_ids_panel(bool interactive) {
    // profile_manager shows this panel just when the count is above zero, and profile_manager_rows
    // sets kManagerFoundPanel aside for it. A taller panel needs that constant raised too, or the
    // list draws more rows than it has room for.
    const int32_t count    = classic_id_readable_count();
    PortUiElement panel    = column("pmfound", 0, 6);
    panel.layout.width     = ui_grow();
    panel.layout.padding   = ui_padding(16, 16, 12, 12);
    panel.backgroundColour = ui_colour(kFoundFace);
    panel.border           = ui_border(kAmber, 1, 1, 1, 1);
    ui_open(panel);
    text_line(
        translate_plural("{0} Dunmarrow ID found", "{0} Dunmarrow IDs found", count, {std::to_string(count)}),
        kFontBold, 17, kGold, 0, kUiWrapNever);
    text_line(translate_format("in {0}", {classic_id_folders_text()}), kFontText, 13, pal().labelSecondary);
    const bool import = ui_small_button(ui_decl("pmimport", 0), translate("Import\xe2\x80\xa6"), 'I', true);
    ui_close();
    if (import && interactive) {
        classic_id_import_open();
    }
}

void profile_manager() {
    const float height        = manager_height();
    const float width         = std::min(1400.0f, window_units_wide() - 160);
    // False while the import, a name editor or a delete confirmation is up. The manager is still
    // laid out beneath them, but its rows and buttons then do nothing.
    const bool  interactive   = !dialogs.import_open && !editor_open() && !row_exists(dialogs.pending_delete);
    // Opens the dialog's box, which stays open until the last ui_close of this function, and
    // reports a click on the scrim around it.
    const bool  scrim_clicked = ui_modal_box("pfmgr", width, height, 150, 70);
    // A deletion or a reload may have shortened the list since the last frame, so the selection is
    // put right before the rows and the detail panel use it.
    clamp_selected();
    ui_dialog_title(translate("PROFILES"));
    const int32_t count = static_cast<int32_t>(profile_list().size());

    PortUiElement columns   = ui_decl(nullptr, 0);
    columns.layout.width    = ui_grow();
    columns.layout.height   = ui_grow();
    columns.layout.childGap = gap_of(20);
    ui_open(columns);
    PortUiElement left = column(nullptr, 0, 10);
    left.layout.width  = ui_fixed(ui_px(420));
    left.layout.height = ui_grow();
    ui_open(left);
    PortUiElement list  = column("pmlist", 0, 4);
    list.layout.width   = ui_grow();
    list.layout.height  = ui_grow();
    list.layout.padding = ui_padding(8, 8, 8, 8);
    ui_panel_look(list, 2);
    ui_open(list);
    if (count == 0) {
        text_line(translate("No profiles yet."), kFontText, 17, pal().labelSecondary);
    } else {
        // The list does not scroll by itself: a run of rows that holds the selected one is laid
        // out. With 12 profiles, room for 7 and row 9 selected, that is rows 3 to 9.
        const int32_t rows  = profile_manager_rows(height, classic_id_readable_count() > 0);
        const int32_t first = profile_manager_first_row(profile_selected_row(), rows);
        for (int32_t i = first; i < std::min(count, first + rows); ++i) {
            manager_row(i, interactive);
        }
    }
    ui_close();
    if (classic_id_readable_count() > 0) {
        found_ids_panel(interactive);
    }
    ui_close();
    PortUiElement detail  = column("pmdetail", 0, 10);
    detail.layout.width   = ui_grow();
    detail.layout.height  = ui_grow();
    detail.layout.padding = ui_padding(24, 24, 20, 20);
    ui_panel_look(detail, 1);
    ui_open(detail);
    if (count == 0) {
        text_line(translate("Make a profile to play. It keeps your campaign and your saves."), kFontBold, 19,
                  kWhite);
    } else {
        // Laid out after the list, so a row clicked this frame already shows its details. The
        // selection names an existing row here because the count is above zero and it was clamped.
        profile_detail_panel(profile_selected_row());
    }
    ui_close();
    ui_close();

    PortUiElement buttons   = ui_decl(nullptr, 0);
    buttons.layout.childGap = gap_of(12);
    ui_open(buttons);
    // Lays out one button of the bottom row and returns whether it was pressed. The label is
    // translated here, so callers pass the untranslated text.
    auto button = [](const char* name, float w, const char* label, int32_t key, bool primary, bool enabled) {
        PortUiElement b = ui_decl(name, 0);
        b.layout.width  = ui_fixed(ui_px(w));
        return ui_button(b, translate(label), key, primary, enabled);
    };
    const bool choose = button("pmchoose", 275, "Choose", 'E', true, count > 0);
    const bool add    = button("pmnew", 225, "New Profile", 'W', false, true);
    const bool remove = button("pmdelete", 200, "Delete", 'D', false, count > 0);
    const bool close  = button("pmclose", 200, "Close", 'C', false, true);
    ui_close();
    ui_close();  // the box ui_modal_box opened
    // The buttons are laid out in any case, and their presses are dropped here while another
    // dialog lies over the manager.
    if (!interactive) {
        return;
    }
    if (choose) {
        profile_choose_selected();
    } else if (add) {
        // profile_dialogs tests the mode after this function returns, so the name dialog appears
        // in the same frame. The same goes for the pending deletion below.
        profile_edit_begin(kProfileEditNew, {});
    } else if (remove && count > 0) {
        dialogs.pending_delete = profile_selected_row();
    } else if (close || scrim_clicked) {
        // Closing the manager leaves the current profile as it was; a selection that was not
        // chosen has no effect.
        dialogs.manager_open = false;
    }
}

void profile_name_dialog() {
    // profile_dialogs calls this for creating and renaming, so whatever is not a new profile is a
    // rename. Read before the name field, which may close the editor and reset the mode.
    const bool fresh = dialogs.mode == kProfileEditNew;
    // The scrim's click is ignored, so a stray press beside the box does not throw away a typed
    // name. Layer 74 puts the box over the manager's 70.
    ui_modal_box("pfname", 760, 300, 260, 74);
    const std::string title =
        fresh ? translate("NEW PROFILE") : translate_format("RENAME {0}", {ui_upper(dialogs.old_name)});
    ui_dialog_title(ui_frame_string(title));
    text_line(fresh ? translate("A profile keeps your campaign progress and saved games.")
                    : translate("The profile keeps its campaign and saves under its new name."),
              kFontText, 17, pal().dialogText);
    profile_name_field(fresh ? "Create" : "Save");
    ui_close();
}

// Whether the pointer is within any of the elements' boxes of the last layout: what floats over them (the
// rows' delete buttons over the card) counts as inside.
bool pointer_inside_any(std::initializer_list<const char*> names) {
    const PortUiInput& in = ui_frame_input();
    for (const char* name : names) {
        const PortLayoutElementData d = ui_element_box(ui_id(name, 0));
        // An element that the last layout did not have is skipped. The right and lower edges are
        // outside: a box from 10 with width 20 holds 10 up to but not including 30.
        if (d.found && in.pointerX >= d.box.x && in.pointerX < d.box.x + d.box.w && in.pointerY >= d.box.y &&
            in.pointerY < d.box.y + d.box.h) {
            return true;
        }
    }
    return false;
}

}  // namespace

PortProfileDialogs& profile_dialog_state() {
    return dialogs;
}

// Also forgets the navigation targets and the classic IDs found. The message box set by
// set_profile_message_box stays in place.
void profile_dialogs_reset() {
    dialogs = PortProfileDialogs{};
    kept_target.clear();
    resume_target.clear();
    classic_id_list().clear();
}

// The gate before a navigation that needs a profile. True lets the caller go on. False means the
// first-start flow has been started and the caller must not navigate now: the target comes back
// through profile_take_resume_target once a profile exists, or is dropped if the player cancels.
bool profile_require(const char* target) {
    if (!current_profile_name().empty()) {
        return true;
    }
    // Both lists are read anew because the flow offers the import just when there are no profiles
    // and some readable classic IDs.
    profile_list_reload();
    classic_id_scan();
    // The other windows are closed so that the flow is the only one up. profile_keys tests the
    // manager before the flow, so a manager left open would take the flow's keys.
    dialogs.card_open      = false;
    dialogs.manager_open   = false;
    dialogs.import_open    = false;
    dialogs.pending_delete = -1;
    // A null target is kept as an empty string, which profile_take_resume_target later returns
    // just as it does when there is nothing to resume.
    kept_target            = target != nullptr ? target : "";
    profile_edit_begin(kProfileEditFirstStart, {});
    front_log("no profile yet: %s waits for one", kept_target.c_str());
    return false;
}

std::string profile_take_resume_target() {
    std::string target = std::move(resume_target);
    // A moved-from string has no guaranteed contents. Clearing it makes a second call return an
    // empty target, so a navigation is not resumed twice.
    resume_target.clear();
    return target;
}

// Ends the flow after a profile was made: closing the editor takes the mode back to none, and the
// kept target moves to where profile_take_resume_target finds it.
void profile_flow_resume() {
    profile_edit_close();
    resume_target = std::move(kept_target);
    kept_target.clear();
}

// Ends the flow without a profile. The kept target is dropped, so nothing is left to resume.
void profile_flow_cancel() {
    profile_edit_close();
    kept_target.clear();
}

void profile_first_start_flow() {
    const PortThemePalette& p = pal();
    // The scrim on 78 and the box on 79 lie above the manager's layers, 70 to 74; the import
    // opened from the flow goes above both, on 82.
    ui_scrim("pfscrim", 78);
    PortUiElement box     = ui_floating_decl("pfflow", 0, 0, ui_px(260), 79, 3, 3);
    box.floating.attachTo = kUiAttachRoot;
    box.layout.width      = ui_fixed(ui_px(860));
    box.layout.direction  = kUiTopToBottom;
    box.layout.padding    = ui_padding(60, 60, 40, 38);
    box.layout.childGap   = gap_of(12);
    ui_panel_look(box, 1);
    ui_open(box);
    ui_text("CREATE A PROFILE", kFontWide, 24, 0.04f, kWhite, -1, 0, kUiWrapNever);
    text_line(
        translate("Vantrell keeps your campaign progress and saved games in a profile on this computer, as "
                  "the original kept them in its IDs. Make one to play."),
        kFontText, 18, p.dialogText, 1.4f);
    text_line(translate("Name"), kFontBold, 18, p.labelSecondary, 0, kUiWrapNever);
    // Read once, so that the field and the handling of the buttons at the end go by the same
    // answer for the whole frame.
    const bool    importing = dialogs.import_open;
    PortUiElement field     = ui_decl("pfedit", 0);
    field.layout.width      = ui_grow();
    field.layout.height     = ui_fixed(ui_px(54));
    ui_text_field(field, dialogs.name_buffer, kProfileNameSize - 1, translate("Name"), !importing);
    PortUiElement error = ui_decl(nullptr, 0);
    error.layout.width  = ui_grow();
    // The error's line keeps its height while it is empty, so the buttons below do not jump when a
    // refusal appears.
    error.layout.height = ui_fixed(ui_px(22));
    ui_open(error);
    if (!profile_error().empty()) {
        text_line(profile_error(), kFontText, 16, kGold, 0, kUiWrapNever);
    }
    ui_close();
    PortUiElement buttons   = ui_decl(nullptr, 0);
    buttons.layout.childGap = gap_of(12);
    ui_open(buttons);
    PortUiElement ok     = ui_decl("pfflowok", 0);
    ok.layout.width      = ui_fixed(ui_px(250));
    ok.layout.height     = ui_fixed(ui_px(52));
    const bool    create = ui_button(ok, translate("Create"), 0, true, true);
    PortUiElement no     = ui_decl("pfflowno", 0);
    no.layout.width      = ui_fixed(ui_px(250));
    no.layout.height     = ui_fixed(ui_px(52));
    const bool cancel    = ui_button(no, translate("Cancel"), 0, false, true);
    ui_close();
    bool import_them = false;
    // Offered on a computer without profiles; once there is one, the import is reached through the
    // manager.
    if (profile_list().empty() && classic_id_readable_count() > 0) {
        PortUiElement panel    = column("pfflowfound", 0, 16);
        panel.layout.direction = kUiLeftToRight;
        panel.layout.width     = ui_grow();
        panel.layout.padding   = ui_padding(16, 16, 12, 12);
        panel.layout.alignY    = kUiAlignCentre;
        panel.backgroundColour = ui_colour(kFoundFace);
        panel.border           = ui_border(kAmber, 1, 1, 1, 1);
        ui_open(panel);
        PortUiElement sentence = ui_decl(nullptr, 0);
        sentence.layout.width  = ui_grow();
        ui_open(sentence);
        text_line(classic_id_found_text(), kFontText, 16, p.dialogText, 1.35f);
        ui_close();
        PortUiElement import = ui_decl("pfflowimport", 0);
        import.layout.height = ui_fixed(ui_px(36));
        import_them          = ui_small_button(import, translate("Import Them"), 0, true);
        ui_close();
    }
    ui_close();
    // While the import shows over the flow, the flow's buttons and Enter wait.
    if (importing) {
        return;
    }
    if (import_them) {
        classic_id_import_open();
    } else if (create || ui_key_pressed(static_cast<int32_t>(plat::kKeyReturn))) {
        // A refused name keeps the flow up with the typed text. Once the profile exists, the
        // navigation that profile_require held back is released.
        if (profile_create(dialogs.name_buffer)) {
            profile_flow_resume();
        }
    } else if (cancel) {
        profile_flow_cancel();
    }
}

void set_profile_message_box(PortProfileMessageBox box) {
    message_box_call = box;
}

// Starts one of the editors. For a rename, name is the profile's present name, which fills the
// field; for a new profile it is empty. An error left from an earlier attempt is cleared with it.
void profile_edit_begin(ProfileEditMode mode, const std::string& name) {
    dialogs.mode = mode;
    // The key that opened the editor, such as W or N, may also have arrived as typed text this
    // frame. Without this it would turn up as the first letter of the name.
    ui_frame_input().typed.clear();
    dialogs.name_buffer = name;
    // The field edits name_buffer, so the name the rename starts from is kept separately for
    // submit_name and the dialog's title.
    dialogs.old_name    = name;
    profile_set_error({});
}

// Drops the typed name and the error and sets the mode to none, whichever editor was up. For the
// first-start flow that is not enough: profile_flow_resume and profile_flow_cancel also settle the
// kept target.
void profile_edit_close() {
    dialogs.mode = kProfileEditNone;
    ui_frame_input().typed.clear();
    dialogs.name_buffer.clear();
    dialogs.old_name.clear();
    profile_set_error({});
}

// Opening and closing both drop an unfinished name and a pending deletion. The list is read again
// on opening, so the card starts from the present profiles.
void profile_card_toggle() {
    dialogs.card_open = !dialogs.card_open;
    profile_edit_close();
    dialogs.pending_delete = -1;
    if (dialogs.card_open) {
        profile_list_reload();
    }
}

void profile_card_close() {
    dialogs.card_open      = false;
    dialogs.pending_delete = -1;
    // The first-start flow's editor does not belong to the card, so closing the card must not end
    // that flow.
    if (dialogs.mode != kProfileEditFirstStart) {
        profile_edit_close();
    }
}

void profile_manager_open() {
    // Read before the selection is set below, because profile_index has to count in the new list.
    profile_list_reload();
    classic_id_scan();
    dialogs.card_open      = false;
    dialogs.import_open    = false;
    dialogs.manager_open   = true;
    dialogs.pending_delete = -1;
    // A click from an earlier opening must not pair with the first click of this one into a double
    // click.
    dialogs.last_click_row = -1;
    profile_edit_close();
    // Starts on the current profile. Without one, the negative index becomes row 0.
    profile_set_selected_row(std::max(profile_index(current_profile_name()), 0));
}

// Closes the manager in each case. The profile already playing is not chosen a second time, and
// with an empty list, where Enter can still lead here, nothing is chosen.
void profile_choose_selected() {
    const int32_t row = profile_selected_row();
    if (row_exists(row) && !is_current(profile_list()[static_cast<size_t>(row)].name)) {
        profile_choose(row);
    }
    dialogs.manager_open = false;
}

int32_t profile_manager_rows(float box_height, bool ids_found) {
    // A box 860 units high with the found-IDs panel leaves 860 - 75 - 120 - 104 - 16 = 545 units,
    // so 7 whole rows of 72. Without the panel there are 649 units and 9 rows.
    const float room = box_height - kManagerTitleAndPadding - kManagerButtons -
                       (ids_found ? kManagerFoundPanel : 0) - kManagerListPadding;
    // A window too low for one whole row still shows the selected one.
    return std::max(1, static_cast<int32_t>(room / kManagerRowPitch));
}

int32_t profile_manager_first_row(int32_t selected, int32_t rows) {
    // The list stays at the top until the selection passes the last visible row, then keeps the
    // selection at the bottom: with 7 rows, row 6 gives 0 and row 9 gives 3.
    return selected >= rows ? selected - rows + 1 : 0;
}

// Lays out this frame's profile windows. The first-start flow, the manager and the card exclude
// one another in that order, and each may have one further dialog over it.
void profile_dialogs() {
    if (dialogs.mode == kProfileEditFirstStart) {
        profile_first_start_flow();
        // Tested after the flow was laid out, so the import comes on top of it.
        if (dialogs.import_open) {
            classic_id_import_dialog(82);
        }
        return;
    }
    if (dialogs.manager_open) {
        profile_manager();
        // The import takes the place of the name dialog and the delete confirmation, so the
        // manager has one dialog over it at a time.
        if (dialogs.import_open) {
            classic_id_import_dialog(74);
            return;
        }
        if (dialogs.mode == kProfileEditNew || dialogs.mode == kProfileEditRename) {
            profile_name_dialog();
        } else if (row_exists(dialogs.pending_delete)) {
            delete_confirmation();
        }
        return;
    }
    if (!dialogs.card_open) {
        return;
    }
    profile_card();
    if (row_exists(dialogs.pending_delete)) {
        delete_confirmation();
        return;
    }
    // A press outside closes the card, but not during an edit, where it would lose the typed name.
    // Presses on "cardtab" and "avatar" do not count as outside, so the card is left as it is for
    // them.
    if (ui_frame_input().leftPressed && !editor_open() &&
        !pointer_inside_any({"pfcard", "cardtab", "avatar"})) {
        profile_card_close();
    }
}

// The keys of the topmost profile window for this frame. True means a window is up and holds the
// keyboard, even when no key was pressed; false means none is up and the caller may use the keys
// itself.
bool profile_keys() {
    const bool enter  = ui_key_pressed(static_cast<int32_t>(plat::kKeyReturn));
    const bool escape = ui_key_pressed(static_cast<int32_t>(plat::kKeyEscape));
    // First, because the import lies over both the flow and the manager, whose keys must wait
    // meanwhile.
    if (dialogs.import_open) {
        // An open dropdown takes Escape for itself; a second press then closes the import.
        if (ui_close_dropdown_on_escape()) {
            return true;
        }
        if ((ui_key_pressed('I') || enter) && classic_id_import_count() > 0) {
            classic_id_import();
        } else if (ui_key_pressed('C') || escape) {
            dialogs.import_open = false;
            // A dropdown still marked open would otherwise outlast the dialog it belongs to.
            front_open_dropdown().clear();
        }
        return true;
    }
    if (dialogs.manager_open) {
        // While a deletion waits for its answer Escape withdraws it, and the other keys are kept
        // from the list beneath, so E or an arrow cannot change the selection behind the question.
        if (row_exists(dialogs.pending_delete)) {
            if (escape) {
                dialogs.pending_delete = -1;
            }
            return true;
        }
        if (editor_open()) {
            // Enter is the name field's, which confirms once it has the frame's typed text.
            if (escape) {
                profile_edit_close();
            }
            return true;
        }
        const int32_t count = static_cast<int32_t>(profile_list().size());
        clamp_selected();
        // One action per frame, Down before Up. With an empty list the count less one is -1, so
        // the selection cannot move from 0.
        if (ui_key_pressed(static_cast<int32_t>(plat::kKeyDown)) && profile_selected_row() < count - 1) {
            profile_set_selected_row(profile_selected_row() + 1);
        } else if (ui_key_pressed(static_cast<int32_t>(plat::kKeyUp)) && profile_selected_row() > 0) {
            profile_set_selected_row(profile_selected_row() - 1);
        } else if (ui_key_pressed('E') || enter) {
            profile_choose_selected();
        } else if (ui_key_pressed('W')) {
            profile_edit_begin(kProfileEditNew, {});
        } else if (ui_key_pressed('N') && row_exists(profile_selected_row())) {
            profile_edit_begin(kProfileEditRename,
                               profile_list()[static_cast<size_t>(profile_selected_row())].name);
        } else if (ui_key_pressed('D') && row_exists(profile_selected_row())) {
            // Marks the row; the profile goes once delete_confirmation gets its answer.
            dialogs.pending_delete = profile_selected_row();
        } else if (ui_key_pressed('I') && classic_id_readable_count() > 0) {
            classic_id_import_open();
        } else if (ui_key_pressed('C') || escape) {
            dialogs.manager_open = false;
        }
        return true;
    }
    // Escape is the one key handled here. Enter is left to profile_first_start_flow, which reads
    // it after the field has taken the frame's text.
    if (dialogs.mode == kProfileEditFirstStart) {
        if (escape) {
            profile_flow_cancel();
        }
        return true;
    }
    if (!dialogs.card_open) {
        return false;
    }
    if (row_exists(dialogs.pending_delete)) {
        if (escape) {
            dialogs.pending_delete = -1;
        }
        return true;
    }
    // While a name is typed, W, N, G and Y are letters of it and must not reach the shortcuts
    // below.
    if (editor_open()) {
        if (escape) {
            profile_edit_close();
        }
        return true;
    }
    const std::string current = current_profile_name();
    if (escape || ui_key_pressed('Y')) {
        profile_card_close();
    } else if (ui_key_pressed('W')) {
        profile_edit_begin(kProfileEditNew, {});
    } else if (ui_key_pressed('N') && !current.empty()) {
        profile_edit_begin(kProfileEditRename, current);
    } else if (ui_key_pressed('G')) {
        profile_manager_open();
    }
    return true;
}

// --- the detail panel and the campaign texts ---

std::string campaign_progress_summary(const PlayerProfile& record) {
    std::string out;
    for (int32_t e = 0; e < campaign_count(); ++e) {
        int32_t       count  = 0;
        const int32_t passed = campaign_progress_in_profile(record, e, &count);
        // Campaigns without progress are left out; if that leaves none, the text at the end stands
        // in.
        if (passed == 0) {
            continue;
        }
        std::string name = campaign_name(e);
        // rfind from position 0 tests the start of the name alone. The prefix is 8 characters
        // long, so "Episode 4" is shortened to "4" for the narrow row.
        if (name.rfind("Episode ", 0) == 0) {
            name = name.substr(8);
        }
        // With 3 of 10 passed, "Episode 4" gives "4 3/10"; with all 10 it gives "4 done". The
        // parts are joined by a middle dot.
        const std::string part = passed < count
                                     ? name + " " + std::to_string(passed) + "/" + std::to_string(count)
                                     : translate_format("{0} done", {name});
        out += (out.empty() ? "" : " \xc2\xb7 ") + part;
    }
    return out.empty() ? translate("No campaign played") : out;
}

std::string episode_progress_text(const PlayerProfile& record, int32_t episode) {
    int32_t       count  = 0;
    const int32_t passed = campaign_progress_in_profile(record, episode, &count);
    // The count has to be at least 1: an episode with a count of 0 would otherwise pass as
    // finished, and instead shows "0 / 0".
    if (count >= 1 && passed >= count) {
        return translate("Done");
    }
    return std::to_string(passed) + " / " + std::to_string(count);
}

std::string profile_games_text(const PortProfileEntry& row) {
    std::string text = translate_plural("{0} game", "{0} games", row.games, {std::to_string(row.games)});
    if (!row.importedFrom.empty()) {
        text += " \xc2\xb7 ";
        text += translate("imported from a classic ID");
    }
    return text;
}

std::string profile_initial(const std::string& name) {
    if (name.empty()) {
        return "?";
    }
    // Plain char may be signed, and then the bytes of a multi-byte character would be negative and
    // pass the ASCII test below.
    const auto lead = static_cast<unsigned char>(name[0]);
    if (lead < 0x80) {
        // Lower-case ASCII letters become capitals, so "scout" gives "S"; digits and signs stay as
        // they are.
        return std::string(1, lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A') : name[0]);
    }
    // A character beyond ASCII is taken with all its bytes and without a change of case, since one
    // byte alone would not be valid UTF-8. A sequence that does not read gives "?".
    const int length = utf8_sequence_length(name.data(), name.data() + name.size());
    return length == 0 ? std::string("?") : name.substr(0, static_cast<size_t>(length));
}

void profile_avatar(const std::string& name, float size, float initial_size) {
    PortUiElement badge = ui_decl(nullptr, 0);
    badge.layout.width  = ui_fixed(ui_px(size));
    badge.layout.height = ui_fixed(ui_px(size));
    badge.layout.alignX = kUiAlignCentre;
    badge.layout.alignY = kUiAlignCentre;
    badge.customData    = ui_custom_paint(&paint_home_avatar, {}, 0, 0);
    ui_open(badge);
    text_line(profile_initial(name), kFontWide, initial_size, kWhite, 0, kUiWrapNever);
    ui_close();
}

// Draws the text as it is passed: callers translate it first, unlike kept_path_row, which
// translates its description itself.
void profile_section_header(const char* text) {
    PortUiElement header  = ui_decl(nullptr, 0);
    header.layout.padding = ui_padding(0, 0, 10, 0);
    ui_open(header);
    ui_text(text, kFontWide, 18, 0.04f, pal().dialogTitle, -1, 0, kUiWrapNever);
    ui_close();
}

void episode_progress_row(const PlayerProfile& record, int32_t episode) {
    int32_t       count  = 0;
    const int32_t passed = campaign_progress_in_profile(record, episode, &count);
    PortUiElement row    = ui_decl(nullptr, 0);
    row.layout.width     = ui_grow();
    row.layout.childGap  = gap_of(10);
    row.layout.alignY    = kUiAlignCentre;
    ui_open(row);
    PortUiElement label = ui_decl(nullptr, 0);
    // The label's 120 units and the count's 56 are fixed, so the bars between them start and end
    // in line from row to row.
    label.layout.width  = ui_fixed(ui_px(120));
    ui_open(label);
    text_line(translate(campaign_name(episode).c_str()), kFontText, 16, pal().dialogText, 0, kUiWrapNever);
    ui_close();
    PortUiElement bar    = ui_decl(nullptr, 0);
    bar.layout.width     = ui_grow();
    bar.layout.height    = ui_fixed(ui_px(8));
    bar.backgroundColour = ui_colour(kTrack);
    ui_corner_radius(bar, 4);
    ui_open(bar);
    // Without progress the track stays bare, and a count of 0 never reaches the division. 3 of 12
    // fills 0.25 of the track; the cap keeps a passed number above the count within it.
    if (passed > 0 && count > 0) {
        PortUiElement fill    = ui_decl(nullptr, 0);
        fill.layout.width     = {std::min(1.0f, static_cast<float>(passed) / static_cast<float>(count)), 0,
                                 kUiSizeFraction};
        fill.layout.height    = ui_grow();
        fill.backgroundColour = ui_colour(kGreen);
        ui_corner_radius(fill, 4);
        ui_open(fill);
        ui_close();
    }
    ui_close();
    PortUiElement count_box = ui_decl(nullptr, 0);
    count_box.layout.width  = ui_fixed(ui_px(56));
    ui_open(count_box);
    text_line(episode_progress_text(record, episode), kFontText, 16, pal().dialogText, 0, kUiWrapNever);
    ui_close();
    ui_close();
}

// Shows one place and what is kept there. The path is text for the player; nothing is opened or
// checked. The fixed width of its column lines up the descriptions.
void kept_path_row(const std::string& path, const char* description) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = gap_of(18);
    ui_open(row);
    PortUiElement where = ui_decl(nullptr, 0);
    where.layout.width  = ui_fixed(ui_px(330));
    ui_open(where);
    text_line(path, kFontMono, 15, pal().dialogText, 0, kUiWrapNever);
    ui_close();
    PortUiElement what = ui_decl(nullptr, 0);
    what.layout.width  = ui_grow();
    ui_open(what);
    text_line(translate(description), kFontText, 15, pal().labelDisabled, 1.35f);
    ui_close();
    ui_close();
}

void profile_detail_panel(int32_t row) {
    if (!row_exists(row)) {
        return;
    }
    const PortProfileEntry& entry  = profile_list()[static_cast<size_t>(row)];
    PortUiElement           header = ui_decl(nullptr, 0);
    header.layout.width            = ui_grow();
    header.layout.childGap         = gap_of(16);
    header.layout.alignY           = kUiAlignCentre;
    ui_open(header);
    profile_avatar(entry.name, 72, 32);
    PortUiElement names = column(nullptr, 0, 4);
    names.layout.width  = ui_grow();
    ui_open(names);
    text_line(entry.name, kFontBold, 26, kWhite, 0, kUiWrapNever);
    text_line(profile_games_text(entry), kFontText, 17, pal().labelSecondary, 0, kUiWrapNever);
    ui_close();
    PortUiElement rename = ui_decl("pmrename", 0);
    rename.layout.height = ui_fixed(ui_px(36));
    // This panel is not given the manager's interactive flag, so it looks for an open editor and a
    // pending deletion itself before starting a rename.
    if (ui_small_button(rename, translate("Rename"), 'N', true) && !editor_open() &&
        !row_exists(dialogs.pending_delete)) {
        profile_edit_begin(kProfileEditRename, entry.name);
    }
    ui_close();

    profile_section_header(translate("CAMPAIGN"));
    const int32_t episodes = campaign_count();
    // Two episodes to a row: five of them make the pairs 0 and 1, 2 and 3, then 4 beside an empty
    // cell.
    for (int32_t e = 0; e < episodes; e += 2) {
        PortUiElement grid_row   = ui_decl(nullptr, 0);
        grid_row.layout.width    = ui_grow();
        grid_row.layout.childGap = gap_of(40);
        ui_open(grid_row);
        for (int32_t cell = e; cell < e + 2; ++cell) {
            PortUiElement box = ui_decl(nullptr, 0);
            box.layout.width  = ui_grow();
            ui_open(box);
            // The cell past the last episode is still laid out, empty, so that a single episode in
            // the last row keeps half the width.
            if (cell < episodes) {
                episode_progress_row(entry.record, cell);
            }
            ui_close();
        }
        ui_close();
    }

    profile_section_header(translate("KEPT IN VANTRELL\xe2\x80\x99S DATA FOLDER"));
    PortUiElement kept = column(nullptr, 0, 18);
    kept.layout.width  = ui_grow();
    ui_open(kept);
    const std::string& n = entry.name;
    // The paths are put together from the shown profile's name: for a profile named Scout this one
    // reads characters/Scout.spc. They are wording of their own, so a change to where the files
    // are kept has to be made here as well.
    kept_path_row("characters/" + n + ".spc",
                  "Its campaign progress, in the original\xe2\x80\x99s own ID format");
    kept_path_row("profiles/" + n + "/profile.json",
                  "The race it last played and its games; later its hotkeys and its Game, Interface and "
                  "Accessibility settings");
    kept_path_row("save/" + n + "/", "Its saved games, as the original keeps them per ID");
    kept_path_row("settings.json",
                  "This computer, for every profile: the display and graphics, sound, and the "
                  "folders");
    kept_path_row("maps/replays/", "Replays, shared by every profile");
    ui_close();
    PortUiElement note  = ui_decl(nullptr, 0);
    note.layout.width   = ui_grow();
    note.layout.padding = ui_padding(0, 0, 6, 0);
    ui_open(note);
    text_line(
        translate(
            "Vantrell never writes to the original\xe2\x80\x99s folders. Deleting a profile deletes its "
            "progress and saves; its replays stay."),
        kFontText, 14, pal().labelDisabled, 1.35f);
    ui_close();
}
