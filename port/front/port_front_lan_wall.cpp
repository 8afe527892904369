/*
 * Lays out the console's wall from the room state and the seat's pictures, and keeps the pixel
 * cache behind the tiles. lan_console_wall opens a panel for each live match, and the panel a tile
 * for each seat; the tile finds its picture, has the cache copy it into a cell and stores just the
 * cell number in its element. lan_paint_seat_picture turns that number back into a slot and a
 * rectangle. Building the tiles fills the one shared cache, so its changed pages are uploaded
 * after the last tile. The evening log at the end uses none of this.
 */
#include "port/front/port_front_lan_wall.h"

#include <algorithm>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_lan_devices.h"
#include "port/front/port_front_lan_floor.h"
#include "port/front/port_front_lan_status.h"
#include "port/front/port_front_lan_watchend.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_ui_kit.h"
#include "port/lan/port_seat.h"

namespace {

constexpr uint32_t kPictureBack = 0x02070E;
constexpr uint32_t kLogGreen    = 0x7BD88F;
// The match's place in the room's list is added to this, so each panel hands lan_match_watch_end a
// different number.
constexpr uint32_t kWallButtons = 100;
constexpr uint32_t kWallChips   = 200;
// Four bytes a pixel: 384 x 324 x 4 = 497664 bytes a page.
constexpr size_t   kPageBytes   = size_t(kLanPageWidth) * kLanPageHeight * 4;

// The seat's pictures as the wall reads them, the bytes left where the seat keeps them and its serial as
// the stamp: a picture the seat took in anew is copied again, one it kept is not.
std::vector<LanRoomPicture> seat_pictures() {
    std::vector<LanRoomPicture> out;
    // Taken by reference on purpose: rgb.data() of a loop copy would point at freed bytes. The
    // list is good only while the seat's own pictures stay put, so it is built anew for each wall
    // and not kept.
    for (const PortMatchPicture& picture : seat_match_pictures()) {
        out.push_back({picture.match, picture.slot, picture.player, picture.width, picture.height,
                       picture.rgb.data(), picture.rgb.size(), picture.serial});
    }
    return out;
}

// Both counters belong to the caller and move on here: deviceless numbers the seats without a
// device within one match, counter numbers the tiles of the whole wall so that no two share an id.
void tile(const std::vector<LanRoomPicture>& pictures, const PortJson& match, int32_t seat_index,
          int32_t& deviceless, uint32_t& counter) {
    const PortJson& seat   = json_element(json_member(match, "seats"), static_cast<size_t>(seat_index));
    // Null for a computer's seat and also for a player whose device is not found; either kind is
    // labelled "Computer" below and shows no icon, route or latency.
    const PortJson* device = lan_text_of(seat, "owner") == "player"
                                 ? lan_find_device(json_int32_or(json_member(seat, "dev"), 0))
                                 : nullptr;
    // Only a seat without a device uses up a number. Seats of a device, a computer and a computer
    // get 0, 0 and 1, and the first 0 is not used because that seat is looked up by name.
    const int32_t   number = device == nullptr ? deviceless++ : 0;
    PortUiElement   box    = ui_decl("lnwtile", counter++);
    box.layout.width       = ui_fixed(ui_font_size(300));
    box.layout.direction   = kUiTopToBottom;
    box.layout.padding     = ui_padding(8, 8, 8, 8);
    box.layout.childGap    = ui_gap_px(6);
    box.backgroundColour   = ui_colour(rgb_colour(kLanCardRgb, 1));
    const float b          = ui_scale(2);
    box.border             = ui_border(rgb_colour(kLanFaintLineRgb, 1), b, b, b, b);
    ui_corner_radius(box, 4);
    ui_open(box);
    PortUiElement picture    = ui_decl(nullptr, 0);
    picture.layout.width     = ui_grow();
    picture.layout.height    = ui_fixed(ui_font_size(160));
    picture.layout.padding   = ui_padding(10, 10, 10, 10);
    picture.backgroundColour = ui_colour(rgb_colour(kPictureBack, 1));
    ui_corner_radius(picture, 3);
    const LanRoomPicture* source = lan_seat_picture_source(pictures, match, device, number);
    if (source != nullptr) {
        // This call may copy the pixels into the cache, so it has to run before the upload at the
        // end of lan_console_wall. The element keeps the cell number alone, not a pointer to the
        // picture.
        const LanPictureCell cell = lan_picture_cell(*source);
        picture.customData =
            ui_custom_paint(&lan_paint_seat_picture, {}, 0, static_cast<uint32_t>(cell.cell));
    }
    ui_open(picture);
    // Tested again once the picture box is open, so that the text becomes its child and sits
    // inside the padding.
    if (source == nullptr) {
        lan_paragraph(lan_flag_of(json_member(match, "copy"), "in")
                          ? translate("The host’s copy of the match finds their army.")
                          : translate("The host’s copy of the match is starting."),
                      kLanDimRgb, 13);
    }
    ui_close();
    ui_open(lan_row_decl(ui_gap_px(6)));
    lan_words(device != nullptr ? lan_text_of(*device, "name") : std::string(translate("Computer")), 2, 16,
              kLanTextRgb);
    ui_spacer();
    if (device != nullptr) {
        lan_device_icon(*device, 18);
        lan_route_chip(*device, true);
        lan_latency_text(*device, 13);
    }
    ui_close();
    ui_close();
    // Only tiles with a device react to a click; there is no card to open for the others.
    if (device != nullptr && ui_clicked(box.id)) {
        lan_open_device_card(json_int32_or(json_member(*device, "id"), 0));
    }
}

// The place is the match's index in the whole room list, not a count of the live ones, and serves
// as the number of both the panel and its buttons.
void live_panel(const std::vector<LanRoomPicture>& pictures, const PortJson& match, uint32_t place,
                uint32_t& counter) {
    PortUiElement panel    = ui_decl("lnwmatch", place);
    panel.layout.width     = ui_grow();
    panel.layout.direction = kUiTopToBottom;
    panel.layout.padding   = ui_padding(14, 14, 12, 12);
    panel.layout.childGap  = ui_gap_px(10);
    ui_panel_look(panel, 2);
    ui_open(panel);
    ui_open(lan_row_decl(ui_gap_px(10)));
    lan_words(lan_text_of(match, "name"), 2, 20, kLanBrightRgb);
    lan_words(lan_text_of(match, "mapName") + kLanJoiner + lan_format_clock(lan_match_seconds(match)), 0, 14,
              kLanMutedRgb);
    ui_spacer();
    lan_match_watch_end(match, kWallButtons + place);
    ui_close();
    PortUiElement tiles   = ui_decl(nullptr, 0);
    tiles.layout.childGap = ui_gap_px(10);
    ui_open(tiles);
    // Starts again for each match, because lan_seat_picture_source counts within the pictures of
    // one match. The order of the seat list thus decides which picture each seat without a device
    // gets.
    int32_t deviceless = 0;
    for (const int32_t seat : lan_match_seat_list(match)) {
        tile(pictures, match, seat, deviceless, counter);
    }
    ui_close();
    ui_close();
}

void rest_of_room(float w) {
    PortUiElement rest    = ui_decl("lnwrest", 0);
    rest.layout.width     = ui_grow();
    rest.layout.direction = kUiTopToBottom;
    rest.layout.childGap  = ui_gap_px(8);
    ui_open(rest);
    ui_panel_title(translate("The Rest of the Room"));
    lan_people_chips(lan_wall_people(), kWallChips, w);
    ui_close();
}

}  // namespace

// Cells run left to right, then down, then on to the next page. Cell 9 is on page 1, slot 29, as
// that page's fourth cell (9 % 6 = 3): column 1, row 1, so its rectangle runs from 192, 108 to
// 384, 216. The number must not be negative.
LanPictureCell lan_cell_place(int32_t cell) {
    LanPictureCell place;
    place.cell       = cell;
    place.slot       = kLanPictureFirstSlot + cell / kLanCellsPerPage;
    const int32_t on = cell % kLanCellsPerPage;
    place.x0         = static_cast<float>((on % 2) * kLanPictureWidth);
    place.y0         = static_cast<float>((on / 2) * kLanPictureHeight);
    place.x1         = place.x0 + kLanPictureWidth;
    place.y1         = place.y0 + kLanPictureHeight;
    return place;
}

PictureCellCache::PictureCellCache() {
    reset();
}

// Pages go back to their full size filled with zeros, which cell() relies on when it writes
// through raw pointers. No page is marked as changed, so the atlas keeps what it has until a
// picture is copied again.
void PictureCellCache::reset() {
    entries_.clear();
    counter_ = 0;
    for (std::vector<uint8_t>& page : pages_) {
        page.assign(kPageBytes, 0);
    }
    changed_.fill(false);
}

// Only looks the key up; unlike cell(), it never hands out a cell or moves the counter.
int32_t PictureCellCache::cell_of(uint32_t match, int32_t copy) const {
    const auto found = entries_.find({match, copy});
    return found == entries_.end() ? -1 : found->second.cell;
}

// Finds the key's cell or takes the next one in turn, then copies the pixels if the stamp is new.
// Being looked up does not renew a key's turn: the 25th new key gets cell 24 % 24 = 0, even if the
// holder of cell 0 was drawn a moment ago.
LanPictureCell PictureCellCache::cell(const LanRoomPicture& picture) {
    const std::pair<uint32_t, int32_t> key{picture.match, picture.copy};
    auto                               found = entries_.find(key);
    if (found == entries_.end()) {
        const int32_t taken = static_cast<int32_t>(counter_ % kLanPictureCells);
        ++counter_;
        // The former holder goes before the newcomer is added, so no two keys ever share a cell.
        // One holder at most can be found, and the loop must stop there because erasing
        // invalidates the iterator.
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->second.cell == taken) {
                entries_.erase(it);
                break;
            }
        }
        // A fresh entry has stamp 0, so a first picture with any other stamp is copied; a stamp of
        // 0 counts as already copied.
        found = entries_.emplace(key, Entry{taken, 0}).first;
    }
    Entry&               entry = found->second;
    const LanPictureCell place = lan_cell_place(entry.cell);
    // Only a picture of the cell's own size is copied, and only as many bytes as that size holds: a
    // picture that claims more than it carries never reads past its bytes.
    const size_t wanted = size_t(kLanPictureWidth) * kLanPictureHeight * 3;
    // The size must be exactly 192 x 108 x 3 = 62208 bytes. A picture that fails keeps its cell,
    // but its stamp is not recorded, so the test runs again at the next call.
    if (picture.stamp != entry.stamp && picture.width == kLanPictureWidth &&
        picture.height == kLanPictureHeight && picture.rgb != nullptr && picture.size == wanted) {
        const int32_t         page = entry.cell / kLanCellsPerPage;
        std::vector<uint8_t>& to   = pages_[static_cast<size_t>(page)];
        for (int32_t row = 0; row < kLanPictureHeight; ++row) {
            // Rows in the page are 384 pixels apart, not 192, so each row's start is worked out
            // afresh. Row 0 of cell 3 starts at byte 108 x 384 x 4 + 192 x 4 = 166656.
            uint8_t* out = to.data() + (size_t(place.y0) + size_t(row)) * size_t(kLanPageWidth) * 4 +
                           size_t(place.x0) * 4;
            const uint8_t* in = picture.rgb + size_t(row) * kLanPictureWidth * 3;
            for (int32_t x = 0; x < kLanPictureWidth; ++x) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                // The source has three bytes a pixel and the page four; the added alpha is fully
                // opaque.
                out[3] = 255;
                out += 4;
                in += 3;
            }
        }
        // Changes are noted by page, so several new pictures on one page cost a single upload.
        changed_[static_cast<size_t>(page)] = true;
        entry.stamp                         = picture.stamp;
    }
    return place;
}

// A page's mark is cleared as it is handed over, so a second call without new pixels uploads
// nothing and returns 0.
int32_t PictureCellCache::upload() {
    int32_t uploaded = 0;
    for (int32_t k = 0; k < kLanPicturePages; ++k) {
        if (changed_[static_cast<size_t>(k)]) {
            changed_[static_cast<size_t>(k)] = false;
            picture_slot_set(kLanPictureFirstSlot + k, pages_[static_cast<size_t>(k)].data(), kLanPageWidth,
                             kLanPageHeight);
            ++uploaded;
        }
    }
    return uploaded;
}

PictureCellCache& lan_picture_cache() {
    // Built at the first call, which allocates all four pages, about 2 MB, and kept until the
    // program ends.
    static PictureCellCache cache;
    return cache;
}

LanPictureCell lan_picture_cell(const LanRoomPicture& picture) {
    return lan_picture_cache().cell(picture);
}

// The result points into the caller's list and is valid no longer than that list. With a device,
// the first picture of this match that bears the device's name wins.
const LanRoomPicture* lan_seat_picture_source(const std::vector<LanRoomPicture>& pictures,
                                              const PortJson& match, const PortJson* device, int32_t n) {
    const uint32_t number = static_cast<uint32_t>(json_int32_or(json_member(match, "id"), 0));
    if (device != nullptr) {
        const std::string name = lan_text_of(*device, "name");
        for (const LanRoomPicture& picture : pictures) {
            if (picture.match == number && picture.name == name) {
                return &picture;
            }
        }
        return nullptr;
    }
    // The names of all player seats, so that their pictures can be kept away from the seats
    // without a device.
    std::vector<std::string> players;
    const PortJson&          seats = json_member(match, "seats");
    for (size_t i = 0; i < json_count(seats); ++i) {
        if (lan_text_of(json_element(seats, i), "owner") == "player") {
            players.push_back(lan_text_of(json_element(seats, i), "name"));
        }
    }
    std::vector<const LanRoomPicture*> unclaimed;
    for (const LanRoomPicture& picture : pictures) {
        if (picture.match == number &&
            std::find(players.begin(), players.end(), picture.name) == players.end()) {
            unclaimed.push_back(&picture);
        }
    }
    // Copy order makes the numbering independent of the order in which the pictures arrived:
    // unclaimed copies 5 and 2 give copy 2 for n = 0 and copy 5 for n = 1. Equal copies keep their
    // order in the list.
    std::stable_sort(unclaimed.begin(), unclaimed.end(),
                     [](const LanRoomPicture* a, const LanRoomPicture* b) { return a->copy < b->copy; });
    return n >= 0 && static_cast<size_t>(n) < unclaimed.size() ? unclaimed[static_cast<size_t>(n)] : nullptr;
}

void lan_paint_seat_picture(float x, float y, float w, float h, const PortUiPaint& paint) {
    // The remainder keeps any flags value within the 24 cells, and so within the cache's own
    // slots.
    const LanPictureCell place = lan_cell_place(static_cast<int32_t>(paint.flags % kLanPictureCells));
    draw_fill_rect(x, y, w, h, {0, 0, 0, 1}, 0);
    draw_picture_slot_part(x, y, w, h, place.slot, place.x0, place.y0, place.x1, place.y1, {1, 1, 1, 1},
                           false);
}

std::vector<const PortJson*> lan_wall_people() {
    std::vector<const PortJson*> out;
    for (const PortJson* device : lan_room_people()) {
        // lan_room_people drops an admin only in the "joined" state, so the admin test here is
        // still needed for one in a lobby or watching.
        if (lan_text_of(*device, "state") != "playing" && !lan_flag_of(*device, "admin")) {
            out.push_back(device);
        }
    }
    return out;
}

void lan_console_wall(float x, float y, float w, float h) {
    // Read once for the whole wall, so every tile chooses from the same set of pictures.
    const std::vector<LanRoomPicture> pictures = seat_pictures();
    PortUiElement                     wall;
    ui_place_box(wall, "lnwall", x, y, w, h);
    wall.layout.direction = kUiTopToBottom;
    wall.layout.childGap  = ui_gap_px(12);
    wall.clip.vertical    = true;
    ui_open(wall);
    const std::vector<const PortJson*> matches = lan_room_matches();
    // Runs on across all panels and is not reset for a match, since the tiles' ids must differ
    // over the whole wall.
    uint32_t                           counter = 0;
    bool                               any     = false;
    for (size_t i = 0; i < matches.size(); ++i) {
        if (lan_text_of(*matches[i], "state") == "live") {
            live_panel(pictures, *matches[i], static_cast<uint32_t>(i), counter);
            any = true;
        }
    }
    if (!any) {
        PortUiElement none = ui_decl("lnwnone", 0);
        none.layout.width  = ui_grow();
        ui_open(none);
        lan_paragraph(translate("No match is being played. The wall shows each live match’s seats."),
                      kLanMutedRgb, 16);
        ui_close();
    }
    rest_of_room(w);
    ui_close();
    // Has to follow the panels: their tiles have just copied this call's new pictures into the
    // pages, and an earlier upload would leave those out until the next call.
    lan_picture_cache().upload();
}

// Below 60 seconds, negatives included, it reads "just now"; 60 to 89 give "a minute ago" and 150
// gives "3 min ago".
std::string lan_log_age_text(int64_t seconds) {
    if (seconds < 60) {
        return translate("just now");
    }
    return translate_format("{0} ago", {lan_duration_text(seconds)});
}

// Shows entries from the front of the log, so the newest must come first there. The title is drawn
// even when the log is empty.
void lan_tonight_log(int32_t n) {
    ui_panel_title(translate("Tonight"));
    const PortJson& log   = json_member(lan_room_state(), "log");
    const size_t    count = json_count(log);
    if (count == 0) {
        lan_paragraph(translate("Nothing yet tonight."), kLanMutedRgb, 14);
        return;
    }
    // A negative n is raised to 0 before the cast, which would otherwise turn it into a huge
    // count.
    const size_t shown = std::min(count, static_cast<size_t>(std::max(n, 0)));
    for (size_t i = 0; i < shown; ++i) {
        // The log may be an array or an object; for an object the values of its members are the
        // entries. The index is in range for either because it stays below json_count.
        const PortJson& entry = log.kind == kJsonArray ? log.elements[i] : log.members[i].value;
        ui_open(lan_row_decl(ui_gap_px(12)));
        PortUiElement age = ui_decl(nullptr, 0);
        age.layout.width  = ui_fixed(ui_font_size(90));
        ui_open(age);
        lan_words(lan_log_age_text(lan_whole_number(json_member(entry, "ago"))), 0, 13, kLanMutedRgb);
        ui_close();
        const std::string kind = lan_text_of(entry, "kind");
        lan_words(lan_text_of(entry, "text"), 0, 14,
                  kind == "bad"     ? kLanRedRgb
                  : kind == "start" ? kLogGreen
                                    : kLanTextRgb);
        ui_close();
    }
}
