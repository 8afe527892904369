/*
 * Lets the player choose a site for a building: a box follows the mouse in whole tiles, its cells
 * coloured by the site check, and a click on a fine site sends the build command.
 * begin_building_placement fills one shared record, update_placement_box renews its tile, cells
 * and result, placement_click or end_building_placement acts on them, and
 * finish_building_placement takes everything down. Slot 1 holds the building being placed and slot
 * 0 the unit that makes it when it is an add-on, each drawn through its own screen layer.
 * play_mode.placing tells whether a placement is running.
 */
#include "console/placebox.h"

#include <algorithm>
#include <cstring>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "base/local_player.h"
#include "base/network_texts.h"
#include "console/cur.h"
#include "console/msglines.h"
#include "console/statbtn.h"
#include "console/status.h"
#include "console/textbox.h"
#include "dialogs/dlg.h"
#include "game/UnitSounds.h"
#include "game/game_input.h"
#include "game/play_mode.h"
#include "game/victory.h"
#include "map/view_services.h"
#include "net/TurnBuffer.h"
#include "sprites/CImage.h"
#include "sprites/CSprite.h"
#include "sprites/grp.h"
#include "sprites/grpblit.h"
#include "sprites/unit_links.h"
#include "units/core/CUnitDisplay.h"
#include "units/core/CUnitOrders.h"
#include "units/core/CUnitQueries.h"
#include "units/core/CUnitRequirements.h"
#include "units/core/CUnitSelect.h"
#include "units/economy/CUnitBuildSite.h"
#include "units/economy/CUnitProduction.h"
#include "units/events/unit_events.h"
#include "units/mods/RaceRules.h"
#include "units/races/CUnitAurelic.h"
#include "units/record/CUnit.h"
#include "units/record/PlayerTables.h"
#include "units/record/UnitsDat.h"
#include "units/tech/TechState.h"
#include "video/cacheblit.h"
#include "video/game_view_record.h"
#include "video/vidblit.h"
#include "world/map_state.h"

namespace {

constexpr char     kTag[]              = "placebox.cpp";
constexpr int      kTile               = 32;
constexpr uint16_t kPlacementCard      = 230;
constexpr uint16_t kOwnCard            = 228;
constexpr int      kPlacementPrompt    = 64;   // network text: the prompt while placing
constexpr int      kLandingRefusedText = 863;  // game text: a landing on a blocked site
constexpr uint8_t  kNoOwner            = 255;
constexpr int      kFineCellColour     = 19;
constexpr int      kRefusedCellColour  = 20;
constexpr int      kPsionicRace        = 2;
constexpr int      kGeyserType         = 188;

// cells holds the codes of the latest site check and drawn the codes already painted into the
// picture; draw_placement_grid repaints just where the two differ.
struct PlacementSlot {
    uint16_t type = kPlacementNoneType;
    CBitmap  picture{};
    uint8_t  cells[kPlacementCells]{};
    uint8_t  drawn[kPlacementCells]{};
};

// A result of 0 means the site is fine; any other value is a refusal code that report_refusal can
// turn into a text. owner stays kNoOwner when no unit was shown at the start.
struct Placement {
    int             marker_count = 0;
    PlacementMarker markers[kMaxPlacementMarkers]{};
    uint8_t         order        = 0;
    bool            addon        = false;
    uint8_t         owner        = kNoOwner;
    int16_t         tile_x       = 0;
    int16_t         tile_y       = 0;
    int             result       = 0;
    bool            shows_fields = false;  // the placement switched the power fields on
    int             cells_drawn  = 0;
    PlacementSlot   slots[kPlacementSlots];
};
Placement placement;

int layer_of(int slot) {
    return slot == 1 ? kPlacementLayer : kAddonBuilderLayer;
}

// Multiples of 32 stay as they are: 64 gives 64, 65 gives 96 and 0 gives 0.
int round_up_to_tiles(int n) {
    return (n + kTile - 1) / kTile * kTile;
}

bool is_addon_type(int type) {
    return type >= 0 && type < kUnitTypeRoom && (units_dat.flags[type] & kTypeAddon) != 0;
}

// The psionic group is tested first, so it wins for a type in both groups; a type outside the
// table has no groups and gives 0.
int race_of_type(int type) {
    const uint8_t groups = type >= 0 && type < kUnitTypeRoom ? units_dat.group_flags[type] : 0;
    if ((groups & kGroupPsionic) != 0) {
        return 2;
    }
    return (groups & kGroupHuman) != 0 ? 1 : 0;
}

// The picture the type shows while it is built: a type without a construction image is built in its own.
const GrpHeader* construction_picture(int type) {
    if (type < 0 || type >= kUnitTypeRoom) {
        return nullptr;
    }
    const int image = unit_type_image(type, true);
    return image >= 0 && image < kClassicImageCount ? image_grps[image] : nullptr;
}

void draw_slot_layer(void* user, const LayerArea*) {
    const auto* slot  = static_cast<const PlacementSlot*>(user);
    // The layer hands back just the slot pointer, so its address tells which layer's position to
    // use. This relies on the slots never moving: resetting the record assigns it in place.
    const int   index = slot == &placement.slots[1] ? 1 : 0;
    const auto& layer = screen_layers[layer_of(index)];
    draw_bitmap_transparent(&slot->picture, layer.x, layer.y);
}

void free_slot_picture(PlacementSlot& slot) {
    free_bitmap_pixels(&slot.picture, kTag, __LINE__);
    // Emptying the record drops the freed pixel pointer, so that nothing can draw from it or free
    // it a second time.
    slot.picture = {};
}

// The slot's picture: the larger of the footprint and the building's picture frame, in whole tiles, with
// frame 0 of its construction image in the drawing player's colours, centred over the footprint.
void prepare_slot(int index, int type, int colour_player) {
    PlacementSlot& slot = placement.slots[index];
    // The old pixels go first, since the allocation below overwrites the only pointer to them.
    free_slot_picture(slot);
    slot.type                    = static_cast<uint16_t>(type);
    const UnitPlacementBox box   = unit_placement_box(type);
    const GrpHeader*       grp   = construction_picture(type);
    const int              grp_w = grp != nullptr ? grp->width : 0;
    const int              grp_h = grp != nullptr ? grp->height : 0;
    // A footprint 96 wide with a picture frame 100 wide gives 128: the larger value rounded up to
    // whole tiles.
    slot.picture.width           = static_cast<uint16_t>(round_up_to_tiles(std::max<int>(box.width, grp_w)));
    slot.picture.height          = static_cast<uint16_t>(round_up_to_tiles(std::max<int>(box.height, grp_h)));
    // With no footprint and no picture the size would be zero; one tile keeps the allocation and
    // the layer from being empty.
    if (slot.picture.width == 0 || slot.picture.height == 0) {
        slot.picture.width  = kTile;
        slot.picture.height = kTile;
    }
    alloc_bitmap_pixels(&slot.picture, kTag, __LINE__);
    std::memset(slot.picture.data, 0, static_cast<size_t>(slot.picture.width) * slot.picture.height);
    GrpFrame frame{};
    uint16_t w = 0, h = 0;
    if (grp != nullptr && grp_frame_info(grp, 0, &frame, &w, &h)) {
        uint8_t kept[8];
        // The remap table is shared by other drawing, so the eight entries changed for the
        // player's colours are kept here and put back after the frame is drawn.
        std::memcpy(kept, draw_remap + 8, sizeof kept);
        set_player_draw_color(colour_player);
        const int shown_player = display_player_for_color(colour_player);
        if (shown_player >= 0 && shown_player < kClassicPlayerSlots) {
            std::memcpy(draw_remap + 8, player_color_ramps[shown_player], sizeof kept);
        }
        CBitmap* const kept_surface = current_surface;
        // draw_grp_frame takes no target and draws into the current surface, so that is pointed at
        // the slot's picture for one call and then restored.
        current_surface             = &slot.picture;
        // The frame's offset counts from the corner of the whole image, not of the slot. In a
        // picture 128 wide, an image 100 wide with frame.x 10 starts at (128 - 100) / 2 + 10 = 24.
        const int x                 = (slot.picture.width - grp_w) / 2 + frame.x;
        const int y                 = (slot.picture.height - grp_h) / 2 + frame.y;
        // The frame is cut at the picture's edge: from x 24 in a picture 128 wide, at most 104
        // columns remain. A negative start or nothing left to draw skips the frame.
        const int right             = std::min<int>(frame.width, slot.picture.width - x);
        const int bottom            = std::min<int>(frame.height, slot.picture.height - y);
        if (x >= 0 && y >= 0 && right > 0 && bottom > 0) {
            const FrameRect rect{0, 0, right, bottom};
            draw_grp_frame(x, y, &frame, &rect);
        }
        current_surface = kept_surface;
        std::memcpy(draw_remap + 8, kept, sizeof kept);
    }
    // The new picture holds no cell pattern yet, so the old codes are forgotten and the next
    // draw_placement_grid paints the footprint afresh.
    std::memset(slot.drawn, kCellNeverDrawn, sizeof slot.drawn);
    ScreenLayer& layer = screen_layers[layer_of(index)];
    layer.on           = 1;
    layer.width        = slot.picture.width;
    layer.height       = slot.picture.height;
    layer.draw         = &draw_slot_layer;
    layer.user         = &slot;
}

// A layer that is already off is left alone, so repeated calls are harmless. One that is on has
// its area marked for redrawing before it is switched off, and its painted codes are forgotten.
void hide_slot(int index) {
    PlacementSlot& slot  = placement.slots[index];
    ScreenLayer&   layer = screen_layers[layer_of(index)];
    if (layer.on) {
        force_invalidate_screen_layer(layer_of(index));
        std::memset(slot.drawn, kCellNeverDrawn, sizeof slot.drawn);
        layer.on = 0;
    }
}

// A cell's 32 x 32 pattern: every other pixel in the cell's colour, so the building shows through.
void draw_cell(PlacementSlot& slot, int left, int top, uint8_t colour) {
    for (int y = 0; y < kTile && top + y < slot.picture.height; ++y) {
        uint8_t* row = slot.picture.data + static_cast<size_t>(top + y) * slot.picture.width;
        // Odd rows start one pixel further right, giving a checkerboard: row 0 sets 0, 2, 4 and
        // row 1 sets 1, 3, 5. The limits cut cells that reach past the right or bottom edge of the
        // picture.
        for (int x = (y & 1); x < kTile && left + x < slot.picture.width; x += 2) {
            row[left + x] = colour;
        }
    }
}

// x and y are the footprint's top left on the screen, while the layer covers the larger picture
// and so starts a margin earlier. A footprint 96 wide in a picture 128 wide has a margin of 16, so
// x 320 puts the layer at 304.
void draw_placement_grid(int index, int x, int y) {
    PlacementSlot&         slot     = placement.slots[index];
    const UnitPlacementBox box      = unit_placement_box(slot.type);
    const int              margin_x = (slot.picture.width - box.width) / 2;
    const int              margin_y = (slot.picture.height - box.height) / 2;
    ScreenLayer&           layer    = screen_layers[layer_of(index)];
    layer.x                         = static_cast<int16_t>(x - margin_x);
    layer.y                         = static_cast<int16_t>(y - margin_y);
    layer.on                        = 1;
    // The cell tables have a fixed size and row length, so a larger footprint is cut to them
    // instead of reading into the next row or past the end.
    const int columns               = std::min(box.width / kTile, kPlacementColumns);
    const int rows                  = std::min(box.height / kTile, kPlacementRows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int code = slot.cells[r * kPlacementColumns + c];
            // A changed cell can be painted straight over the old one: draw_cell sets the same
            // pixels each time, so the building between them stays intact.
            if (code == slot.drawn[r * kPlacementColumns + c]) {
                continue;
            }
            draw_cell(slot, margin_x + c * kTile, margin_y + r * kTile,
                      interface_colour(code == kSiteFine ? kFineCellColour : kRefusedCellColour));
            slot.drawn[r * kPlacementColumns + c] = static_cast<uint8_t>(code);
            ++placement.cells_drawn;
        }
    }
}

void mark_layers() {
    invalidate_screen_layer(kPlacementLayer);
    invalidate_screen_layer(kAddonBuilderLayer);
}

// The tile under a screen point, and the tile's place on the screen (at classic screen positions, which
// the zoomed view moves into its own picture when it draws the box).
bool snap_to_tiles(int x, int y, int16_t* tile_x, int16_t* tile_y, int* screen_x, int* screen_y) {
    if (x < 0 || y < 0 || x >= screen_bitmap.width || y >= screen_bitmap.height) {
        return false;
    }
    if (game_view_record.zoom_on) {
        // Zoomed, the point maps through the camera; off the map there is no tile to place on.
        int32_t mx = 0, my = 0;
        if (!view_screen_to_map(x, y, &mx, &my) || mx < 0 || my < 0 || mx >= map_size.width_pixels ||
            my >= map_size.height_pixels) {
            return false;
        }
        *tile_x   = static_cast<int16_t>(mx / kTile);
        *tile_y   = static_cast<int16_t>(my / kTile);
        *screen_x = mx / kTile * kTile - static_cast<int>(screen_position_x);
        *screen_y = my / kTile * kTile - static_cast<int>(screen_position_y);
        return true;
    }
    // With the view origin at 40, x 100 gives tile 3 + 1 = 4, drawn at 4 * 32 - 40 = 88. For x 10
    // the tile is 1 and its place -8, so the correction below moves to tile 2 at 24.
    int tx = x / kTile + static_cast<int>(screen_position_x / kTile);
    int ty = y / kTile + static_cast<int>(screen_position_y / kTile);
    int sx = tx * kTile - static_cast<int>(screen_position_x);
    int sy = ty * kTile - static_cast<int>(screen_position_y);
    // A view origin inside a tile leaves the first tile partly off the screen: the box moves to the next.
    if (sx < 0) {
        sx += kTile;
        ++tx;
    }
    if (sy < 0) {
        sy += kTile;
        ++ty;
    }
    *tile_x   = static_cast<int16_t>(tx);
    *tile_y   = static_cast<int16_t>(ty);
    *screen_x = sx;
    *screen_y = sy;
    return true;
}

// A landing has one fixed text whatever the refusal code, and falls back to the acting player when
// no unit is shown. Other orders take their text from the code and need a shown unit.
void report_refusal() {
    CUnit* shown = console_shown_unit();
    if (placement.order == kPlaceLanding) {
        if (shown != nullptr) {
            show_unit_error(shown, kLandingRefusedText);
        } else {
            show_player_error(kLandingRefusedText, acting_player());
        }
    } else if (shown != nullptr) {
        show_unit_error(shown, build_site_refusal_text(placement.result));
    }
}

void add_placement_marker(int32_t x, int32_t y, int type) {
    // Once the table is full, further markers are dropped.
    if (placement.marker_count < kMaxPlacementMarkers) {
        placement.markers[placement.marker_count++] = {x, y, static_cast<uint16_t>(type)};
    }
}

void remove_placement_markers() {
    placement.marker_count = 0;
}

// The gas building stands exactly over its geyser.
void mark_geyser(const CUnit* geyser, int type) {
    if (geyser->sprite != nullptr && geyser->unit_type == kGeyserType && !unit_is_dying(geyser)) {
        add_placement_marker(geyser->sprite->x, geyser->sprite->y, type);
    }
}

// Over a neutral add-on that the placed type makes: the placed building's footprint at the tile that would
// carry the add-on again, when that site is fine for this player's view.
void mark_addon(CUnit* shown, const CUnit* addon, int type) {
    // The add-on must be one that the placed type itself produces; another building's add-on gets
    // no marker.
    if (addon->sprite == nullptr || unit_is_dying(addon) || !is_addon_type(addon->unit_type) ||
        unit_type_producer(addon->unit_type) != type) {
        return;
    }
    const UnitPlacementBox box    = unit_placement_box(type);
    const UnitPlacementBox offset = addon_offset(addon->unit_type);
    // For a sprite x of 400, a building 128 wide and an offset of 96, (400 - 64 - 96) / 32 gives
    // tile 7. The marker then stands at the footprint's centre, 7 * 32 + 64 = 288.
    const int              tile_x = (addon->sprite->x - box.width / 2 - offset.width) / kTile;
    const int              tile_y = (addon->sprite->y - box.height / 2 - offset.height) / kTile;
    if (check_build_site(shown, placement.owner, tile_x, tile_y, type, 1, true, false, false) == kSiteFine) {
        add_placement_marker(tile_x * kTile + box.width / 2, tile_y * kTile + box.height / 2, type);
    }
}

// The list is rebuilt from nothing, so repeated calls leave no stale or double entries. Just the
// neutral player's units are searched, and types that are neither gas buildings nor of the human
// group end with an empty list.
void show_placement_markers() {
    remove_placement_markers();
    const int type = placement.slots[1].type;
    if (is_gas_building_type(type)) {
        for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
            mark_geyser(u, type);
        }
    } else if (type < kUnitTypeRoom && (units_dat.group_flags[type] & kGroupHuman) != 0) {
        CUnit* shown = console_shown_unit();
        for (CUnit* u = first_player_unit(kNeutralPlayer); u != nullptr; u = u->player_next) {
            mark_addon(shown, u, type);
        }
    }
}

void play_placement_sound() {
    notice_position_sound(console_shown_unit(), race_of_type(placement.slots[1].type));
}

}  // namespace

void init_building_placement() {
    // The pictures must be freed before the record is reset, because the reset would lose the
    // pointers to their pixels.
    free_placement_pictures();
    placement         = Placement{};
    play_mode.placing = false;
    placement.owner   = kNoOwner;
    for (int index = 0; index < kPlacementSlots; ++index) {
        ScreenLayer& layer = screen_layers[layer_of(index)];
        layer              = ScreenLayer{};
        layer.draw         = &draw_slot_layer;
        layer.user         = &placement.slots[index];
    }
}

void begin_building_placement(int order, int type) {
    // A type outside the unit table is refused before anything is changed, since it indexes the
    // unit tables further on.
    if (type < 0 || type >= kUnitTypeRoom) {
        return;
    }
    CUnit* shown      = console_shown_unit();
    play_mode.placing = true;
    switch_button_set(kPlacementCard);
    placement.result      = 0;
    placement.order       = static_cast<uint8_t>(order);
    placement.cells_drawn = 0;
    const int owner       = shown != nullptr ? shown->owner : local_player_slot;
    int       colours     = owner;
    // A landing building takes its colours from its sprite's player, which need not be the unit's
    // owner.
    if (order == kPlaceLanding && shown != nullptr && shown->sprite != nullptr) {
        colours = shown->sprite->player;
    }
    prepare_slot(1, type, colours);
    // An add-on shows two boxes, its own and that of the unit making it, so it needs a shown unit;
    // otherwise slot 0 is emptied and hidden.
    placement.addon = is_addon_type(type) && shown != nullptr;
    if (placement.addon) {
        prepare_slot(0, shown->unit_type, owner);
    } else {
        placement.slots[0].type = kPlacementNoneType;
        hide_slot(0);
    }
    placement.owner = shown != nullptr ? shown->owner : kNoOwner;
    // This has to follow prepare_slot and the setting of the owner, because the marker search
    // reads the type from slot 1 and checks sites for that owner.
    if (!placement.addon) {
        show_placement_markers();
    }
    set_prompt_text(get_network_text(kPlacementPrompt));
    set_game_input_handlers();
    placement.shows_fields = false;
    // A building that needs power shows the fields whatever the builder's race.
    if (shown != nullptr && (unit_race(shown) == kPsionicRace || mod_type_requires_power(type)) &&
        !power_fields_shown()) {
        show_power_fields();
        placement.shows_fields = true;
    }
    // The first check and drawing happen at once, so the box appears without waiting for the mouse
    // to move.
    update_placement_box();
    set_minimap_cursor_mode(0);
}

bool is_placing_building() {
    return play_mode.placing;
}

void update_placement_box() {
    if (!play_mode.placing) {
        return;
    }
    int x = 0, y = 0;
    last_mouse_position(&x, &y);
    int16_t tile_x = 0, tile_y = 0;
    int     screen_x = 0, screen_y = 0;
    // The layers are marked here at their old place and again at the end at the new one, so the
    // box leaves no trail when it moves.
    mark_layers();
    if (!snap_to_tiles(x, y, &tile_x, &tile_y, &screen_x, &screen_y)) {
        hide_slot(1);
        hide_slot(0);
        return;
    }
    placement.tile_x        = tile_x;
    placement.tile_y        = tile_y;
    CUnit*         shown    = console_shown_unit();
    PlacementSlot& building = placement.slots[1];
    int            result =
        check_build_site(shown, placement.owner, tile_x, tile_y, building.type, 1, true, false, false);
    // placement_cells is shared and rewritten by site checks, so the codes are copied right after
    // the check that made them, before the builder's check below.
    std::memcpy(building.cells, placement_cells[1], sizeof building.cells);
    int addon_x = 0, addon_y = 0;
    if (placement.addon) {
        // An offset of 128 by 32 pixels is 4 by 1 tiles: an add-on at tile (20, 11) has its
        // builder checked and drawn at (16, 10).
        const UnitPlacementBox off = addon_offset(building.type);
        addon_x                    = off.width / kTile;
        addon_y                    = off.height / kTile;
        PlacementSlot& builder     = placement.slots[0];
        const int      own = check_build_site(shown, placement.owner, tile_x - addon_x, tile_y - addon_y,
                                              builder.type, 0, true, false, false);
        std::memcpy(builder.cells, placement_cells[0], sizeof builder.cells);
        // Both sites must be fine. When both are refused, the add-on's own code is kept and
        // decides the text shown.
        result = result != 0 ? result : own;
    }
    placement.result = result;
    draw_placement_grid(1, screen_x, screen_y);
    if (placement.addon) {
        draw_placement_grid(0, screen_x - addon_x * kTile, screen_y - addon_y * kTile);
    }
    mark_layers();
}

void placement_click(DialogEvent* event) {
    if (event != nullptr && point_over_console(event->x, event->y)) {
        return;
    }
    // The check is repeated at the click, as the mouse or the ground may have changed since the
    // last update. A refused site leaves the placement running, so the player can try another.
    update_placement_box();
    if (placement.result != 0) {
        report_refusal();
        return;
    }
    play_placement_sound();
    mark_layers();
    const int      order = placement.order;
    const int      type  = placement.slots[1].type;
    // x goes into the low half and y into the high half: tile (20, 11) becomes 11 * 65536 + 20 =
    // 720916. The casts to 16 bits keep the sign of a negative x from spilling into y.
    const uint32_t tile  = static_cast<uint16_t>(placement.tile_x) |
                          (static_cast<uint32_t>(static_cast<uint16_t>(placement.tile_y)) << 16);
    finish_building_placement();
    if (type != kPlacementNoneType) {
        send_cmd_build(order, type, tile);
        set_game_input_handlers();
        set_cursor(kCursorArrow);
    }
}

// Ends the placement and hands type and order to the caller instead of sending a command; either
// pointer may be null. Without a running placement, or on a refused site, the type is
// kPlacementNoneType and order_out is not written. A refused site also keeps the placement
// running. Cancelling skips the refusal and the sound but still reports the type and order.
void end_building_placement(int* type_out, int* order_out, bool cancelled) {
    if (!play_mode.placing) {
        if (type_out != nullptr) {
            *type_out = kPlacementNoneType;
        }
        return;
    }
    if (!cancelled && placement.result != 0) {
        report_refusal();
        if (type_out != nullptr) {
            *type_out = kPlacementNoneType;
        }
        return;
    }
    if (order_out != nullptr) {
        *order_out = placement.order;
    }
    if (!cancelled) {
        play_placement_sound();
    }
    if (type_out != nullptr) {
        *type_out = placement.slots[1].type;
    }
    finish_building_placement();
}

void cancel_building_placement() {
    end_building_placement(nullptr, nullptr, true);
}

void finish_building_placement() {
    // With the flag down first, update_placement_box and the marker refresh do nothing if they are
    // reached during the rest of the teardown. Type, order, tile and result keep their last
    // values, so their getters still answer with them afterwards.
    play_mode.placing = false;
    placement.addon   = false;
    switch_button_set(kOwnCard);
    mark_layers();
    free_placement_pictures();
    set_game_input_handlers();
    set_prompt_text(nullptr);
    set_minimap_cursor_mode(0);
    if (placement.shows_fields) {
        hide_power_fields();
        placement.shows_fields = false;
    }
    remove_placement_markers();
}

void free_placement_pictures() {
    for (int index = 0; index < kPlacementSlots; ++index) {
        free_slot_picture(placement.slots[index]);
        // The layer has to go off together with its pixels, as a layer left on would draw from an
        // emptied picture.
        hide_slot(index);
    }
}

void refresh_placement_markers() {
    // An add-on placement shows no markers, so there is nothing to rebuild for it.
    if (play_mode.placing && !placement.addon) {
        show_placement_markers();
    }
}

void mark_new_resource(const CUnit* unit) {
    // One returned geyser is added to the list without a new search, and only while a gas building
    // is being placed; mark_geyser rejects other units.
    if (play_mode.placing && unit != nullptr && is_gas_building_type(placement.slots[1].type)) {
        mark_geyser(unit, placement.slots[1].type);
    }
}

int placement_marker_count() {
    return placement.marker_count;
}

const PlacementMarker* placement_markers() {
    return placement.markers;
}

int placement_order() {
    return placement.order;
}

int placement_type(int slot) {
    return slot >= 0 && slot < kPlacementSlots ? placement.slots[slot].type : kPlacementNoneType;
}

int placement_result() {
    return placement.result;
}

void placement_tile(int16_t* x, int16_t* y) {
    *x = placement.tile_x;
    *y = placement.tile_y;
}

const uint8_t* placement_slot_cells(int slot) {
    // A slot number outside the table is moved to the nearest valid one, so the pointer is never
    // null: -1 reads slot 0.
    return placement.slots[std::clamp(slot, 0, kPlacementSlots - 1)].cells;
}

const uint8_t* placement_drawn_cells(int slot) {
    return placement.slots[std::clamp(slot, 0, kPlacementSlots - 1)].drawn;
}

int placement_cells_drawn() {
    return placement.cells_drawn;
}

bool placement_still_allowed() {
    // The unit shown now is asked, not the one shown at the start, so a changed selection can also
    // make the order invalid.
    return build_order_allowed(placement.order, placement.slots[1].type, console_shown_unit());
}

void close_invalid_placement_box() {
    if (play_mode.placing && !placement_still_allowed()) {
        // Ending it as a cancellation keeps this quiet: no refusal text, no sound and no command.
        cancel_building_placement();
    }
}

namespace {

// The units below this folder tell the placement when its ground changed.
void follow_placement_ground(const PlacementGroundChanged& change, void*) {
    switch (change.kind) {
        case PlacementGroundChanged::Kind::site_taken:
            close_invalid_placement_box();
            break;
        case PlacementGroundChanged::Kind::ground_changed:
            if (is_placing_building()) {
                // This may end the placement; the refresh after it then does nothing, because it
                // tests the placing flag itself.
                close_invalid_placement_box();
                refresh_placement_markers();
            }
            break;
        case PlacementGroundChanged::Kind::geyser_back:
            mark_new_resource(change.unit);
            break;
    }
}
// The comma expression registers the listener during static initialisation and yields true. The
// constant exists just to run that call, which is why it is marked as possibly unused.
[[maybe_unused]] const bool kPlacementGroundHeard =
    (placement_ground_changed.listen(PlacementGroundChangedPlace::placement, follow_placement_ground), true);

}  // namespace
