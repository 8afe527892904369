// Horizontal and vertical scroll bars (types 6 and 7) and the large slider of the option dialogs.
#include <algorithm>
#include <cstring>

#include "base/input_events.h"
#include "dialogs/dlg.h"
#include "port/base/port_alloc.h"

namespace {

constexpr char kTag[] = "scrlbar.cpp";

bool horizontal(const DialogControl* bar) {
    return bar->type == kCtrlHScrollBar;
}

bool large(const DialogControl* bar) {
    return (bar->flags & kCtrlBlendSecond) != 0;
}

// The changed callback is told about the control held in user when there is one, so a bar that
// belongs to another control reports that control and a standalone bar reports itself.
DialogControl* owner_of(DialogControl* bar) {
    return bar->user != nullptr ? static_cast<DialogControl*>(bar->user) : bar;
}

// Parts are numbered 1 first arrow, 2 second arrow, 3 thumb, 4 track before the thumb, 5 track
// after it. The flag form serves both as a bit in the control's flags and as the value of
// pressed_part; part 0, outside the bar, has no flag.
uint32_t part_flag(int part) {
    switch (part) {
        case 1:
            return kBarFirstArrow;
        case 2:
            return kBarSecondArrow;
        case 3:
            return kBarThumb;
        case 4:
            return kBarTrackBefore;
        case 5:
            return kBarTrackAfter;
        default:
            return 0;
    }
}

// The step is relative to the current position. The thumb yields 0 here because scroll_bar_drag
// works out its value from the cursor.
int part_step(const DialogControl* bar, int part) {
    switch (part) {
        case 1:
            return -1;
        case 2:
            return 1;
        case 4:
            return -bar->bar.page_step;
        case 5:
            return bar->bar.page_step;
        default:
            return 0;
    }
}

int part_of_flag(uint32_t flag) {
    for (int part = 1; part <= 5; ++part) {
        if (part_flag(part) == flag) {
            return part;
        }
    }
    return 0;
}

// A large slider has no arrows, so its track starts at the very edge of the control.
int arrow_size(const DialogControl* bar) {
    if (large(bar)) {
        return 0;
    }
    return horizontal(bar) ? skin.left_arrow_width : skin.up_arrow_height;
}

int thumb_size(const DialogControl* bar) {
    if (large(bar)) {
        return horizontal(bar) ? skin.slider_thumb_width : skin.slider_thumb_height;
    }
    return horizontal(bar) ? skin.thumb_width : skin.thumb_height;
}

// The value travels as a user event, so a handler wrapped around scroll_bar_proc sees it before
// the position changes. Widening through int64_t keeps a negative value intact: -1 comes back as
// -1 in the kUserSetValue case and is then clamped to the minimum.
void step_to(DialogControl* bar, int value) {
    control_send_user_event(bar, kUserSetValue, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

// Runs once at the press and then on each captured timer event. The press sets the countdown to 1,
// so the first step is immediate; after that an arrow steps on every timer event and the track or
// thumb on every third.
void repeat_step(DialogControl* bar, DialogEvent* event) {
    ScrollBarState& s = bar->bar;
    if (s.repeat_countdown > 0) {
        --s.repeat_countdown;
    }
    if (s.repeat_countdown != 0) {
        return;
    }
    const int part     = part_of_flag(s.pressed_part);
    s.repeat_countdown = part == 1 || part == 2 ? 1 : 3;
    // Hit-testing again before the step stops the repeat once the cursor leaves the pressed part.
    // It also ends paging when the thumb arrives under the cursor, because the part there is then
    // 3 and no longer 4 or 5.
    scroll_bar_drag(bar, event);
    if ((bar->flags & s.pressed_part) != 0) {
        step_to(bar, s.position + s.drag_value);
    }
}

// The cursor's coordinate along the bar, relative to the bar's start.
int along(DialogControl* bar, const DialogEvent* event) {
    const DialogControl* d = dialog_of(bar);
    return horizontal(bar) ? event->x - d->rect.left - bar->rect.left
                           : event->y - d->rect.top - bar->rect.top;
}

}  // namespace

// Builds a zeroed bar, so range, position and steps are all 0 until the caller sets them. The
// length matters for a vertical bar only; a horizontal one keeps an empty rectangle for the caller
// to fill. Returns null when the allocation yields null.
DialogControl* scroll_bar_create(DialogControl* dialog, ScrollChanged changed, uint16_t type, int length) {
    auto* bar = static_cast<DialogControl*>(kovel_alloc(sizeof(DialogControl), kTag, __LINE__, 0));
    if (bar == nullptr) {
        return nullptr;
    }
    std::memset(bar, 0, sizeof *bar);
    bar->type        = type;
    bar->flags       = 0x20004;
    bar->handler     = control_type_proc(type);
    bar->draw        = control_type_draw(type);
    bar->parent      = dialog;
    bar->bar.changed = changed;
    if (type == kCtrlVScrollBar) {
        const int arrows = 2 * skin.up_arrow_height + 4;
        const int piece  = std::max<int>(1, skin.vtrack_piece);  // no division by a zero piece
        // Rounds the track to the nearest whole number of pieces, so the bar can end up slightly
        // longer or shorter than asked. With arrows 10 high, a piece of 8 and a length of 100,
        // arrows is 24, pieces is (100 + 4 - 24) / 8 = 10 and bottom becomes 104.
        const int pieces = std::max(0, (length + piece / 2 - arrows) / piece);
        bar->rect.bottom = static_cast<int16_t>(arrows + pieces * piece);
    }
    return bar;
}

int scroll_bar_get_pos(const DialogControl* bar) {
    return bar->bar.position;
}

void scroll_bar_set_steps(DialogControl* bar, int page_step, int tick_step) {
    // Both steps are stored in a byte, so larger values are held at 255 instead of wrapping.
    bar->bar.page_step = static_cast<uint8_t>(std::clamp(page_step, 0, 255));
    bar->bar.tick_step = static_cast<uint8_t>(std::clamp(tick_step, 0, 255));
}

void scroll_bar_set_range(DialogControl* bar, int minimum, int maximum, int extra) {
    ScrollBarState& s = bar->bar;
    // An unchanged range returns before the callback and the redraw, so extra is not passed on in
    // that case.
    if (s.minimum == minimum && s.maximum == maximum) {
        return;
    }
    s.minimum = static_cast<int16_t>(minimum);
    s.maximum = static_cast<int16_t>(maximum);
    // The callback runs only if the new range pushes the position out: going from 0..100 at 80 to
    // 0..50 moves it to 50 and reports it. A position that still fits is kept without a report.
    if (s.position < minimum || s.position > maximum) {
        s.position = static_cast<int16_t>(s.position < minimum ? minimum : maximum);
        if (s.changed != nullptr) {
            s.changed(owner_of(bar), s.position, maximum, extra);
        }
    }
    control_invalidate(bar);
}

void scroll_bar_set_pos(DialogControl* bar, int value) {
    ScrollBarState& s = bar->bar;
    // The minimum is applied last, so it wins if the maximum lies below it: with 0 and -1 each
    // value becomes 0.
    value             = std::max<int>(std::min<int>(value, s.maximum), s.minimum);
    if (value != s.position) {
        // The position is stored before the callback, which may read it back through
        // scroll_bar_get_pos.
        s.position = static_cast<int16_t>(value);
        if (s.changed != nullptr) {
            s.changed(owner_of(bar), s.position, s.maximum, 0);
        }
    }
    // The redraw is needed even when the value stays the same, because a dragged thumb moves by
    // pixels between two positions and scroll_bar_drag does not invalidate the bar for it.
    control_invalidate(bar);
}

// The number of pixels the thumb can travel. If rect_width gives 200, a large slider with a thumb
// of 20 has 180, and an ordinary horizontal bar with arrows of 16 and a thumb of 12 has 199 - 32 -
// 12 - 1 = 154. A short bar gives a negative result, so the callers here clamp it or test for it.
int scroll_bar_track_length(DialogControl* bar) {
    const int w = rect_width(bar->rect) - 1, h = rect_height(bar->rect) - 1;
    if (horizontal(bar)) {
        return large(bar) ? w - skin.slider_thumb_width + 1
                          : w - 2 * skin.left_arrow_width - skin.thumb_width - 1;
    }
    return large(bar) ? h - skin.slider_thumb_height + 1
                      : h - 2 * skin.up_arrow_height - skin.thumb_height - 5;
}

int scroll_bar_thumb_offset(DialogControl* bar) {
    const ScrollBarState& s = bar->bar;
    // During a drag the thumb follows the cursor's pixel offset instead of jumping from position
    // to position.
    if ((bar->flags & kBarThumb) != 0 && s.pressed_part == kBarThumb) {
        return s.drag_offset;
    }
    const int range = s.maximum - s.minimum;
    if (range <= 0 || s.position == s.minimum) {
        return 0;
    }
    const int track = std::max(0, scroll_bar_track_length(bar));
    if (s.position == s.maximum) {
        return track;
    }
    // Adding half the range rounds to the nearest pixel: position 1 of 0..6 on a track of 100
    // gives (100 + 3) / 6 = 17. The early returns above have already excluded an empty range, so
    // the divisor is positive.
    return ((s.position - s.minimum) * track + range / 2) / range;
}

// Returns the part number under the cursor, or 0 outside the bar. For a horizontal bar 200 long
// with arrows of 16, a thumb of 12 and a thumb offset of 50, 0 to 17 is part 1, 18 to 67 part 4,
// 68 to 79 part 3, 80 to 181 part 5, and from 182 on part 2.
int scroll_bar_part_at(DialogControl* bar, DialogEvent* event) {
    const DialogControl* d = dialog_of(bar);
    const int            x = event->x - d->rect.left, y = event->y - d->rect.top;
    if (x < bar->rect.left || x > bar->rect.right || y < bar->rect.top || y > bar->rect.bottom) {
        return 0;
    }
    const int a      = arrow_size(bar);
    const int at     = along(bar, event);
    const int length = horizontal(bar) ? rect_width(bar->rect) : rect_height(bar->rect);
    // The arrows are tested before the thumb, so they win where a short bar makes the areas
    // overlap.
    if (!large(bar)) {
        if (at < a + 2) {
            return 1;
        }
        if (at >= length - (a + 2)) {
            return 2;
        }
    }
    const int thumb = (large(bar) ? 0 : a + 2) + scroll_bar_thumb_offset(bar);
    if (at < thumb) {
        return 4;
    }
    if (at < thumb + thumb_size(bar)) {
        return 3;
    }
    return 5;
}

// Updates the pressed state from the cursor without changing the position; the callers send the
// step themselves. A held thumb gets a new offset and value, while the other parts only switch
// their pressed flag on and off.
void scroll_bar_drag(DialogControl* bar, DialogEvent* event) {
    ScrollBarState& s = bar->bar;
    if (s.pressed_part == kBarThumb && (bar->flags & kBarThumb) != 0) {
        const int a      = large(bar) ? 0 : arrow_size(bar);
        const int w      = thumb_size(bar);
        const int length = horizontal(bar) ? rect_width(bar->rect) : rect_height(bar->rect);
        int       at     = along(bar, event);
        at               = std::min(at, length - w / 2 - (large(bar) ? 0 : a + 3));
        // Half the thumb is taken off so that the thumb is centred on the cursor. For a range of
        // 0..100, a track of 200, g of 100 and a position of 20, drag_value is 101 * 100 / 200 + 0
        // - 20 = 30, and the caller's position + drag_value gives 50. At the far end the sum can
        // pass the maximum, which scroll_bar_set_pos clamps.
        const int g      = std::max(0, at - w / 2 - a);
        const int track  = scroll_bar_track_length(bar);
        s.drag_offset    = static_cast<int16_t>(std::min(g, std::max(0, track)));
        // A bar too short for any track has nothing to drag; no division by a zero length.
        s.drag_value =
            track > 0 ? static_cast<int16_t>((s.maximum - s.minimum + 1) * g / track + s.minimum - s.position)
                      : 0;
        return;
    }
    // pressed_part remembers what the button went down on, while the flag says whether the cursor
    // is still over it. Sliding off therefore releases the part visibly, and sliding back presses
    // it again with the sound.
    const bool on = scroll_bar_part_at(bar, event) == part_of_flag(s.pressed_part) && s.pressed_part != 0;
    if (on && (bar->flags & s.pressed_part) == 0) {
        bar->flags |= s.pressed_part;
        dialog_play_sound(2);
        control_invalidate(bar);
    } else if (!on && (bar->flags & s.pressed_part) != 0) {
        bar->flags &= ~s.pressed_part;
        control_invalidate(bar);
    }
}

// Keys, mouse and timer all turn into a kUserSetValue event through step_to, which comes back to
// this procedure and ends in scroll_bar_set_pos, where the clamping is done.
int scroll_bar_proc(DialogControl* bar, DialogEvent* event) {
    ScrollBarState& s = bar->bar;
    switch (event->type) {
        case kEventKeyDown:
        case kEventKeyRepeat: {
            int value = s.position;
            // Keys 33 and 34 page, 35 and 36 go to the two ends, and the pairs 37/39 and 38/40
            // move by one along their own axis. A pair for the other axis answers 0 and changes
            // nothing.
            switch (event->key) {
                case 33:
                    value -= s.page_step;
                    break;
                case 34:
                    value += s.page_step;
                    break;
                case 35:
                    value = s.maximum;
                    break;
                case 36:
                    value = s.minimum;
                    break;
                case 37:
                case 39:
                    if (!horizontal(bar)) {
                        return 0;
                    }
                    value += event->key == 37 ? -1 : 1;
                    break;
                case 38:
                case 40:
                    if (horizontal(bar)) {
                        return 0;
                    }
                    value += event->key == 38 ? -1 : 1;
                    break;
                default:
                    return 0;
            }
            step_to(bar, value);
            return 1;
        }
        case kEventLeftDown:
        case kEventLeftDouble: {
            const int part = scroll_bar_part_at(bar, event);
            if (part == 0) {
                return 0;
            }
            bar->flags |= part_flag(part);
            s.drag_value       = static_cast<int16_t>(part_step(bar, part));
            // The countdown, the pressed part and its flag must all be set before repeat_step
            // below, which counts 1 down to 0 and makes the first step at once.
            s.repeat_countdown = 1;
            s.pressed_part     = part_flag(part);
            if (part == 3) {
                s.drag_offset = static_cast<int16_t>(scroll_bar_thumb_offset(bar));
            }
            // With these captured, the drag and the repeat continue when the cursor leaves the
            // bar; the button-up case releases them.
            control_capture_event(bar, kEventLeftUp);
            control_capture_event(bar, kEventMouseMove);
            control_capture_event(bar, kEventTimer);
            control_invalidate(bar);
            repeat_step(bar, event);
            dialog_play_sound(2);
            return 1;
        }
        case kEventMouseMove:
            // Moves count only while this bar holds the capture, so plain hovering changes
            // nothing.
            if (captured_control(kEventMouseMove) != bar) {
                return 0;
            }
            scroll_bar_drag(bar, event);
            if (s.pressed_part == kBarThumb && (bar->flags & kBarThumb) != 0) {
                // The move has just set the value itself, so the timer's next step is put off by
                // three timer events.
                s.repeat_countdown = 3;
                scroll_bar_drag(bar, event);
                step_to(bar, s.position + s.drag_value);
            }
            return 1;
        case kEventTimer:
            if (captured_control(kEventTimer) == bar) {
                repeat_step(bar, event);
            }
            return 0;
        case kEventLeftUp:
            scroll_bar_drag(bar, event);
            bar->flags &= ~kBarPartFlags;
            // Clearing the pressed part ends the use of drag_offset, so the redrawn thumb settles
            // on the place that belongs to the final position.
            s.pressed_part = 0;
            control_invalidate(bar);
            control_release_input(bar);
            return 0;
        case kEventUser:
            break;
        default:
            return 0;
    }
    switch (event->user_code) {
        case kUserLeave:
            bar->flags &= ~kBarPartFlags;
            // With no pressed part, a timer event that still arrives finds nothing to step.
            s.pressed_part = 0;
            break;
        case kUserOpen:
            // The bar is widened across its axis to fit the skin's parts; a rectangle that is
            // already larger is kept.
            if (horizontal(bar)) {
                bar->rect.bottom = static_cast<int16_t>(std::max<int>(
                    bar->rect.bottom,
                    bar->rect.top + (large(bar) ? skin.slider_thumb_height : skin.left_arrow_height)));
            } else {
                bar->rect.right = static_cast<int16_t>(
                    std::max<int>(bar->rect.right, bar->rect.left + skin.up_arrow_width));
            }
            if (large(bar)) {
                s.thumb_frame = 100;
                // A large slider's tick step becomes 1 here, whatever scroll_bar_set_steps stored
                // earlier.
                s.tick_step   = 1;
            }
            break;
        case kUserSetValue:
            scroll_bar_set_pos(bar, static_cast<int>(static_cast<int64_t>(event->value)));
            return 1;
        case kUserShow:
        case kUserHide:
            if (bar->id < 0 && bar->user != nullptr) {
                return 1;  // the list shows and hides its own bar
            }
            break;
        case kUserStepBack:
            scroll_bar_set_pos(bar, s.position - 1);
            return 1;
        case kUserStepForward:
            scroll_bar_set_pos(bar, s.position + 1);
            return 1;
        default:
            break;
    }
    return control_common_proc(bar, event);
}

namespace {

// A bar needs room for two arrows and two track pieces; below that the ordinary bars draw nothing
// at all.
bool too_short(const DialogControl* bar) {
    const int arrow  = horizontal(bar) ? skin.left_arrow_width : skin.up_arrow_height;
    const int piece  = horizontal(bar) ? skin.htrack_piece : skin.vtrack_piece;
    const int length = horizontal(bar) ? rect_width(bar->rect) : rect_height(bar->rect);
    return length < 2 * (arrow + piece);
}

int pressed_of(const DialogControl* bar, uint32_t flag) {
    return (bar->flags & flag) != 0 ? 1 : 0;
}

}  // namespace

void hscroll_bar_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    if (large(c)) {
        slider_draw(c, x, y, clip);
        return;
    }
    if (too_short(c)) {
        return;
    }
    const int enabled = (c->flags & kCtrlDisabled) == 0 ? 1 : 0;
    const int left = c->rect.left + x, top = c->rect.top + y;
    const int aw = skin.left_arrow_width;
    // The frame number is built by adding up states: 22 disabled, 23 enabled, 24 enabled and
    // pressed. The second arrow counts from 25 in the same way, and the vertical bar from 16 and
    // 19.
    draw_skin_frame_transparent(22 + enabled + pressed_of(c, kBarFirstArrow), left, top, clip);
    draw_skin_bar(left + aw, top, rect_width(c->rect) - 2 * aw, skin.htrack_piece, 32, clip,
                  kBlitTransparent);
    draw_skin_frame_transparent(25 + enabled + pressed_of(c, kBarSecondArrow), c->rect.right - aw + 1 + x,
                                top, clip);
    // A disabled bar shows its arrows and track but no thumb.
    if (enabled != 0) {
        draw_skin_frame_transparent(28, left + aw + scroll_bar_thumb_offset(c),
                                    top + (skin.left_arrow_height - skin.thumb_height) / 2, clip);
    }
    if ((c->flags & kCtrlNoFrame) == 0) {
        control_update_focus_ring(c);
        control_draw_focus_ring(c, clip, interface_colour(16));
    }
}

void vscroll_bar_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const int enabled = (c->flags & kCtrlDisabled) == 0 ? 1 : 0;
    const int left = c->rect.left + x, top = c->rect.top + y;
    if (large(c)) {
        drawing_colour = interface_colour(enabled != 0 ? 16 : 8);
        draw_filled_rows(left, top, rect_width(c->rect), rect_height(c->rect));
        if (enabled != 0) {
            drawing_colour = interface_colour(16);
            draw_filled_rows(left, top + scroll_bar_thumb_offset(c), rect_width(c->rect), 6);
        }
        return;
    }
    if (too_short(c)) {
        return;
    }
    const int ah = skin.up_arrow_height;
    draw_skin_frame_transparent(16 + enabled + pressed_of(c, kBarFirstArrow), left, top, clip);
    // The vertical track is drawn piece by piece downward.
    const int track = rect_height(c->rect) - 2 * ah;
    // The lower bound of 1 also keeps the loop below advancing when the skin has no piece height.
    const int piece = std::max<int>(1, skin.vtrack_piece);
    for (int at = 0; at + piece <= track; at += piece) {
        // Frame 29 is the first piece, 31 the last that fits and 30 those between. With a track of
        // 80 and pieces of 16, offset 0 takes 29, offsets 16 to 48 take 30, and offset 64 takes 31
        // because 64 + 32 exceeds 80. A remainder smaller than a piece stays undrawn.
        const int frame = at == 0 ? 29 : at + 2 * piece > track ? 31 : 30;
        draw_skin_frame_transparent(frame, left, top + ah + at, clip);
    }
    draw_skin_frame_transparent(19 + enabled + pressed_of(c, kBarSecondArrow), left,
                                c->rect.bottom - ah + 1 + y, clip);
    if (enabled != 0) {
        draw_skin_frame_transparent(28, left + (skin.up_arrow_width - skin.thumb_width) / 2 - 1,
                                    top + ah + 2 + scroll_bar_thumb_offset(c), clip);
    }
    if ((c->flags & kCtrlNoFrame) == 0) {
        control_update_focus_ring(c);
        control_draw_focus_ring(c, clip, interface_colour(16));
    }
}

void slider_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    const ScrollBarState& s       = c->bar;
    const int             enabled = (c->flags & kCtrlDisabled) == 0 ? 1 : 0;
    const int             left = c->rect.left + x, top = c->rect.top + y;
    draw_skin_bar(left, top, rect_width(c->rect), skin.slider_piece, enabled != 0 ? 94 : 91, clip,
                  kBlitTransparent);
    const int track = std::max(0, scroll_bar_track_length(c));
    const int step  = std::max<int>(1, s.tick_step);  // no division by a zero tick step
    // Gives the number of gaps between tick marks, at most 7. A range of 0..6 with step 1 has 6
    // gaps and so 7 marks, one for each position; 0..100 with step 1 is cut to 7 gaps and 8 marks.
    const int ticks = std::min(7, (s.maximum - s.minimum) / step);
    const int tick  = enabled != 0 ? 98 : 97;
    // Centres a mark on the thumb's middle: a thumb of 20 and a tick of 4 give 10 - 2 = 8.
    const int half  = skin.slider_thumb_width / 2 - skin.slider_tick_width / 2;
    draw_skin_frame_transparent(tick, left + half, top, clip);
    // Only the inner marks are drawn here; the two end marks have their own calls. An empty range
    // gives 0 ticks, so the loop body and its division are never reached.
    for (int i = 1; i < ticks && i <= 6; ++i) {
        draw_skin_frame_transparent(tick, left + half + track * i / ticks, top, clip);
    }
    draw_skin_frame_transparent(tick, left + half + track, top, clip);
    draw_skin_frame_transparent(enabled != 0 ? (s.thumb_frame != 0 ? s.thumb_frame : 100) : 99,
                                left + scroll_bar_thumb_offset(c), top, clip);
    control_update_focus_ring(c);
    control_draw_focus_ring(c, clip, interface_colour(16));
}
