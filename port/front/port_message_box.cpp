/*
 * Lays out a modal question box over a scrim and returns the answer found during that same layout
 * call. Each call leaves its frame number and words in one static record, and the next call
 * compares that record with the frame counter to tell a box already on screen from one just
 * opened. The counter must therefore advance once between frames.
 */
#include "port/front/port_message_box.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

uint64_t        frame_counter = 0;
MessageBoxShown shown;

}  // namespace

uint64_t ui_frame_counter() {
    return frame_counter;
}
void ui_frame_counted() {
    ++frame_counter;
}

int32_t message_box(const char* title, const char* text, const char* const* buttons, const char* hotkeys,
                    int32_t count) {
    // Keys answer only a box that was on screen the frame before.
    const bool keys_count = shown.shown && shown.frame + 1 == frame_counter;
    // Overwritten only after keys_count is taken, since the test needs the previous call's frame.
    // A box last laid out in frame 7 takes keys in frame 8; one laid out again in frame 10 does
    // not, as 7 + 1 is not 10.
    shown.shown           = true;
    shown.frame           = frame_counter;
    shown.title           = title != nullptr ? title : "";
    shown.text            = text != nullptr ? text : "";

    ui_scrim("dlgscrim", 100);

    PortUiElement box      = ui_floating_decl("dlgbox", 0, 0, ui_px(400), 101, 3, 3);
    box.floating.attachTo  = kUiAttachRoot;
    box.layout.width       = ui_fixed(ui_px(860));
    box.layout.padding     = ui_padding(60, 60, 40, 38);
    box.layout.direction   = kUiTopToBottom;
    box.layout.alignX      = kUiAlignCentre;
    const PortUiStyle card = {};
    box.customData         = ui_custom_paint(&paint_card, card, 0, 0);
    ui_open(box);
    {
        const std::string upper = utf8_upper(shown.title);
        ui_text(ui_frame_string(upper), kFontWide, 24, 0.04f, theme_palette().dialogTitle, -1, 0,
                kUiWrapNewLines);
        PortUiElement gap  = ui_decl(nullptr, 0);
        gap.layout.padding = ui_padding(0, 0, 14, 36);
        ui_open(gap);
        ui_close();
        ui_text(ui_frame_string(shown.text), kFontText, 18, 0, theme_palette().dialogText, -1, 1.4f,
                kUiWrapNewLines);
    }
    int32_t answer = -1;
    if (count >= 1 && buttons != nullptr) {
        PortUiElement row   = ui_decl(nullptr, 0);
        row.layout.childGap = static_cast<uint16_t>(std::lround(ui_px(10)));
        ui_open(row);
        // Buttons past the end of a short or null hotkeys string get hotkey 0.
        const size_t letters = hotkeys != nullptr ? std::strlen(hotkeys) : 0;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t hotkey =
                static_cast<size_t>(i) < letters ? std::toupper(static_cast<unsigned char>(hotkeys[i])) : 0;
            PortUiElement button = ui_decl("dlgbtn", static_cast<uint32_t>(i));
            button.layout.height = ui_fixed(ui_px(52));
            // ui_button comes before the answer test so that the remaining buttons are still laid
            // out once one is chosen; the lowest index wins.
            if (ui_button(button, buttons[i] != nullptr ? buttons[i] : "", hotkey, i == 0, true) &&
                answer < 0) {
                answer = i;
            }
        }
        ui_close();
        // Keys are looked at only when no button answered, so a button's own result goes first.
        if (answer < 0 && keys_count) {
            for (int32_t i = 0; i < count && static_cast<size_t>(i) < letters; ++i) {
                const int32_t letter = std::toupper(static_cast<unsigned char>(hotkeys[i]));
                if (letter != ' ' && letter != 0 && ui_key_pressed(letter)) {
                    answer = i;
                    break;
                }
            }
        }
    }
    ui_close();
    return answer;
}

const MessageBoxShown& message_box_shown() {
    return shown;
}
void message_box_reset() {
    shown = {};
}
