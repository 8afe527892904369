/*
 * Turns the visible classic console controls into a flat list of HD items, which the HD renderer
 * fetches through a feed hooked up during static initialization. One build walks the portrait,
 * command card, data panel, resource labels and wireframe in that order, and all five append to
 * one bounded list. Three file-level records outlive a build: the change masks with their saved
 * pixels, the wireframe shade cache and the open portrait video. Masks are made outside the build:
 * a listener saves the pixels under a selection button before it is drawn and compares them
 * afterwards, and the next build picks up the result. The portrait video follows the classic
 * movie's path and clock, and is reopened when that path changes.
 */
#include "port/console/port_console_hd.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/program_state.h"
#include "engine/console/console_events.h"
#include "engine/console/statcmd.h"
#include "engine/console/statdata.h"
#include "engine/console/statport.h"
#include "engine/console/statres.h"
#include "engine/console/status.h"
#include "engine/console/wirefram.h"
#include "engine/dialogs/dlg.h"
#include "engine/game/game_setup.h"
#include "engine/sprites/grp.h"
#include "engine/sprites/grpblit.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidblit.h"
#include "port/console/port_console.h"
#include "port/console/port_console_spread.h"
#include "port/data/port_picture.h"
#include "port/hd/port_hd_console_feed.h"
#include "port/hd/port_modart.h"
#include "port/hd/port_modart_consoleart.h"
#include "port/svc/svc_moddata.h"
#include "port/video/port_webmplayer.h"

namespace {

constexpr int kResourceIconSide = 14;
// Equals the 8 words of 32 bits in ChangeMask::bits, so the two have to change together.
constexpr int kMaskBits         = 256;

// --- the change masks -------------------------------------------------------------------------------------

struct ChangeMask {
    // Used as an identity to compare with; the mask code does not read through this stored
    // pointer.
    const DialogControl*    control = nullptr;
    // The offset runs from the button's own top-left corner, so a mask stays valid if the button
    // moves. A width of 0 records that drawing changed nothing.
    int32_t                 dx = 0, dy = 0, width = 0, height = 0;
    // Rows are packed without padding: column j of row i is bit j + i * width.
    std::array<uint32_t, 8> bits = {};
};

struct MaskState {
    std::array<ChangeMask, kHdConsoleMaskTable> table;
    int                                         next = 0;  // the entry a new control takes
    // The pixels saved before the button was drawn, and where.
    std::vector<uint8_t> saved;
    // The rectangle actually saved, in surface pixels after clipping; it can be smaller than the
    // button.
    int                  saved_x = 0, saved_y = 0, saved_w = 0, saved_h = 0;
    // Set between a successful save and the matching record, and null otherwise, so a comparison
    // cannot run against another button's pixels.
    const DialogControl* saved_for = nullptr;
    // The lists of the last item list.
    std::vector<PortHdTextBox>          masks;
    std::vector<std::array<int32_t, 4>> icon_boxes;
};

MaskState masks;

// Returns the control's own entry or claims one in rotation, wiping what it held: with 24 entries,
// the 25th new control takes over entry 0. The control must not be null, because a null would
// match an unused entry.
ChangeMask& mask_entry(const DialogControl* control) {
    for (ChangeMask& m : masks.table) {
        if (m.control == control) {
            return m;
        }
    }
    ChangeMask& m = masks.table[size_t(masks.next)];
    masks.next    = (masks.next + 1) % kHdConsoleMaskTable;
    m             = ChangeMask{};
    m.control     = control;
    return m;
}

const ChangeMask* find_mask(const DialogControl* control) {
    // Unused entries hold a null control, so the null test in the loop keeps a null argument from
    // matching one of them.
    for (const ChangeMask& m : masks.table) {
        if (control != nullptr && m.control == control) {
            return &m;
        }
    }
    return nullptr;
}

// --- the wireframe's shade slots --------------------------------------------------------------------------

struct ShadeCache {
    std::array<uint8_t, 256> state   = {};  // 0 not tested, 1 no, 2 yes
    // The picture the states were worked out for; a different pointer empties the cache.
    const GrpHeader*         picture = nullptr;
    int                      decodes = 0;
};

ShadeCache shades;

// --- the HD portrait --------------------------------------------------------------------------------------

constexpr uint64_t kPortraitFileCap = 64ull << 20;

struct PortraitPlayer {
    // Kept even when no video could be opened, so a movie without one is not searched for again on
    // each call.
    std::string     path;  // the classic movie's
    WebmPlayer*     video     = nullptr;
    // The video frame now in the buffer, or -1 when nothing has been decoded since opening.
    int32_t         shown     = -1;
    bool            has_frame = false;
    HdPortraitFrame frame;

    // Leaves `path` alone: the caller either sets a new one or clears it. Resetting `frame` also
    // drops the pixel buffer, the change count and from_mod.
    void close() {
        webm_player_close(video);
        video     = nullptr;
        shown     = -1;
        has_frame = false;
        frame     = HdPortraitFrame{};
    }
};

PortraitPlayer portrait;

// The movie's path with its extension (from the last ".") replaced.
std::string with_extension(const std::string& path, const char* extension) {
    // A path without a dot just gains the extension: "talk" with ".webm" becomes "talk.webm".
    const size_t dot = path.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

WebmPlayer* open_bytes(const uint8_t* bytes, size_t size) {
    return bytes != nullptr && size > 0 ? webm_player_open(bytes, size) : nullptr;
}

// A mod's own video for the movie: the mod's file with each of the video extensions in turn.
WebmPlayer* open_mod_video(const std::string& path, bool* from_mod) {
    char inside[1024];
    // When the path does not resolve to a mod file, from_mod keeps the caller's value and the
    // stock video may still be tried.
    if (!resolve_mod_path(path.c_str(), inside, sizeof inside)) {
        return nullptr;
    }
    *from_mod = true;
    // The list of extensions ends with a null pointer. from_mod is already true here, so a null
    // result after this loop means the mod owns the movie but no video of it could be opened.
    for (const char* const* e = video_alternative_extensions(); *e != nullptr; ++e) {
        std::string bytes;
        // A file that cannot be read within the 64 MiB cap is passed over, as is one the player
        // cannot open below, and the next extension gets its turn.
        if (!read_file_capped(with_extension(inside, *e), bytes, kPortraitFileCap)) {
            continue;
        }
        if (WebmPlayer* video = open_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) {
            return video;
        }
    }
    return nullptr;
}

void open_portrait_video(const std::string& path) {
    const ConsoleHdAccess& hd = console_hd_access();
    portrait.frame.from_mod   = false;
    portrait.video            = open_mod_video(path, &portrait.frame.from_mod);
    // The stock HD video is a fallback for movies the mod does not own; otherwise a mod's portrait
    // would be shown with the stock face.
    if (portrait.video == nullptr && !portrait.frame.from_mod && hd.store_open()) {
        std::string name = with_extension(path, ".webm");
        // Classic paths use backslashes, while the store is asked with forward slashes.
        std::replace(name.begin(), name.end(), '\\', '/');
        const PortHdFile file = hd.load(hd_scale_name(hd.scale(), name));
        portrait.video        = file.found() ? open_bytes(file.data, file.size) : nullptr;
    }
    if (portrait.video != nullptr) {
        // The player refuses sizes past kVideoMaxSide, so the buffer's size is bounded.
        PortHdUiPicture& p = portrait.frame.picture;
        p.width            = webm_player_width(portrait.video);
        p.height           = webm_player_height(portrait.video);
        // Four bytes a pixel with no row padding. hd_portrait_frame decodes with a stride of width
        // * 4, so this size and that stride must agree; a 100 by 80 video takes 32000 bytes.
        p.pixels.assign(size_t(p.width) * size_t(p.height) * 4, 0);
        p.changes = 0;
    }
}

// --- the items --------------------------------------------------------------------------------------------

bool visible(const DialogControl* c) {
    // Null counts as hidden, so the result of a control lookup can be passed straight in.
    return c != nullptr && (c->flags & kCtrlVisible) != 0;
}

bool hd_in_use() {
    return hd_console_flag();
}

std::array<int32_t, 4> box_in(const DialogControl* dialog, const DialogControl* c) {
    // Control rectangles are relative to their dialog: a control at left 10 in a dialog at left
    // 400 gives 410. The last two numbers are width and height, not right and bottom.
    return {dialog->rect.left + c->rect.left, dialog->rect.top + c->rect.top, rect_width(c->rect),
            rect_height(c->rect)};
}

// A bounded writer over the caller's array, which it does not own. Items that do not fit are
// dropped silently, so what is added first wins the space.
class ItemList {
public:
    ItemList(HdConsoleItem* items, int capacity) : items_(items), capacity_(std::max(capacity, 0)) {}

    // Ask for n places at once when items belong together, so that a pair is not cut in half at
    // the end of the array.
    bool           room(int n = 1) const { return count_ + n <= capacity_; }
    int            count() const { return count_; }
    HdConsoleItem* last() { return count_ > 0 ? &items_[count_ - 1] : nullptr; }

    // Appends an item while there is room; the colours from `row` (16 of them, or its entry 1 alone).
    void add(int kind, int id, int frame, const std::array<int32_t, 4>& box, const uint8_t* row = nullptr,
             int colours = 0, std::array<int32_t, 2> extra = {}) {
        if (!room()) {
            return;
        }
        HdConsoleItem item;
        item.kind   = kind;
        item.index  = id;
        item.value  = frame;
        item.box    = box;
        item.offset = extra;
        // The row is used in full or through its entry 1; with no row, or another colour count,
        // the item keeps its default tint count.
        if (row != nullptr && colours == 16) {
            item.tint_count = 16;
            std::copy(row, row + 16, item.tints.begin());
        } else if (row != nullptr && colours == 1) {
            item.tint_count = 1;
            item.tints[0]   = row[1];
        }
        items_[count_++] = item;
    }
    // For callers that already hold the one colour, where add would take it from entry 1 of a row.
    void add_colour(int kind, int id, int frame, const std::array<int32_t, 4>& box, uint8_t colour) {
        if (!room()) {
            return;
        }
        HdConsoleItem item;
        item.kind        = kind;
        item.index       = id;
        item.value       = frame;
        item.box         = box;
        item.tint_count  = 1;
        item.tints[0]    = colour;
        items_[count_++] = item;
    }

private:
    HdConsoleItem* items_;
    int            capacity_;
    int            count_ = 0;
};

// Whether the frame of the icon (kind 0) or wireframe (kind 1) picture is the mod's: the console's pictures
// hold the mod's own there, so the classic HD art of that frame is never drawn over it.
bool mod_frame(int kind, int frame) {
    return console_art_frame_is_mod(kind, frame);
}

// Whether the mod's own HD picture of the frame of the icon (kind 0) or wireframe (kind 1) picture is
// there to draw: its icon atlas holds it.
bool mod_picture_ready(int kind, int frame) {
    return mod_ui_has(kind, frame);
}

// Whether a mod icon with its own picture is to be drawn: the mod drew it, and the HD console is in use
// or the race's pieces are drawn.
bool mod_icon_shown(int icon, bool full) {
    // Both halves matter: a mod frame without a picture in the atlas must not be listed, as there
    // would be nothing to draw for it.
    return mod_frame(0, icon) && mod_picture_ready(0, icon) && (hd_in_use() || full);
}

void portrait_item(ItemList& list, bool full) {
    const PortraitView view = console_portrait_view();
    if (!visible(view.dialog) || !visible(view.control)) {
        return;
    }
    // This call does the work of opening the video and decoding the frame that is due; null leaves
    // the portrait out of the list.
    const HdPortraitFrame* frame = hd_portrait_frame();
    // Without the race's art, a stock video is left out and a mod's own video still goes in.
    if (frame == nullptr || (!full && !frame->from_mod)) {
        return;
    }
    std::array<int32_t, 4> box = box_in(view.dialog, view.control);
    // With the race's art the item reaches 6 pixels lower than the classic control.
    if (full) {
        box[3] += 6;
    }
    list.add(kHdUiPortrait, 0, -1, box);
}

void command_card_items(ItemList& list, bool full, int race_kind) {
    DialogControl* card = command_card_dialog();
    if (!visible(card)) {
        return;
    }
    const int highlighted = command_card_highlighted_icon();
    for (int id = 1; id <= 9; ++id) {
        DialogControl* c = dialog_find_control(card, int16_t(id));
        if (!visible(c)) {
            continue;
        }
        // 1 while the button is held down. It selects the pressed button piece and, below, shifts
        // the icon by one pixel both ways.
        const int                    b   = (c->flags & kCtrlPressed) != 0 ? 1 : 0;
        const int                    n   = c->frame_base;
        const std::array<int32_t, 4> box = box_in(card, c);
        // The button piece goes in before its icon so that the icon lies on top. During a replay
        // no button pieces are added.
        if (full && !replay_playing) {
            list.add(race_kind, b, -1, box);
        }
        // 0xFFFF marks a button without an icon; its button piece has already been added by now.
        if (n == 0xFFFF) {
            continue;
        }
        // Disabled is tested first and wins over pressed and highlighted, so a disabled button
        // that is held down still takes row 1.
        const int row = (c->flags & kCtrlDisabled) != 0 ? 1 : (b != 0 || n == highlighted) ? 2 : 0;
        std::array<int32_t, 2> extra = {b, b};
        // In a replay, four icons carry their own offset pairs instead of {b, b}: icon 387 gives
        // {254, 3} at rest and {255, 4} when pressed.
        if (replay_playing && (n == 386 || n == 387)) {
            extra = {b + 254, b + 3};
        } else if (replay_playing && n == 389) {
            extra = {b + 253, b + 3};
        } else if (replay_playing && n == 388) {
            extra = {b + 252, b + 3};
        }
        const uint8_t* colours = command_icon_colour_row(row);
        // A stock icon needs the race's art. A mod icon can also go in without it, and then takes
        // one colour instead of the row of 16. A mod frame with no picture ready adds no icon at
        // all.
        if (!mod_frame(0, n)) {
            if (full) {
                list.add(0, n, -1, box, colours, 16, extra);
            }
        } else if (mod_icon_shown(n, full)) {
            list.add(kHdConsoleModPicture, n, 0, box, colours, full ? 16 : 1, extra);
        }
    }
}

bool is_queue_or_made_icon(int id) {
    // The queue takes five consecutive ids from kDataQueueFirst; the research and made-item icons
    // have single ids of their own.
    return (id >= kDataQueueFirst && id <= kDataQueueFirst + 4) || id == kDataResearchIcon ||
           id == kDataMakesIcon;
}

bool is_row_icon(int id) {
    return id >= kDataIconFirst && id < kDataIconFirst + 4;
}

bool is_box(int id) {
    return id >= kDataBoxFirst && id < kDataBoxFirst + 12;
}

bool is_bar(int id) {
    return id == kDataQueueBar || id == kDataBuildBar || id == kDataResearchBar || id == kDataMakesBar;
}

void add_mask_entry(int x, int y, const DialogControl* c) {
    const ChangeMask* m = find_mask(c);
    // A width of 0 means the last drawing changed nothing, so there is nothing to keep on top.
    if (m == nullptr || m->width <= 0 || masks.masks.size() >= size_t(kHdConsoleMasksMost)) {
        return;
    }
    PortHdTextBox box;
    // Adds the stored offset to the button's present position, giving a box in the same
    // coordinates as the items.
    box.box  = {x + m->dx, y + m->dy, m->width, m->height};
    box.bits = m->bits;
    masks.masks.push_back(box);
}

void data_panel_items(ItemList& list, bool full, int race_kind, const ConsoleHdAccess& hd) {
    DialogControl* panel = data_panel_dialog();
    if (!visible(panel)) {
        return;
    }
    // Icons and their frames come from two different sets, so both must be loaded before either is
    // drawn here.
    const bool frames_wanted = full && hd.contents(0) != nullptr && hd.contents(race_kind) != nullptr;
    // Maps the race to bar set 5, 6 or 7; the clamp keeps a value outside 0 to 2 within those
    // three.
    const int  s             = 5 + std::clamp(console_race(), 0, 2);
    const bool bars_wanted   = full && hd.contents(s) != nullptr;
    for (DialogControl* c = panel->dialog.first_child; c != nullptr; c = c->next) {
        if (!visible(c)) {
            continue;
        }
        const std::array<int32_t, 4> box = box_in(panel, c);
        const int                    b   = (c->flags & kCtrlPressed) != 0 ? 1 : 0;
        if (is_box(c->id)) {
            // A selection button: its frame, and what the classic code painted over it.
            const auto* record = static_cast<const DataBox*>(c->user);
            if (record == nullptr || record->unit == nullptr) {
                continue;
            }
            if (frames_wanted && list.room()) {
                list.add(race_kind, unit_box_frame(record->unit) + b, -1, box);
            }
            // Done even when the frame was not added, because the mask list is separate from the
            // item list and has its own limit.
            add_mask_entry(box[0], box[1], c);
            continue;
        }
        if (is_queue_or_made_icon(c->id) || is_row_icon(c->id)) {
            const auto* icon = static_cast<const DataIcon*>(c->user);
            // Room for two is required up front, since an icon and its frame may both be added.
            if (icon == nullptr || icon->kind == 6 || !list.room(2)) {
                continue;
            }
            const int  n = icon->frame;
            const bool m = mod_icon_shown(n, full);
            if (!frames_wanted && !m) {
                continue;
            }
            // A control that is not a real button takes the same colour row as a disabled one.
            const bool     enabled = (c->flags & kCtrlDisabled) == 0 && c->type == kCtrlButton;
            const uint8_t* colours = command_icon_colour_row(enabled ? 3 : 4);
            const int      frame   = c->frame_base + b;
            const bool     unit    = is_queue_or_made_icon(c->id);
            // Order sets the layering: for queue and made-item icons the frame goes in first and
            // lies under the icon, while for row icons it is added afterwards and lies over it.
            if (unit && frames_wanted) {
                list.add(race_kind, frame, -1, box);
            }
            if (m) {
                list.add(kHdConsoleModPicture, n, 0, box, colours, full ? 16 : 1);
            } else if (!mod_frame(0, n)) {
                // Reaching this without a mod icon implies frames_wanted, because the test above
                // skipped the other case; the race's art is therefore in use.
                list.add(0, n, -1, box, colours, 16);
            }
            if (!unit && frames_wanted) {
                list.add(race_kind, frame, -1, box);
            }
            continue;
        }
        if (is_bar(c->id) && bars_wanted && list.room(2)) {
            // Both parts share one box: part 0 goes in first, then part 1 over it with the
            // control's frame_base as its value.
            list.add(s, 0, -1, box);
            list.add(s, 1, c->frame_base, box);
        }
    }
}

void resource_items(ItemList& list, bool full, const ConsoleHdAccess& hd) {
    DialogControl* panel = resources_dialog();
    if (!full || !visible(panel) || hd.contents(8) == nullptr) {
        return;
    }
    for (DialogControl* c = panel->dialog.first_child; c != nullptr; c = c->next) {
        // Resource labels are recognised by their draw function, not by id. Labels of type 6 or
        // with a frame of 11 and above get no icon.
        if (!visible(c) || c->draw != &draw_resource_label || c->type == 6 || c->frame_base >= 11 ||
            masks.icon_boxes.size() >= size_t(kHdConsoleIconsMost)) {
            continue;
        }
        const std::array<int32_t, 4> at = {
            panel->rect.left + c->rect.left,
            panel->rect.top + c->rect.top + (rect_height(c->rect) - kResourceIconSide) / 2, kResourceIconSide,
            kResourceIconSide};
        if (!list.room()) {
            // The list does not shrink during a build, so no later label could fit either.
            break;
        }
        list.add(8, c->frame_base, -1, at);
        // Recorded only after room was confirmed, so the box list matches the icons really listed.
        masks.icon_boxes.push_back(at);
    }
}

void wireframe_items(ItemList& list, bool full) {
    DialogControl* control = wireframe_control();
    const CUnit*   unit    = console_shown_unit();
    if (!visible(control) || !visible(dialog_of(control)) || unit == nullptr) {
        return;
    }
    const int  f       = wireframe_frame(unit->unit_type);
    const bool classic = !mod_frame(1, f);
    uint8_t    kept[256];
    // set_wireframe_colours writes its result into draw_remap, a table shared with other drawing.
    // The table is copied first and put back below, so that asking for the colours leaves no
    // trace.
    std::memcpy(kept, draw_remap, sizeof kept);
    set_wireframe_colours(unit);
    uint8_t   colours[6];
    // Four colours are read from one of two slot ranges: the fill slots if the stock frame has
    // pixels there, otherwise the damage slots. A mod's frame takes the damage slots.
    const int first = classic && wireframe_uses_shade_slots(f) ? kWireFillSlot : kWireDamageSlot;
    for (int k = 0; k < 4; ++k) {
        colours[k] = draw_remap[first + k];
    }
    // Must be read before the table is restored on the next lines, as must the four colours above.
    colours[4] = draw_remap[kWireShieldSlot];
    colours[5] = draw_remap[kWireShieldSlot + 1];
    std::memcpy(draw_remap, kept, sizeof kept);
    const std::array<int32_t, 4> box = box_in(dialog_of(control), control);
    if (classic && full) {
        // One item per layer over the same box, each with its own single colour.
        for (int layer = 0; layer < 6; ++layer) {
            list.add_colour(4, f, layer, box, colours[layer]);
        }
    } else if (!classic && mod_picture_ready(1, f) && (hd_in_use() || full)) {
        // Mod layers are numbered from 1, hence the layer - 1. Adding 65536 keeps wireframes apart
        // from icons, which share this kind: frame 7 becomes 65543.
        for (int layer = 1; layer <= 6; ++layer) {
            list.add_colour(kHdConsoleModPicture, f + 65536, layer, box, colours[layer - 1]);
        }
    }
}

}  // namespace

namespace {

int build_console_contents(HdConsoleItem* items, int capacity, bool full) {
    // Cleared before the early return, so a call that lists nothing also drops the boxes and masks
    // of the previous one.
    masks.masks.clear();
    masks.icon_boxes.clear();
    if (program_state != 3 || items == nullptr || (!full && !hd_in_use())) {
        return 0;
    }
    const ConsoleHdAccess& hd        = console_hd_access();
    // Races 0, 1 and 2 give kinds 1, 2 and 3; a higher value falls back to race 1 and so to kind
    // 2.
    const int              race_kind = (local_race <= 2 ? int(local_race) : 1) + 1;
    ItemList               list(items, std::min(capacity, kHdConsoleItemsMost));
    portrait_item(list, full);
    command_card_items(list, full, race_kind);
    data_panel_items(list, full, race_kind, hd);
    resource_items(list, full, hd);
    wireframe_items(list, full);
    return list.count();
}

}  // namespace

int hd_console_contents(HdConsoleItem* items, int capacity, bool full) {
    const int n = build_console_contents(items, capacity, full);
    // The HD frame draws the masks, boxes and portrait beside the items it asked for.
    PortHdConsoleFrame& laid     = hd_console_frame();
    laid.change_masks            = masks.masks;
    laid.icon_boxes              = masks.icon_boxes;
    const HdPortraitFrame* frame = hd_portrait_frame();
    // Points into the static player's picture: the pixels are rewritten in place by a later
    // decode, and closing the portrait drops them.
    laid.portrait                = frame != nullptr ? &frame->picture : nullptr;
    return n;
}

const HdPortraitFrame* hd_portrait_frame() {
    const char* path   = nullptr;
    uint32_t    frame  = 0;
    uint64_t    period = 0;
    if (program_state != 3 || !portrait_movie_state(&path, &frame, &period) || path == nullptr) {
        return nullptr;
    }
    // Compared by text, so the same movie at another address does not reopen the video.
    if (portrait.path != path) {
        portrait.close();
        portrait.path = path;
        open_portrait_video(portrait.path);
    }
    const int32_t frames = portrait.video != nullptr ? webm_player_frame_count(portrait.video) : 0;
    if (frames <= 0) {
        return nullptr;
    }
    // The video's frame at the classic movie's time, never past its last frame.
    const uint64_t own  = webm_player_frame_time(portrait.video);
    // Converts between frame rates by elapsed time: movie frame 10 with a period of 100 and a
    // video frame time of 40 gives 1000 / 40 = 25. Without a frame time, frame numbers map one to
    // one.
    const int64_t  at   = own > 0 ? int64_t(uint64_t(frame) * period / own) : int64_t(frame);
    const int32_t  want = int32_t(std::min<int64_t>(at, frames - 1));
    // The decode is skipped while the wanted frame is already in the buffer, so several calls in
    // one game frame cost one decode.
    if (want != portrait.shown) {
        PortHdUiPicture& p = portrait.frame.picture;
        if (webm_player_decode_rgba(portrait.video, want, p.pixels.data(), int64_t(p.width) * 4)) {
            // Set after a successful decode, so a failed one is tried again on the next call.
            portrait.shown     = want;
            portrait.has_frame = true;
            ++p.changes;
        }
    }
    return portrait.has_frame ? &portrait.frame : nullptr;
}

void forget_hd_portrait() {
    // With the path cleared as well, the next request reopens the video even if the same movie is
    // still playing.
    portrait.close();
    portrait.path.clear();
}

int hd_console_icon_boxes(std::array<int32_t, 4>* out, int most) {
    // A negative `most` counts as 0; `out` must have room for the number returned.
    const int n = std::min(int(masks.icon_boxes.size()), std::max(most, 0));
    std::copy(masks.icon_boxes.begin(), masks.icon_boxes.begin() + n, out);
    return n;
}

void save_button_pixels(const DialogControl* control, int x, int y) {
    // Cleared first, so that a save that gives up early leaves nothing for the record step to
    // compare with.
    masks.saved_for       = nullptr;
    const CBitmap* target = dialog_target;
    if (control == nullptr || target == nullptr || target->data == nullptr) {
        return;
    }
    // The box clipped to the surface.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    // A button at x = -3 and 40 wide is saved from column 0 with a width of 37.
    const int x1  = std::min(x + rect_width(control->rect), int(target->width));
    const int y1  = std::min(y + rect_height(control->rect), int(target->height));
    masks.saved_x = x0;
    masks.saved_y = y0;
    masks.saved_w = std::max(0, x1 - x0);
    masks.saved_h = std::max(0, y1 - y0);
    masks.saved.resize(size_t(masks.saved_w) * size_t(masks.saved_h));
    for (int r = 0; r < masks.saved_h; ++r) {
        // The surface holds one byte a pixel with rows target->width apart; the saved copy packs
        // its rows tightly, so the two strides differ.
        std::memcpy(masks.saved.data() + size_t(r) * size_t(masks.saved_w),
                    target->data + size_t(y0 + r) * target->width + size_t(x0), size_t(masks.saved_w));
    }
    masks.saved_for = control;
}

void record_button_changes(const DialogControl* control, int x, int y) {
    const CBitmap* target = dialog_target;
    // Anything but the control just saved is ignored. The comparison reads the surface at the
    // saved coordinates, so the drawing target must be the same one as at the save.
    if (control == nullptr || control != masks.saved_for || target == nullptr || target->data == nullptr) {
        return;
    }
    masks.saved_for = nullptr;
    // Takes coordinates within the saved rectangle. A pixel painted with the value it already had
    // counts as unchanged.
    auto changed    = [&](int c, int r) {
        return target->data[size_t(masks.saved_y + r) * target->width + size_t(masks.saved_x + c)] !=
               masks.saved[size_t(r) * size_t(masks.saved_w) + size_t(c)];
    };
    // Starts as an inside-out box, so the first changed pixel sets all four edges and c1 stays -1
    // if there is none.
    int c0 = masks.saved_w, c1 = -1, r0 = masks.saved_h, r1 = -1;
    for (int r = 0; r < masks.saved_h; ++r) {
        for (int c = 0; c < masks.saved_w; ++c) {
            if (changed(c, r)) {
                c0 = std::min(c0, c);
                c1 = std::max(c1, c);
                r0 = std::min(r0, r);
                r1 = std::max(r1, r);
            }
        }
    }
    // The entry is taken before the check for no change, so that an unchanged button overwrites
    // its older mask with an empty one.
    ChangeMask& m = mask_entry(control);
    m.bits        = {};
    if (c1 < 0) {
        m.dx = m.dy = m.width = m.height = 0;
        return;
    }
    m.width       = c1 - c0 + 1;
    // Cuts the height to what 256 bits can hold: a change 30 wide and 12 high keeps 256 / 30 = 8
    // rows.
    m.height      = std::min(r1 - r0 + 1, kMaskBits / m.width);
    const int top = r1 - m.height + 1;  // the bottom rows of the changed box
    // Measured from the unclipped corner: with x = -3, a saved left edge of 0 and c0 = 5, dx is 8.
    m.dx          = masks.saved_x + c0 - x;
    m.dy          = masks.saved_y + top - y;
    for (int i = 0; i < m.height; ++i) {
        for (int j = 0; j < m.width; ++j) {
            if (changed(c0 + j, top + i)) {
                // With a width of 30, column 4 of row 2 is bit 64, which is bit 0 of word 2.
                const int bit = j + i * m.width;
                m.bits[size_t(bit / 32)] |= 1u << (bit % 32);
            }
        }
    }
}

bool hd_console_change_mask_of(const DialogControl* control, std::array<int32_t, 4>* box,
                               std::array<uint32_t, 8>* bits) {
    const ChangeMask* m = find_mask(control);
    // On false, `box` and `bits` are left as the caller had them.
    if (m == nullptr) {
        return false;
    }
    *box  = {m->dx, m->dy, m->width, m->height};
    *bits = m->bits;
    // Also true for a control whose last drawing changed nothing; its box then has width 0.
    return true;
}

bool wireframe_uses_shade_slots(int frame) {
    const GrpHeader* picture = wireframe_picture();
    if (picture != shades.picture) {
        // Emptying the cache does not touch shades.picture, so the new pointer is stored right
        // after.
        forget_wireframe_shades();
        shades.picture = picture;
    }
    // Checked before the state table is indexed, as it has exactly 256 entries.
    if (picture == nullptr || frame < 0 || frame > 255 || frame >= grp_frame_count(picture)) {
        return false;
    }
    uint8_t& state = shades.state[size_t(frame)];
    if (state == 0) {
        std::vector<int16_t> pixels;
        ++shades.decodes;
        // A frame that fails to decode is cached as a no, and is not tried again until the cache
        // is emptied.
        const bool uses = grp_decode_frame(picture, frame, &pixels) &&
                          std::any_of(pixels.begin(), pixels.end(),
                                      [](int16_t p) { return p >= kWireFillSlot && p < kWireFillSlot + 4; });
        state = uses ? 2 : 1;
    }
    return state == 2;
}

void forget_wireframe_shades() {
    // The picture pointer stays, so queries for the same picture simply decode its frames afresh.
    shades.state.fill(0);
    shades.decodes = 0;
}

int wireframe_shade_decodes() {
    return shades.decodes;
}

bool mod_picture_replaces_classic(int kind, int frame) {
    // Stricter than the item builders, which also list mod pictures when just the race's art is
    // drawn: here the HD console flag must be set. Other kinds are refused before any lookup.
    return hd_in_use() && (kind == 0 || kind == 1) && mod_frame(kind, frame) &&
           mod_picture_ready(kind, frame);
}

namespace {

// The HD frame asks the console for its contents through its feed, filled before main.
[[maybe_unused]] const bool kHdConsoleFeedSet = (hd_console_feed().contents = &hd_console_contents, true);

}  // namespace

namespace {

// The selection buttons' drawing tells the HD console before and after it draws one.
[[maybe_unused]] const bool kButtonDrawingHeard =
    (console_button_drawing.listen(ConsoleButtonDrawingPlace::hd_console,
                                   [](const ConsoleButtonDrawing& drawing, void*) {
                                       // The two stages must arrive as a pair for the same
                                       // control; the save made here is used up by the record
                                       // below.
                                       if (drawing.stage == ConsoleButtonDrawing::Stage::starting) {
                                           save_button_pixels(drawing.control, drawing.x, drawing.y);
                                       } else {
                                           record_button_changes(drawing.control, drawing.x, drawing.y);
                                       }
                                   }),
     true);

}  // namespace
