// The title screen.
#include "menus/title.h"

#include <cstring>

#include "base/input_events.h"
#include "base/program_state.h"
#include "console/cur.h"
#include "dialogs/dlg.h"
#include "game/gamedata.h"
#include "menus/gluMain.h"
#include "port/base/port_alloc.h"
#include "sound/snd_music.h"
#include "sprites/gamepics.h"
#include "video/font.h"
#include "video/vidinimo.h"

namespace {

// Shows one title dialog at a time, held in title_dialog from loading until it is closed. Its init
// event loads the picture, palette and font colours, fades in and starts the blink timer; the
// timer flips text_shown, which the draw routine reads. The destroy event stops the timer and
// fades out, whether title_close or something else closed the dialog.
constexpr const char* kTag         = "title.cpp";
constexpr uint16_t    kBlinkTimer  = 1;
constexpr uint32_t    kBlinkMs     = 500;
constexpr int         kFadeSteps   = 3;
constexpr uint8_t     kTitleFormat = 34;

DialogControl* title_dialog = nullptr;
bool           text_shown   = true;
PaletteEntry   title_palette[kPaletteSize];

// Picture B is the dialog's own background under the control; picture A is B with the text on it, drawn
// when the text shows.
void title_picture_draw(DialogControl* control, int x, int y, const DlgRect* clip) {
    (void)clip;
    if (text_shown && control->text != nullptr) {
        set_text_format(kTitleFormat);
        control_draw_text(control, x, y, nullptr);
    }
}

void title_setup(DialogControl* dialog) {
    load_pcx_image("glue\\title\\title.pcx", &dialog->picture, title_palette, kTag);
    uint8_t fonts[kFontColourTableSize] = {};
    int32_t w = 0, h = 0;
    load_pcx_fatal("glue\\title\\tFont.pcx", nullptr, fonts, sizeof fonts, &w, &h);
    set_font_colour_tables(fonts);
    // Low-memory mode leaves the title without music.
    if (low_memory == 0) {
        play_music_track(22);
    }
    control_invalidate(dialog);
    cursor_hide();
    // The palette read with the picture is handed over before the fade in begins.
    set_palette_entries(0, kPaletteSize, title_palette);
    palette_fade_in(kFadeSteps);
    if (DialogControl* blink = dialog_find_control(dialog, title_blink_control_id())) {
        // The draw routine and the shown state are set before the timer starts, so the text is
        // visible for the first 500 ms.
        blink->draw = &title_picture_draw;
        text_shown  = true;
        control_show(blink);
        dialog_set_timer(blink, kBlinkTimer, kBlinkMs, &title_blink);
    }
}

}  // namespace

int title_blink_control_id() {
    return low_memory != 0 ? -11 : -10;
}

void title_screen() {
    // A second call while the title is open does nothing, which keeps the first dialog's pointer
    // from being lost.
    if (classic_data_absent() || title_dialog != nullptr) {
        return;
    }
    // The pointer is stored before dialog_open, so title_screen_open already answers true while
    // the init event runs.
    title_dialog = dialog_load(kTitleFile, &load_file_whole, nullptr, kTag, __LINE__);
    dialog_open(title_dialog, &title_callback);
}

bool title_screen_open() {
    return title_dialog != nullptr;
}

void title_close() {
    if (title_dialog != nullptr) {
        DialogControl* d = title_dialog;
        dialog_close(d);
        title_dialog = nullptr;
    }
}

bool title_text_shown() {
    return text_shown;
}

void title_blink(DialogControl* control, unsigned short) {
    // While the program is inactive the tick is dropped and the text stays as it was, shown or
    // hidden.
    if (!program_active) {
        return;
    }
    text_shown = !text_shown;
    control_invalidate(control);
}

int title_callback(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit:
                title_setup(dialog);
                break;
            case kUserDestroy:
                // The control is looked up by the same id as in title_setup, so low_memory must
                // not change while the title is open.
                if (DialogControl* blink = dialog_find_control(dialog, title_blink_control_id())) {
                    dialog_kill_timer(blink, kBlinkTimer);
                }
                palette_fade_out(kFadeSteps);
                if (title_dialog == dialog) {
                    title_dialog = nullptr;
                }
                break;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}
