// The one-line edit box (type 8): a 256-byte buffer, a blinking caret, insert and overwrite modes and a view
// that scrolls to keep the caret in sight. Editing is by bytes but never splits a UTF-8 character.
#include <algorithm>
#include <cstring>

#include "base/input_events.h"
#include "dialogs/dlg.h"
#include "game/cursor_choice.h"
#include "port/base/port_alloc.h"
#include "port/base/port_cp949.h"
#include "port/svc/svc_presenter.h"
#include "port/window/port_video.h"
#include "video/font.h"

namespace {

constexpr char    kTag[]         = "edit.cpp";
constexpr int     kBufferSize    = 256;
// Caret and view start are kept in a uint8_t, so 255 is also the highest position they can hold;
// the last buffer byte stays for the terminating zero.
constexpr int     kMaxText       = 255;
constexpr uint8_t kLayoutWanted  = 0x01;
constexpr uint8_t kInsertMode    = 0x10;
constexpr uint8_t kCaretChar     = 166;
constexpr int     kCaretShownMs  = 500;
constexpr int     kCaretHiddenMs = 250;

int text_length(const DialogControl* c) {
    return c->text != nullptr ? static_cast<int>(std::strlen(c->text)) : 0;
}

// The length of the character at byte i.
int char_length_at(const char* text, int i, int length) {
    return std::max(1, decode_text_char(text + i, text + length, nullptr));
}

// The start of the character that ends just before byte i.
int char_start_before(const char* text, int i) {
    int start = i - 1;
    // Steps back over UTF-8 continuation bytes (binary 10xxxxxx), to four bytes before i at the
    // furthest, since no character is longer.
    while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80 && i - start < 4) {
        --start;
    }
    const int length = decode_text_char(text + start, text + i, nullptr);
    // A character counts only if it ends exactly at i; otherwise the single byte before i is
    // taken. For "a" followed by a stray 0x80 and i = 2, the walk stops at 0, the decoded length
    // is 1, and the answer is 1.
    return start + length == i ? start : i - 1;
}

void caret_blink(DialogControl* control, uint16_t);

// kCtrlPressed serves here as "the caret is shown". Setting it on focus, a press or a typed
// character shows the caret at once instead of waiting out a hidden phase.
void start_blinking(DialogControl* control) {
    control->flags |= kCtrlPressed;
    dialog_set_timer(control, kTimerCaret, kCaretShownMs, caret_blink);
    control_invalidate(control);
}

void caret_blink(DialogControl* control, uint16_t) {
    const bool shown = (control->flags & kCtrlPressed) != 0;
    if (shown) {
        control->flags &= ~kCtrlPressed;
    } else {
        control->flags |= kCtrlPressed;
    }
    // The two phases differ in length, so each call sets the time of the next: 500 ms after
    // showing, 250 ms after hiding. `shown` holds the state before the flip, which is why the
    // times look swapped.
    dialog_set_timer(control, kTimerCaret, shown ? kCaretHiddenMs : kCaretShownMs, caret_blink);
    control_invalidate(control);
}

void show_cursor_again(DialogControl* control) {
    // Does nothing unless typing hid the cursor, so every path that may end typing can call it,
    // and one request to show answers one request to hide.
    if (control->edit.typing != 0) {
        control->edit.typing = 0;
        cursor_showing_asked.raise({.shown = true});
        for (int type : {kEventMouseMove, kEventLeftDown, kEventRightDown}) {
            if (captured_control(type) == control) {
                control_release_input(control);
            }
        }
    }
}

// Capturing the mouse brings the next move or left press to edit_box_proc even when it falls
// outside the box, and there show_cursor_again undoes all this.
void hide_cursor_for_typing(DialogControl* control) {
    if (control->edit.typing == 0) {
        cursor_showing_asked.raise({.shown = false});
        control_capture_event(control, kEventMouseMove);
        control_capture_event(control, kEventLeftDown);
        control_capture_event(control, kEventRightDown);
        control->edit.typing = 1;
    }
}

int width_of(const char* begin, int bytes) {
    char copy[kBufferSize];
    bytes = std::clamp(bytes, 0, kMaxText);
    std::memcpy(copy, begin, static_cast<size_t>(bytes));
    copy[bytes] = 0;
    return classic_text_width(copy);
}

// Works out where the view starts for the current caret. The control's font must be selected,
// since caret and text are measured with it; edit_box_draw sees to that, so edits only mark the
// layout as wanted.
void lay_out(DialogControl* c) {
    EditState& e = c->edit;
    e.state &= ~kLayoutWanted;
    FontGlyph caret{};
    const int caret_width = font_glyph_by_index(current_font, kCaretChar, &caret) ? caret.width : 0;
    // A box 100 wide with a margin of 2 and a caret 5 wide leaves 100 - 1 - 4 - 5 + 1 = 91 for the
    // text.
    e.visible_width       = static_cast<int16_t>(rect_width(c->rect) - 1 - 2 * e.margin_x - caret_width + 1);
    const char* text      = c->text != nullptr ? c->text : "";
    const int   length    = text_length(c);
    e.caret               = static_cast<uint8_t>(std::min<int>(e.caret, length));
    e.view_start          = static_cast<uint8_t>(std::min<int>(e.view_start, length));
    // Moves the start back by whole characters while the text from there to `until` still fits, so
    // the view does not begin inside a character.
    auto back_while_fits  = [&](int from, int until) {
        int start = from;
        while (start > 0) {
            const int before = char_start_before(text, start);
            if (width_of(text + before, until - before) > e.visible_width) {
                break;
            }
            start = before;
        }
        return start;
    };
    if (loaded_font_set == 2) {
        // Game fonts: the end of the text stays in view, then the caret.
        int start    = back_while_fits(length, length);
        // A caret left of that tail pulls the start to itself: with the tail starting at 12, a
        // caret at 5 gives 5 and one at 20 gives 12.
        start        = std::min(start, static_cast<int>(e.caret));
        e.view_start = static_cast<uint8_t>(start);
        return;
    }
    // With other fonts the view moves only when the caret would leave it: to the caret if that
    // lies left of it, or so far that the text before the caret just fits. Otherwise it stays, and
    // the text does not jump.
    if (e.caret < e.view_start) {
        e.view_start = e.caret;
    } else if (width_of(text + e.view_start, e.caret - e.view_start) >= e.visible_width) {
        e.view_start = static_cast<uint8_t>(back_while_fits(e.caret, e.caret));
    }
}

void mark_layout(DialogControl* c) {
    // An unscrolled view needs no new layout after a deletion: the text before the caret does not
    // grow, so the caret still fits.
    if (c->edit.view_start != 0) {
        c->edit.state |= kLayoutWanted;
    }
}

}  // namespace

int korean_byte_kind(const char* text, int index) {
    (void)text;
    (void)index;
    return 0;  // only a Korean user language has double-byte characters, and none is supported yet
}

// Replaces the whole text and puts the caret at its end. The buffer exists only from kUserOpen to
// kUserDestroy, and outside that time the call does nothing. Null empties the box; longer text is
// cut at 255 bytes or a little before.
void edit_box_set_text(DialogControl* control, const char* text) {
    if (control->text == nullptr) {
        return;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    const char*  end    = text_cut_point(text != nullptr ? text : "",
                                     (text != nullptr ? text : "") + std::min<size_t>(length, kMaxText));
    const size_t keep = static_cast<size_t>(end - (text != nullptr ? text : end));
    std::memcpy(control->text, text != nullptr ? text : "", keep);
    control->text[keep] = 0;
    control->edit.caret = static_cast<uint8_t>(keep);
    control->edit.state |= kLayoutWanted;
    if ((control->flags & kCtrlVisible) != 0) {
        control_invalidate(control);
    }
}

void edit_box_set_colour(DialogControl* control, int colour) {
    // The colour goes in the upper four bits, where edit_box_draw reads it back: 3 is stored as
    // 48, and 48 / 16 is 3.
    control->edit.state = static_cast<uint8_t>(colour * 16);
}

void edit_box_insert_char(DialogControl* control, uint8_t byte) {
    char*     text   = control->text;
    const int length = text_length(control);
    // A full buffer drops the byte. Below that, length + 1 is at most 255, so the new terminator
    // still fits.
    if (text == nullptr || length >= kMaxText) {
        return;
    }
    EditState& e = control->edit;
    if (e.caret >= length) {
        text[length]     = static_cast<char>(byte);
        text[length + 1] = 0;
    } else if ((e.state & kInsertMode) != 0) {
        // The + 1 takes the terminator along: for "abc" with the caret at 1, "bc" and its zero,
        // three bytes, move right by one.
        std::memmove(text + e.caret + 1, text + e.caret, static_cast<size_t>(length - e.caret + 1));
        text[e.caret] = static_cast<char>(byte);
    } else {
        text[e.caret] = static_cast<char>(byte);
    }
    ++e.caret;
    e.state |= kLayoutWanted;
    control_invalidate(control);
}

// Removes one byte, not one character; callers repeat it for all bytes of a character. Stepping
// the caret back first turns deleting before the caret into deleting at it, so one move serves
// both.
void edit_box_delete_char(DialogControl* control, bool after_caret) {
    char*     text   = control->text;
    const int length = text_length(control);
    if (text == nullptr || length == 0) {
        return;
    }
    EditState& e = control->edit;
    if (!after_caret) {
        if (e.caret == 0) {
            return;
        }
        --e.caret;
    }
    if (e.caret >= length) {
        return;
    }
    std::memmove(text + e.caret, text + e.caret + 1, static_cast<size_t>(length - e.caret));
    mark_layout(control);
    control_invalidate(control);
}

int edit_box_proc(DialogControl* control, DialogEvent* event) {
    EditState& e = control->edit;
    switch (event->type) {
        case kEventKeyDown:
            // A repeat enters below this test, so holding the key does not flip the mode again and
            // again. With a modifier the key falls through to the switch, which has no case for
            // it.
            if (event->key == 45 && (event->key_flags & (kKeyFlagShift | 0x4 | kKeyFlagAlt)) == 0) {
                e.state ^= kInsertMode;
                control_invalidate(control);
                return 1;
            }
            [[fallthrough]];
        case kEventKeyRepeat: {
            if (control->text == nullptr) {
                return 0;
            }
            const int length = text_length(control);
            switch (event->key) {
                case 35:
                    e.caret = static_cast<uint8_t>(length);
                    break;
                case 36:
                    e.caret = 0;
                    break;
                case 37:
                    if (e.caret > 0) {
                        e.caret = static_cast<uint8_t>(char_start_before(control->text, e.caret));
                    }
                    break;
                case 39:
                    if (e.caret < length) {
                        e.caret =
                            static_cast<uint8_t>(e.caret + char_length_at(control->text, e.caret, length));
                    }
                    break;
                case 46:
                    if (e.caret < length) {
                        const int n = char_length_at(control->text, e.caret, length);
                        for (int i = 0; i < n; ++i) {
                            edit_box_delete_char(control, true);
                        }
                    }
                    break;
                default:
                    return 0;
            }
            e.state |= kLayoutWanted;
            control_invalidate(control);
            return 1;
        }
        case kEventMouseMove:
            show_cursor_again(control);
            return 0;
        case kEventLeftDown:
        case kEventLeftDouble: {
            start_blinking(control);
            show_cursor_again(control);
            const DialogControl* d = dialog_of(control);
            const int            x = event->x - d->rect.left, y = event->y - d->rect.top;
            if (x >= control->rect.left && x <= control->rect.right && y >= control->rect.top &&
                y <= control->rect.bottom && control->text != nullptr) {
                control_select_font(control);
                const int length = text_length(control);
                const int width  = classic_text_width(control->text);
                if (x <= control->rect.left) {
                    e.caret = 0;
                } else if (width > 0 && x - control->rect.left < width) {
                    // Estimates the byte from the average width: 10 bytes drawn 80 wide and a
                    // press 20 from the left give 10 * 20 / 80 = 2. An empty text has width 0 and
                    // takes the last branch, so nothing is divided by zero.
                    e.caret = static_cast<uint8_t>(length * (x - control->rect.left) / width);
                } else {
                    e.caret = static_cast<uint8_t>(length);
                }
                // Never inside a character.
                e.caret = static_cast<uint8_t>(text_cut_point(control->text, control->text + e.caret) -
                                               control->text);
            }
            control_invalidate(control);
            return 1;
        }
        case kEventUser:
            switch (event->user_code) {
                case kUserOpen:
                    control_select_font(control);
                    text_overlay_char = kCaretChar;
                    // The control owns this buffer until kUserDestroy frees it and sets the
                    // pointer to null, which the other paths test for.
                    control->text     = static_cast<char*>(kovel_alloc(kBufferSize, kTag, __LINE__, 0));
                    std::memset(control->text, 0, kBufferSize);
                    e       = {};
                    e.state = kInsertMode;
                    break;
                case kUserGainFocus:
                    start_blinking(control);
                    break;
                case kUserLeave:
                    show_cursor_again(control);
                    control->flags &= ~kCtrlPressed;
                    dialog_kill_timer(control, kTimerCaret);
                    control_invalidate(control);
                    break;
                case kUserDestroy:
                    dialog_kill_timer(control, kTimerCaret);
                    show_cursor_again(control);
                    if (control->text != nullptr) {
                        kovel_free(control->text, kTag, __LINE__, 0);
                        control->text = nullptr;
                    }
                    break;
                default:
                    break;
            }
            return control_common_proc(control, event);
        case kEventChar: {
            if (control->text == nullptr) {
                return 0;
            }
            start_blinking(control);
            const uint8_t ch = static_cast<uint8_t>(event->key);
            if (ch == 8) {
                if (e.caret == 0) {
                    return 0;
                }
                hide_cursor_for_typing(control);
                const int start = char_start_before(control->text, e.caret);
                // Each call takes one byte and moves the caret back by one, so a three-byte
                // character takes three rounds.
                while (e.caret > start) {
                    edit_box_delete_char(control, false);
                }
                return 1;
            }
            control_select_font(control);
            FontGlyph glyph{};
            // Bytes 128 to 244 can be parts of a UTF-8 character and are not looked up alone. Any
            // other byte needs a glyph in the current font, which is why the font is selected
            // first.
            if ((ch < 128 || ch > 244) && !font_glyph_by_index(current_font, ch, &glyph)) {
                return 0;
            }
            hide_cursor_for_typing(control);
            edit_box_insert_char(control, ch);
            return 1;
        }
        default:
            return 0;
    }
}

void edit_box_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    control_select_font(c);
    control_update_focus_ring(c);
    if ((c->flags & kCtrlNoFrame) == 0 && (c->flags & kCtrlFocusRing) != 0) {
        draw_rect_in(c->rect, interface_colour(0));
    }
    EditState& e = c->edit;
    if ((e.state & kLayoutWanted) != 0) {
        lay_out(c);
    }
    const char* text   = c->text != nullptr ? c->text : "";
    const int   length = static_cast<int>(std::strlen(text));
    const int   start  = std::min<int>(e.view_start, length);
    // The shown text with room for the three caret bytes; a copy never runs past its 256 bytes.
    char copy[kBufferSize + 3];
    int  n = std::min(length - start, kBufferSize - 1);
    std::memcpy(copy, text + start, static_cast<size_t>(n));
    copy[n] = 0;
    if ((c->flags & kCtrlPressed) != 0) {
        const int at      = std::clamp(static_cast<int>(e.caret) - start, 0, n);
        const int caret_x = width_of(copy, at);
        set_text_input_area(c->rect.left, c->rect.top, c->rect.right, c->rect.bottom, caret_x);
        n = std::min(n, kBufferSize - 4);
        // Opens a gap of three at the caret: "abcd" with the caret at 2 becomes "ab", the three
        // caret bytes and "cd", with the zero at 4 + 3 = 7.
        std::memmove(copy + at + 3, copy + at, static_cast<size_t>(std::max(0, n - at)));
        copy[at]     = 4;
        copy[at + 1] = static_cast<char>(kCaretChar);
        copy[at + 2] = 1;
        copy[n + 3]  = 0;
    }
    // kInsertMode is 0x10, so a box just opened draws with colour 1, and with colour 2 once key 45
    // has switched it to overwriting.
    set_classic_text_colour(e.state > 15 ? e.state / 16 : 2);
    set_text_format(17);
    (void)clip;
    draw_text_in(copy, c->rect.left + x + e.margin_x, c->rect.top + y + e.margin_y, c->rect);
    set_classic_text_colour(1);
    if ((c->flags & kCtrlModal) != 0) {
        control_draw_focus_ring(c, clip, interface_colour(16));
    }
}
