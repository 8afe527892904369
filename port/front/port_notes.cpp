/*
 * Keeps the release notes and shows them in two ways: as short notifications and as the PATCH
 * NOTES dialog with its list, text and media player. The text is parsed once, on the first call
 * that needs it, and held with the dismissals, dialog and player state in one shared object. While
 * open, each dialog call lays out the whole window, handles its clicks and moves the player to the
 * chosen media. Pictures are decoded here, while clips come from a listener reached through
 * events, which answers through the clip functions. Both end in one picture slot that the paint
 * callback draws.
 */
#include "port/front/port_notes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "platform/clock.h"
#include "port/base/port_front_log.h"
#include "port/base/port_json.h"
#include "port/base/port_settings.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/base/port_version.h"
#include "port/data/port_picture.h"
#include "port/front/port_clip_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

#ifndef VANTRELL_SHORT_REVISION
// Stands at the end of the build line when the build passes no revision of its own.
#define VANTRELL_SHORT_REVISION "unknown"
#endif

namespace {

// The program's own history, newest first. The home screen shows the first three entries as
// notifications, each with its line; PATCH NOTES shows them all.
constexpr const char* kBuiltInNotes = R"json({
  "format": 1,
  "about": "Vantrell's release notes, newest first, compiled into the program. The home screen shows the first three entries as notifications, each with its line; PATCH NOTES shows them all.",
  "entries": [
    {
      "id": "v0.7.3-beta", "kind": "release", "version": "0.7.3-beta", "date": "2026-11-10",
      "title": "A world behind the menus",
      "summary": "The new front end now turns a planet of the setting behind every screen, and these notes ship inside the program.",
      "line": "A planet behind the menus, and the release notes in the program.",
      "new": [
        {"title": "Backdrop world", "text": "Fourteen worlds, some in a glassed or fallen state, with camera moods that glide between screens."},
        {"title": "Patch notes", "text": "The drop menu's Patch Notes shows what each release brought."}
      ],
      "fixed": [
        "A create-game screen reached from the front end returns to the main menu on Cancel."
      ]
    },
    {
      "id": "v0.7.2-beta", "kind": "release", "version": "0.7.2-beta", "date": "2026-11-05",
      "title": "Navigation and keys",
      "summary": "The front end's tabs, drop menu and keys lead to the classic single-player screens and back.",
      "new": [
        {"title": "Tabs and keys", "text": "Campaign, Skirmish and Replays open with their letters after a short fade."}
      ],
      "changed": [
        {"title": "Profiles", "text": "The classic login passes with the profile the front end chose."},
        "Escape or X on home quits at once."
      ]
    },
    {
      "id": "v0.7.1-beta", "kind": "release", "version": "0.7.1-beta", "date": "2026-11-01",
      "title": "The UI kit",
      "summary": "Buttons, check boxes, sliders, text fields and cards drawn on the GPU, recoloured by the colour themes.",
      "line": "New widgets and colour themes for the menus.",
      "new": [
        {"title": "Colour themes", "text": "Presets and a custom theme recolour every widget."}
      ],
      "fixed": [
        {"title": "Drop-downs", "text": "A click on an unavailable item no longer closes the list."}
      ]
    },
    {
      "id": "v0.6.29-beta", "kind": "release", "version": "0.6.29-beta", "date": "2026-10-27",
      "title": "The front end's first frame",
      "summary": "The paced frame loop of the new menus, with the fall-back to the classic menus when the GPU cannot draw.",
      "changed": [
        "The front end opens only with VANTRELL_FRONT=1 while its screens are built."
      ],
      "fixed": [
        {"title": "Frame pacing", "text": "Each pass waits the rest of its display period precisely."}
      ]
    }
  ]
})json";

// Only the keys without a character need a constant; letter keys are passed as the character
// itself, as with 'C' for Close.
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyLeft   = 37;
constexpr int32_t kKeyUp     = 38;
constexpr int32_t kKeyRight  = 39;
constexpr int32_t kKeyDown   = 40;

// The picture slots of the media: one slot row of 768 x 384 holds the largest picture shown.
constexpr int32_t kMediaSlot       = 24;
// Limits for one shown frame, not for a whole strip: a strip may be far wider, because its frames
// go to the slot one at a time.
constexpr int32_t kMediaWidest     = 768;
constexpr int32_t kMediaTallest    = 384;
// A clip with a longer side is turned down, which also bounds the size arithmetic and the block
// sums of the clip scaler.
constexpr int32_t kClipLargestSide = 4096;

// The position in this array is the group number everywhere: in the parsed note's groups, in
// kGroupNames and in group_colour. A reordering has to be made in all of them together.
const char* const kGroupKeys[4]  = {"new", "improved", "changed", "fixed"};
const char* const kGroupNames[4] = {"New features", "Improvements", "Changes", "Bug fixes"};

// What the dialog remembers between frames. `selected` has to stay a valid index into the entries,
// since the layout and step_media use it unchecked; patch_notes_open and select_entry both clamp
// it.
struct NotesDialog {
    bool    open        = false;
    int32_t selected    = 0;
    int32_t media       = 0;
    float   list_scroll = 0;
    // The largest useful scroll offset, measured at the end of one dialog call and applied to the
    // wheel in the next. Zero means that the content fits and nothing scrolls.
    float   list_most   = 0;
    float   body_scroll = 0;
    float   body_most   = 0;
};

// State of the one media item being played. The pixel fields serve pictures and strips, the clip
// fields serve clips, and notes_media_stop returns them all to their defaults at once.
struct NotesPlayer {
    NotesMediaState      state;
    uint64_t             started = 0;
    std::vector<uint8_t> pixels;  // the strip's RGBA rows
    int32_t              width       = 0;
    int32_t              height      = 0;
    int32_t              frames      = 1;
    bool                 clip_chosen = false;  // a clip chosen, the player's answer awaited
    // The clip's own size, before the divisor. notes_clip_decoded reads its input with these as
    // the row length and row count.
    int32_t              clip_w = 0, clip_h = 0;
};

struct Notes {
    // Set before the parse, so that text which fails to parse is tried once and not on every call.
    bool                     read = false;
    std::vector<ReleaseNote> entries;
    // One flag for each notification, by position in `entries`. The three here is repeated as a
    // plain number in the loading, saving, counting and lookup code, so all of those change with
    // it.
    bool                     dismissed[3] = {false, false, false};
    NotesDialog              dialog;
    NotesPlayer              player;
    // A copy of the text given to notes_reset; the flag beside it tells an override that is empty
    // from no override at all.
    std::string              text_override;
    bool                     overridden = false;
};
// The single instance that the functions here share. Nothing locks it, so calls and the clip
// listener's answers have to come from one thread.
Notes notes;

// A replacement time source in milliseconds, or null for the platform's tick count. It lies
// outside Notes, so notes_reset leaves it in place.
uint64_t (*notes_clock)() = nullptr;
uint64_t now_ms() {
    return notes_clock != nullptr ? notes_clock() : plat::tick_count_ms();
}

std::string text_of(const PortJson& value) {
    return json_string_or(value, "");
}

// Accepts both spellings of an item: a bare string becomes an item with an empty title, and an
// object gives title and text. Another kind of value yields an empty item, which is still added to
// its group.
ReleaseNoteItem item_of(const PortJson& value) {
    if (value.kind == kJsonString) {
        return {"", value.text};
    }
    if (value.kind == kJsonObject) {
        return {text_of(json_member(value, "title")), text_of(json_member(value, "text"))};
    }
    return {};
}

ReleaseNoteMedia media_of(const PortJson& value) {
    ReleaseNoteMedia media;
    media.kind          = text_of(json_member(value, "kind"));
    media.file          = text_of(json_member(value, "file"));
    media.caption       = text_of(json_member(value, "caption"));
    const double frames = json_number_or(json_member(value, "frames"), 1);
    // A strip of more frames than that is refused later against the picture's width; here only the count.
    media.frames     = std::isfinite(frames) && frames >= 1 ? static_cast<int32_t>(std::min(frames, 1e6)) : 1;
    const double fps = json_number_or(json_member(value, "fps"), 10);
    // The result lies between 1 and 60: a missing value gives 10, 0.5 gives 1 and 240 gives 60.
    media.fps        = !std::isfinite(fps) || fps < 1 ? 1 : std::min(fps, 60.0);
    return media;
}

// Turns the stored, space-separated ids back into flags by position, so the entries have to be
// loaded first. Because ids are stored and not positions, a dismissal follows its entry when a
// newer one is put on top.
void read_dismissals() {
    std::string stored;
    if (!settings_get_text("vantrell", "notesDismissed", stored)) {
        return;
    }
    if (stored.size() > 1023) {
        stored.resize(1023);
    }
    // The spaces at both ends let the search match whole ids only. Without them the id "v1.0"
    // would be found inside a stored "v1.0-beta".
    const std::string padded = " " + stored + " ";
    for (size_t i = 0; i < 3 && i < notes.entries.size(); ++i) {
        notes.dismissed[i] = padded.find(" " + notes.entries[i].id + " ") != std::string::npos;
    }
}

const PortThemePalette& pal() {
    return theme_palette();
}

PortUiStyle row_style(const PortThemeStyleColours& colours) {
    return ui_style(colours, 6);
}

// Moves the selection and stops at either end of the list, unlike step_media, which goes round.
// Choosing the selected entry again changes nothing, so its media and scroll position are kept.
void select_entry(int32_t index) {
    const int32_t count = static_cast<int32_t>(notes.entries.size());
    if (count == 0) {
        return;
    }
    index = std::clamp(index, 0, count - 1);
    if (index == notes.dialog.selected) {
        return;
    }
    notes.dialog.selected    = index;
    // Both belong to the entry being left: its media index could lie past the new entry's media,
    // and its scroll offset says nothing about the new text.
    notes.dialog.media       = 0;
    notes.dialog.body_scroll = 0;
}

void step_media(int32_t by) {
    if (notes.entries.empty()) {
        return;
    }
    const int32_t count = static_cast<int32_t>(notes.entries[notes.dialog.selected].media.size());
    if (count > 1) {
        // The remainder in C++ takes the sign of the dividend, hence the added count. With three
        // media, stepping back from 0 gives -1 % 3 = -1, then -1 + 3 = 2, the last one.
        notes.dialog.media = ((notes.dialog.media + by) % count + count) % count;
    }
}

void close_dialog() {
    notes.dialog.open = false;
    // The player is stopped here because patch_notes_dialog, which normally moves it on, returns
    // at once while the dialog is closed. An open clip would otherwise never be dropped.
    notes_media_stop();
    front_log("notes: PATCH NOTES closed");
}

std::string label_of(const ReleaseNote& entry) {
    return entry.announcement() ? translate("Announcement")
                                : translate_format("Update v{0}", {entry.version});
}

// Gives today's date in local time, or false with the outputs untouched when the system has no
// time or cannot convert it.
bool local_today(int32_t* year, int32_t* month, int32_t* day) {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    // std::time reports failure as -1, which has to be caught before it is converted like a real
    // time.
    if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
        return false;
    }
    *year  = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day   = local.tm_mday;
    return true;
}

// Digits only, at least one: the entries' dates are written by us, so anything else is kept as written.
bool read_number(const std::string& text, size_t* at, int64_t* value) {
    const size_t start = *at;
    *value             = 0;
    // Nine digits at most, which keeps the value small. A tenth digit stays unread, so the caller
    // finds it where a dash or the end should be and rejects the date.
    while (*at < text.size() && text[*at] >= '0' && text[*at] <= '9' && *at - start < 9) {
        *value = *value * 10 + (text[*at] - '0');
        ++*at;
    }
    return *at > start;
}

float scroll_clamped(float offset, float most) {
    // std::clamp is undefined when its upper bound is below its lower one, so a negative limit is
    // raised to zero first.
    return std::clamp(offset, 0.0f, std::max(most, 0.0f));
}

// How far the inner element sticks out below the outer one, which is the furthest it can scroll.
// An inner height of 1400 in an outer one of 971 gives 429; content that fits, or a box not found,
// gives 0.
float taller_by(const char* inner, const char* outer) {
    const PortLayoutElementData a = ui_element_box(ui_id(inner, 0));
    const PortLayoutElementData b = ui_element_box(ui_id(outer, 0));
    if (!a.found || !b.found) {
        return 0;
    }
    return std::max(a.box.h - b.box.h, 0.0f);
}

PortUiElement gap_element(float above, float below) {
    PortUiElement gap  = ui_decl(nullptr, 0);
    gap.layout.padding = ui_padding(0, 0, above, below);
    return gap;
}

// Callers pass temporaries such as the counter or a formatted date, so `text` itself may not be
// kept past this call.
void text_in(const std::string& text, int32_t font, float size, float spacing, const PortColour& colour,
             float line_height) {
    ui_text(ui_frame_string(text), font, size, spacing, colour, -1, line_height, kUiWrapWords);
}

// Lays out the picture area, the caption and, for more than one media, the arrows with their
// counter. The entry needs at least one media: with none the clamp below would have an upper bound
// of -1.
void media_box(const ReleaseNote& entry) {
    PortUiElement gap = ui_decl(nullptr, 0);
    gap.layout.height = ui_fixed(ui_px(10));
    ui_open(gap);
    ui_close();
    PortUiElement box = ui_decl("ntmedia", 0);
    box.layout.width  = ui_grow();
    box.layout.height = ui_fixed(ui_px(503));
    // The layout only reserves the space. notes_media_paint fills it from the player's state, so
    // no media data passes through here.
    box.customData    = ui_custom_paint(&notes_media_paint, {}, 0, 0);
    ui_open(box);
    ui_close();

    const int32_t count = static_cast<int32_t>(entry.media.size());
    const int32_t shown = std::clamp(notes.dialog.media, 0, count - 1);
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = static_cast<uint16_t>(std::lround(ui_px(12)));
    row.layout.alignY   = kUiAlignCentre;
    ui_open(row);
    PortUiElement caption = ui_decl(nullptr, 0);
    caption.layout.width  = ui_grow();
    ui_open(caption);
    text_in(entry.media[shown].caption, kFontText, 16, 0, pal().chipText, 1.35f);
    ui_close();
    if (count > 1) {
        const char* const glyphs[2] = {"\xE2\x80\xB9", "\xE2\x80\xBA"};
        for (int32_t side = 0; side < 2; ++side) {
            // The counter goes in just before the second arrow, which puts it between the two. It
            // counts from one: index 0 of 3 reads "1 / 3".
            if (side == 1) {
                const std::string counter = std::to_string(shown + 1) + " / " + std::to_string(count);
                text_in(counter, kFontText, 16, 0.04f, pal().chipText, 0);
            }
            const uint32_t index   = side == 0 ? 0 : 2;
            // Asked before the arrow is declared, since the answer picks the colours the
            // declaration is built with.
            const bool     hovered = ui_pointer_over(ui_id("ntarrow", index));
            PortUiElement  arrow   = ui_decl("ntarrow", index);
            arrow.layout.width     = ui_fixed(ui_px(40));
            arrow.layout.height    = ui_fixed(ui_px(36));
            arrow.layout.alignX    = kUiAlignCentre;
            arrow.layout.alignY    = kUiAlignCentre;
            arrow.customData       = ui_custom_paint(
                      &paint_button, row_style(hovered ? pal().notesRowHovered : pal().notesRow), 0, 0);
            ui_open(arrow);
            ui_text(glyphs[side], kFontText, 26, 0, hovered ? pal().markerInner : pal().notesLabel, -1, 0,
                    kUiWrapNever);
            ui_close();
            if (ui_clicked(ui_id("ntarrow", index))) {
                // Changes only the stored index. The caption was laid out above with the old one,
                // so caption and player both follow on the next dialog call.
                step_media(side == 0 ? -1 : 1);
            }
        }
    }
    ui_close();
}

const PortColour& group_colour(int32_t group) {
    switch (group) {
        case 0:
            return pal().notesGold;
        case 1:
            return pal().notesImproved;
        case 2:
            return pal().notesChanged;
        default:
            return pal().notesFixed;
    }
}

// The single way to the screen for still pictures, strip frames and clip frames. The size recorded
// here is what the paint callback fits into its box and what tells it that there is a picture at
// all.
void put_slot(const uint8_t* rgba, int32_t width, int32_t height) {
    picture_slot_set(kMediaSlot, rgba, width, height);
    notes.player.state.shown_width  = width;
    notes.player.state.shown_height = height;
}

// Marks the current media as failed. The flag stays until notes_media_stop clears it, so a missing
// file is not opened again on each frame, and the paint callback shows the message in place of a
// picture.
void fail(const std::string& message) {
    notes.player.state.failed  = true;
    notes.player.state.message = message;
}

}  // namespace

const char* release_notes_text() {
    return kBuiltInNotes;
}

// Clears the output first, then reads the document. False means only that the JSON itself does not
// parse; a document without an "entries" array succeeds with an empty list.
bool parse_release_notes(const char* text, std::vector<ReleaseNote>* entries, std::string* error) {
    entries->clear();
    PortJson doc;
    if (!json_parse(text, doc, error)) {
        return false;
    }
    const PortJson& list = json_member(doc, "entries");
    for (size_t i = 0; i < json_count(list) && list.kind == kJsonArray; ++i) {
        const PortJson& e = json_element(list, i);
        ReleaseNote     note;
        note.id              = text_of(json_member(e, "id"));
        note.kind            = json_string_or(json_member(e, "kind"), "release");
        note.version         = text_of(json_member(e, "version"));
        note.date            = text_of(json_member(e, "date"));
        note.title           = text_of(json_member(e, "title"));
        note.summary         = text_of(json_member(e, "summary"));
        // An entry without a "line" of its own shows its summary in the notification, as
        // v0.7.2-beta does in the built-in notes.
        note.line            = json_string_or(json_member(e, "line"), note.summary);
        const PortJson& body = json_member(e, "body");
        for (size_t b = 0; body.kind == kJsonArray && b < json_count(body); ++b) {
            note.body.push_back(text_of(json_element(body, b)));
        }
        const PortJson& media = json_member(e, "media");
        for (size_t m = 0; media.kind == kJsonArray && m < json_count(media); ++m) {
            note.media.push_back(media_of(json_element(media, m)));
        }
        for (int32_t g = 0; g < 4; ++g) {
            const PortJson& group = json_member(e, kGroupKeys[g]);
            for (size_t k = 0; group.kind == kJsonArray && k < json_count(group); ++k) {
                note.groups[g].push_back(item_of(json_element(group, k)));
            }
        }
        // Dismissals are stored by id, so an entry without one could not be remembered and is left
        // out.
        if (!note.id.empty()) {
            entries->push_back(std::move(note));
        }
    }
    return true;
}

// Runs once until notes_reset. Functions that take an index from outside call this first, directly
// or through notes_notification_count, so callers need no set-up call.
void load_release_notes() {
    if (notes.read) {
        return;
    }
    notes.read = true;
    std::string error;
    const char* text = notes.overridden ? notes.text_override.c_str() : kBuiltInNotes;
    if (!parse_release_notes(text, &notes.entries, &error)) {
        front_log("notes: the release notes do not read: %s\n", error.c_str());
        notes.entries.clear();
        return;
    }
    // Only after a successful parse, because the stored ids are compared with the entries just
    // read.
    read_dismissals();
}

const std::vector<ReleaseNote>& release_notes() {
    load_release_notes();
    return notes.entries;
}

int32_t notes_notification_count() {
    load_release_notes();
    return static_cast<int32_t>(std::min<size_t>(notes.entries.size(), 3));
}

bool notes_dismissed(int32_t index) {
    load_release_notes();
    // Positions past the third have no flag and count as dismissed, which also keeps the index
    // inside the array. A negative index gives false.
    return index > 2 || (index >= 0 && notes.dismissed[index]);
}

int32_t notes_unread_count() {
    int32_t unread = 0;
    for (int32_t i = 0; i < notes_notification_count(); ++i) {
        unread += notes_dismissed(i) ? 0 : 1;
    }
    return unread;
}

// Takes any entry's index, not just the first three, and returns an empty notification for one out
// of range. The texts are made on each call, so a relative date such as "Yesterday" keeps up with
// the clock.
NotesNotification notes_notification(int32_t index) {
    load_release_notes();
    if (index < 0 || index >= static_cast<int32_t>(notes.entries.size())) {
        return {};
    }
    const ReleaseNote& entry = notes.entries[index];
    return {entry.announcement(), label_of(entry), notes_date_text(entry.date), entry.title, entry.line};
}

void notes_dismiss(int32_t index) {
    if (index < 0 || index >= notes_notification_count()) {
        return;
    }
    notes.dismissed[index] = true;
    // Saved at once, so the choice does not depend on an orderly shutdown.
    notes_save_dismissed();
}

void notes_dismiss_all() {
    for (int32_t i = 0; i < notes_notification_count(); ++i) {
        notes.dismissed[i] = true;
    }
    notes_save_dismissed();
}

// Rebuilds the whole stored value from the current flags, so ids that have dropped out of the
// first three disappear and the setting does not grow. Call it only after loading: with no entries
// it stores an empty list.
void notes_save_dismissed() {
    std::string ids;
    for (size_t i = 0; i < 3 && i < notes.entries.size(); ++i) {
        if (notes.dismissed[i]) {
            // The separator goes before each id but the first. Flags on the first and third
            // entries give "v0.7.3-beta v0.7.1-beta".
            ids += (ids.empty() ? "" : " ") + notes.entries[i].id;
        }
    }
    settings_set_text("vantrell", "notesDismissed", ids);
}

// Opens the dialog on an entry, with an index out of range moved to the nearest one. Without
// entries it stays closed, which spares the layout an empty list.
void patch_notes_open(int32_t index) {
    load_release_notes();
    const int32_t count = static_cast<int32_t>(notes.entries.size());
    if (count == 0) {
        return;
    }
    notes.dialog.open        = true;
    notes.dialog.selected    = std::clamp(index, 0, count - 1);
    notes.dialog.media       = 0;
    notes.dialog.body_scroll = 0;
    // a row far down the list is scrolled into view
    front_log("notes: PATCH NOTES on %s", notes.entries[notes.dialog.selected].id.c_str());
    notes.dialog.list_scroll =
        notes.dialog.selected > 6 ? ui_px(100) * static_cast<float>(notes.dialog.selected - 6) : 0;
}

bool patch_notes_is_open() {
    return notes.dialog.open;
}
int32_t patch_notes_selected() {
    return notes.dialog.selected;
}
int32_t patch_notes_media_index() {
    return notes.dialog.media;
}

// Acts on one key for each call, in the order of the chain, so Escape or C wins over an arrow
// pressed in the same frame. Up and down change the entry, left and right its media.
void patch_notes_keys() {
    if (!notes.dialog.open) {
        return;
    }
    if (ui_key_pressed(kKeyEscape) || ui_key_pressed('C')) {
        close_dialog();
    } else if (ui_key_pressed(kKeyDown)) {
        select_entry(notes.dialog.selected + 1);
    } else if (ui_key_pressed(kKeyUp)) {
        select_entry(notes.dialog.selected - 1);
    } else if (ui_key_pressed(kKeyRight)) {
        step_media(1);
    } else if (ui_key_pressed(kKeyLeft)) {
        step_media(-1);
    }
}

// Builds the window for one frame and reacts to its clicks in the same pass. Each ui_open needs
// its ui_close in nesting order, so no path may leave between them; the early return comes before
// the first.
void patch_notes_dialog() {
    if (!notes.dialog.open || notes.entries.empty()) {
        return;
    }
    NotesDialog&       d     = notes.dialog;
    const ReleaseNote& entry = notes.entries[d.selected];
    // Guards the indexing in the player and in the media box if the index lies past this entry's
    // media. An entry without media ends with 0 here and passes -1 to the player.
    if (d.media >= static_cast<int32_t>(entry.media.size())) {
        d.media = 0;
    }
    notes_media_update(d.selected, entry.media.empty() ? -1 : d.media);

    // The fifth argument rises from 60 for the scrim to 61 for the card and 62 for the parts on
    // it.
    PortUiElement scrim     = ui_floating_decl("ntblack", 0, 0, 0, 60, 0, 0);
    scrim.floating.attachTo = kUiAttachRoot;
    scrim.layout.width      = ui_fixed(static_cast<float>(ui_screen_width()));
    scrim.layout.height     = ui_fixed(static_cast<float>(ui_screen_height()));
    scrim.backgroundColour  = ui_colour(pal().scrim);
    ui_open(scrim);
    ui_close();

    PortUiElement box     = ui_floating_decl("ntdlg", 0, 0, ui_px(15), 61, 3, 3);
    box.floating.attachTo = kUiAttachRoot;
    box.layout.width      = ui_fixed(ui_px(1400));
    box.layout.height     = ui_fixed(ui_px(1170));
    box.customData        = ui_custom_paint(&paint_card, {}, 0, 0);
    ui_open(box);
    // Positions a part by its offset from the parent's corner, in the dialog's unscaled units. It
    // works only while the card is open, since the parent is the element open at that moment.
    auto placed = [](const char* name, float x, float y) {
        PortUiElement e     = ui_floating_decl(name, 0, ui_px(x), ui_px(y), 62, 0, 0);
        e.floating.attachTo = kUiAttachParent;
        return e;
    };
    {
        PortUiElement title     = ui_floating_decl(nullptr, 0, 0, ui_px(35), 62, 3, 3);
        title.floating.attachTo = kUiAttachParent;
        ui_open(title);
        ui_text(translate("PATCH NOTES"), kFontWide, 24, 0.04f, pal().markerInner, -1, 0, kUiWrapNever);
        ui_close();
    }
    // the list of entries
    const bool list_over = ui_pointer_over(ui_id("ntlist", 0));
    // The limit comes from the previous call, because this frame's heights are not known until the
    // rows have been laid out. Clamping on every call also pulls the offset back when the content
    // gets shorter.
    d.list_scroll      = scroll_clamped(d.list_scroll - ui_wheel_scroll(list_over, ui_px(100)), d.list_most);
    PortUiElement list = placed("ntlist", 35, 78);
    list.layout.width  = ui_fixed(ui_px(341));
    list.layout.height = ui_fixed(ui_px(905));
    list.clip.vertical = true;
    // Scrolling down moves the content up, hence the minus sign.
    list.clip.childOffsetY = -d.list_scroll;
    ui_open(list);
    PortUiElement rows    = ui_decl("ntrows", 0);
    rows.layout.width     = ui_grow();
    rows.layout.direction = kUiTopToBottom;
    rows.layout.padding   = ui_padding(0, 0, 9, 0);
    rows.layout.childGap  = static_cast<uint16_t>(std::lround(ui_px(10)));
    ui_open(rows);
    for (size_t i = 0; i < notes.entries.size(); ++i) {
        const ReleaseNote& e              = notes.entries[i];
        const uint32_t     index          = static_cast<uint32_t>(i);
        const bool         selected       = static_cast<int32_t>(i) == d.selected;
        const bool         hovered        = ui_pointer_over(ui_id("ntrow", index));
        PortUiElement      row            = ui_decl("ntrow", index);
        row.layout.width                  = ui_grow();
        row.layout.height                 = ui_fixed(ui_px(90));
        row.layout.padding                = ui_padding(24, 20, 0, 0);
        row.layout.direction              = kUiTopToBottom;
        row.layout.childGap               = static_cast<uint16_t>(std::lround(ui_px(3)));
        row.layout.alignY                 = kUiAlignCentre;
        const PortThemeStyleColours& look = selected  ? pal().notesRowSelected
                                            : hovered ? pal().notesRowHovered
                                                      : pal().notesRow;
        row.customData                    = ui_custom_paint(&paint_button, row_style(look), 0, 0);
        ui_open(row);
        const std::string label = e.announcement() ? std::string(translate("Announcement")) : "v" + e.version;
        text_in(label, kFontWide, 16, 0.02f, selected || hovered ? pal().markerInner : pal().notesLabel, 0);
        text_in(e.title, kFontText, 15, 0, selected ? pal().notesGold : pal().chipText, 0);
        text_in(notes_date_text(e.date), kFontText, 13, 0.04f, pal().notesDim, 0);
        ui_close();
        // `entry` was bound at the top of the function, so a click here moves the highlight at
        // once for the rows still to come, while the text on the right follows on the next call.
        if (ui_clicked(ui_id("ntrow", index))) {
            select_entry(static_cast<int32_t>(i));
        }
    }
    ui_close();
    ui_close();
    // what this build is
    {
        PortUiElement you    = placed(nullptr, 40, 1000);
        you.layout.width     = ui_fixed(ui_px(330));
        you.layout.direction = kUiTopToBottom;
        you.layout.childGap  = static_cast<uint16_t>(std::lround(ui_px(4)));
        ui_open(you);
        text_in(translate("YOU HAVE"), kFontText, 13, 0.14f, pal().notesDim, 0);
        text_in(build_line_text(), kFontText, 15, 0, pal().chipText, 1.35f);
        ui_close();
    }
    // the selected entry
    PortUiElement well    = placed("ntwell", 386, 78);
    well.layout.width     = ui_fixed(ui_px(975));
    well.layout.height    = ui_fixed(ui_px(975));
    well.backgroundColour = ui_colour(pal().cardShade);
    well.border           = ui_border(pal().lineDim, 2, 2, 2, 2);
    ui_open(well);
    const bool body_over = ui_pointer_over(ui_id("ntbody", 0));
    d.body_scroll        = scroll_clamped(d.body_scroll - ui_wheel_scroll(body_over, ui_px(80)), d.body_most);
    PortUiElement body   = ui_decl("ntbody", 0);
    body.layout.width    = ui_grow();
    body.layout.height   = ui_grow();
    body.clip.vertical   = true;
    body.clip.childOffsetY = -d.body_scroll;
    ui_open(body);
    // The body has a fixed share of the well and clips, while this element takes the full height
    // of its content. The difference between the two is the scroll limit taken at the end.
    PortUiElement inner    = ui_decl("ntinner", 0);
    inner.layout.width     = ui_grow();
    inner.layout.direction = kUiTopToBottom;
    inner.layout.padding   = ui_padding(40, 40, 34, 0);
    inner.layout.childGap  = static_cast<uint16_t>(std::lround(ui_px(8)));
    ui_open(inner);
    notes_entry_body(entry);
    ui_close();
    ui_close();
    ui_close();
    PortUiElement close = placed("ntclose", 542, 1064);
    close.layout.width  = ui_fixed(ui_px(315));
    close.layout.height = ui_fixed(ui_px(52));
    if (ui_button(close, translate("Close"), 'C', false, true)) {
        // Closing only clears the flag and stops the player. The rest of this pass still runs, so
        // the card is closed properly, and the next call returns at the top.
        close_dialog();
    }
    ui_close();
    // the scroll limits of this layout, for the next frame's wheel
    d.body_most = taller_by("ntinner", "ntbody");
    d.list_most = taller_by("ntrows", "ntlist");
}

// Lays out one entry from top to bottom: label and date, title, summary, media, free paragraphs
// and then the groups that have items. It expects an open container that stacks its children, as
// the dialog's inner element does.
void notes_entry_body(const ReleaseNote& entry) {
    PortUiElement head   = ui_decl(nullptr, 0);
    head.layout.childGap = static_cast<uint16_t>(std::lround(ui_px(12)));
    ui_open(head);
    text_in(ui_upper(label_of(entry)), kFontText, 15, 0.14f,
            entry.announcement() ? pal().notesAnnouncement : pal().notesGold, 0);
    text_in(ui_upper(notes_date_text(entry.date)), kFontText, 15, 0.14f, pal().notesDim, 0);
    ui_close();
    ui_open(gap_element(4, 6));
    ui_text_halo(ui_frame_string(entry.title), kFontWide, 30, 0.02f, pal().markerInner, -1, 0, kUiWrapWords);
    ui_close();
    PortUiElement summary = ui_decl(nullptr, 0);
    summary.layout.width  = ui_grow();
    ui_open(summary);
    text_in(entry.summary, kFontText, 19, 0, pal().notesLabel, 1.4f);
    ui_close();
    if (!entry.media.empty()) {
        media_box(entry);
    }
    for (const std::string& paragraph : entry.body) {
        ui_open(gap_element(6, 0));
        text_in(paragraph, kFontText, 17, 0, pal().notesLabel, 1.45f);
        ui_close();
    }
    for (int32_t g = 0; g < 4; ++g) {
        // An empty group gets neither heading nor spacing, so a release with fixes alone shows a
        // single section.
        if (entry.groups[g].empty()) {
            continue;
        }
        PortUiElement gap = ui_decl(nullptr, 0);
        gap.layout.height = ui_fixed(ui_px(14));
        ui_open(gap);
        ui_close();
        PortUiElement heading   = ui_decl(nullptr, 0);
        heading.layout.width    = ui_grow();
        heading.layout.childGap = static_cast<uint16_t>(std::lround(ui_px(12)));
        heading.layout.alignY   = kUiAlignCentre;
        heading.layout.padding  = ui_padding(0, 0, 0, 6);
        heading.border          = ui_border(pal().notesLine, 0, 0, 0, 1);
        ui_open(heading);
        PortUiElement bar    = ui_decl(nullptr, 0);
        bar.layout.width     = ui_fixed(ui_px(4));
        bar.layout.height    = ui_fixed(ui_px(20));
        bar.backgroundColour = ui_colour(group_colour(g));
        ui_open(bar);
        ui_close();
        text_in(ui_upper(translate(kGroupNames[g])), kFontWide, 16, 0.08f, group_colour(g), 0);
        ui_close();
        for (const ReleaseNoteItem& item : entry.groups[g]) {
            PortUiElement row   = ui_decl(nullptr, 0);
            row.layout.width    = ui_grow();
            row.layout.childGap = static_cast<uint16_t>(std::lround(ui_px(12)));
            row.layout.padding  = ui_padding(4, 0, 6, 0);
            ui_open(row);
            PortUiElement dot  = ui_decl(nullptr, 0);
            // The padding on top lowers the spot from the edge of the row towards the middle of
            // the first text line.
            dot.layout.padding = ui_padding(0, 0, 9, 0);
            ui_open(dot);
            PortUiElement spot    = ui_decl(nullptr, 0);
            spot.layout.width     = ui_fixed(ui_px(7));
            spot.layout.height    = ui_fixed(ui_px(7));
            spot.backgroundColour = ui_colour(group_colour(g));
            // A radius of half the 7-unit side turns the square into a round dot.
            spot.cornerRadius     = {ui_px(3.5f), ui_px(3.5f), ui_px(3.5f), ui_px(3.5f)};
            ui_open(spot);
            ui_close();
            ui_close();
            PortUiElement column    = ui_decl(nullptr, 0);
            column.layout.width     = ui_grow();
            column.layout.direction = kUiTopToBottom;
            column.layout.childGap  = static_cast<uint16_t>(std::lround(ui_px(2)));
            ui_open(column);
            // Items written as bare strings have no title. Skipping the element also saves the
            // column's gap, so their text starts level with the dot.
            if (!item.title.empty()) {
                text_in(item.title, kFontBold, 17, 0, pal().markerInner, 0);
            }
            text_in(item.text, kFontText, 16, 0, pal().notesLabel, 1.4f);
            ui_close();
            ui_close();
        }
    }
    PortUiElement end = ui_decl(nullptr, 0);
    end.layout.height = ui_fixed(ui_px(20));
    ui_open(end);
    ui_close();
}

// --- the media player ---

const NotesMediaState& notes_media() {
    return notes.player.state;
}

// Called on every dialog frame. A change of entry or index stops the old media and opens the new
// one; after that each call only moves the chosen media on. An index of -1 means no media and
// leaves the player idle.
void notes_media_update(int32_t entry, int32_t index) {
    NotesPlayer& p = notes.player;
    if (entry != p.state.entry || index != p.state.index) {
        // The stop resets the whole player, so the new entry, index and start time have to be
        // written after it. `p` stays valid, because the reset assigns in place.
        notes_media_stop();
        p.state.entry = entry;
        p.state.index = index;
        p.started     = now_ms();
        if (index < 0 || entry < 0 || entry >= static_cast<int32_t>(notes.entries.size()) ||
            index >= static_cast<int32_t>(notes.entries[entry].media.size())) {
            return;
        }
        const ReleaseNoteMedia& media = notes.entries[entry].media[index];
        // A kind other than these three opens nothing, reports no failure and leaves the box
        // without a picture.
        if (media.kind == "image" || media.kind == "frames") {
            notes_open_picture(media);
        } else if (media.kind == "clip") {
            notes_open_clip(media);
        }
    }
    // Catches a failure from the opening above as well as one from an earlier frame.
    if (p.state.failed || p.state.index < 0 || p.state.entry < 0) {
        return;
    }
    const ReleaseNoteMedia& media = notes.entries[p.state.entry].media[p.state.index];
    if (media.kind == "image") {
        notes_show_frame(0);
    } else if (media.kind == "frames") {
        // The difference is unsigned, so the clock may not run behind the start time, or the
        // result would wrap to a huge value.
        const uint64_t elapsed = now_ms() - p.started;
        const int64_t  frame   = static_cast<int64_t>(static_cast<double>(elapsed) / 1000.0 * media.fps);
        // The frame follows from elapsed time and not from a count of calls, so a slow screen
        // skips frames and keeps the speed. At 10 frames a second, 1250 ms gives frame 12, and in
        // a strip of 8 that is 12 % 8 = 4. The remainder is taken in 64 bits, before the narrowing
        // cast.
        notes_show_frame(static_cast<int32_t>(frame % std::max(p.frames, 1)));
    } else if (media.kind == "clip") {
        notes_clip_frame();
    }
}

// Reads and decodes a picture or a strip of frames lying side by side, and keeps it in the player
// at a size whose frames fit the slot. On failure the message on screen names the file under
// "notes", while the log has the full path and the cause.
bool notes_open_picture(const ReleaseNoteMedia& media) {
    NotesPlayer&      p    = notes.player;
    const std::string name = "notes\\" + media.file;
    const std::string path = program_file_path(name);
    std::string       bytes;
    std::string       error;
    struct {
        std::vector<uint8_t> rgba;
        int32_t              width = 0, height = 0;
    } picture;
    bool ok = read_file_capped(path, bytes, kReadFileCap);
    if (!ok) {
        error = "the file does not open";
    } else {
        ok = decode_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, picture.rgba,
                            picture.width, picture.height, error);
    }
    if (!ok) {
        fail(translate_format("Not found: {0}", {name}));
        front_log("notes: %s does not load: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // more frames than columns would leave frames no pixel wide
    p.frames              = std::clamp(media.frames, 1, std::max(picture.width, 1));
    const int32_t frame_w = picture.width / p.frames;
    // The 1.0 in the list means that pictures are only ever made smaller here; enlarging to fill
    // the box is left to the painting. A 6144 x 512 strip of 4 has frames 1536 wide, so the factor
    // is min(1, 0.5, 0.75) = 0.5.
    const double  factor  = std::min({1.0, static_cast<double>(kMediaWidest) / frame_w,
                                      static_cast<double>(kMediaTallest) / picture.height});
    p.pixels              = std::move(picture.rgba);
    p.width               = picture.width;
    p.height              = picture.height;
    p.state.frame_width   = frame_w;
    if (factor < 1) {
        const int32_t        scaled_frame = std::max(static_cast<int32_t>(frame_w * factor), 1);
        // The width is built from whole scaled frames, so each frame starts on an exact column. In
        // the example of 0.5 above, a frame becomes 768 wide, the strip 3072 and the height 256.
        const int32_t        w            = scaled_frame * p.frames;
        const int32_t        h            = std::max(static_cast<int32_t>(picture.height * factor), 1);
        std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
        // linear: each output pixel samples between the four nearest source pixels
        for (int32_t y = 0; y < h; ++y) {
            // Maps the centre of the output row to the source, not its edge. At half size row 0
            // lands at 0.5 * 2 - 0.5 = 0.5, midway between source rows 0 and 1. The upper bounds
            // on both neighbours repeat the last row at the edge.
            const double  sy = std::max((y + 0.5) * p.height / h - 0.5, 0.0);
            const int32_t y0 = std::min(static_cast<int32_t>(sy), p.height - 1);
            const int32_t y1 = std::min(y0 + 1, p.height - 1);
            const double  fy = sy - y0;
            for (int32_t x = 0; x < w; ++x) {
                const double  sx = std::max((x + 0.5) * p.width / w - 0.5, 0.0);
                const int32_t x0 = std::min(static_cast<int32_t>(sx), p.width - 1);
                const int32_t x1 = std::min(x0 + 1, p.width - 1);
                const double  fx = sx - x0;
                for (int32_t c = 0; c < 4; ++c) {
                    auto at = [&](int32_t px, int32_t py) {
                        return static_cast<double>(
                            p.pixels[(static_cast<size_t>(py) * p.width + px) * 4 + c]);
                    };
                    const double top    = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                    const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                    // The blend is a weighted mean of four bytes, so the rounded value stays
                    // within 0 to 255 and the cast loses nothing.
                    out[(static_cast<size_t>(y) * w + x) * 4 + c] =
                        static_cast<uint8_t>(std::lround(top + (bottom - top) * fy));
                }
            }
        }
        // Replaced only now, because the loop reads the source through p.pixels, p.width and
        // p.height to the end.
        p.pixels            = std::move(out);
        p.width             = w;
        p.height            = h;
        p.state.frame_width = scaled_frame;
    }
    return true;
}

// Copies one frame out of the strip and sends it to the slot. The frame has to lie within the
// strip, which the remainder in notes_media_update takes care of.
void notes_show_frame(int32_t frame) {
    NotesPlayer& p = notes.player;
    // The same frame is wanted over many calls, for a still picture on each one, so the copy and
    // the upload are made only when it changes.
    if (frame == p.state.shown_frame || p.pixels.empty() || p.state.frame_width <= 0) {
        return;
    }
    const int32_t        fw = p.state.frame_width;
    std::vector<uint8_t> part(static_cast<size_t>(fw) * p.height * 4);
    for (int32_t y = 0; y < p.height; ++y) {
        // A frame's rows are not contiguous, because the other frames lie between them, so each
        // row is copied by itself. In a strip 3072 wide with frames of 768, row 1 of frame 2
        // starts at pixel 3072 + 2 * 768 = 4608.
        std::memcpy(&part[static_cast<size_t>(y) * fw * 4],
                    &p.pixels[(static_cast<size_t>(y) * p.width + static_cast<size_t>(frame) * fw) * 4],
                    static_cast<size_t>(fw) * 4);
    }
    put_slot(part.data(), fw, p.height);
    p.state.shown_frame = frame;
}

// Offers the clip to whoever listens and takes the answer during the raise itself: the listener
// calls notes_clip_opened or notes_clip_refused before the raise returns.
bool notes_open_clip(const ReleaseNoteMedia& media) {
    NotesPlayer& p = notes.player;
    p.clip_chosen  = true;
    notes_clip_chosen.raise({media.file.c_str()});
    // Ends the time for answering. An answer that comes later finds the flag cleared and is
    // ignored, so it cannot be taken for another media's.
    p.clip_chosen = false;
    // Without a player nothing answers.
    if (!p.state.clip_open && !p.state.failed) {
        fail(translate_format("Does not play: {0}", {media.file}));
    }
    return p.state.clip_open;
}

// The listener's acceptance, with the clip's size in pixels. It counts only while a clip is being
// offered, and only the first answer does, since the flag is cleared at once.
void notes_clip_opened(int32_t w, int32_t h) {
    NotesPlayer& p = notes.player;
    if (!p.clip_chosen) {
        return;
    }
    p.clip_chosen = false;
    if (w <= 0 || h <= 0 || w > kClipLargestSide || h > kClipLargestSide) {
        // The listener already holds the clip open, so it is told to let go. clip_open is still
        // false at this point, so notes_media_stop does not send the same event a second time.
        notes_clip_dropped.raise({});
        const ReleaseNote& entry = notes.entries[static_cast<size_t>(p.state.entry)];
        fail(translate_format("Does not play: {0}", {entry.media[static_cast<size_t>(p.state.index)].file}));
        return;
    }
    int32_t divisor = 1;
    // Finds the smallest whole divisor that brings both sides within the slot. For 1920 x 1080, 2
    // gives 960 x 540, still too large, and 3 gives 640 x 360, which fits.
    while (w / divisor > kMediaWidest || h / divisor > kMediaTallest) {
        ++divisor;
    }
    p.clip_w          = w;
    p.clip_h          = h;
    p.state.divisor   = divisor;
    p.state.clip_open = true;
}

void notes_clip_refused(const std::string& message) {
    NotesPlayer& p = notes.player;
    if (p.clip_chosen) {
        p.clip_chosen = false;
        fail(message);
    }
}

// Asks the listener for the next picture of an open clip and tells it whether one has reached the
// slot yet. The picture comes back through notes_clip_decoded.
void notes_clip_frame() {
    const NotesPlayer& p = notes.player;
    if (p.state.clip_open) {
        notes_clip_laid_out.raise({p.state.shown_width > 0});
    }
}

// Turns one palettized picture into RGBA and shrinks it by averaging blocks of divisor x divisor
// pixels. `pixels` has to hold clip_w x clip_h bytes without padding between rows, and `palette`
// three bytes for each index used. Without an open clip the data is ignored.
void notes_clip_decoded(const uint8_t* pixels, const uint8_t* palette) {
    NotesPlayer& p = notes.player;
    if (!p.state.clip_open) {
        return;
    }
    const int32_t        d  = p.state.divisor;
    // The division drops a remainder: a clip 1537 wide with divisor 2 becomes 768, and its last
    // column is not used. A side shorter than the divisor still gives one pixel.
    const int32_t        ow = std::max(p.clip_w / d, 1);
    const int32_t        oh = std::max(p.clip_h / d, 1);
    std::vector<uint8_t> out(static_cast<size_t>(ow) * oh * 4);
    for (int32_t y = 0; y < oh; ++y) {
        for (int32_t x = 0; x < ow; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            int32_t  n      = 0;
            // The second test matters when a side is shorter than the divisor. For a 4000 x 2 clip
            // the divisor is 6 and the one output row takes just the 2 source rows there are, so n
            // is 12 and not 36.
            for (int32_t by = 0; by < d && y * d + by < p.clip_h; ++by) {
                for (int32_t bx = 0; bx < d && x * d + bx < p.clip_w; ++bx) {
                    const uint8_t index = pixels[static_cast<size_t>(y * d + by) * p.clip_w + x * d + bx];
                    for (int32_t c = 0; c < 3; ++c) {
                        // Colours are averaged after the palette lookup, since a mean of indices
                        // would name an unrelated colour. The sum stays small: with sides up to
                        // 4096 the divisor reaches 11 at most, and 121 * 255 = 30855.
                        sum[c] += palette[index * 3 + c];
                    }
                    ++n;
                }
            }
            uint8_t* o = &out[(static_cast<size_t>(y) * ow + x) * 4];
            for (int32_t c = 0; c < 3; ++c) {
                o[c] = static_cast<uint8_t>(sum[c] / static_cast<uint32_t>(std::max(n, 1)));
            }
            o[3] = 255;
        }
    }
    put_slot(out.data(), ow, oh);
}

// Lets go of the current media and resets the player. The event goes out only for a clip that was
// accepted, so the listener gets one drop for each clip it holds open. Calling it with nothing
// playing does no harm.
void notes_media_stop() {
    NotesPlayer& p = notes.player;
    if (p.state.clip_open) {
        notes_clip_dropped.raise({});
    }
    p = NotesPlayer{};
}

// Draws the background, then the failure message or the current picture or neither, and the frame
// last so that it lies over the picture's edges. It reads the player and changes nothing.
void notes_media_paint(float x, float y, float w, float h, const PortUiPaint&) {
    draw_fill_rect(x, y, w, h, rgb_colour(0x05080C, 1), ui_scaled(6));
    const NotesPlayer& p     = notes.player;
    const bool         valid = p.state.entry >= 0 && p.state.index >= 0;
    if (valid && p.state.failed) {
        const float size  = ui_font_size(16);
        const float width = text_width(kFontText, size, 0, p.state.message.c_str(),
                                       static_cast<int32_t>(p.state.message.size()));
        draw_text(x + (w - width) / 2, y + h / 2 + size / 3, kFontText, size, 0, pal().notesDim,
                  p.state.message.c_str(), static_cast<int32_t>(p.state.message.size()), -1);
    } else if (valid && p.state.shown_width > 0 && p.state.shown_height > 0) {
        // The smaller ratio keeps the picture whole and in proportion, and it may enlarge. A 640 x
        // 320 picture in a 960 x 520 box gets min(1.5, 1.625) = 1.5, so it is drawn 960 x 480 with
        // 20 left above and below.
        const float ratio = std::min(w / static_cast<float>(p.state.shown_width),
                                     h / static_cast<float>(p.state.shown_height));
        const float pw    = static_cast<float>(p.state.shown_width) * ratio;
        const float ph    = static_cast<float>(p.state.shown_height) * ratio;
        draw_picture_slot(x + (w - pw) / 2, y + (h - ph) / 2, pw, ph, kMediaSlot, {1, 1, 1, 1}, 0, false);
    }
    draw_frame_rect(x, y, w, h, pal().lineDim, ui_scaled(6), ui_scaled(2));
}

void set_notes_clock(uint64_t (*clock)()) {
    notes_clock = clock;
}

std::string build_line_text() {
    return std::string("Vantrell v") + kReleaseName + " \xC2\xB7 " +
           translate_format("build {0}", {std::to_string(kBuildNumber)}) + " \xC2\xB7 " +
           VANTRELL_SHORT_REVISION;
}

// Numbers the days of the Gregorian calendar with 1 January 1970 as 0, so two dates can be
// subtracted across months and leap years. For 2026-11-10 it gives 20767.
int64_t days_from_civil(int64_t year, int64_t month, int64_t day) {
    // The year is counted from March, so January and February belong to the one before. This puts
    // the leap day at the end, where it moves no other month's start.
    year -= month <= 2 ? 1 : 0;
    // Rounds down to a block of 400 years for negative years too, where plain division would round
    // towards zero.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // The day within the year counted from 1 March. November is month 8 there, so the tenth gives
    // (153 * 8 + 2) / 5 + 10 - 1 = 245 + 9 = 254.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year block has 146097 days, and the last number moves the zero to 1970. For the
    // same date: 5 * 146097 + 9750 - 719468 = 20767.
    return era * 146097 + doe - 719468;
}

// Puts a "year-month-day" date into words relative to the given day. A year of 0 means that today
// is unknown and gives the plain date.
std::string notes_date_text_on(const std::string& date, int32_t year, int32_t month, int32_t day) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    size_t                   at          = 0;
    int64_t                  y = 0, m = 0, d = 0;
    // The order of the tests matters: the length is checked before each character is read, and
    // each dash is stepped over in its own test. Text after the day also fails, and a date that
    // fails is returned as it was written.
    if (!read_number(date, &at, &y) || at >= date.size() || date[at++] != '-' ||
        !read_number(date, &at, &m) || at >= date.size() || date[at++] != '-' ||
        !read_number(date, &at, &d) || at != date.size() || m < 1 || m > 12 || d < 1 || d > 31) {
        return date;
    }
    const std::string text = format_placeholders(
        "{0} {1} {2}", {std::to_string(d), translate_in_context("month", kMonths[m - 1]), std::to_string(y)});
    if (year == 0) {
        return text;
    }
    // Positive for the past. Seen from 2026-11-10, 2026-11-05 is 20767 - 20762 = 5, so "5 days
    // ago"; a week or more back, or a date in the future, falls through to the plain form "5 Nov
    // 2026".
    const int64_t ago = days_from_civil(year, month, day) - days_from_civil(y, m, d);
    if (ago == 0) {
        return translate("Today");
    }
    if (ago == 1) {
        return translate("Yesterday");
    }
    if (ago >= 2 && ago <= 6) {
        return translate_plural("{0} day ago", "{0} days ago", ago, {std::to_string(ago)});
    }
    return text;
}

std::string notes_date_text(const std::string& date) {
    int32_t year = 0, month = 0, day = 0;
    if (!local_today(&year, &month, &day)) {
        // Year 0 is the sign for an unknown today, so a failing clock costs only the relative
        // wording.
        year = 0;
    }
    return notes_date_text_on(date, year, month, day);
}

// Puts everything but the clock back to the start, so the next call that needs the notes parses
// them again. A null text selects the built-in notes; other text is copied and need not outlive
// the call.
void notes_reset(const char* text) {
    // Has to come before the new object is assigned: that wipes clip_open, and the listener would
    // never hear that its clip was dropped.
    notes_media_stop();
    notes = Notes{};
    if (text != nullptr) {
        notes.text_override = text;
        notes.overridden    = true;
    }
}
