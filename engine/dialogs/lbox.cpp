// List boxes (type 12) and combo boxes (type 13): at most 254 items, 255 standing for none, a scroll bar the
// list makes for itself, and the combo's drop-down that opens over its dialog.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/input_events.h"
#include "dialogs/dlg.h"
#include "port/base/port_alloc.h"
#include "port/base/port_cp949.h"
#include "video/font.h"

namespace {

constexpr char kTag[] = "lbox.cpp";

ListBox& list_of(DialogControl* c) {
    return c->list;
}

bool suspended(const DialogControl* c) {
    return (c->flags & kListRedrawSuspended) != 0;
}

int line_height(const DialogControl* c) {
    return std::max<int>(1, c->list.line_height);  // a zero line height would divide by zero
}

// Bit 0 of drop_flags says that the list opens upward. It is set when the box's bottom plus one
// line for each item reaches the dialog's height: with the bottom at 200 and 10 lines of 16, 360
// does not fit a dialog 350 high, so the list goes up. Having an item also enables the combo,
// which kUserInit disables while it is empty.
void decide_drop(DialogControl* combo) {
    ListBox&             l      = combo->list;
    const DialogControl* dialog = dialog_of(combo);
    const int            extra  = line_height(combo) * l.count;
    const int            height = rect_height(dialog->rect);
    if (combo->rect.bottom + extra >= height) {
        l.drop_flags |= 1;
    } else {
        l.drop_flags &= ~1;
    }
    combo->flags &= ~kCtrlDisabled;
}

// Shows or hides the list's own bar and gives the bar its room: the list's right edge moves in by
// the bar's width plus 3 when the bar appears and out by the same amount when it goes. The bar's
// visible flag records which of the two states holds, so a repeated call does not move the edge
// twice. top_limit must be up to date before the call, as it becomes the end of the bar's range.
void sync_scroll_bar(DialogControl* c) {
    ListBox&       l   = c->list;
    DialogControl* bar = l.scroll_bar;
    if (bar == nullptr) {
        return;
    }
    const bool bar_shown = (bar->flags & kCtrlVisible) != 0;
    const int  narrowing = rect_width(bar->rect) + 3;
    if (l.visible_lines < l.count) {
        if ((c->flags & kCtrlVisible) != 0) {
            if (!bar_shown) {
                bar->flags |= kCtrlVisible;
                bar->flags &= ~kCtrlDisabled;
                c->rect.right = static_cast<int16_t>(c->rect.right - narrowing);
                control_invalidate(bar);
            }
        } else if (bar_shown) {
            // A hidden list hides its bar as well and takes the width back; the next show narrows
            // it again.
            bar->flags &= ~kCtrlVisible;
            c->rect.right = static_cast<int16_t>(c->rect.right + narrowing);
        }
    } else if (bar_shown) {
        // All items fit, so the bar is disabled as well as hidden.
        bar->flags |= kCtrlDisabled;
        bar->flags &= ~kCtrlVisible;
        c->rect.right = static_cast<int16_t>(c->rect.right + narrowing);
    }
    scroll_bar_set_steps(bar, l.visible_lines, 1);
    scroll_bar_set_range(bar, 0, l.top_limit, 0);
    if (l.selection != kNoItem) {
        scroll_bar_set_pos(bar, l.first_visible);
    }
}

// Takes a new position from the bar. It does nothing while the list is suspended, and
// list_box_layout relies on that: it suspends the list around sync_scroll_bar so that setting up
// the bar cannot write first_visible back.
void list_scroll_changed(DialogControl* owner, int position, int, int) {
    if (owner == nullptr || suspended(owner)) {
        return;
    }
    owner->list.first_visible = static_cast<uint8_t>(std::clamp(position, 0, 255));
    control_invalidate(owner);
}

// Sets up the list's arrays, line height and, for a list box, its scroll bar. The reset drops the
// old pointers without freeing them, so a list that is already open has to go through free_list
// first.
void open_list(DialogControl* c) {
    ListBox& l   = c->list;
    l            = {};
    l.texts      = static_cast<char**>(kovel_alloc(sizeof(char*) * kListCapacity, kTag, __LINE__, 0));
    l.item_flags = static_cast<uint8_t*>(kovel_alloc(kListCapacity, kTag, __LINE__, 0));
    l.values     = static_cast<uint64_t*>(kovel_alloc(sizeof(uint64_t) * kListCapacity, kTag, __LINE__, 0));
    std::memset(l.texts, 0, sizeof(char*) * kListCapacity);
    std::memset(l.item_flags, 0, kListCapacity);
    // The zeros matter: list_box_add_item does not write a value for its new item and relies on
    // the unused slot holding 0. list_box_remove_item clears the slot it vacates for the same
    // reason.
    std::memset(l.values, 0, sizeof(uint64_t) * kListCapacity);
    l.capacity  = kListCapacity;
    l.draw_item = list_box_draw_item;
    // The control's font must be selected first, because the height below is read from
    // current_font. With no font, or one of fewer than 8 bytes, the height counts as 0 and the
    // small line is used.
    control_select_font(c);
    const int font_height = current_font != nullptr && current_font->size > 7 ? current_font->bytes[7] : 0;
    if (font_height < skin.small_line) {
        // The same flag later selects the small set of artwork when items and combo boxes are
        // drawn.
        c->flags |= kCtrlVariant;
        l.line_height = skin.small_line;
    } else {
        l.line_height = static_cast<uint8_t>(font_height);
    }
    const int lh    = line_height(c);
    l.visible_lines = static_cast<uint8_t>(std::min(255, rect_height(c->rect) / lh));
    // The height is cut down to whole lines, with one line as the least: a list 100 high with
    // lines of 16 shows 6 of them and becomes 96 high.
    c->rect.bottom  = static_cast<int16_t>(c->rect.top + std::max(lh, l.visible_lines * lh));
    // A combo gets no bar, since its drop-down shows all its items. A list box too short for two
    // arrows and a piece of track does without one too.
    if (c->type == kCtrlListBox && rect_height(c->rect) > 2 * skin.up_arrow_height + skin.vtrack_piece) {
        DialogControl* bar =
            scroll_bar_create(dialog_of(c), list_scroll_changed, kCtrlVScrollBar, rect_height(c->rect));
        if (bar != nullptr) {
            // The list takes its height from the bar as it was created, so that the two end on the
            // same line; the bar then gets the list's rectangle with only its left edge moved.
            c->rect.bottom = static_cast<int16_t>(c->rect.top + rect_height(bar->rect) - 1);
            bar->rect      = c->rect;
            bar->rect.left = static_cast<int16_t>(c->rect.right - skin.up_arrow_width + 1);
            bar->flags &= ~kCtrlVisible;
            // A non-negative list id gives a negative bar id, which keeps the two apart: list 5
            // has bar -32763.
            bar->id      = static_cast<int16_t>(c->id - 0x8000);
            bar->user    = c;
            // The bar goes into the dialog's chain directly behind its list, which is where
            // free_list looks for it.
            bar->next    = c->next;
            c->next      = bar;
            l.scroll_bar = bar;
            control_send_user_event(bar, kUserOpen, 0);
            // Hidden again whatever the open event did to the flag, because sync_scroll_bar reads
            // a visible bar as a sign that the list has already been narrowed.
            bar->flags &= ~kCtrlVisible;
        }
    }
}

// Releases what open_list made. The pointers and the count are cleared, so a second call finds
// nothing to free, and adding, inserting or removing items is refused until the list is opened
// again.
void free_list(DialogControl* c) {
    ListBox& l = c->list;
    c->flags |= kListRedrawSuspended;
    if (l.texts != nullptr) {
        for (int i = 0; i < l.count; ++i) {
            // Only texts the list copied for itself are freed; the others still belong to whoever
            // added them.
            if ((l.item_flags[i] & kItemOwnsText) != 0) {
                kovel_free(l.texts[i], kTag, __LINE__, 0);
            }
        }
        kovel_free(l.texts, kTag, __LINE__, 0);
        kovel_free(l.item_flags, kTag, __LINE__, 0);
        kovel_free(l.values, kTag, __LINE__, 0);
    }
    l.texts      = nullptr;
    l.item_flags = nullptr;
    l.values     = nullptr;
    l.count      = 0;
    if (l.scroll_bar != nullptr) {
        // The bar the list made lives in its own block: take it out of the chain and destroy it.
        DialogControl* bar = l.scroll_bar;
        // Forgotten before the destroy event, so nothing that runs during it reaches the bar
        // through the list.
        l.scroll_bar       = nullptr;
        if (c->next == bar) {
            c->next = bar->next;
        }
        control_send_user_event(bar, kUserDestroy, 0);
    }
}

// The top of the rows: a combo that opens downward keeps its closed box as the first line.
int rows_top(const DialogControl* c) {
    if (c->type == kCtrlComboBox && (c->list.drop_flags & 1) == 0) {
        return c->rect.top + line_height(c);
    }
    return c->rect.top;
}

// A drop-down is picked from in either of two ways: press on the box, move over an item and release there,
// or click the box (press and release on it) and click an item. `opening_press` is the open combo whose
// opening press is still held; `picking` the combo a click on its box left open for the click that picks.
DialogControl* opening_press = nullptr;
DialogControl* picking       = nullptr;

// Whether a mouse event lies on the combo's closed box, the line it keeps while its list is open.
bool on_closed_box(DialogControl* c, const DialogEvent* e) {
    const DialogControl* d = dialog_of(c);
    const int            x = e->x - d->rect.left, y = e->y - d->rect.top;
    return x >= c->rect.left && x <= c->rect.right && y >= c->list.closed_top &&
           y < c->list.closed_top + line_height(c);
}

// Whether a mouse event lies on the list's rows (a combo box's closed line is not one of them).
bool on_rows(DialogControl* c, const DialogEvent* e) {
    const DialogControl* d = dialog_of(c);
    const int            x = e->x - d->rect.left, y = e->y - d->rect.top;
    const int            top = rows_top(c);
    // The area ends with the last item, not with the last line there is room for: 3 items of 16 in
    // a list of 8 lines give 48 pixels of rows.
    return x >= c->rect.left && x <= c->rect.right && y >= top &&
           y < top + std::min<int>(c->list.visible_lines, c->list.count) * line_height(c);
}

// Puts the combo back to its one closed line, from closed_top and the line height alone, so the
// direction in which it opened does not matter. The two press states are dropped even if the list
// is not open.
void close_drop_down(DialogControl* combo) {
    if (opening_press == combo) {
        opening_press = nullptr;
    }
    if (picking == combo) {
        picking = nullptr;
    }
    if ((combo->flags & kCtrlComboOpen) == 0) {
        return;
    }
    combo->flags &= ~kCtrlComboOpen;
    combo->rect.top    = combo->list.closed_top;
    combo->rect.bottom = static_cast<int16_t>(combo->list.closed_top + line_height(combo));
    if (open_combo_box == combo) {
        open_combo_box = nullptr;
    }
}

}  // namespace

// --- items
// --------------------------------------------------------------------------------------------------
int list_box_add_item(DialogControl* list, const char* text, uint8_t flags) {
    ListBox& l = list_of(list);
    if (l.texts == nullptr || l.count >= l.capacity) {
        return kNoItem;
    }
    char* stored = const_cast<char*>(text);
    if ((flags & kItemOwnsText) != 0) {
        const size_t n = text != nullptr ? std::strlen(text) : 0;
        stored         = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(n + 1), kTag, __LINE__, 0));
        std::memcpy(stored, text != nullptr ? text : "", n + 1);
    }
    const int index     = l.count;
    l.texts[index]      = stored;
    l.item_flags[index] = flags;
    ++l.count;
    if (list->type == kCtrlComboBox) {
        decide_drop(list);
    }
    list_box_layout(list);
    return index;
}

// An index past the end appends and a negative one inserts at the front. A full or unopened list
// is left as it is, with no sign to the caller.
void list_box_insert_item(DialogControl* list, int index, const char* text, uint8_t flags) {
    ListBox& l = list_of(list);
    if (l.texts == nullptr || l.count >= l.capacity) {
        return;
    }
    if (index >= l.count) {
        list_box_add_item(list, text, flags);
        return;
    }
    index        = std::max(index, 0);
    char* stored = const_cast<char*>(text);
    if ((flags & kItemOwnsText) != 0) {
        const size_t n = text != nullptr ? std::strlen(text) : 0;
        stored         = static_cast<char*>(kovel_alloc(static_cast<uint32_t>(n + 1), kTag, __LINE__, 0));
        std::memcpy(stored, text != nullptr ? text : "", n + 1);
    }
    const size_t tail = static_cast<size_t>(l.count - index);
    // The three arrays run in parallel and must shift together. Inserting at 2 among 5 items moves
    // the 3 entries from 2 to 4 up by one; the check against the capacity above left a slot for
    // the last.
    std::memmove(l.texts + index + 1, l.texts + index, tail * sizeof(char*));
    std::memmove(l.item_flags + index + 1, l.item_flags + index, tail);
    std::memmove(l.values + index + 1, l.values + index, tail * sizeof(uint64_t));
    l.texts[index]      = stored;
    l.item_flags[index] = flags;
    // The shift left the value of the item that stood here before, so the new item must be given
    // its own 0.
    l.values[index]     = 0;
    ++l.count;
    if (list->type == kCtrlComboBox) {
        decide_drop(list);
    }
    list_box_layout(list);
}

// Returns the text of an item that does not own it, so the caller can dispose of it. An owned text
// is freed and the result is null, the same as for an index out of range.
char* list_box_remove_item(DialogControl* list, int index) {
    ListBox& l = list_of(list);
    if (l.texts == nullptr || index < 0 || index >= l.count) {
        return nullptr;  // past the count (255 included): nothing to remove
    }
    // Sent while the item is still in place, so that a handler can read its text and data. The
    // handler may change the list, hence the second check of the index and the reading of the text
    // only after it.
    control_send_user_event(list, kUserItemRemoved, static_cast<uint64_t>(index));
    if (index >= l.count) {
        return nullptr;  // the handler removed items itself
    }
    char*        text  = l.texts[index];
    const bool   owned = (l.item_flags[index] & kItemOwnsText) != 0;
    // The entries behind the removed one: taking out 1 of 5 items moves 3 entries down.
    const size_t tail  = static_cast<size_t>(l.count - index - 1);
    std::memmove(l.texts + index, l.texts + index + 1, tail * sizeof(char*));
    std::memmove(l.item_flags + index, l.item_flags + index + 1, tail);
    std::memmove(l.values + index, l.values + index + 1, tail * sizeof(uint64_t));
    --l.count;
    l.texts[l.count]      = nullptr;
    l.item_flags[l.count] = 0;
    l.values[l.count]     = 0;
    if (owned) {
        kovel_free(text, kTag, __LINE__, 0);
        text = nullptr;
    }
    list_box_layout(list);
    return text;
}

void list_box_remove_selected(DialogControl* list) {
    list_box_remove_item(list, list->list.selection);
}

// Items go one by one, so each gets its kUserItemRemoved, and from the end, so no entries have to
// be shifted. Layout waits until the list is empty, unless the caller had suspended the list
// already; then it is left to the caller's own list_box_set_redraw.
void list_box_clear(DialogControl* list) {
    const bool was = suspended(list);
    list->flags |= kListRedrawSuspended;
    while (list->list.count > 0) {
        list_box_remove_item(list, list->list.count - 1);
    }
    if (!was) {
        list_box_set_redraw(list, true);
    }
}

int list_box_get_count(const DialogControl* list) {
    return list->list.count;
}

const char* list_box_get_item_text(const DialogControl* list, int index) {
    return index >= 0 && index < list->list.count ? list->list.texts[index] : nullptr;
}

uint64_t list_box_get_item_data(const DialogControl* list, int index) {
    return index >= 0 && index < list->list.count ? list->list.values[index] : 0;
}

// Returns the value that was there before. An index out of range also gives 0, which cannot be
// told from a stored 0.
uint64_t list_box_set_item_data(DialogControl* list, int index, uint64_t value) {
    if (index < 0 || index >= list->list.count) {
        return 0;
    }
    const uint64_t old       = list->list.values[index];
    list->list.values[index] = value;
    return old;
}

int list_box_get_selection(const DialogControl* list) {
    // The count is asked first because the field can be out of date: a list emptied while
    // suspended keeps its old selection until the next layout.
    return list->list.count == 0 ? kNoItem : list->list.selection;
}

// The selection is changed by the kUserSetValue event and not directly, so the control's handler
// sees the change and may ignore it, as list_box_proc does while the cursor is on some other item.
// kNoItem is allowed and clears the selection.
void list_box_select(DialogControl* list, int index) {
    if (index != kNoItem && (index < 0 || index >= list->list.count)) {
        return;
    }
    control_send_user_event(list, kUserSetValue, static_cast<uint64_t>(index));
    list_box_scroll_into_view(list, index);
}

// Selects the first item that begins with the text, ignoring case, and returns its index: "ab"
// finds "Abbey". A null or empty text matches the first item that is not itself empty.
int list_box_find_prefix(DialogControl* list, const char* text) {
    ListBox&     l = list->list;
    const size_t n = text != nullptr ? std::strlen(text) : 0;
    for (int i = 0; i < l.count; ++i) {
        const char* item = l.texts[i];
        if (item == nullptr || item[0] == 0) {
            continue;
        }
        size_t k = 0;
        while (k < n && item[k] != 0 &&
               std::tolower(static_cast<unsigned char>(item[k])) ==
                   std::tolower(static_cast<unsigned char>(text[k]))) {
            ++k;
        }
        if (k == n) {
            list_box_select(list, i);
            return i;
        }
    }
    // With no match the selection is cleared directly, so no kUserSetValue reaches the handler.
    l.selection   = kNoItem;
    l.cursor_item = kNoItem;
    control_invalidate(list);
    return kNoItem;
}

// While redraw is off, list_box_layout returns at once, so many items can be added at the cost of
// one layout. Turning it on runs the layout that was put off.
void list_box_set_redraw(DialogControl* list, bool on) {
    if (!on) {
        list->flags |= kListRedrawSuspended;
        return;
    }
    list->flags &= ~kListRedrawSuspended;
    list_box_layout(list);
}

// Scrolls by as little as brings the item into view, then tells the bar the new first line.
// kNoItem only clears the bar's part flags and redraws it.
void list_box_scroll_into_view(DialogControl* list, int index) {
    ListBox& l = list->list;
    if (l.scroll_bar != nullptr) {
        l.scroll_bar->flags &= ~kBarPartFlags;
        control_invalidate(l.scroll_bar);
    }
    if (index == kNoItem || index < 0) {
        return;
    }
    if (index < l.first_visible) {
        l.first_visible = static_cast<uint8_t>(index);
    } else if (index >= l.first_visible + l.visible_lines) {
        l.first_visible = static_cast<uint8_t>(std::max(0, index - l.visible_lines + 1));
    }
    control_invalidate(list);
    if (l.scroll_bar != nullptr) {
        control_send_user_event(l.scroll_bar, kUserSetValue, l.first_visible);
    }
}

// Turns a mouse position into an item index. Beyond the rows it answers with a neighbour of the
// cursor item, which lets the drag timer walk the list one item per tick. An empty list gives 0,
// which is no item, so callers check the count themselves.
int list_box_item_at(DialogControl* list, DialogEvent* event) {
    ListBox&             l = list->list;
    const DialogControl* d = dialog_of(list);
    const int            x = event->x - d->rect.left, y = event->y - d->rect.top;
    const int            top  = rows_top(list);
    const int            rows = std::min<int>(l.visible_lines, l.count);
    const int            lh   = line_height(list);
    int                  result;
    if (y < top) {
        list->flags &= ~kListTracking;
        // Above the rows the cursor steps up one item at a time and stops at the first visible
        // one.
        result =
            l.cursor_item != kNoItem && l.cursor_item > l.first_visible ? l.cursor_item - 1 : l.first_visible;
        result = std::max(result, 0);
    } else if (y >= top + rows * lh) {
        list->flags &= ~kListTracking;
        const int last = l.first_visible + std::max(0, rows - 1);
        // Below the rows the first answer is the last visible item, then the one after it: with
        // items 2 to 6 in view and the cursor on 6 of 10, the answer is 7, and the caller scrolls
        // it into view.
        result         = l.cursor_item != kNoItem && l.cursor_item >= last && l.cursor_item + 1 < l.count
                             ? l.cursor_item + 1
                             : last;
    } else {
        // A point 37 below the top with lines of 16 lies in the third row, so with 3 as the first
        // visible item it is item 5.
        result = (y - top) / lh + l.first_visible;
        // A point beside the list still names the row at its height, but does not count as
        // tracking.
        if (x >= list->rect.left && x <= list->rect.right) {
            list->flags |= kListTracking;
        }
    }
    return std::min(result, std::max(0, l.count - 1));
}

// Works out everything that depends on the number of items: visible lines, the limits of selection
// and scrolling, and the bar. The functions that add or remove items end with it; a suspended list
// skips it until redraw is turned on or the list is drawn.
void list_box_layout(DialogControl* list) {
    if (suspended(list) || list->list.texts == nullptr) {
        return;
    }
    ListBox&      l      = list->list;
    const int     lh     = line_height(list);
    const DlgRect closed = list->rect;
    const bool    combo  = list->type == kCtrlComboBox;
    // A combo is measured as if its list were open, so that visible_lines covers the items and not
    // just the closed line. The grown rectangle is temporary; the one saved in closed is put back
    // at the end.
    if (combo) {
        const int extra = lh * l.count;
        if (list->rect.bottom + extra >= rect_height(dialog_of(list)->rect)) {
            list->rect.top = static_cast<int16_t>(list->rect.top - extra);
            l.drop_flags |= 1;
        } else {
            list->rect.bottom = static_cast<int16_t>(list->rect.bottom + extra);
            l.drop_flags &= ~1;
        }
        list->flags &= ~kCtrlDisabled;
    }
    l.visible_lines   = static_cast<uint8_t>(std::min(255, rect_height(list->rect) / lh));
    list->rect.bottom = static_cast<int16_t>(list->rect.top + std::max(lh, l.visible_lines * lh));
    if (l.count > 0) {
        if (l.selection != kNoItem && l.selection >= l.count) {
            // A selection past the end moves to the last item: when 3 items are left, selection 4
            // becomes 2.
            l.selection = static_cast<uint8_t>(l.count - 1);
        }
    } else {
        l.selection = kNoItem;
    }
    // With the cursor back on the selection, the next kUserSetValue is accepted whatever its
    // value.
    l.cursor_item = l.selection;
    // The highest first line that still fills the list: 10 items in 4 lines can scroll to 6.
    l.top_limit   = static_cast<uint8_t>(std::max(0, l.count - l.visible_lines));
    if (l.first_visible > l.top_limit) {
        l.first_visible = l.top_limit;
    }
    // Keeps list_scroll_changed from acting on positions the bar reports while it is being set.
    // The flag was clear on entry, so clearing it afterwards restores the state.
    list->flags |= kListRedrawSuspended;
    sync_scroll_bar(list);
    list->flags &= ~kListRedrawSuspended;
    if (combo) {
        if ((list->flags & kCtrlComboOpen) == 0) {
            list->rect = closed;
        } else {
            list->rect = closed;
        }
    }
    control_invalidate(list);
}

// Null stands for whichever combo is open, and nothing happens if there is none. The whole dialog
// is redrawn because the drop-down covered other controls.
void combo_box_close_list(DialogControl* combo) {
    if (combo == nullptr) {
        combo = open_combo_box;
    }
    if (combo == nullptr) {
        return;
    }
    close_drop_down(combo);
    control_invalidate(dialog_of(combo));
    combo->flags &= ~kListTracking;
}

// --- handlers
// -----------------------------------------------------------------------------------------------
int list_box_proc(DialogControl* c, DialogEvent* event) {
    ListBox&       l   = c->list;
    DialogControl* bar = l.scroll_bar;
    // The range test depends on the mouse events lying next to each other in the order of the
    // event types. Events over the visible bar go to it and never reach the list.
    if (bar != nullptr && (bar->flags & kCtrlVisible) != 0 && event->type >= kEventMouseMove &&
        event->type <= kEventLeftDouble) {
        const DialogControl* d = dialog_of(c);
        const int            x = event->x - d->rect.left, y = event->y - d->rect.top;
        if (x >= bar->rect.left && x <= bar->rect.right && y >= bar->rect.top && y <= bar->rect.bottom) {
            dialog_send_event(bar, event);
            return 1;
        }
    }
    auto inside_rows = [c](const DialogEvent* e) { return on_rows(c, e); };
    switch (event->type) {
        case kEventKeyDown:
        case kEventKeyRepeat: {
            if ((c->flags & kListKeysScroll) != 0) {
                return bar != nullptr ? dialog_send_event(bar, event) : 0;
            }
            const int  s     = l.selection;
            const int  last  = l.count - 1;
            const bool valid = s != kNoItem && s < l.count;
            // Stays -1 when the key is known but the selection cannot move; the key then still
            // counts as handled. Unknown keys return 0.
            int        next  = -1;
            switch (event->key) {
                case 33:
                    if (valid && s != 0) {
                        // A page is one line short of the visible lines, so one row of the old
                        // page stays in view: with 5 lines, item 10 goes to 6. Within the first
                        // page it goes straight to 0.
                        next = s > l.visible_lines ? s - l.visible_lines + 1 : 0;
                    }
                    break;
                case 34:
                    if (valid && s != last) {
                        // The same step downward, 10 to 14, stopping at the last item. With a
                        // single visible line the step would be 0, so the selection goes to the
                        // last item instead.
                        next = s + l.visible_lines - 1 <= last && l.visible_lines > 1
                                   ? s + l.visible_lines - 1
                                   : last;
                    }
                    break;
                case 35:
                    if (l.count > 0) {
                        next = last;
                    }
                    break;
                case 36:
                    if (l.count > 0 && s != 0) {
                        next = 0;
                    }
                    break;
                case 38:
                    if (valid && s > 0) {
                        next = s - 1;
                    }
                    break;
                case 40:
                    if (valid && s < last) {
                        next = s + 1;
                    } else if (!valid && l.count > 0) {
                        // With nothing selected, this key starts at the first item.
                        next = 0;
                    }
                    break;
                default:
                    return 0;
            }
            if (next >= 0) {
                control_send_user_event(c, kUserSetValue, static_cast<uint64_t>(next));
                list_box_scroll_into_view(c, next);
            }
            return 1;
        }
        case kEventMouseMove:
            if (inside_rows(event)) {
                if ((c->flags & kListTracking) == 0) {
                    c->flags |= kListTracking;
                    // Started once on entering the rows; the tracking flag stops later moves from
                    // setting it again. The timer keeps the cursor item moving while the mouse is
                    // still.
                    dialog_set_timer(c, kTimerListDrag, 1, nullptr);
                }
                l.cursor_item = static_cast<uint8_t>(list_box_item_at(c, event));
                control_invalidate(c);
            } else {
                c->flags &= ~kListTracking;
            }
            return 1;
        case kEventLeftDown:
            // The captures bring the release, the moves and the timer here even when the cursor
            // has left the list during the drag.
            control_capture_event(c, kEventLeftUp);
            control_capture_event(c, kEventMouseMove);
            control_capture_event(c, kEventTimer);
            if (inside_rows(event) && l.count > 0) {
                l.cursor_item = static_cast<uint8_t>(list_box_item_at(c, event));
                control_invalidate(c);
                list_box_scroll_into_view(c, l.cursor_item);
            }
            return 1;
        case kEventLeftUp:
            // Moves reach the list once per pass of the message pump, after its clicks: a release that
            // follows a quick drag comes before the moves that led to it, so the item under the release
            // itself is the one chosen.
            if (inside_rows(event) && l.count > 0) {
                l.cursor_item = static_cast<uint8_t>(list_box_item_at(c, event));
            }
            // No event goes out if the choice is the item already selected. A cursor of kNoItem
            // also fails the test, as 255 is above any count.
            if (l.cursor_item != l.selection && l.cursor_item < l.count) {
                control_send_user_event(c, kUserSetValue, l.cursor_item);
            }
            control_release_input(c);
            dialog_kill_timer(c, kTimerListDrag);
            return 1;
        case kEventLeftDouble:
            // A double click on the list acts as a click on the dialog's control flagged
            // kCtrlEnter.
            dialog_click_by_flag(dialog_of(c), kCtrlEnter);
            return 1;
        case kEventUser:
            switch (event->user_code) {
                case kUserDestroy:
                    free_list(c);
                    break;
                case kUserTimer:
                    if (event->value == kTimerListDrag) {
                        // The tick is given the cursor's present position in a copy of the event,
                        // so list_box_item_at can answer as for a move. This is what goes on
                        // scrolling while the button is held below the rows.
                        DialogEvent at = *event;
                        int         x = 0, y = 0;
                        dialog_cursor_position(&x, &y);
                        at.x           = static_cast<int16_t>(x);
                        at.y           = static_cast<int16_t>(y);
                        const int item = list_box_item_at(c, &at);
                        if (item != l.cursor_item && l.count > 0) {
                            l.cursor_item = static_cast<uint8_t>(item);
                            control_invalidate(c);
                            list_box_scroll_into_view(c, item);
                        }
                    }
                    break;
                case kUserOpen:
                    open_list(c);
                    break;
                case kUserSetValue: {
                    const int value = static_cast<int>(event->value & 0xFF);
                    // Taken only if no other item is under the cursor: with selection 2 and cursor
                    // 5, the value 5 is accepted and 3 is ignored. The mask keeps 255, so kNoItem
                    // passes through as no selection.
                    if (l.cursor_item == l.selection || l.cursor_item == value) {
                        l.selection   = static_cast<uint8_t>(value);
                        l.cursor_item = static_cast<uint8_t>(value);
                        control_invalidate(c);
                    }
                    return 1;
                }
                case kUserShow:
                    c->flags |= kCtrlVisible;
                    // Comes after the change of the flag, because sync_scroll_bar reads the list's
                    // visibility to decide on the bar.
                    sync_scroll_bar(c);
                    return 1;
                case kUserHide:
                    c->flags &= ~(kCtrlVisible | kCtrlHovered);
                    sync_scroll_bar(c);
                    return 1;
                default:
                    break;
            }
            return control_common_proc(c, event);
        default:
            return 0;
    }
}

// Adds the drop-down to the list's handling. A press on the closed box opens the list and sets
// opening_press. A release on the box turns that into picking and leaves the list open, while any
// other release picks the item under it, if there is one, and closes the list. In the picking
// state the next press either starts a normal pick or closes the list.
int combo_box_proc(DialogControl* c, DialogEvent* event) {
    ListBox& l = c->list;
    if (picking == c && (event->type == kEventLeftDown || event->type == kEventLeftDouble)) {
        // The click after a click on the box: on an item it picks that item as a press-drag-release
        // would; anywhere else it closes the list and does nothing more.
        picking = nullptr;
        if (!on_rows(c, event)) {
            combo_box_close_list(c);
            // The captures of the opening click are still held at this point, so they and the
            // timer end together with the list.
            control_release_input(c);
            dialog_kill_timer(c, kTimerListDrag);
            return 1;
        }
        DialogEvent press = *event;
        // A second quick click arrives as a double click, which list_box_proc would pass on to the
        // dialog's kCtrlEnter control. As a plain press it leads to the release that picks the
        // item.
        press.type        = kEventLeftDown;
        return list_box_proc(c, &press);
    }
    switch (event->type) {
        case kEventLeftDown: {
            if ((c->flags & kCtrlComboOpen) == 0 && l.count > 0) {
                const bool small = (c->flags & kCtrlVariant) != 0;
                // The rows plus the difference between two artwork heights: 5 lines of 16 with
                // pieces of 20 and 18 grow the rectangle by 82.
                const int  grow  = l.count * line_height(c) +
                                 (small ? skin.small_drop_piece : skin.large_drop) -
                                 (small ? skin.small_box_piece : skin.large_drop_piece);
                if ((l.drop_flags & 1) != 0) {
                    // Only the rectangle moves; closed_top goes on marking the box, and
                    // on_closed_box, the drawing and the close all depend on it.
                    c->rect.top = static_cast<int16_t>(c->rect.top - grow);
                } else {
                    c->rect.bottom = static_cast<int16_t>(c->rect.bottom + grow);
                }
                // The press that opens the list has usually just given the box the focus, which marked
                // its closed size dirty: the grown one must be redrawn all the same.
                control_invalidate(c);
                control_add_dirty_rect(c);
                // Cleared so that the first move over the rows starts the drag timer.
                c->flags &= ~kListTracking;
                c->flags |= kCtrlComboOpen;
                // One drop-down at a time: another open combo closes before this one takes its
                // place in open_combo_box.
                if (open_combo_box != nullptr && open_combo_box != c) {
                    combo_box_close_list(open_combo_box);
                }
                open_combo_box = c;
                opening_press  = c;
            }
            return list_box_proc(c, event);
        }
        case kEventLeftUp: {
            if (opening_press == c && (c->flags & kCtrlComboOpen) != 0 && on_closed_box(c, event)) {
                // A click on the box: the list stays open, its items following the cursor, for the click
                // that picks one.
                opening_press = nullptr;
                picking       = c;
                l.cursor_item = l.selection;
                control_invalidate(c);
                // The next press must arrive here even if it falls outside the combo, so that it
                // can close the list. The captures made by the opening press stay in force, as
                // this path does not release them.
                control_capture_event(c, kEventLeftDown);
                control_capture_event(c, kEventLeftDouble);
                return 1;
            }
            opening_press = nullptr;
            control_invalidate(c);
            // The choice comes before the close, because the rows of a list that opened upward are
            // measured from the grown rectangle.
            const int result = list_box_proc(c, event);
            close_drop_down(c);
            control_invalidate(dialog_of(c));
            return result;
        }
        case kEventLeftDouble:
            return 1;
        case kEventUser:
            switch (event->user_code) {
                case kUserInit:
                    if (l.count == 0) {
                        // An empty combo cannot be used; decide_drop enables it when an item is
                        // added.
                        c->flags |= kCtrlDisabled;
                    }
                    break;
                case kUserLeave:
                    close_drop_down(c);
                    break;
                case kUserOpen: {
                    const int result = list_box_proc(c, event);
                    c->flags |= kCtrlNoFrame;
                    // open_list has sized the rectangle as a list; the box's top is remembered
                    // here and the height reduced to the closed line.
                    l.closed_top   = c->rect.top;
                    c->rect.bottom = static_cast<int16_t>(c->rect.top + line_height(c));
                    return result;
                }
                default:
                    break;
            }
            return list_box_proc(c, event);
        default:
            return list_box_proc(c, event);
    }
}

// --- drawing
// ------------------------------------------------------------------------------------------------
void list_box_draw_item(DialogControl* list, uint8_t index, const DlgRect* row, int x_inset, int y_inset) {
    ListBox& l = list->list;
    if (l.count == 0 || index >= l.count) {
        return;
    }
    const bool small       = (list->flags & kCtrlVariant) != 0;
    const bool highlighted = index == l.cursor_item && (list->flags & kListKeysScroll) == 0;
    const int  frame       = highlighted ? (small ? 56 : 80) : (small ? 53 : 77);
    // Combos carry kCtrlNoFrame from their open event, since combo_box_draw has already drawn the
    // background of their rows.
    if ((list->flags & kCtrlNoFrame) == 0) {
        draw_skin_bar(row->left, row->top, rect_width(*row),
                      small ? skin.small_box_piece : skin.large_box_piece, frame, row, kBlitTransparent);
    }
    // The low four bits of an item's flags name its text colour, with 0 meaning the usual 3. The
    // highlight colour takes precedence.
    const int colour = highlighted ? 4 : ((l.item_flags[index] & 0xF) != 0 ? l.item_flags[index] & 0xF : 3);
    set_classic_text_colour(colour);
    // The text is copied into 256 bytes; one too wide for the row loses whole characters from its end
    // and ends with "...", all within that room.
    char        copy[256];
    const char* text = l.texts[index] != nullptr ? l.texts[index] : "";
    std::strncpy(copy, text, sizeof copy - 1);
    // strncpy writes no terminator when the text fills the space, so the last byte is set by hand.
    copy[sizeof copy - 1] = 0;
    const int room        = rect_width(*row) - x_inset;
    if (classic_text_width(copy) > room) {
        size_t n = std::strlen(copy);
        // Leaves room for the three dots and the terminator: at most 252 bytes of text in the 256.
        n        = std::min(n, sizeof copy - 4);
        for (;;) {
            // Each pass moves the cut back to the start of a character, writes the dots there and
            // measures again. The bytes before the cut are still the original text, so the next,
            // shorter cut can be found in them. At n 0 the dots stand alone and the loop ends,
            // even if they are too wide.
            const char* cut = text_cut_point(copy, copy + n);
            n               = static_cast<size_t>(cut - copy);
            std::memcpy(copy + n, "...", 4);
            if (n == 0 || classic_text_width(copy) <= room) {
                break;
            }
            n = static_cast<size_t>(text_cut_point(copy, copy + n - 1) - copy);
        }
    }
    set_text_format(17);
    draw_text_in(copy, row->left + x_inset, row->top + y_inset, *row);
    set_classic_text_colour(1);
}

void list_box_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    control_select_font(c);
    ListBox& l = c->list;
    // A suspended list may have changed without a layout, so the suspension is lifted for one
    // layout before the rows are drawn and then set again.
    if (suspended(c)) {
        c->flags &= ~kListRedrawSuspended;
        list_box_layout(c);
        c->flags |= kListRedrawSuspended;
    }
    control_update_focus_ring(c);
    if ((c->flags & kCtrlNoFrame) == 0) {
        draw_inset_frame(c, interface_colour((c->flags & kCtrlFocusRing) != 0 ? 16 : 15));
    }
    text_letter_spacing = 1;
    (void)clip;
    const int rows = std::min<int>(l.visible_lines, l.count);
    const int lh   = line_height(c);
    for (int i = 0; i < rows; ++i) {
        // Row edges are inclusive, hence the -1: with lines of 16, the rows cover 0 to 15, 16 to
        // 31 and so on.
        DlgRect row{static_cast<int16_t>(c->rect.left + x), static_cast<int16_t>(c->rect.top + y + i * lh),
                    static_cast<int16_t>(c->rect.right + x),
                    static_cast<int16_t>(c->rect.top + y + (i + 1) * lh - 1)};
        // Called by pointer, so a routine set in place of the default after the open draws the
        // rows here and in an open combo.
        l.draw_item(c, static_cast<uint8_t>(l.first_visible + i), &row, 2, 0);
    }
}

void combo_box_draw(DialogControl* c, int x, int y, const DlgRect* clip) {
    control_select_font(c);
    ListBox&   l     = c->list;
    const bool small = (c->flags & kCtrlVariant) != 0;
    const bool open  = (c->flags & kCtrlComboOpen) != 0;
    const int  lh    = line_height(c);
    // The box is drawn at closed_top, since the rectangle's own top lies at the far end of a list
    // open upward.
    const int  top   = l.closed_top;
    int        arrow, box;
    if (open) {
        arrow = small ? 50 : 74;
        box   = (l.drop_flags & 1) != 0 ? (small ? 44 : 68) : (small ? 47 : 71);
    } else if ((c->flags & kCtrlHovered) != 0) {
        arrow = small ? 51 : 75;
        box   = small ? 56 : 80;
    } else {
        arrow = (c->flags & kCtrlDisabled) != 0 ? (small ? 52 : 76) : (small ? 50 : 74);
        box   = small ? 53 : 77;
    }
    const int arrow_width = small ? skin.small_arrow_width : skin.large_arrow_width;
    draw_skin_bar(c->rect.left + x, top + y, rect_width(c->rect),
                  small ? skin.small_box_piece : skin.large_box_piece, box, clip, kBlitTransparent);
    draw_skin_frame_transparent(arrow, c->rect.right - (arrow_width + 4) + x, top + 4 + y, clip);
    // The drawing reads the text directly, so it needs a valid selection and arrays that exist;
    // otherwise the box stays blank.
    if (l.selection != kNoItem && l.selection < l.count && l.texts != nullptr) {
        set_classic_text_colour((c->flags & kCtrlDisabled) != 0 ? 5 : 3);
        set_text_format(17);
        const DlgRect text_box{static_cast<int16_t>(c->rect.left + x), static_cast<int16_t>(top + y),
                               static_cast<int16_t>(c->rect.right - (arrow_width + 4) + x),
                               static_cast<int16_t>(top + y + lh - 1)};
        draw_text_in(l.texts[l.selection], text_box.left + 4, text_box.top, text_box);
        set_classic_text_colour(1);
    }
    if (!open) {
        return;
    }
    const bool up = (l.drop_flags & 1) != 0;
    for (int i = 0; i < l.count; ++i) {
        // Item 0 is the topmost row in both directions. With the box at 200 and 3 items of 16, the
        // rows start at 152, 168 and 184 going up, and at 216, 232 and 248 going down.
        const int  row_top = up ? top - (l.count - i) * lh : top + (i + 1) * lh;
        DlgRect    row{static_cast<int16_t>(c->rect.left + x), static_cast<int16_t>(row_top + y),
                    static_cast<int16_t>(c->rect.right + x), static_cast<int16_t>(row_top + y + lh - 1)};
        // The row farthest from the box gets the artwork that ends the list: the first item going
        // up, the last going down.
        const bool farthest = up ? i == 0 : i == l.count - 1;
        const int  frame    = farthest ? (up ? (small ? 35 : 59) : (small ? 41 : 65)) : (small ? 38 : 62);
        draw_skin_bar(row.left, row.top, rect_width(row),
                      small ? skin.small_drop_piece : skin.large_drop_piece, frame, clip, kBlitTransparent);
        // Drawn after the row's background, which would otherwise cover the text. Every item is
        // drawn, so first_visible plays no part here.
        l.draw_item(c, static_cast<uint8_t>(i), &row, 4, 0);
    }
}
