#include "console/status.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/input_events.h"
#include "base/local_player.h"
#include "base/tbl.h"
#include "console/StatLB.h"
#include "console/console_events.h"
#include "console/console_state_record.h"
#include "console/minimap_panel.h"
#include "console/statcmd.h"
#include "console/statdata.h"
#include "console/statport.h"
#include "console/statres.h"
#include "console/textbox.h"
#include "console/wirefram.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dialog_open_events.h"
#include "dialogs/dlg.h"
#include "dialogs/game_menu.h"
#include "dialogs/opt_dlgs.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gamedata.h"
#include "map/terrain_view.h"
#include "port/base/port_alloc.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/hd/port_hd_console.h"
#include "port/svc/svc_moddata.h"
#include "port/units/port_big_selection.h"
#include "sprites/gamepics.h"
#include "units/core/CUnitSelect.h"
#include "units/events/unit_events.h"
#include "units/record/CUnit.h"
#include "video/vidblit.h"
#include "world/map_state.h"

namespace {

constexpr const char* kTag                = "status.cpp";
constexpr int         kClassicLayoutWidth = 640;
constexpr uint16_t    kMenuButtonHelpText = 814;  // the menu button's name

// The built-in decoration rectangles of races 0, 1, 2 and the replay console, in screen pixels of the
// 640 x 480 frame; each list ends with x = -1.
ConsoleDecorationRect race0_rects[]  = {{0, 289, 29, 26, nullptr},   {29, 306, 86, 9, nullptr},
                                        {138, 315, 28, 73, nullptr}, {166, 345, 278, 43, nullptr},
                                        {444, 354, 52, 34, nullptr}, {466, 312, 174, 42, nullptr},
                                        {-1, 0, 0, 0, nullptr}};
ConsoleDecorationRect race1_rects[]  = {{0, 293, 23, 22, nullptr},    {138, 315, 28, 52, nullptr},
                                        {138, 367, 358, 21, nullptr}, {444, 354, 52, 13, nullptr},
                                        {466, 325, 174, 29, nullptr}, {-1, 0, 0, 0, nullptr}};
ConsoleDecorationRect race2_rects[]  = {{0, 302, 148, 13, nullptr},
                                        {138, 315, 47, 39, nullptr},
                                        {138, 354, 358, 34, nullptr},
                                        {453, 330, 187, 24, nullptr},
                                        {-1, 0, 0, 0, nullptr}};
ConsoleDecorationRect replay_rects[] = {{0, 293, 23, 22, nullptr},    {23, 312, 115, 4, nullptr},
                                        {138, 315, 122, 52, nullptr}, {138, 367, 358, 22, nullptr},
                                        {260, 352, 236, 15, nullptr}, {466, 325, 174, 29, nullptr},
                                        {612, 305, 28, 20, nullptr},  {-1, 0, 0, 0, nullptr}};

ConsoleDecorationRect* decoration_lists[kConsoleLists] = {race0_rects, race1_rects, race2_rects,
                                                          replay_rects};
ConsoleDecorationRect* builtin_lists[kConsoleLists];
bool                   builtin_lists_kept = false;
int                    decoration_index   = 0;

struct ConsoleState {
    bool                 loaded = false;
    int                  race   = 0;
    CBitmap              picture{};  // alive only during console_load
    bool                 card_dirty      = false;
    bool                 data_dirty      = false;
    bool                 selection_dirty = false;
    DialogControl*       menu_button     = nullptr;
    int                  console_top     = 0;  // first row with any non-zero pixel
    int                  console_opaque  = 0;  // first row after it whose pixels are all non-zero
    std::vector<uint8_t> health_bar_colours;
    std::vector<uint8_t> shape;  // 1 where the console picture has a pixel; its width is shape_width
    int                  shape_width  = 0;
    int                  shape_height = 0;
    int                  asked_x      = -1;  // the last point asked and its answer
    int                  asked_y      = -1;
    bool                 asked_over   = false;
    int                  cover_shape  = 0;  // the picture's cover shape over the screen, 0 while none
    std::vector<uint8_t> hd_mask;           // the picture's rows from console_top on, for the HD console
    int                  surface_x   = -1;  // where the shown pixels stand; negative: at the console's shift
    bool                 taking_skin = false;  // the load tells its race: a skin's picture may be handed over
    // The pieces of a list handed over are being opened: they cut their backgrounds from the picture lent
    // with it, which stands at x 0.
    bool cutting_lent_list = false;
    // The decoration list a spread handed over (its pieces stand at x 0), null while the console's own are
    // in use.
    const ConsoleDecorationRect* lent_list = nullptr;
};

ConsoleState console;

// Where the console's shown pixels (its shape, cover shape and HD mask) stand.
int surface_offset() {
    return console.surface_x >= 0 ? console.surface_x : console_picture_shift();
}

void record_console_edges(const CBitmap& picture) {
    console.console_top    = picture.height;
    console.console_opaque = picture.height;
    console.shape_width    = picture.width;
    console.shape_height   = picture.height;
    console.asked_x        = -1;
    console.shape.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    for (size_t i = 0; i < console.shape.size(); ++i) {
        console.shape[i] = picture.data[i] != 0 ? 1 : 0;
    }
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row  = picture.data + static_cast<size_t>(y) * picture.width;
        const bool     any  = std::any_of(row, row + picture.width, [](uint8_t p) { return p != 0; });
        const bool     full = std::all_of(row, row + picture.width, [](uint8_t p) { return p != 0; });
        if (any && console.console_top == picture.height) {
            console.console_top = y;
        }
        if (full && console.console_top != picture.height) {
            console.console_opaque = y;
            break;
        }
    }
}

// The HD console replaces the classic console's own pixels in an HD frame: it needs the picture's palette
// indexes from its first row with pixels on, where the console stands and which race's console it is.
void register_hd_console() {
    const int width = console.shape_width;
    const int rows  = console.shape_height - console.console_top;
    if (console.hd_mask.empty() || width <= 0 || rows <= 0) {
        set_console_mask(nullptr, 0, 0, 0, -1);
        return;
    }
    // A skin or a HUD design has no HD race console art to draw over it (race -1).
    set_console_mask(console.hd_mask.data(), width, rows, surface_offset(),
                     console_state_record.picture.race);
}

void load_health_bar_colours() {
    // One row of colours: the picture's first row is what the bars read.
    CBitmap bar{};
    load_pcx_image("game\\thpbar.pcx", &bar, nullptr, kTag);
    console.health_bar_colours.assign(bar.data, bar.data + bar.width);
    kovel_free(bar.data, kTag, __LINE__, 0);
}

int decoration_proc(DialogControl* dialog, DialogEvent* event) {
    switch (event->type) {
        case kEventLeftDown:
        case kEventLeftUp:
        case kEventLeftDouble:
        case kEventRightDown:
        case kEventRightUp:
        case kEventRightDouble:
        case kEventMiddleDown:
        case kEventMiddleUp:
        case kEventMiddleDouble:
        case kEventWheelUp:
        case kEventWheelDown:
            return dialog_proc(dialog, event);
        case kEventUser:
            if (event->user_code == kUserInit) {
                dialog->flags |= kCtrlTransparent;
                console_part_copy_background(dialog);
                control_invalidate(dialog);
            }
            return dialog_proc(dialog, event);
        default:
            // Movement and keys belong to the game view under the decoration.
            return 0;
    }
}

// The menu button's context help shows once per entry of the mouse.
bool menu_help_shown = false;

void menu_button_help(DialogControl* control, DialogEvent* event) {
    DialogControl* over = dialog_control_at(dialog_of(control), event);
    if (over != nullptr && over->id == 1) {
        if (!menu_help_shown) {
            menu_help_shown        = true;
            const DialogControl* d = dialog_of(control);
            show_context_help_above(d->rect.left + over->rect.left, d->rect.top + over->rect.top - 1,
                                    stat_txt_string(kMenuButtonHelpText));
        }
    } else if (menu_help_shown) {
        menu_help_shown = false;
        context_help_hide();
    }
}

void draw_menu_button(DialogControl* control, int x_offset, int y_offset, const DlgRect* clip) {
    int frame = static_cast<int>(control->value);
    if ((control->flags & kCtrlDisabled) != 0) {
        frame += 0;
    } else if ((control->flags & kCtrlPressed) != 0) {
        frame += 2;
    } else {
        frame += 1;
    }
    draw_skin_frame(frame, control->rect.left + x_offset, control->rect.top + y_offset, clip, 0);
    if (control->text != nullptr && control->text[0] != '\0') {
        const bool pressed = (control->flags & kCtrlPressed) != 0;
        set_text_format(34);
        control_draw_text(control, x_offset + (pressed ? 0 : 3), y_offset + (pressed ? 0 : 3), clip);
    }
}

int menu_button_dialog_proc(DialogControl* dialog, DialogEvent* event) {
    if (game_paused && !multiplayer_game) {
        return control_common_proc(dialog, event);
    }
    if (event->type == kEventMouseMove) {
        menu_button_help(dialog, event);
    }
    if (event->type == kEventUser && event->user_code == kUserInit) {
        dialog->flags |= kCtrlVariant;
        static const ControlProc handlers[] = {menu_button_proc};
        dialog_set_control_handlers(dialog, handlers, 1);
        console_part_copy_background(dialog);
    }
    return dialog_proc(dialog, event);
}

}  // namespace

// --- loading and freeing --------------------------------------------------------------------------------

bool console_loaded() {
    return console.loaded;
}

int console_race() {
    return console.race;
}

bool console_shape_at(int x, int y) {
    if (console.shape.empty() || y < console.console_top) {
        return false;
    }
    const int column = x - surface_offset();
    // Below the first full row the console covers the whole classic layout.
    if (y >= console.console_opaque && column >= 0 && column < kClassicLayoutWidth &&
        !console_state_record.spread) {
        return true;
    }
    if (x == console.asked_x && y == console.asked_y) {
        return console.asked_over;
    }
    console.asked_x    = x;
    console.asked_y    = y;
    console.asked_over = column >= 0 && column < console.shape_width && y < console.shape_height &&
                         console.shape[static_cast<size_t>(y) * console.shape_width + column] != 0;
    return console.asked_over;
}

void console_follow_layout() {
    if (console.loaded) {
        register_hd_console();
    }
}

int console_cover_shape() {
    return console.cover_shape;
}

bool is_hidden_console_shape(int shape) {
    // The console's rows also go to the game view while the view runs under the console (a mod's full map).
    return console_surface_skipped(shape) ||
           (shape != 0 && shape == console.cover_shape && terrain_view_record.under_console);
}

char console_race_letter() {
    static const char letters[] = {'s', 'v', 'a', 'n'};
    return letters[std::clamp(console.race, 0, 3)];
}

void console_load() {
    // A reload in mid-game (console_reloading) keeps the HUD's per-game state: its events and detectors go
    // on as if the console had stayed.
    if (!console_state_record.reloading) {
        console_set_up_for_game.raise({});
    }
    console_loading.raise({ConsoleLoading::Stage::began});
    const int choice = console_state_record.race_choice;
    // A player of a mod race sees the console look its race names.
    const PortLocalSeat seat{local_player_slot, local_race, replay_playing || saved_game_restoring};
    const int           own = local_race_theme(seat, 0, std::min<int>(local_race, 2));
    console.race            = replay_playing ? kConsoleReplayList : choice >= 0 ? choice : own;
    // The skins hand over their picture for the race as they hear it (console_use_skin); without one the
    // classic picture is loaded.
    console.picture     = {};
    console.taking_skin = true;
    console_loading.raise({ConsoleLoading::Stage::race_chosen, nullptr, 0, 0, console.race});
    console.taking_skin = false;
    if (console.picture.data == nullptr) {
        char name[32];
        std::snprintf(name, sizeof name, "game\\%cconsole.pcx", console_race_letter());
        load_pcx_image(name, &console.picture, nullptr, kTag);
    }
    console_loading.raise({ConsoleLoading::Stage::picture_chosen, console.picture.data, console.picture.width,
                           console.picture.height, console.race});
    console.surface_x = -1;
    record_console_edges(console.picture);
    console.hd_mask.assign(
        console.picture.data + static_cast<size_t>(console.console_top) * console.picture.width,
        console.picture.data + static_cast<size_t>(console.picture.width) * console.picture.height);
    register_hd_console();
    // The picture's opaque pixels hide the game view: they are its cover shape, at the console's place.
    remove_cover_shape(console.cover_shape);
    console.cover_shape = add_cover_shape(console.picture.data, console.picture.width, console.picture.height,
                                          console_picture_shift(), 0);
    load_health_bar_colours();
    console_open_decoration();
    console_portrait_load();
    status_list_open();
    resources_load();
    data_panel_load();
    wireframe_load();
    command_card_load();
    console_open_menu_button();
    text_box_load();
    init_minimap();
    kovel_free(console.picture.data, kTag, __LINE__, 0);
    console.picture = {};
    console.loaded  = true;
    std::memset(console_selection(), 0, sizeof(CUnit*) * kSelectionRoom);
    set_console_shown_unit(nullptr);
    console_mark_dirty();
}

void console_unload() {
    if (!console.loaded) {
        return;
    }
    free_minimap();
    text_box_unload();
    console_close_menu_button();
    wireframe_unload();
    data_panel_unload();
    resources_unload();
    status_list_close();
    command_card_unload();
    console_portrait_unload();
    console_close_decoration();
    context_help_hide();
    free_stat_txt();
    console.loaded = false;
    remove_cover_shape(console.cover_shape);
    console.cover_shape = 0;
    console.health_bar_colours.clear();
    console.hd_mask.clear();
    register_hd_console();
    console.shape.clear();
    console.shape_width  = 0;
    console.shape_height = 0;
    console.asked_x      = -1;
    set_console_shown_unit(nullptr);
    std::memset(console_selection(), 0, sizeof(CUnit*) * kSelectionRoom);
    console_unloaded.raise({});
}

int console_picture_shift() {
    return console.cutting_lent_list ? 0 : console_panel_shift(nullptr);
}

int console_panel_group(const DialogControl* dialog) {
    if (dialog == nullptr) {
        return 0;
    }
    if (dialog == minimap_panel) {
        return 1;
    }
    if (dialog == data_panel_dialog() || dialog == text_box_dialog()) {
        return 2;
    }
    if (dialog == console_portrait_view().dialog || dialog == command_card_dialog() ||
        dialog == console_menu_button_dialog()) {
        return 3;
    }
    return 0;
}

int console_dialog_open_shift(const DialogControl* dialog) {
    if (dialog != nullptr && dialog == resources_dialog()) {
        return 2 * dialog_wide_shift();
    }
    if (dialog != nullptr && dialog == status_list_box) {
        return 0;
    }
    return console_panel_shift(dialog);
}

int console_panel_shift(const DialogControl* dialog) {
    if (!console_state_record.spread) {
        return dialog_wide_shift();
    }
    switch (console_panel_group(dialog)) {
        case 1:
            return console_state_record.spread_left;
        case 2:
            return console_state_record.spread_middle;
        case 3:
            return console_state_record.spread_right;
        default:
            break;
    }
    if (dialog != nullptr && console.lent_list != nullptr) {
        for (const ConsoleDecorationRect* r = console.lent_list; r->x != -1; ++r) {
            if (r->dialog == dialog) {
                return 0;
            }
        }
    }
    return dialog_wide_shift();
}

bool console_use_skin(uint8_t* pixels, int32_t width, int32_t height) {
    if (!console.taking_skin || console.picture.data != nullptr || pixels == nullptr || width <= 0 ||
        height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return false;
    }
    console.picture.width  = static_cast<uint16_t>(width);
    console.picture.height = static_cast<uint16_t>(height);
    console.picture.data   = pixels;
    return true;
}

void console_lend_picture(const uint8_t* pixels, int width, int height) {
    if (pixels == nullptr || width <= 0 || height <= 0) {
        console.picture = {};
        return;
    }
    console.picture.width  = static_cast<uint16_t>(width);
    console.picture.height = static_cast<uint16_t>(height);
    console.picture.data   = const_cast<uint8_t*>(pixels);  // read only: the parts cut from it
}

void console_show_surface(const uint8_t* pixels, int width, int height, int x) {
    if (!console.loaded || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const CBitmap picture{static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                          const_cast<uint8_t*>(pixels)};
    console.surface_x = x;
    record_console_edges(picture);
    console.hd_mask.assign(pixels + static_cast<size_t>(console.console_top) * width,
                           pixels + static_cast<size_t>(width) * height);
    register_hd_console();
    remove_cover_shape(console.cover_shape);
    console.cover_shape = add_cover_shape(pixels, width, height, surface_offset(), 0);
}

void console_part_copy_background(DialogControl* dialog) {
    const int width  = rect_width(dialog->rect);
    const int height = rect_height(dialog->rect);
    if (dialog->picture.data != nullptr && (dialog->flags & kCtrlPictureShared) == 0) {
        kovel_free(dialog->picture.data, kTag, __LINE__, 0);
    }
    dialog->picture.width  = static_cast<uint16_t>(width);
    dialog->picture.height = static_cast<uint16_t>(height);
    dialog->picture.data   = static_cast<uint8_t*>(
        kovel_alloc(static_cast<uint32_t>(std::max(1, width * height)), kTag, __LINE__, 0));
    dialog->flags &= ~kCtrlPictureShared;
    if (clear_console_surface_for_hud(&dialog->picture) || console.picture.data == nullptr) {
        return;  // see-through: a HUD design draws the console, or the picture is gone
    }
    const int sx = dialog->rect.left - console_picture_shift();
    const int sy = dialog->rect.top;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int px = sx + x;
            const int py = sy + y;
            if (px >= 0 && py >= 0 && px < console.picture.width && py < console.picture.height) {
                dialog->picture.data[y * width + x] = console.picture.data[py * console.picture.width + px];
            }
        }
    }
}

// --- the selection copy and the dirty flags -------------------------------------------------------------

void console_mark_dirty() {
    console.card_dirty = true;
    console_portrait_mark_dirty();
    console.data_dirty = true;
    data_panel_mark_dirty();
}

void console_selection_changed() {
    console.selection_dirty = true;
    console_mark_dirty();
}

bool console_card_dirty() {
    return console.card_dirty;
}

void console_clear_card_dirty() {
    console.card_dirty = false;
}

void console_update_selection() {
    const int max  = selection_maximum();
    CUnit**   copy = console_selection();
    std::memset(copy, 0, sizeof(CUnit*) * kSelectionRoom);
    for (int i = 0; i < max; ++i) {
        copy[i] = local_selection_unit(i);
    }
    CUnit* shown = nullptr;
    int    count = 0;
    int    only  = -1;
    for (int i = 0; i < max; ++i) {
        if (copy[i] == nullptr) {
            continue;
        }
        ++count;
        only = i;
        // Ties keep the earlier unit: a later one must be strictly better.
        if (shown == nullptr || selection_leader_better(shown, copy[i])) {
            shown = copy[i];
        }
    }
    if (count == 1 && only != 0) {
        copy[0]    = copy[only];
        copy[only] = nullptr;
    }
    set_console_shown_unit(shown);
    regroup_big_selection();
    if (console.loaded) {
        reset_button_set_choice();
    }
}

void console_update() {
    if (!console.loaded) {
        return;
    }
    if (console.selection_dirty) {
        console_update_selection();
        console.selection_dirty = false;
    }
    console_portrait_refresh();
    command_card_update();
    // The data panel runs its change checks every pass; the dirty flag only forces a rebuild.
    console.data_dirty = false;
    data_panel_update();
}

// --- decoration -----------------------------------------------------------------------------------------

ConsoleDecorationRect* console_decoration_rects(int list) {
    return list >= 0 && list < kConsoleLists ? decoration_lists[list] : nullptr;
}

void console_open_decoration() {
    decoration_index = replay_playing ? kConsoleReplayList : std::clamp(console.race, 0, 2);
    for (ConsoleDecorationRect* r = decoration_lists[decoration_index]; r->x != -1; ++r) {
        DialogControl* d = dialog_load("rez\\statfluf.bin", &load_file_whole, nullptr, kTag, __LINE__);
        // Opening adds the corner to the right and bottom edges, as it does for a root read from its file.
        d->rect.left          = r->x;
        d->rect.top           = r->y;
        d->rect.right         = static_cast<int16_t>(r->width - 1);
        d->rect.bottom        = static_cast<int16_t>(r->height - 1);
        d->dialog.back.width  = static_cast<uint16_t>(r->width);
        d->dialog.back.height = static_cast<uint16_t>(r->height);
        r->dialog             = d;
        // The pieces are cut from the console's surface, which a design leaves see-through: drawn, they
        // would stand as black boxes over the map and take its clicks.
        mark_console_panel(d, true);
        dialog_open(d, decoration_proc);
    }
}

void console_close_decoration() {
    for (ConsoleDecorationRect* r = decoration_lists[decoration_index]; r->x != -1; ++r) {
        if (r->dialog != nullptr) {
            dialog_close(r->dialog);
            r->dialog = nullptr;
        }
    }
}

void console_load_decoration(ConsoleDecorationRect* list, bool reopen) {
    if (!builtin_lists_kept) {
        std::copy(std::begin(decoration_lists), std::end(decoration_lists), std::begin(builtin_lists));
        builtin_lists_kept = true;
    }
    if (reopen) {
        console_close_decoration();
    }
    std::copy(std::begin(builtin_lists), std::end(builtin_lists), std::begin(decoration_lists));
    console.lent_list = list;
    if (list != nullptr) {
        decoration_lists[replay_playing ? kConsoleReplayList : decoration_index] = list;
    }
    if (reopen) {
        console.cutting_lent_list = list != nullptr;
        console_open_decoration();
        console.cutting_lent_list = false;
    }
}

// --- the menu button ------------------------------------------------------------------------------------

void console_open_menu_button() {
    console.menu_button = dialog_load("rez\\stat_f10.bin", &load_file_whole, nullptr, kTag, __LINE__);
    mark_console_panel(console.menu_button, true);
    dialog_open(console.menu_button, menu_button_dialog_proc);
}

void console_close_menu_button() {
    if (console.menu_button != nullptr) {
        dialog_close(console.menu_button);
        console.menu_button = nullptr;
    }
}

DialogControl* console_menu_button_dialog() {
    return console.menu_button;
}

int menu_button_proc(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventMouseMove) {
        menu_button_help(control, event);
    }
    if (event->type == kEventUser) {
        if (event->user_code == kUserInit) {
            control->reserved = 2;  // a button of the kind the framework draws with frames
            control->draw     = draw_menu_button;
        } else if (event->user_code == kUserActivate && control->id == 1) {
            open_game_menu();
            return 1;
        }
    }
    return control_type_proc(control->type)(control, event);
}

bool tips_at_start_enabled() {
    return (classic_options.flags & 0x100) != 0;
}

void toggle_tips_at_start() {
    classic_options.flags ^= 0x100;
}

const uint8_t* console_health_bar_colours(int* count) {
    if (count != nullptr) {
        *count = static_cast<int>(console.health_bar_colours.size());
    }
    return console.health_bar_colours.data();
}

namespace {

// A unit that changed hands shows other panels.
void owner_change_heard(const UnitOwnerChanged&, void*) {
    console_mark_dirty();
}
[[maybe_unused]] const bool kOwnerChangeHeard =
    (unit_owner_changed.listen(UnitOwnerChangedPlace::console, owner_change_heard), true);
// A unit gone, once nothing names it, leaves the panels that showed it.
void removal_heard(const UnitRemoved& removed, void*) {
    if (removed.stage == UnitRemoved::Stage::unlinked) {
        console_mark_dirty();
    }
}
[[maybe_unused]] const bool kRemovalHeard =
    (unit_removed.listen(UnitRemovedPlace::console, removal_heard), true);
// A new selection is copied now and its panels rebuilt in the next update.
void selection_heard(const SelectionChanged& change, void*) {
    if (change.kind == SelectionChanged::Kind::replaced) {
        console_update_selection();
        console_selection_changed();
    }
}
[[maybe_unused]] const bool kSelectionHeard =
    (selection_changed.listen(SelectionChangedPlace::console, selection_heard), true);

}  // namespace
