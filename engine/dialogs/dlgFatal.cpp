#include "dialogs/dlgFatal.h"

#include <cstring>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/screen.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dlg.h"
#include "dialogs/game_dialog_events.h"
#include "dialogs/ingame_dialogs.h"
#include "dialogs/modeless.h"
#include "game/cursor_choice.h"
#include "game/game_loop.h"
#include "game/gamedata.h"
#include "port/base/port_alloc.h"
#include "video/vidinimo.h"

namespace {

constexpr const char* kTag           = "dlgFatal.cpp";
constexpr int16_t     kMessageLabel  = -10;
constexpr int16_t     kDetailLabel   = -20;
constexpr uint8_t     kFatalTextFlag = 34;
constexpr int         kArrowCursor   = 0;

// The copies of the texts, owned by the dialog that shows them: closing an older fatal dialog while a newer
// one is being set up frees the older one's copies only.
struct FatalTexts {
    char* message;
    char* detail;
};

DialogControl* open_fatal = nullptr;

char* copy_text(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    auto*        copy = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(length + 1), kTag, __LINE__, 0));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void fatal_dialog_draw(DialogControl* dialog, int, int, const DlgRect* clip) {
    const DlgRect whole{0, 0, static_cast<int16_t>(dialog->dialog.back.width - 1),
                        static_cast<int16_t>(dialog->dialog.back.height - 1)};
    const DlgRect area = clip != nullptr ? *clip : whole;
    drawing_colour     = interface_colour(15);
    draw_filled_rows(area.left, area.top, rect_width(area), rect_height(area));
    draw_rect_in(whole, interface_colour(16));
    draw_rect_in(DlgRect{1, 1, static_cast<int16_t>(whole.right - 1), static_cast<int16_t>(whole.bottom - 1)},
                 interface_colour(16));
}

void fatal_button_draw(DialogControl* button, int x, int y, const DlgRect*) {
    const DlgRect outer{
        static_cast<int16_t>(button->rect.left + x), static_cast<int16_t>(button->rect.top + y),
        static_cast<int16_t>(button->rect.right + x), static_cast<int16_t>(button->rect.bottom + y)};
    const uint8_t colour = interface_colour((button->flags & kCtrlPressed) != 0 ? 0 : 16);
    draw_rect_in(outer, colour);
    draw_rect_in(DlgRect{static_cast<int16_t>(outer.left + 1), static_cast<int16_t>(outer.top + 1),
                         static_cast<int16_t>(outer.right - 1), static_cast<int16_t>(outer.bottom - 1)},
                 colour);
    set_text_format(kFatalTextFlag);
    control_draw_text(button, x, y, nullptr);
}

void fatal_dialog_text_draw(DialogControl* label, int x, int y, const DlgRect*) {
    if (label->text != nullptr) {
        set_text_format(kFatalTextFlag);
        control_draw_text(label, x, y, nullptr);
    }
}

void refresh_cursor(DialogControl*) {
    mark_cursor_area_dirty();
}

void give_text(DialogControl* dialog, int16_t id, char* text) {
    DialogControl* label = dialog_find_control(dialog, id);
    if (label != nullptr && text != nullptr) {
        label->text = text;
        label->draw = &fatal_dialog_text_draw;
    }
}

void free_texts(DialogControl* dialog) {
    auto* texts = static_cast<FatalTexts*>(dialog->user);
    if (texts == nullptr) {
        return;
    }
    for (int16_t id : {kMessageLabel, kDetailLabel}) {
        DialogControl* label = dialog_find_control(dialog, id);
        char*          owned = id == kMessageLabel ? texts->message : texts->detail;
        if (label != nullptr && owned != nullptr && label->text == owned) {
            label->text = nullptr;
        }
    }
    if (texts->message != nullptr) {
        kovel_free(texts->message, kTag, __LINE__, 0);
    }
    if (texts->detail != nullptr) {
        kovel_free(texts->detail, kTag, __LINE__, 0);
    }
    kovel_free(texts, kTag, __LINE__, 0);
    dialog->user = nullptr;
}

int fatal_error_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserInit: {
                if (game_in_progress()) {
                    dialog->flags |= kCtrlBackground;
                }
                dialog->dialog.update = &refresh_cursor;
                dialog->draw          = &fatal_dialog_draw;
                if (DialogControl* ok = dialog_find_control(dialog, kIdDefault)) {
                    ok->draw = &fatal_button_draw;
                }
                const auto* texts = static_cast<const FatalTexts*>(dialog->user);
                give_text(dialog, kMessageLabel, texts->message);
                give_text(dialog, kDetailLabel, texts->detail);
                cursor_asked.raise({.cursor = kArrowCursor});
                save_accelerators();
                use_default_accelerators();
                context_help_hide();
                break;
            }
            case kUserOpen: {
                const KovelRect area{dialog->rect.left, dialog->rect.top, dialog->rect.right + 1,
                                     dialog->rect.bottom + 1};
                clip_cursor_to_rect(&area);
                break;
            }
            case kUserActivate:
                dialog_close(dialog);
                return 1;
            case kUserDestroy:
                clip_cursor_to_rect(nullptr);
                free_texts(dialog);
                if (open_fatal == dialog) {
                    open_fatal = nullptr;
                }
                restore_accelerators();
                dialog_proc(dialog, event);
                return 1;
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

}  // namespace

void show_fatal_dialog(const char* message, const char* detail) {
    if (screen_faded_out()) {
        return;
    }
    play_stopped_by_dialog.raise({});
    modeless_dialog_close(true);
    if (open_fatal != nullptr) {
        DialogControl* older = open_fatal;
        open_fatal           = nullptr;
        dialog_close(older);
    }
    DialogControl* dialog = dialog_load(kFatalDialogFile, &load_ingame_dialog_file, nullptr, kTag, __LINE__);
    if (dialog == nullptr) {
        return;
    }
    auto* texts    = static_cast<FatalTexts*>(kovel_alloc(sizeof(FatalTexts), kTag, __LINE__, 0));
    texts->message = copy_text(message);
    texts->detail  = copy_text(detail);
    dialog->user   = texts;
    open_fatal     = dialog;
    dialog_run_modal(dialog, &fatal_error_dialog_proc);
}

bool fatal_dialog_showing() {
    return open_fatal != nullptr;
}
