// The credits, the epilogue and the mission text pages.
#include "menus/credits.h"

#include <cstdio>
#include <cstring>

#include "base/input_events.h"
#include "base/program_state.h"
#include "dialogs/dlg.h"
#include "dialogs/opt_dlgs.h"
#include "game/cheats.h"
#include "game/gamedata.h"
#include "menus/glue.h"
#include "menus/uiSingle.h"
#include "platform/ascii.h"
#include "port/base/port_alloc.h"
#include "sound/snd_music.h"
#include "sprites/gamepics.h"
#include "video/font.h"
#include "video/vidinimo.h"

namespace {

constexpr const char* kTag                            = "credits.cpp";
constexpr int         kTextControls                   = 6;
constexpr uint32_t    kStartDisplayMs                 = 5000;
constexpr int         kStartFadeSpeed                 = 1;
constexpr uint32_t    kSkipBriefingCheat              = 0x20000000;
// Indexed by control id; entry 0 serves a control whose id lies outside 1 to kTextControls.
constexpr uint8_t     kTextFormats[kTextControls + 1] = {17, 33, 36, 34, 34, 34, 65};

// Entry i belongs to text control i + 1, and credits_apply_tag relies on that order: SCREENTOP at
// index 2 selects control 3.
const char* const kPositionTags[kTextControls] = {"</SCREENLEFT>",   "</SCREENRIGHT>",  "</SCREENTOP>",
                                                  "</SCREENBOTTOM>", "</SCREENCENTER>", "</SCREENLOWERLEFT>"};

// State shared by the token reader, the tag handling and the dialog callback. credits_show owns
// the bytes and frees them after the modal run. at and left move together, so their sum stays the
// file's size until malformed mark-up sets left to 0.
struct Viewer {
    const char*    bytes;
    size_t         at;
    size_t         left;
    DialogControl* dialog;
    DialogControl* current;
    int            fade_speed;
    uint32_t       display_time;
    // The tick at which the timer turns the page, set when a PAGE tag is reached.
    uint32_t       page_end;
    bool           page_changes_picture;
    bool           skipped;
    bool           close_pending;
    // The palette of the latest background picture. It is loaded at the BACKGROUND tag but goes to
    // the screen at the PAGE tag, between the fade out and the fade in.
    PaletteEntry   palette[kPaletteSize];
    int            files_shown;
};
Viewer viewer{};

bool is_white(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == 0x1A || c == ' ';
}

bool holds_more_than_white(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (!is_white(text[i])) {
            return true;
        }
    }
    return false;
}

// Ignores case. The length is tested first because the tag is a slice of the file and has no
// closing NUL.
bool starts_with(const char* tag, size_t length, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (length < n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (plat::ascii_lower(tag[i]) != plat::ascii_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool equals(const char* tag, size_t length, const char* word) {
    return std::strlen(word) == length && starts_with(tag, length, word);
}

// The argument of "</NAME argument>": what lies between the prefix and the closing ">".
void argument_of(const char* tag, size_t length, const char* prefix, char* out, size_t size) {
    const size_t from  = std::strlen(prefix);
    // A FADESPEED tag with the argument 12 is 15 characters long and its prefix 12, so count is 15
    // - 12 - 1 = 2. The next line cuts a long argument to what fits with its NUL.
    size_t       count = length > from + 1 ? length - from - 1 : 0;
    count              = count < size - 1 ? count : size - 1;
    std::memcpy(out, tag + from, count);
    out[count] = '\0';
}

// A decimal number of a tag; false for anything but digits or a number past 32 bits, which keeps the old
// value as 0 would.
bool number_of(const char* text, uint32_t* out) {
    uint64_t value = 0;
    if (*text == '\0') {
        return false;
    }
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Tested after each digit, so value is at most UINT32_MAX before the next multiplication
        // and the 64-bit product cannot overflow.
        if (value > UINT32_MAX) {
            return false;
        }
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

// user holds the block the viewer allocated for the control. text points to the same block and is
// cleared with it, so the control does not go on pointing to freed memory. A control whose user is
// null keeps its text.
void free_control_text(DialogControl* c) {
    if (c != nullptr && c->user != nullptr) {
        kovel_free(c->user, kTag, __LINE__, 0);
        c->user = nullptr;
        c->text = nullptr;
    }
}

// Does nothing without an open dialog, so it can be asked more than once for the same run.
void close_viewer() {
    if (viewer.dialog == nullptr || !dialog_is_open(viewer.dialog)) {
        return;
    }
    // A modal run whose dialog closes while it is still opening would wait for ever: a file that has
    // nothing to show closes the viewer at its first tick instead.
    if ((viewer.dialog->flags & kCtrlOpening) != 0) {
        viewer.close_pending = true;
        return;
    }
    dialog_close(viewer.dialog);
}

// With the music off but the sound on, the run gets music at volume 50. The player's own setting
// is handed out through kept_volume and has to go to music_after_run, or the 50 would stay.
void music_for_run(uint32_t* kept_volume) {
    *kept_volume = classic_options.music_volume;
    if (classic_options.music_volume == 0 && classic_options.sound_volume != 0) {
        music_stop();
        music_restore_volume();
        music_set_volume(0);
        classic_options.music_volume = 50;
    }
}

void music_after_run(uint32_t kept_volume) {
    music_fade_out();
    classic_options.music_volume = kept_volume;
}

// The opening texts of the 64 campaign missions.
const char* const kMissionTexts[65] = {
    nullptr,    "EstV0t",  "EstV01",  "EstV02",  "EstV03",  "EstV04",  "EstV05",  "EstV06",  "EstV08",
    "EstV09",   "EstV11",  "EstV12",  "EstS01",  "EstS02",  "EstS03",  "EstS04",  "EstS05",  "EstS06",
    "EstS07",   "EstS08",  "EstS09",  "EstS10",  "EstA01",  "EstA02",  "EstA03",  "EstA04",  "EstA05",
    "EstA06",   "EstA07",  "EstA08",  "EstA09",  "EstA10",  "EstA01x", "EstA02x", "EstA03x", "EstA04x",
    "EstA05x",  "EstA06x", "EstA07x", "EstA08x", "EstV01x", "EstV02x", "EstV03x", "EstV04x", "EstV05ax",
    "EstV05bx", "EstV06x", "EstV07x", "EstV08x", "EstS01x", "EstS02x", "EstS03x", "EstS04x", "EstS04x",
    "EstS04x",  "EstS04x", "EstS04x", "EstS04x", "EstS05x", "EstS06x", "EstS07x", "EstS08x", "EstS09x",
    "EstS09bx", "EstS10x"};

// Mission texts belong to a single-player campaign mission: a multiplayer game, a campaign_mission
// of 0 or the set cheat flag leaves them out.
bool mission_texts_shown() {
    return glue_multiplayer == 0 && (cheat_flags() & kSkipBriefingCheat) == 0 && campaign_mission != 0;
}

}  // namespace

uint32_t credits_display_time() {
    return viewer.display_time;
}
int credits_fade_speed() {
    return viewer.fade_speed;
}
bool credits_skipped() {
    return viewer.skipped;
}
int credits_files_shown() {
    return viewer.files_shown;
}
void credits_clear_count() {
    viewer.files_shown = 0;
}

// The table has an unused entry 0, so a mission number is its own index: mission 1 gives "EstV0t",
// and missions 52 to 57 share "EstS04x".
const char* mission_start_text_name(int mission) {
    return mission >= 1 && mission <= 64 ? kMissionTexts[mission] : nullptr;
}

void credits_run() {
    uint32_t kept = 0;
    music_for_run(&kept);
    play_music_track(5);
    viewer.skipped = false;
    if (is_expansion_installed()) {
        credits_show("crdt_exp");
    }
    // credits_show clears the flag as it begins, so the test sees only whether the expansion's
    // list was skipped; skipping that one drops the second as well.
    if (!viewer.skipped) {
        credits_show("crdt_lst");
    }
    music_after_run(kept);
}

void epilog_run() {
    uint32_t kept = 0;
    music_for_run(&kept);
    play_music_track(9);
    viewer.skipped = false;
    credits_show(expansion_mode != 0 ? "epilogX" : "epilog");
    // The test is program_state and not viewer.skipped, so leaving the epilogue early by key still
    // leads on to the credits.
    if (program_state == 9) {
        credits_show(expansion_mode != 0 ? "crdt_exp" : "crdt_lst");
    }
    music_after_run(kept);
}

void show_mission_start_text() {
    if (mission_texts_shown()) {
        if (const char* name = mission_start_text_name(campaign_mission)) {
            credits_show(name);
        }
    }
}

void show_mission_end_text() {
    // Mission 63, opened by "EstS09bx", is the one mission with a closing text.
    if (mission_texts_shown() && campaign_mission == 63) {
        credits_show("FinS09bx");
    }
}

// Returns only when the viewer has closed. Tokens point straight into the loaded bytes, so these
// must outlive the modal run and are freed after it.
void credits_show(const char* name) {
    char file[64];
    std::snprintf(file, sizeof file, "rez\\%s.txt", name);
    uint32_t size  = 0;
    void*    bytes = load_file_whole(file, nullptr, &size, __LINE__);
    ++viewer.files_shown;
    viewer.bytes          = static_cast<const char*>(bytes);
    viewer.at             = 0;
    viewer.left           = size;
    viewer.skipped        = false;
    DialogControl* dialog = dialog_load(kCreditsDialogFile, &load_file_whole, nullptr, kTag, __LINE__);
    // Set before the run starts, because the init event already reads the first page and may call
    // close_viewer, which looks at this pointer.
    viewer.dialog         = dialog;
    dialog_run_modal(dialog, &credits_callback);
    viewer.dialog = nullptr;
    viewer.bytes  = nullptr;
    free_block(bytes, kTag, __LINE__);
}

// Reading resumes at viewer.at. A text run ends in front of the next '<' without consuming it, so
// the following call starts on the tag; white space between tags gives no token. Tokens have no
// closing NUL. The text "hi" before a PAGE tag gives first a run of length 2, then a tag of length
// 7.
bool credits_next_token(const char** token, size_t* length, bool* is_tag) {
    const char* text     = viewer.bytes;
    size_t      run_from = viewer.at;
    bool        in_tag   = false;
    size_t      tag_from = 0;
    while (viewer.left > 0) {
        const char c = text[viewer.at];
        if (!in_tag && c == '<') {
            if (holds_more_than_white(text + run_from, viewer.at - run_from)) {
                *token  = text + run_from;
                *length = viewer.at - run_from;
                *is_tag = false;
                return true;
            }
            in_tag   = true;
            tag_from = viewer.at;
        } else if (in_tag && c == '<') {
            viewer.left = 0;  // a "<" inside a tag ends the file
            return false;
        } else if (c == '>') {
            if (!in_tag) {
                viewer.left = 0;  // a ">" outside a tag ends the file
                return false;
            }
            // The '>' is passed before the length is taken, so the tag includes it and the next
            // call starts behind it.
            ++viewer.at;
            --viewer.left;
            *token  = text + tag_from;
            *length = viewer.at - tag_from;
            *is_tag = true;
            return true;
        }
        ++viewer.at;
        --viewer.left;
    }
    // At the end a tag without its ">" is dropped; a text run counts when it holds more than white space.
    if (!in_tag && holds_more_than_white(text + run_from, viewer.at - run_from)) {
        *token  = text + run_from;
        *length = viewer.at - run_from;
        *is_tag = false;
        return true;
    }
    return false;
}

// The run is not NUL-ended, so the control gets a copy, noted in user as well for
// free_control_text. Text that comes before any position tag has no current control and is
// dropped; a length of 0 leaves the control hidden and without text.
void credits_set_text(const char* text, size_t length) {
    DialogControl* c = viewer.current;
    if (c == nullptr) {
        return;
    }
    free_control_text(c);
    control_hide(c);
    if (length > 0) {
        auto* copy = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(length + 1), kTag, __LINE__, 0));
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        c->text      = copy;
        c->user      = copy;
        control_show(c);
    }
}

// A tag that matches nothing here has no effect. The least lengths are the prefix, one argument
// character and the closing '>': 13 + 2 = 15 for BACKGROUND and 14 + 2 = 16 for DISPLAYTIME.
void credits_apply_tag(DialogControl* dialog, const char* tag, size_t length) {
    char argument[260];
    if (length >= 15 && starts_with(tag, length, "</BACKGROUND ")) {
        argument_of(tag, length, "</BACKGROUND ", argument, sizeof argument);
        // A picture flagged as shared is not freed here. The flag is cleared afterwards, so the
        // picture loaded next is freed when another BACKGROUND tag replaces it.
        if (dialog->picture.data != nullptr && (dialog->flags & kCtrlPictureShared) == 0) {
            kovel_free(dialog->picture.data, kTag, __LINE__, 0);
        }
        dialog->picture = {};
        dialog->flags &= ~kCtrlPictureShared;
        load_pcx_image(argument, &dialog->picture, viewer.palette, kTag);
        viewer.page_changes_picture = true;
        return;
    }
    if (length >= 14 && starts_with(tag, length, "</FONTCOLOR ")) {
        argument_of(tag, length, "</FONTCOLOR ", argument, sizeof argument);
        uint8_t fonts[kFontColourTableSize] = {};
        int32_t w = 0, h = 0;
        load_pcx_fatal(argument, nullptr, fonts, sizeof fonts, &w, &h);
        set_font_colour_tables(fonts);
        return;
    }
    if (length >= 14 && starts_with(tag, length, "</FADESPEED ")) {
        argument_of(tag, length, "</FADESPEED ", argument, sizeof argument);
        uint32_t n = 0;
        if (number_of(argument, &n) && n != 0) {
            // The limit is applied while n is still unsigned; a number past the int range would
            // otherwise turn negative in the cast.
            viewer.fade_speed =
                static_cast<int>(n < static_cast<uint32_t>(kMaxFadeSteps) ? n : kMaxFadeSteps);
        }
        return;
    }
    if (length >= 16 && starts_with(tag, length, "</DISPLAYTIME ")) {
        argument_of(tag, length, "</DISPLAYTIME ", argument, sizeof argument);
        uint32_t n = 0;
        if (number_of(argument, &n) && n != 0) {
            viewer.display_time = n;
        }
        return;
    }
    if (equals(tag, length, "</PAGE>")) {
        // The old picture fades out under the old palette, then the new palette is set and the
        // dialog redrawn, then it fades in. Pages that keep their picture change without a fade.
        if (viewer.page_changes_picture) {
            palette_fade_out(viewer.fade_speed);
            set_palette_entries(0, kPaletteSize, viewer.palette);
            control_invalidate(dialog);
            palette_fade_in(viewer.fade_speed);
            viewer.page_changes_picture = false;
        }
        return;
    }
    for (int i = kTextControls - 1; i >= 0; --i) {
        if (equals(tag, length, kPositionTags[i])) {
            // The control left behind is hidden, so text stands in one position at a time.
            if (viewer.current != nullptr) {
                control_hide(viewer.current);
            }
            viewer.current = dialog_find_control(dialog, i + 1);
            return;
        }
    }
}

// Consumes tokens up to and including the next PAGE tag, so a page shows the texts and settings
// written before that tag. At the end of the file the viewer closes, and text after the last PAGE
// tag gets no display time.
bool credits_next_page(DialogControl* dialog) {
    const char* token  = nullptr;
    size_t      length = 0;
    bool        is_tag = false;
    while (credits_next_token(&token, &length, &is_tag)) {
        if (!is_tag) {
            credits_set_text(token, length);
            continue;
        }
        credits_apply_tag(dialog, token, length);
        if (equals(token, length, "</PAGE>")) {
            // The clock is read after the tag was applied, so its fades do not shorten the page.
            // The timer compares by signed difference, which survives the tick count's wrap:
            // page_end 5 and tick 0xFFFFFFF0 give -21, not yet due.
            viewer.page_end = dialog_ticks() + viewer.display_time;
            return true;
        }
    }
    close_viewer();
    return false;
}

void credits_text_draw(DialogControl* control, int x, int y, const DlgRect* clip) {
    (void)clip;
    const int id = control->id >= 1 && control->id <= kTextControls ? control->id : 0;
    set_text_format(kTextFormats[id]);
    control_draw_text(control, x, y, nullptr);
}

int credits_callback(DialogControl* dialog, DialogEvent* event) {
    switch (event->type) {
        case kEventUser:
            if (event->user_code == kUserInit) {
                for (int id = 1; id <= kTextControls; ++id) {
                    if (DialogControl* c = dialog_find_control(dialog, id)) {
                        c->text = nullptr;
                        c->draw = &credits_text_draw;
                        control_hide(c);
                    }
                }
                viewer.current              = nullptr;
                // Cleared before the first page is read below, since an empty file sets it from
                // within that call.
                viewer.close_pending        = false;
                viewer.fade_speed           = kStartFadeSpeed;
                viewer.display_time         = kStartDisplayMs;
                viewer.page_changes_picture = false;
                const int result            = dialog_proc(dialog, event);
                credits_next_page(dialog);
                return result;
            }
            if (event->user_code == kUserDestroy) {
                // The text copies belong to the viewer and not to the controls, so they are freed
                // while the controls can still be found.
                for (int id = 1; id <= kTextControls; ++id) {
                    free_control_text(dialog_find_control(dialog, id));
                }
                viewer.current = nullptr;
                palette_fade_out(viewer.fade_speed);
            }
            break;
        case kEventKeyDown:
            // Enter and space turn the page early, like a mouse button; Escape, 27, ends the
            // viewer and counts as a skip.
            if (event->key == 13 || event->key == 32) {
                credits_next_page(dialog);
                return 1;
            }
            if (event->key == 27) {
                viewer.skipped = true;
                close_viewer();
                return 1;
            }
            break;
        case kEventLeftDown:
        case kEventRightDown:
            credits_next_page(dialog);
            return 1;
        case kEventTimer:
            if (viewer.close_pending) {
                viewer.close_pending = false;
                close_viewer();
                return 1;
            }
            // Ending the viewer for this state counts as a skip too, which keeps credits_run from
            // showing its second file.
            if (program_state == 2) {
                viewer.skipped = true;
                close_viewer();
                return 1;
            }
            // The last page closes the viewer, whose dialog is gone then.
            if (key_state[8] == 0 && static_cast<int32_t>(dialog_ticks() - viewer.page_end) >= 0 &&
                !credits_next_page(dialog)) {
                return 1;
            }
            break;
        default:
            break;
    }
    return dialog_proc(dialog, event);
}
