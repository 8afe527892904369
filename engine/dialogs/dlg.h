// The classic dialog framework: dialogs read from rez\*.bin files as a root and a chain of typed controls,
// each control with an event handler and a draw routine.
//
// A dialog lives in one block: the root first, then its controls, its animation elements and a copy of the
// file that its texts point into. Opening puts it at the front of the open list; input goes from the newest
// dialog to the oldest, and a modal run pumps messages and refreshes the screen until its dialog leaves the
// open list. Controls draw into their dialog's back buffer, which the refresh copies onto the screen inside
// the dirty rectangles only. Everything here runs on the main thread; the lists are not locked.
//
// Handlers may close dialogs and kill timers while they run: the dispatch and the timer poll re-check what
// they hold after each call, so that a handler never leaves them walking freed records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/input_events.h"
#include "base/ui_clock.h"
#include "sprites/grp.h"
#include "video/font.h"
#include "video/vidblit.h"

// --- control types, flags, events
// ---------------------------------------------------------------------------
enum ControlType : uint16_t {
    kCtrlDialog         = 0,
    kCtrlDefaultButton  = 1,
    kCtrlButton         = 2,
    kCtrlOptionButton   = 3,
    kCtrlCheckBox       = 4,
    kCtrlImage          = 5,
    kCtrlHScrollBar     = 6,
    kCtrlVScrollBar     = 7,
    kCtrlEditBox        = 8,
    kCtrlLabelLeft      = 9,
    kCtrlLabelCenter    = 10,
    kCtrlLabelRight     = 11,
    kCtrlListBox        = 12,
    kCtrlComboBox       = 13,
    kCtrlAnimatedButton = 14,
    kControlTypeCount   = 15,
};

inline constexpr uint32_t kCtrlDirty           = 0x1;
inline constexpr uint32_t kCtrlDisabled        = 0x2;
inline constexpr uint32_t kCtrlOwnsBlock       = 0x4;
inline constexpr uint32_t kCtrlVisible         = 0x8;
inline constexpr uint32_t kCtrlTakesInput      = 0x10;
inline constexpr uint32_t kCtrlPictureShared   = 0x20;
inline constexpr uint32_t kCtrlEscape          = 0x40;
inline constexpr uint32_t kCtrlHovered         = 0x80;
inline constexpr uint32_t kCtrlKeyHotkey       = 0x100;
inline constexpr uint32_t kCtrlLetterHotkey    = 0x200;
inline constexpr uint32_t kCtrlFontSmall       = 0x400;
inline constexpr uint32_t kCtrlFontLarge       = 0x800;
inline constexpr uint32_t kCtrlFocusRing       = 0x1000;
inline constexpr uint32_t kCtrlTransparent     = 0x2000;
inline constexpr uint32_t kCtrlFontBold        = 0x4000;
inline constexpr uint32_t kCtrlTightText       = 0x10000;
inline constexpr uint32_t kCtrlNoFrame         = 0x20000;
inline constexpr uint32_t kCtrlBlend           = 0x40000;
inline constexpr uint32_t kCtrlEnter           = 0x80000;
inline constexpr uint32_t kCtrlComboOpen       = 0x100000;
inline constexpr uint32_t kCtrlBlendSecond     = 0x2000000;
inline constexpr uint32_t kCtrlOpening         = 0x4000000;
inline constexpr uint32_t kCtrlComposed        = 0x8000000;
inline constexpr uint32_t kCtrlBackground      = 0x10000000;
inline constexpr uint32_t kCtrlVariant         = 0x20000000;  // by type: see the file format
inline constexpr uint32_t kCtrlPressed         = 0x40000000;
inline constexpr uint32_t kCtrlModal           = 0x80000000;
inline constexpr uint32_t kCtrlFontFlags       = kCtrlFontSmall | kCtrlFontLarge | kCtrlFontBold;
inline constexpr uint32_t kListTracking        = 0x40000000;
inline constexpr uint32_t kListKeysScroll      = 0x10000000;
inline constexpr uint32_t kListRedrawSuspended = 0x80000000;

inline constexpr uint16_t kEventUser = 14;

enum UserCode : uint32_t {
    kUserInit        = 0,
    kUserDestroy     = 1,
    kUserActivate    = 2,
    kUserClick       = 3,
    kUserQuery       = 4,
    kUserGainFocus   = 5,
    kUserLeave       = 6,
    kUserBeforeOpen  = 7,
    kUserTimer       = 8,
    kUserHover       = 9,
    kUserOpen        = 10,
    kUserSetValue    = 11,
    kUserItemRemoved = 12,
    kUserShow        = 13,
    kUserHide        = 14,
    kUserStepBack    = 15,
    kUserStepForward = 16,
};

inline constexpr uint16_t kKeyFlagShift  = 0x3;
inline constexpr uint16_t kKeyFlagAlt    = 0x8;
inline constexpr uint16_t kKeyFlagRepeat = 0x100;

inline constexpr int16_t kIdDefault = -2;
inline constexpr int16_t kIdCancel  = -3;
inline constexpr int16_t kIdNoInput = -1;

// Timer ids the framework uses itself.
inline constexpr uint16_t kTimerCaret     = 2;
inline constexpr uint16_t kTimerAppear    = 12;
inline constexpr uint16_t kTimerListDrag  = 43;
inline constexpr uint16_t kTimerAnimation = 72;

// --- records
// ------------------------------------------------------------------------------------------------
struct DialogControl;

// Inclusive rectangle.
struct DlgRect {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

using ControlProc   = int (*)(DialogControl* control, DialogEvent* event);
using ControlDraw   = void (*)(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip);
using ListItemDraw  = void (*)(DialogControl* list, uint8_t index, const DlgRect* row, int x_inset,
                              int y_inset);
using ScrollChanged = void (*)(DialogControl* owner, int position, int maximum, int extra);

struct DialogOverlay {
    DialogOverlay* next;
    uint32_t       flags;
    uint16_t       level;
    const char*    file;
    void*          video;
    int16_t        x;
    int16_t        y;
    CBitmap        picture;
};

inline constexpr uint32_t kOverlayFades       = 0x1;
inline constexpr uint32_t kOverlayRestsLow    = 0x2;
inline constexpr uint32_t kOverlayVideoFlag   = 0x4;
inline constexpr uint32_t kOverlayHoverOnly   = 0x8;
inline constexpr uint32_t kOverlayTransparent = 0x10;

struct DialogArea {
    CBitmap        back;
    DialogControl* focus;
    DialogControl* first_child;
    DialogControl* hover;
    void (*update)(DialogControl* dialog);
    uint32_t copied[2];
};

// The list of a list or combo box: at most 254 items; 255 stands for no item everywhere.
inline constexpr uint8_t kListCapacity = 254;
inline constexpr uint8_t kNoItem       = 255;
inline constexpr uint8_t kItemOwnsText = 0x10;

struct ListBox {
    DialogControl* scroll_bar;
    char**         texts;
    uint8_t*       item_flags;
    uint64_t*      values;
    uint8_t        count;
    uint8_t        capacity;
    uint8_t        selection;
    uint8_t        line_height;
    uint8_t        visible_lines;
    uint8_t        top_limit;
    uint8_t        drop_flags;  // bit 0: the combo's list opens upward
    uint8_t        first_visible;
    uint8_t        cursor_item;
    int16_t        closed_top;
    ListItemDraw   draw_item;
};

struct ScrollBarState {
    ScrollChanged changed;
    int16_t       position;
    int16_t       minimum;
    int16_t       maximum;
    int16_t       drag_value;
    uint32_t      pressed_part;
    uint8_t       page_step;
    uint8_t       repeat_countdown;
    uint8_t       thumb_frame;
    uint8_t       tick_step;
    int16_t       drag_offset;
};

inline constexpr uint32_t kBarFirstArrow  = 0x40000000;
inline constexpr uint32_t kBarSecondArrow = 0x20000000;
inline constexpr uint32_t kBarThumb       = 0x80000000;
inline constexpr uint32_t kBarTrackBefore = 0x8000000;
inline constexpr uint32_t kBarTrackAfter  = 0x4000000;
inline constexpr uint32_t kBarPartFlags =
    kBarFirstArrow | kBarSecondArrow | kBarThumb | kBarTrackBefore | kBarTrackAfter;

struct EditState {
    uint8_t state;  // bit 0 layout wanted, bit 4 insert mode; the high nibble is the text colour
    uint8_t view_start;
    uint8_t margin_x;
    uint8_t margin_y;
    int16_t visible_width;
    uint8_t typing;
    uint8_t caret;
};

struct AnimatedArea {
    DlgRect        hit;
    void*          video;
    int16_t        hover_level;
    DialogOverlay* first;
    DlgRect        text_rect;
    uint8_t        text_format;
};

// What a dialog is to the console above the dialogs, which marks each of its panels and decoration pieces as
// it makes them: the dialogs draw the console's dialogs under the others, and pass by those a HUD design
// draws in the console's place while one does.
enum class ConsolePart : uint8_t {
    none,       // not the console's
    panel,      // the console's, which a design never draws (the text box keeps its input)
    hud_panel,  // the console's, which a design drawing the console stands for
};

struct DialogControl {
    DialogControl* next;
    DlgRect        rect;
    CBitmap        picture;
    char*          text;
    uint32_t       flags;
    uint16_t       reserved;
    uint16_t       appear_delay;
    int16_t        id;
    uint16_t       type;
    uint16_t       frame_base;
    void*          user;
    ControlProc    handler;
    ControlDraw    draw;
    DialogControl* parent;
    union {
        DialogArea     dialog;
        uint32_t       value;
        EditState      edit;
        ListBox        list;
        ScrollBarState bar;
        AnimatedArea   anim;
    };
    ConsolePart console_part;  // none (0) until the console marks it
};

// What the console above the dialogs keeps here of its dialogs: whether a HUD design draws the console for
// this game (set as the console loads and unloads), and the console dialog the HUD feeds an event to at this
// moment (set around each one, null between them), which takes that event and draws as the classic
// console's.
struct ConsoleDialogRecord {
    bool                 hud_design_active = false;  // its surface is see-through, its hud_panel dialogs pass
    const DialogControl* hud_fed_dialog    = nullptr;
};
extern ConsoleDialogRecord console_dialog_record;
// console_panel: `dialog` is one of the console's panels or decoration pieces, whether or not a HUD design
// draws it.
inline bool console_panel(const DialogControl* dialog) {
    return dialog != nullptr && dialog->console_part != ConsolePart::none;
}
// console_panel_skipped: a HUD design draws `dialog` in the console's place and the HUD is not feeding it an
// event: input and the classic drawing pass it by.
inline bool console_panel_skipped(const DialogControl* dialog) {
    return dialog != nullptr && dialog->console_part == ConsolePart::hud_panel &&
           console_dialog_record.hud_design_active && dialog != console_dialog_record.hud_fed_dialog;
}

// The dialog a control belongs to (the control itself for a root).
inline DialogControl* dialog_of(DialogControl* control) {
    return control->parent != nullptr ? control->parent : control;
}

// --- loading
// ------------------------------------------------------------------------------------------------
using DialogFileLoader    = void* (*)(const char* name, void* buffer, uint32_t* size, int32_t tag_line);
using DialogPictureLoader = void (*)(const char* name, CBitmap* bitmap, void* palette, const char* tag);

/*
 dialog_load: the dialog of a rez\*.bin file in one block (the root, its controls, its elements, the file's
 copy). Null only when the loader answers null; a malformed file ends the program with its reason.
*/
DialogControl* dialog_load(const char* name, DialogFileLoader loader, DialogPictureLoader pictures,
                           const char* tag, int32_t line);
// dialog_load_bytes: the same over a file already read into a block of the tagged allocator (taken over).
DialogControl* dialog_load_bytes(void* block, DialogPictureLoader pictures, const char* tag);
// The default handler and draw routine of a control type; null past type 14.
ControlProc    control_type_proc(uint16_t type);
ControlDraw    control_type_draw(uint16_t type);
void           dialog_set_control_handlers(DialogControl* dialog, const ControlProc* table, int count);
DialogControl* dialog_find_control(DialogControl* control, int id);
void dialog_for_each_control(DialogControl* control, void* value, void (*function)(DialogControl*, void*));
int  dialog_find_first(DialogControl* control, void* data, int (*test)(DialogControl*, void*));
extern DialogControl* dialog_found_control;

// --- running dialogs
// ----------------------------------------------------------------------------------------
void    dialog_open(DialogControl* dialog, ControlProc handler);
int16_t dialog_run_modal(DialogControl* dialog, ControlProc handler);
// dialog_close: closes an open dialog; one that is not open is left alone.
void dialog_close(DialogControl* dialog);
int  dialogs_dispatch_input(DialogEvent* event);
bool dialog_is_open(const DialogControl* dialog);
// The open dialogs, newest first.
DialogControl* first_open_dialog();
DialogControl* next_open_dialog(const DialogControl* dialog);

extern int16_t dialog_result;
extern int     open_dialog_count;
extern void (*dialog_idle_hook)(DialogControl* dialog);
// take_dialog_closed_flag: whether a dialog closed since the last call; the flag is cleared.
bool take_dialog_closed_flag();

// The millisecond clock of timers, clicks and animations, dialog_ticks and set_dialog_clock, is
// base/ui_clock.h's.

// --- events to controls
// -------------------------------------------------------------------------------------
int  dialog_send_event(DialogControl* control, DialogEvent* event);
int  control_send_user_event(DialogControl* control, uint32_t code, uint64_t value);
void control_set_value(DialogControl* control, uint64_t value);
void control_show(DialogControl* control);
void control_hide(DialogControl* control);
void control_set_visible(DialogControl* control, bool shown);
void control_disable(DialogControl* control);
void control_enable(DialogControl* control);
void control_set_disabled(DialogControl* control, bool disabled);
void control_set_text(DialogControl* control, char* text);
// control_get_text: copies the text into a buffer of size bytes, always ended with a NUL.
void           control_get_text(const DialogControl* control, char* buffer, size_t size);
bool           control_takes_input(const DialogControl* control);
bool           control_focusable(const DialogControl* control);
int            dialog_click_by_id(DialogControl* dialog, int id);
int            dialog_click_by_flag(DialogControl* dialog, uint32_t flags);
void           dialog_set_focus(DialogControl* control);
int            dialog_focus_step(DialogControl* dialog, DialogControl* (*step)(DialogControl*));
DialogControl* next_control_wrapping(DialogControl* control);
DialogControl* previous_control_wrapping(DialogControl* control);
DialogControl* dialog_control_at(DialogControl* dialog, DialogEvent* event);
void           dialog_update_hover(DialogControl* dialog, DialogEvent* event);
void           dialog_set_hover(DialogControl* dialog, DialogControl* control);
void           control_capture_event(DialogControl* control, int type);
void           dialog_release_captures();
void           control_release_input(DialogControl* control);
DialogControl* captured_control(int type);
void           control_queue_click(DialogControl* control);
void           dialog_play_sound(int code);
void           set_dialog_sound_hook(void (*hook)(int code));
int            dialog_proc(DialogControl* dialog, DialogEvent* event);
int            control_common_proc(DialogControl* control, DialogEvent* event);
void           dialogs_invalidate_all();
// The cursor position that the framework last saw in an event.
void dialog_cursor_position(int* x, int* y);

// --- timers
// -------------------------------------------------------------------------------------------------
using TimerCallback = void (*)(DialogControl* control, uint16_t id);
struct DialogTimer {
    DialogTimer*   next;
    TimerCallback  callback;
    DialogControl* control;
    uint32_t       start;
    uint32_t       interval;
    uint16_t       id;
};
DialogTimer* dialog_set_timer(DialogControl* control, uint16_t id, uint32_t interval, TimerCallback callback);
void         dialog_kill_timer(DialogControl* control, uint16_t id);
void         dialog_kill_timers(DialogControl* control);
void         dialog_poll_timers();
bool         dialog_timer_exists(const DialogControl* control, uint16_t id);

// --- other
// --------------------------------------------------------------------------------------------------
void clip_cursor_to_rect(const KovelRect* rect);
// The rectangle last asked for (whole rectangle kept while the window is inactive); none when free.
bool        clipped_cursor_rect(KovelRect* out);
const void* builtin_accelerator_table(int id, uint32_t* size);
// Frees every open dialog and all framework state: for the end of the program and for tests.
void dialogs_reset();

// --- drawing (see dlgdraw.cpp)
// ------------------------------------------------------------------------------
struct DialogSkin {
    char        name[260];
    GrpHeader*  frames;
    uint8_t     option_box;
    uint8_t     check_box;
    uint8_t     left_arrow_width, left_arrow_height;
    uint8_t     up_arrow_width, up_arrow_height;
    uint8_t     vtrack_piece, htrack_piece;
    uint8_t     thumb_width, thumb_height;
    uint8_t     small_line, small_box_piece, small_drop_piece, small_arrow_width;
    uint8_t     large_box_piece, large_drop_piece, large_drop, large_arrow_width;
    uint8_t     slider_piece, slider_thumb_width, slider_thumb_height, slider_tick_width;
    uint8_t     wide_piece;
    uint8_t     progress_piece;
    DialogSkin* next;
};
extern DialogSkin skin;  // the current measures

using SkinFrameLoader = GrpHeader* (*)(const char* name, const char* tag, int32_t line);

void refresh_screen();
void dialogs_init();
// dialog_layer_setup: the dialog layer over the whole screen (dialogs_init without its exit callback).
void dialog_layer_setup();
void dialogs_exit(uint8_t exit_code);
void dialog_layer_draw(void* user, const LayerArea* area);
void control_invalidate(DialogControl* control);
void control_add_dirty_rect(DialogControl* control);
void dialog_mark_rect_dirty(const DlgRect& rect);
// The dirty region's pieces (right and bottom exclusive), at most room of them; the count copied.
uint32_t dialog_dirty_rects(KovelRect* out, uint32_t room);
void     screen_rect_to_cells(DlgRect* rect);
void     mark_cursor_area_dirty();
// set_dialog_background: the picture dialogs of the background flag are drawn into; null gives back the
// default, the screen itself.
void           set_dialog_background(CBitmap* bitmap);
const CBitmap* dialog_background();
void           set_dialog_blend_levels(const uint8_t levels[2]);
DialogSkin*    dialog_skin_load(const char* name, SkinFrameLoader loader, const char* tag, int32_t line);
// dialog_skin_from_frames: a skin over frames already loaded (taken over).
DialogSkin* dialog_skin_from_frames(const char* name, GrpHeader* frames);
void        dialog_skin_select(DialogSkin* entry);
void        dialog_skin_free_frames(DialogSkin* entry);
void        control_select_font(const DialogControl* control);
void        control_set_font_large(DialogControl* control);
void        control_set_font_default(DialogControl* control);
void        control_draw_text(DialogControl* control, int x_offset, int y_offset, const DlgRect* box);
// draw_text_in: a text in the current font and colour at x, y inside a box of the target, with the text
// format set (the clip of the control being drawn applies).
void draw_text_in(const char* text, int x, int y, const DlgRect& box);
void control_update_focus_ring(DialogControl* control);
bool control_is_default_target(const DialogControl* control);
void control_draw_focus_ring(DialogControl* control, const DlgRect* clip, uint8_t colour);
void draw_skin_frame(int frame, int x, int y, const DlgRect* clip, int mode);
void draw_skin_frame_transparent(int frame, int x, int y, const DlgRect* clip);
void draw_skin_bar(int x, int y, int width, int piece, int first_frame, const DlgRect* clip, int mode);
void draw_skin_progress_bar(const DlgRect* rect, uint32_t total, uint32_t done);
void draw_bitmap_clipped(const CBitmap* bitmap, int x, int y, const DlgRect* clip, uint32_t flags);
void draw_filled_rows(int x, int y, int width, int count);
void draw_line_to(int x, int y);
void draw_move_to(int x, int y);
void draw_inset_frame(DialogControl* control, uint8_t colour);
void draw_rect_in(const DlgRect& rect, uint8_t colour);
// blit_bitmap: a source rectangle of a bitmap onto the current target (modes: 0 copy, 1 colour 0
// transparent, 3 translucent by level, 4 blend setting 1, 5 blend setting 2).
enum BlitMode : int {
    kBlitCopy        = 0,
    kBlitTransparent = 1,
    kBlitLevel       = 3,
    kBlitSetting1    = 4,
    kBlitSetting2    = 5
};
void blit_bitmap(const CBitmap* source, int src_x, int src_y, int width, int height, int x, int y, int mode,
                 int level);
// The target that controls draw on: a dialog's back buffer while it is drawn.
extern CBitmap* dialog_target;
void            set_text_format(uint8_t format);
// The extent of the last drawn text (inclusive).
DlgRect last_text_extent();
// The interface colour i of the palette table.
uint8_t interface_colour(int i);
// The dialog's width and height on the screen.
inline int rect_width(const DlgRect& r) {
    return r.right - r.left + 1;
}
inline int rect_height(const DlgRect& r) {
    return r.bottom - r.top + 1;
}
// A combo box whose drop-down is open, or none.
extern DialogControl* open_combo_box;

// --- control types
// ------------------------------------------------------------------------------------------
int  button_proc(DialogControl* control, DialogEvent* event);
int  button_common_proc(DialogControl* control, DialogEvent* event);
void button_track_press(DialogControl* control, DialogEvent* event);
void button_release(DialogControl* control);
int  checkbox_proc(DialogControl* control, DialogEvent* event);
int  option_button_proc(DialogControl* control, DialogEvent* event);
void option_button_select(DialogControl* control);
int  image_proc(DialogControl* control, DialogEvent* event);
int  label_proc(DialogControl* control, DialogEvent* event);
int  animated_button_proc(DialogControl* control, DialogEvent* event);
int  animated_button_plain_proc(DialogControl* control, DialogEvent* event);
int  animated_button_overlay_proc(DialogControl* control, DialogEvent* event);
void animated_button_step(DialogControl* control, uint16_t id);
void dialog_start_animations(DialogControl* dialog);
void dialog_stop_animations(DialogControl* dialog);
void button_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void option_button_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void checkbox_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void image_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void dialog_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void label_left_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void label_center_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void label_right_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void animated_button_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void animated_button_text_draw(DialogControl* c, int x, int y, const DlgRect* clip);

int  edit_box_proc(DialogControl* control, DialogEvent* event);
void edit_box_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void edit_box_set_text(DialogControl* control, const char* text);
void edit_box_set_colour(DialogControl* control, int colour);
void edit_box_insert_char(DialogControl* control, uint8_t byte);
void edit_box_delete_char(DialogControl* control, bool after_caret);
int  korean_byte_kind(const char* text, int index);

int         list_box_add_item(DialogControl* list, const char* text, uint8_t flags);
void        list_box_insert_item(DialogControl* list, int index, const char* text, uint8_t flags);
char*       list_box_remove_item(DialogControl* list, int index);
void        list_box_remove_selected(DialogControl* list);
void        list_box_clear(DialogControl* list);
int         list_box_get_count(const DialogControl* list);
const char* list_box_get_item_text(const DialogControl* list, int index);
uint64_t    list_box_get_item_data(const DialogControl* list, int index);
uint64_t    list_box_set_item_data(DialogControl* list, int index, uint64_t value);
int         list_box_get_selection(const DialogControl* list);
void        list_box_select(DialogControl* list, int index);
int         list_box_find_prefix(DialogControl* list, const char* text);
void        list_box_set_redraw(DialogControl* list, bool on);
void        list_box_scroll_into_view(DialogControl* list, int index);
int         list_box_item_at(DialogControl* list, DialogEvent* event);
void        list_box_layout(DialogControl* list);
void        combo_box_close_list(DialogControl* combo);
int         list_box_proc(DialogControl* control, DialogEvent* event);
int         combo_box_proc(DialogControl* control, DialogEvent* event);
void        list_box_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void        combo_box_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void list_box_draw_item(DialogControl* list, uint8_t index, const DlgRect* row, int x_inset, int y_inset);

DialogControl* scroll_bar_create(DialogControl* dialog, ScrollChanged changed, uint16_t type, int length);
int            scroll_bar_get_pos(const DialogControl* bar);
void           scroll_bar_set_steps(DialogControl* bar, int page_step, int tick_step);
void           scroll_bar_set_range(DialogControl* bar, int minimum, int maximum, int extra);
void           scroll_bar_set_pos(DialogControl* bar, int value);
int            scroll_bar_part_at(DialogControl* bar, DialogEvent* event);
int            scroll_bar_thumb_offset(DialogControl* bar);
int            scroll_bar_track_length(DialogControl* bar);
void           scroll_bar_drag(DialogControl* bar, DialogEvent* event);
int            scroll_bar_proc(DialogControl* control, DialogEvent* event);
void           hscroll_bar_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void           vscroll_bar_draw(DialogControl* c, int x, int y, const DlgRect* clip);
void           slider_draw(DialogControl* c, int x, int y, const DlgRect* clip);
