// Buttons, check boxes, option buttons, images, labels and the animated buttons of type 14.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/fatal_error.h"
#include "base/input_events.h"
#include "dialogs/dlg.h"
#include "dialogs/effects.h"
#include "port/base/port_alloc.h"
#include "port/video/port_kovelvid.h"
#include "video/font.h"

namespace {

constexpr char     kTag[]            = "ctrl.cpp";
constexpr uint32_t kVideoFlags       = 0x21520100;
constexpr uint32_t kVideoOption      = 0x40000;
constexpr int      kAnimationStep    = 30;
// Levels run from 0 to 100, so a full fade takes seven steps: 15, 30, 45, 60, 75, 90, then 100 by
// the clamp.
constexpr int      kFadeStep         = 15;
constexpr int      kRestLevelLow     = 30;
constexpr int      kTextTableEntries = 8;
constexpr int      kHoverFromTable   = 1;
constexpr int      kHoverToTable     = 2;

// The animation files play through the video interface into the element's picture; a probe with a 1 × 1
// target only reads the movie's size (the interface scales a larger movie into it).
void* movie_begin(const char* file, uint32_t flags, CBitmap* picture, uint16_t* width, uint16_t* height) {
    VideoHandle* h = nullptr;
    // Without a picture this is a probe: width and height are written, and the movie is left open
    // for the caller to end. With a picture they stay untouched.
    if (picture == nullptr) {
        uint8_t        probe   = 0;
        const uint32_t size[2] = {1, 1};
        if (kovel_video_play_begin(file, &probe, nullptr, size, nullptr, flags, &h) == 0) {
            return nullptr;
        }
        // Sizes are cut to 16 bits to fit the picture's fields, so a width of 70000 would be
        // stored as 65535.
        uint32_t w = 0, ht = 0;
        kovel_video_get_size(h, &w, &ht, nullptr);
        *width  = static_cast<uint16_t>(std::min<uint32_t>(w, UINT16_MAX));
        *height = static_cast<uint16_t>(std::min<uint32_t>(ht, UINT16_MAX));
        return h;
    }
    // The movie is scaled to the picture's size, so width, height and a data buffer of width times
    // height bytes must be set before the call.
    const uint32_t size[2] = {picture->width, picture->height};
    if (kovel_video_play_begin(file, picture->data, nullptr, size, nullptr, flags, &h) == 0) {
        return nullptr;
    }
    return h;
}

// One step of the movie; true when the picture changed, `ended` once it played to its end.
bool movie_advance(void* video, int force, bool* ended) {
    int status = 0;
    *ended     = kovel_video_play_continue(static_cast<VideoHandle*>(video), force, &status) == 0;
    return status == 1;
}

void movie_end(void* video) {
    kovel_video_play_end(static_cast<VideoHandle*>(video));
}

// All four edges belong to the rectangle: left 10 and right 20 cover 11 columns.
bool in_rect(const DlgRect& r, int x, int y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The event's cursor relative to the control's dialog.
void dialog_point(DialogControl* control, const DialogEvent* event, int* x, int* y) {
    // Control rectangles are kept relative to the dialog, so a cursor at 130 over a dialog whose
    // left is 100 is tested as 30.
    const DialogControl* d = dialog_of(control);
    *x                     = event->x - d->rect.left;
    *y                     = event->y - d->rect.top;
}

// Redraws only when the state really changes, so the stream of mouse moves during a press costs
// nothing while the cursor stays on one side of the edge.
void set_pressed(DialogControl* control, bool pressed) {
    const bool was = (control->flags & kCtrlPressed) != 0;
    if (was == pressed) {
        return;
    }
    if (pressed) {
        control->flags |= kCtrlPressed;
    } else {
        control->flags &= ~kCtrlPressed;
    }
    control_invalidate(control);
}

// Blending wins over transparency, and kCtrlBlendSecond counts only together with kCtrlBlend.
int box_mode(const DialogControl* control) {
    return (control->flags & kCtrlBlend) != 0
               ? ((control->flags & kCtrlBlendSecond) != 0 ? kBlitSetting2 : kBlitSetting1)
           : (control->flags & kCtrlTransparent) != 0 ? kBlitTransparent
                                                      : kBlitCopy;
}

// --- type 14 ----------------------------------------------------------------------------------------------
void open_overlays(DialogControl* control) {
    // The hit area arrives relative to the control and is made relative to the dialog: a left of 5
    // in a control at 40 becomes 45. free_overlays subtracts the same offset, so the two calls
    // must pair up and the control must not move between them.
    AnimatedArea& a = control->anim;
    a.hit           = {static_cast<int16_t>(a.hit.left + control->rect.left),
                       static_cast<int16_t>(a.hit.top + control->rect.top),
                       static_cast<int16_t>(a.hit.right + control->rect.left),
                       static_cast<int16_t>(a.hit.bottom + control->rect.top)};
    bool first      = true;
    // The first overlay is the base and is see-through only if the control is. The later ones lie
    // on top of it and are always see-through, or they would hide it, and those that rest low
    // start at their resting level of 30.
    for (DialogOverlay* e = a.first; e != nullptr; e = e->next) {
        if (first) {
            if ((control->flags & kCtrlTransparent) != 0) {
                e->flags |= kOverlayTransparent;
            }
        } else {
            e->flags |= kOverlayTransparent;
            if ((e->flags & kOverlayRestsLow) != 0) {
                e->level = kRestLevelLow;
            }
        }
        first = false;
        if (e->file == nullptr) {
            continue;
        }
        uint16_t width = e->picture.width, height = e->picture.height;
        // The movie is probed for its size only when both sizes are zero; sizes already given are
        // kept and the movie is scaled to them.
        if (width == 0 && height == 0) {
            void* probe = movie_begin(e->file, kVideoFlags, nullptr, &width, &height);
            if (probe == nullptr) {
                fatal_errorf("Could not load \"%s\"", e->file);
            }
            movie_end(probe);
        }
        e->picture.width  = width;
        e->picture.height = height;
        // One byte per pixel, and at least one byte, so that a picture with a zero side still gets
        // a valid buffer. It is cleared before the movie first writes to it.
        e->picture.data = static_cast<uint8_t*>(kovel_alloc(std::max(1, width * height), kTag, __LINE__, 0));
        std::fill_n(e->picture.data, std::max(1, width * height), uint8_t{0});
        const uint32_t flags = kVideoFlags | ((e->flags & kOverlayVideoFlag) != 0 ? kVideoOption : 0);
        // From here on the movie writes into this buffer, so the buffer must stay allocated until
        // the movie is ended.
        e->video             = movie_begin(e->file, flags, &e->picture, &width, &height);
        if (e->video == nullptr) {
            fatal_errorf("Could not load \"%s\"", e->file);
        }
        bool ended = false;
        // One forced step before the first draw; the later steps come unforced from
        // animated_button_step. Whether the movie ended is not looked at here.
        movie_advance(e->video, 1, &ended);
    }
    // Bits 20 to 27 of the control's flags are the text format: 0x02200000 gives 0x22, which is
    // 34.
    a.text_format = static_cast<uint8_t>(control->flags >> 20);
    control->draw = animated_button_draw;
    control_invalidate(control);
}

// Undoes open_overlays. Each movie is ended before its buffer is freed, because it plays into that
// buffer. The pointers are nulled, but the hit area is shifted back on every call, so this must
// run once per opening.
void free_overlays(DialogControl* control) {
    AnimatedArea& a = control->anim;
    for (DialogOverlay* e = a.first; e != nullptr; e = e->next) {
        if (e->video != nullptr) {
            movie_end(e->video);
        }
        e->video = nullptr;
        if (e->picture.data != nullptr) {
            kovel_free(e->picture.data, kTag, __LINE__, 0);
            e->picture.data = nullptr;
        }
    }
    a.hit = {static_cast<int16_t>(a.hit.left - control->rect.left),
             static_cast<int16_t>(a.hit.top - control->rect.top),
             static_cast<int16_t>(a.hit.right - control->rect.left),
             static_cast<int16_t>(a.hit.bottom - control->rect.top)};
}

// The plain buttons are tested against their own rectangle, the others against the hit area, which
// may be smaller or larger than the control.
bool in_hit(DialogControl* control, const DialogEvent* event, bool own_rect) {
    int x = 0, y = 0;
    dialog_point(control, event, &x, &y);
    return in_rect(own_rect ? control->rect : control->anim.hit, x, y);
}

// Keeps the pressed state in step with the cursor while the mouse button is held: dragging out
// lifts the button and dragging back presses it again, with both sounds each time. This is what
// lets a player cancel a press by releasing outside.
void animated_track(DialogControl* control, DialogEvent* event, bool own_rect) {
    const bool inside  = in_hit(control, event, own_rect);
    const bool pressed = (control->flags & kCtrlPressed) != 0;
    if (inside && !pressed) {
        dialog_play_sound(0);
        dialog_play_sound(1);
        set_pressed(control, true);
    } else if (!inside && pressed) {
        set_pressed(control, false);
    }
}

// The pressed state is cleared before the activation is sent, and the control is not touched after
// it, so the receiver may do what it likes with the dialog.
void animated_release(DialogControl* control) {
    if ((control->flags & kCtrlPressed) != 0) {
        set_pressed(control, false);
        control_send_user_event(control, kUserActivate, 0);
    }
}

// Shared by the two clickable kinds of type 14. With `plain` set, the control has no overlays to
// load or free, is hit by its own rectangle and draws just its text.
int animated_common(DialogControl* control, DialogEvent* event, bool plain) {
    switch (event->type) {
        case kEventLeftDown:
        case kEventLeftDouble:
            // Both events are captured so that moves and the release still arrive once the cursor
            // has left the button.
            control_capture_event(control, kEventLeftUp);
            control_capture_event(control, kEventMouseMove);
            animated_track(control, event, plain);
            return 1;
        case kEventMouseMove:
            animated_track(control, event, plain);
            return 1;
        case kEventLeftUp:
            // The state is tracked once more at the point of release, since the last move may have
            // been elsewhere, and only then decides about the activation. Activation comes last,
            // when capture, pressed state and hover are settled.
            control_release_input(control);
            animated_track(control, event, plain);
            dialog_update_hover(dialog_of(control), event);
            animated_release(control);
            return 1;
        case kEventUser:
            break;
        default:
            return 0;
    }
    switch (event->user_code) {
        case kUserDestroy:
            if (!plain) {
                free_overlays(control);
            }
            break;
        case kUserActivate:
            // Set before the event goes on to the dialog, so its handler can already read which
            // button was chosen.
            dialog_result = control->id;
            return dialog_send_event(dialog_of(control), event);
        // A click without the mouse takes two rounds: the first shows the button pressed and
        // queues another click, and the second finds it pressed and activates it. Activating at
        // once would never show the press.
        case kUserClick:
            control_invalidate(control);
            if ((control->flags & kCtrlPressed) != 0) {
                animated_release(control);
            } else {
                control_queue_click(control);
                set_pressed(control, true);
                dialog_play_sound(1);
            }
            return 1;
        case kUserQuery:
            // The mask includes the disabled bit but the expected value does not, so a disabled
            // button fails the test just as a hidden one does.
            return (control->flags & (kCtrlVisible | kCtrlDisabled | kCtrlTakesInput)) ==
                               (kCtrlVisible | kCtrlTakesInput) &&
                           in_hit(control, event, plain)
                       ? 1
                       : 0;
        case kUserGainFocus:
            return 0;  // animated buttons never take the focus
        case kUserLeave:
            control->flags &= ~(kCtrlPressed | kCtrlHovered);
            control_invalidate(control);
            break;
        case kUserHover:
            dialog_play_sound(0);
            return 1;
        case kUserOpen:
            if (plain) {
                AnimatedArea& a = control->anim;
                a.hit           = {static_cast<int16_t>(a.hit.left + control->rect.left),
                                   static_cast<int16_t>(a.hit.top + control->rect.top),
                                   static_cast<int16_t>(a.hit.right + control->rect.left),
                                   static_cast<int16_t>(a.hit.bottom + control->rect.top)};
                // Keeps bits 0 to 2 and 4 to 6 of the format and drops bits 3 and 7, unlike
                // open_overlays, which takes the whole byte: 0xFF would become 0x77 here.
                a.text_format =
                    static_cast<uint8_t>(((control->flags >> 20) & 0x7) | ((control->flags >> 20) & 0x70));
                a.hover_level = 0;
                control->draw = animated_button_text_draw;
            } else {
                open_overlays(control);
            }
            break;
        case kUserHide:
            // Without this a button hidden in the middle of a press would still be pressed when
            // shown again.
            control->flags &= ~kCtrlPressed;
            break;
        default:
            break;
    }
    return control_common_proc(control, event);
}

void draw_animated_text(DialogControl* control) {
    if (control->text == nullptr) {
        return;
    }
    const char* text = control->text;
    // With a letter hotkey the text's first character is the key and is not drawn: "pPlay" shows
    // as "Play". An empty text is left as it is, so the pointer never passes its end.
    if ((control->flags & kCtrlLetterHotkey) != 0 && text[0] != 0) {
        ++text;
    }
    control_select_font(control);
    set_text_format(control->anim.text_format);
    if ((control->flags & kCtrlDisabled) != 0) {
        set_classic_text_colour(5);
        draw_text_in(text, control->anim.text_rect.left, control->anim.text_rect.top,
                     control->anim.text_rect);
        set_classic_text_colour(1);
        return;
    }
    // Colours between text colour tables 1 (not hovered) and 2 (hovered) by the hover level: table 1 holds
    // the mix while the text is drawn and gets its own colours back afterwards.
    uint8_t* const       first  = font_colour_tables + kTextTableEntries * kHoverFromTable;
    // Tables are eight bytes each, so table 1 is bytes 8 to 15 and table 2 bytes 16 to 23 of the
    // shared array.
    const uint8_t* const second = font_colour_tables + kTextTableEntries * kHoverToTable;
    uint8_t              saved[kTextTableEntries];
    std::memcpy(saved, first, sizeof saved);
    const int level = blend_level(control->anim.hover_level);
    for (int e = 0; e < kTextTableEntries; ++e) {
        // Mixes from the saved copy, so each entry depends on the original colours and not on an
        // earlier mix.
        first[e] = blend_pixel(second[e], saved[e], level);
    }
    set_classic_text_colour(kHoverFromTable + 2);  // codes 2 to 7 select tables 0 to 5
    draw_text_in(text, control->anim.text_rect.left, control->anim.text_rect.top, control->anim.text_rect);
    set_classic_text_colour(1);
    // Must follow the drawing. The tables are shared by all text, so a mix left behind would tint
    // everything drawn with table 1 and be the starting point of the next blend.
    std::memcpy(first, saved, sizeof saved);
}

}  // namespace

// --- push buttons and the shared press behaviour --------------------------------------------------------
void button_track_press(DialogControl* control, DialogEvent* event) {
    // The same tracking as for the animated buttons, but always against the control's rectangle
    // and with one sound.
    int x = 0, y = 0;
    dialog_point(control, event, &x, &y);
    const bool inside  = in_rect(control->rect, x, y);
    const bool pressed = (control->flags & kCtrlPressed) != 0;
    if (inside && !pressed) {
        dialog_play_sound(0);
        set_pressed(control, true);
    } else if (!inside && pressed) {
        set_pressed(control, false);
    }
}

void button_release(DialogControl* control) {
    // The capture is given up even when the button is no longer pressed, so a release outside the
    // button ends the drag as well.
    control_release_input(control);
    if ((control->flags & kCtrlPressed) != 0) {
        set_pressed(control, false);
        control_send_user_event(control, kUserActivate, 0);
        dialog_play_sound(2);
    }
}

int button_common_proc(DialogControl* control, DialogEvent* event) {
    switch (event->type) {
        case kEventLeftDown:
        case kEventLeftDouble:
            control_capture_event(control, kEventLeftUp);
            control_capture_event(control, kEventMouseMove);
            button_track_press(control, event);
            return 1;
        case kEventMouseMove:
            button_track_press(control, event);
            return 1;
        case kEventLeftUp:
            // Tracking comes first because button_release activates only a button that is pressed
            // at that moment.
            button_track_press(control, event);
            dialog_update_hover(dialog_of(control), event);
            button_release(control);
            return 1;
        case kEventUser:
            break;
        default:
            return 0;
    }
    // The same two rounds as for the animated buttons: press and queue a click, then release and
    // activate on the second one.
    if (event->user_code == kUserClick) {
        control_invalidate(control);
        if ((control->flags & kCtrlPressed) != 0) {
            button_release(control);
        } else {
            control_queue_click(control);
            set_pressed(control, true);
        }
        return 1;
    }
    if (event->user_code == kUserLeave) {
        set_pressed(control, false);
    }
    return control_common_proc(control, event);
}

// Only the default and cancel ids set the dialog's result and pass their activation straight to
// the dialog; any other button's activation goes through the common handling.
int button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserActivate &&
        (control->id == kIdDefault || control->id == kIdCancel)) {
        dialog_result = control->id;
        dialog_send_event(dialog_of(control), event);
        return 1;
    }
    return button_common_proc(control, event);
}

int checkbox_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserActivate:
                // The activation ends here: the box flips its value and returns 1 without passing
                // the event on, so the state has to be read from the control's value.
                control->value = control->value != 0 ? 0 : 1;
                control_invalidate(control);
                return 1;
            case kUserOpen:
                control->frame_base  = 11;
                // The control is made at least as tall as its box picture: with top 10, bottom 22
                // and a box of 16, bottom becomes 26. The event still goes on to the common
                // handling.
                control->rect.bottom = static_cast<int16_t>(
                    std::max<int>(control->rect.bottom, control->rect.top + skin.check_box));
                break;
            case kUserSetValue:
                // Any value but 0 is stored as 1, so the value can be compared with 1.
                control->value = event->value != 0 ? 1 : 0;
                control_invalidate(control);
                return 1;
            default:
                break;
        }
    }
    return button_common_proc(control, event);
}

int option_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserActivate:
                option_button_select(control);
                return 1;
            case kUserOpen:
                control->rect.bottom = static_cast<int16_t>(
                    std::max<int>(control->rect.bottom, control->rect.top + skin.option_box));
                break;
            case kUserSetValue:
                // Setting 0 does nothing: an option button is switched off only when another one
                // of its group is selected, so this event cannot leave a group empty.
                if (event->value != 0) {
                    option_button_select(control);
                }
                return 1;
            default:
                break;
        }
    }
    return button_common_proc(control, event);
}

// A group is a run of option buttons with consecutive ids; a missing id or a control of another
// type ends it. With a label at 9 and option buttons at 10, 11 and 12, selecting 11 walks back to
// 10, clears 10 to 12 and then sets 11.
void option_button_select(DialogControl* control) {
    DialogControl* first = control;
    for (;;) {
        DialogControl* before = dialog_find_control(first, first->id - 1);
        // Coming back to the starting control also stops the walk, so ids that lead round in a
        // circle cannot loop forever.
        if (before == nullptr || before->type != kCtrlOptionButton || before == control) {
            break;
        }
        first = before;
    }
    for (DialogControl* c = first; c != nullptr && c->type == kCtrlOptionButton;) {
        c->value = 0;
        control_invalidate(c);
        DialogControl* next = dialog_find_control(c, c->id + 1);
        if (next == first) {
            break;
        }
        c = next;
    }
    // Set after the clearing loop, because that loop clears this control too.
    control->value = 1;
    control_invalidate(control);
}

namespace {
// Lets through just the events of a control's life and its timers. Clicks, focus, hover and
// queries return 0, so images and labels never act on input.
int passive_proc(DialogControl* control, DialogEvent* event) {
    if (event->type != kEventUser) {
        return 0;
    }
    switch (event->user_code) {
        case kUserInit:
        case kUserLeave:
        case kUserTimer:
        case kUserOpen:
        case kUserShow:
        case kUserHide:
            return control_common_proc(control, event);
        default:
            return 0;
    }
}
}  // namespace

int image_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserDestroy) {
        // The picture goes with the control unless it is shared; the rest of the destroy is the dialog's.
        if (control->picture.data != nullptr && (control->flags & kCtrlPictureShared) == 0) {
            // A shared picture is skipped because other users still hold it; freeing it here would
            // leave them with a dangling pointer.
            kovel_free(control->picture.data, kTag, __LINE__, 0);
            control->picture.data = nullptr;
        }
        // The destroy event does not reach the common handling, so timers and captures are dropped
        // here; a timer left running would call back for a destroyed control.
        dialog_kill_timers(control);
        control_release_input(control);
        return 1;
    }
    return passive_proc(control, event);
}

int label_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserDestroy) {
        // Not handled, like the classic labels; their timers and captures still go.
        dialog_kill_timers(control);
        control_release_input(control);
        return 0;
    }
    return passive_proc(control, event);
}

int animated_button_proc(DialogControl* control, DialogEvent* event) {
    return animated_common(control, event, false);
}

// Used where the artwork is not the button's own: nothing is loaded, and drawing is left to
// animated_button_text_draw.
int animated_button_plain_proc(DialogControl* control, DialogEvent* event) {
    return animated_common(control, event, true);
}

// A decoration: it loads, shows and frees overlays like the clickable kind, but returns 0 for
// every mouse and key event.
int animated_button_overlay_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser && event->user_code == kUserOpen) {
        open_overlays(control);
        return control_common_proc(control, event);
    }
    if (event->type == kEventUser && event->user_code == kUserDestroy) {
        free_overlays(control);
        return control_common_proc(control, event);
    }
    return event->type == kEventUser ? control_common_proc(control, event) : 0;
}

// The timer callback of one animated button: advances its movies, then moves the text's hover
// level and the overlays' levels one step. While the button is hidden nothing advances, so movies
// and fades wait where they are.
void animated_button_step(DialogControl* control, uint16_t) {
    if ((control->flags & kCtrlVisible) == 0) {
        return;
    }
    AnimatedArea& a       = control->anim;
    bool          changed = false;
    // Walks with a pointer to the link rather than to the overlay, so an ended one can be unlinked
    // without remembering its predecessor. After an unlink the same link already holds the next
    // overlay, hence the continue without moving on.
    for (DialogOverlay** at = &a.first; *at != nullptr;) {
        DialogOverlay* e = *at;
        if (e->video != nullptr) {
            bool ended = false;
            changed |= movie_advance(e->video, 0, &ended);
            if (ended) {
                movie_end(e->video);
                e->video = nullptr;
                if (e->picture.data != nullptr) {
                    kovel_free(e->picture.data, kTag, __LINE__, 0);
                    e->picture.data = nullptr;
                }
                *at     = e->next;
                changed = true;
                continue;
            }
        }
        at = &e->next;
    }
    DialogControl* dialog = dialog_of(control);
    if (changed) {
        // Overlays are drawn without clipping and may reach over neighbouring buttons, so a
        // changed picture redraws every button of the dialog that has overlays, not just this one.
        for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
            if (c->type == kCtrlAnimatedButton && c->anim.first != nullptr) {
                control_invalidate(c);
            }
        }
    }
    int x = 0, y = 0;
    dialog_cursor_position(&x, &y);
    // The hover flag alone is not enough: the dialog must also be the first open one and the
    // cursor inside the hit area, so buttons under another dialog fade back.
    const bool hovered = first_open_dialog() == dialog && (control->flags & kCtrlHovered) != 0 &&
                         in_rect(a.hit, x - dialog->rect.left, y - dialog->rect.top);
    a.hover_level =
        static_cast<int16_t>(std::clamp(a.hover_level + (hovered ? kFadeStep : -kFadeStep), 0, 100));
    for (DialogOverlay* e = a.first; e != nullptr; e = e->next) {
        if ((e->flags & kOverlayFades) == 0) {
            continue;
        }
        // An overlay that rests low goes from 30 through 45, 60, 75 and 90 to 100 under the cursor
        // and back through 85, 70, 55 and 40 to 30. One that only fades has the goal 100 either
        // way, so it fades in once and stays.
        const int goal = hovered ? 100 : (e->flags & kOverlayRestsLow) != 0 ? kRestLevelLow : 100;
        if (e->level < goal) {
            // The minimum, like the maximum below, stops exactly at the goal; overshooting it
            // would make the level swing back and forth around it.
            e->level = static_cast<uint16_t>(std::min(goal, e->level + kFadeStep));
        } else if (e->level > goal) {
            e->level = static_cast<uint16_t>(std::max(goal, e->level - kFadeStep));
        }
    }
    control_invalidate(control);
}

// Buttons without overlays get the timer as well, since their text fades by the same step.
void dialog_start_animations(DialogControl* dialog) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->type == kCtrlAnimatedButton) {
            dialog_set_timer(c, kTimerAnimation, kAnimationStep, animated_button_step);
        }
    }
}

void dialog_stop_animations(DialogControl* dialog) {
    for (DialogControl* c = dialog->dialog.first_child; c != nullptr; c = c->next) {
        if (c->type == kCtrlAnimatedButton) {
            dialog_kill_timer(c, kTimerAnimation);
        }
    }
}

// --- drawing ----------------------------------------------------------------------------------------------
void dialog_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    if (c->picture.data != nullptr) {
        // A background dialog's back buffer is laid over the screen with colour 0 showing through, so its
        // picture's colour 0 is copied too: drawn see-through it would keep what the controls drew there
        // before, and a label's new text would stand over its old one.
        const uint32_t see_through = (c->flags & kCtrlBackground) != 0 ? kCtrlTransparent : 0;
        // The picture is always copied without blending, whatever the dialog's flags say.
        draw_bitmap_clipped(&c->picture, 0, 0, clip, c->flags & ~(kCtrlBlend | see_through));
        return;
    }
    (void)x;
    (void)y;
    // A see-through dialog without a picture clears the area to colour 0, the colour that lets the
    // screen show through. Just the clip area is filled, so it must be given.
    drawing_colour = (c->flags & kCtrlTransparent) != 0 ? 0 : interface_colour(12);
    draw_filled_rows(clip->left, clip->top, rect_width(*clip), rect_height(*clip));
}

void image_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    draw_bitmap_clipped(&c->picture, c->rect.left + x, c->rect.top + y, clip, c->flags);
}

void label_left_draw(DialogControl* c, int x, int y, const DlgRect*) {
    // The three label formats share the 16 and differ in their low bits, 1, 2 or 4. The format is
    // set right before each text because control_draw_text is not passed one.
    set_text_format(17);
    control_draw_text(c, x, y, nullptr);
}

void label_center_draw(DialogControl* c, int x, int y, const DlgRect*) {
    set_text_format(18);
    control_draw_text(c, x, y, nullptr);
}

void label_right_draw(DialogControl* c, int x, int y, const DlgRect*) {
    set_text_format(20);
    control_draw_text(c, x, y, nullptr);
}

void button_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const bool pressed = (c->flags & kCtrlPressed) != 0;
    // A pressed button's text moves two pixels right and down. On a button with a picture this is
    // the only sign of the press, as the picture stays the same.
    const int  shift   = pressed ? 2 : 0;
    set_text_format(34);
    if (c->picture.data != nullptr) {
        draw_bitmap_clipped(&c->picture, c->rect.left + x, c->rect.top + y, clip, c->flags);
        DlgRect box{static_cast<int16_t>(c->rect.left + shift), static_cast<int16_t>(c->rect.top + shift),
                    static_cast<int16_t>(c->rect.right + shift),
                    static_cast<int16_t>(c->rect.bottom + shift)};
        control_draw_text(c, x, y, &box);
        return;
    }
    control_update_focus_ring(c);
    const int disabled = (c->flags & kCtrlDisabled) != 0;
    if ((c->flags & kCtrlVariant) != 0) {
        // A wide button is put together from pieces, three frames per state: disabled starts at
        // frame_base, up at frame_base + 3 and pressed at frame_base + 6. Its text does not shift.
        const int first = c->frame_base + (disabled ? 0 : pressed ? 6 : 3);
        draw_skin_bar(c->rect.left + x, c->rect.top + y, rect_width(c->rect), skin.wide_piece, first, clip,
                      kBlitTransparent);
        control_draw_focus_ring(c, clip, interface_colour(16));
        control_draw_text(c, x, y, nullptr);
        return;
    }
    if ((c->flags & kCtrlNoFrame) == 0) {
        // Here each state is a single frame: disabled is frame_base, up is one further and pressed
        // two further.
        const int frame = c->frame_base + (disabled ? 0 : pressed ? 2 : 1);
        draw_skin_frame(frame, c->rect.left + x, c->rect.top + y, clip, box_mode(c));
    }
    if (c->type == kCtrlDefaultButton) {
        draw_rect_in(c->rect, interface_colour(5));
    }
    control_draw_focus_ring(c, clip, interface_colour(16));
    DlgRect box{static_cast<int16_t>(c->rect.left + shift), static_cast<int16_t>(c->rect.top + shift),
                static_cast<int16_t>(c->rect.right + shift), static_cast<int16_t>(c->rect.bottom + shift)};
    control_draw_text(c, x, y, &box);
}

namespace {
// Draws the box and the text beside it for both check boxes and option buttons; the callers choose
// the size and the frame.
void draw_box_control(DialogControl* c, int x, int y, const DlgRect* clip, int size, int frame) {
    control_update_focus_ring(c);
    // For these controls kCtrlBackground puts the box at the right edge with the text to its left.
    const bool right = (c->flags & kCtrlBackground) != 0;
    const int  bx    = right ? c->rect.right - size : c->rect.left;
    // Centres the box vertically: a box of 16 in a height of 30 starts 7 below the top.
    const int  by    = c->rect.top + (rect_height(c->rect) - size) / 2;
    draw_skin_frame_transparent(frame, bx + x, by + y, clip);
    if (c->type == kCtrlCheckBox && (c->flags & kCtrlFocusRing) != 0) {
        // The corners are inclusive, hence the - 1: a box of 16 at 40 spans 40 to 55.
        draw_rect_in({static_cast<int16_t>(bx), static_cast<int16_t>(by), static_cast<int16_t>(bx + size - 1),
                      static_cast<int16_t>(by + size - 1)},
                     interface_colour(16));
    }
    if (right) {
        set_text_format(36);
        DlgRect box = c->rect;
        // Leaves a gap of four pixels between text and box, as the other side does.
        box.right   = static_cast<int16_t>(box.right - (size + 4));
        control_draw_text(c, x, y, &box);
    } else {
        set_text_format(33);
        DlgRect box = c->rect;
        box.left    = static_cast<int16_t>(box.left + size + 4);
        // The text starts after the box: its x is the box's left plus the box and a gap.
        DialogControl shifted = *c;
        // The text is drawn through a copy so that the control's own rectangle, which mouse hits
        // are tested against, stays whole. With left 40 and a box of 16, the text starts at 60.
        shifted.rect.left     = box.left;
        control_draw_text(&shifted, x, y, &box);
        // The focus ring bit is taken back from the copy, since a change made to it while drawing
        // would otherwise be lost with the copy.
        c->flags = (c->flags & ~kCtrlFocusRing) | (shifted.flags & kCtrlFocusRing);
    }
    if ((c->flags & kCtrlFocusRing) != 0) {
        // Must come after the text, because the ring goes around the extent of the text drawn
        // last.
        draw_rect_in(last_text_extent(), interface_colour(16));
    }
}
}  // namespace

void option_button_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const bool pressed  = (c->flags & kCtrlPressed) != 0;
    const bool disabled = (c->flags & kCtrlDisabled) != 0;
    // Disabled is frame 6 whether selected or not; otherwise 7 is off, 8 off and pressed, 9 on, 10
    // on and pressed.
    const int  frame    = disabled ? 6 : c->value != 0 ? (pressed ? 10 : 9) : (pressed ? 8 : 7);
    draw_box_control(c, x, y, clip, skin.option_box, frame);
}

void checkbox_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const bool pressed  = (c->flags & kCtrlPressed) != 0;
    const bool disabled = (c->flags & kCtrlDisabled) != 0;
    // Unlike an option button, a disabled check box still shows its value: 139 when checked, 11
    // when not. Enabled, it uses 12 and 13 when off, 14 and 15 when on, the second of each pair
    // while pressed.
    const int  frame    = disabled        ? (c->value != 0 ? 139 : 11)
                          : c->value != 0 ? (pressed ? 15 : 14)
                                          : (pressed ? 13 : 12);
    draw_box_control(c, x, y, clip, skin.check_box, frame);
}

void animated_button_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    int cx = 0, cy = 0;
    dialog_cursor_position(&cx, &cy);
    const DialogControl* d = dialog_of(c);
    const bool           hovered =
        (c->flags & kCtrlHovered) != 0 && in_rect(c->anim.hit, cx - d->rect.left, cy - d->rect.top);
    // List order is drawing order, so the first overlay lies at the bottom and the text goes over
    // them all.
    for (DialogOverlay* e = c->anim.first; e != nullptr; e = e->next) {
        // Overlays without a picture are those that had no file or have been freed; hover-only
        // ones appear just while the cursor is in the hit area.
        if (e->picture.data == nullptr || (!hovered && (e->flags & kOverlayHoverOnly) != 0)) {
            continue;
        }
        const int ex = c->rect.left + x + e->x, ey = c->rect.top + y + e->y;
        (void)clip;
        // Either flag selects drawing by level, and the overlay's transparent flag is then not
        // looked at.
        if ((e->flags & (kOverlayFades | kOverlayRestsLow)) != 0) {
            blit_bitmap(&e->picture, 0, 0, e->picture.width, e->picture.height, ex, ey, kBlitLevel,
                        blend_level(e->level));
        } else {
            blit_bitmap(&e->picture, 0, 0, e->picture.width, e->picture.height, ex, ey,
                        (e->flags & kOverlayTransparent) != 0 ? kBlitTransparent : kBlitCopy, 0);
        }
    }
    draw_animated_text(c);
}

void animated_button_text_draw(DialogControl* c, int, int, const DlgRect*) {
    // Needs neither position nor clip, because the text is placed by the control's own text
    // rectangle.
    control_update_focus_ring(c);
    draw_animated_text(c);
}
