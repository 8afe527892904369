// The host console's wall: a panel for every match being played, with a tile for each of its seats that
// shows a live picture of that seat's game, then the people of the room who play in no match; and the
// evening log ("Tonight") that the floor shows under its idle people.
//
// The pictures are the room's small pictures of its matches' games, which the seat keeps (at most 64). The
// wall copies them into a cache of 24 cells on four pages of the UI kit's picture atlas, only when a
// picture's stamp changed, and hands the atlas a page only in a frame in which one of its cells changed;
// every tile then draws its cell's part of a page. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "port/base/port_json.h"
#include "port/front/port_front_lan.h"
#include "port/front/port_ui_kit.h"

// The floor shows this many of tonight's newest log entries.
inline constexpr int32_t kLanFloorLogEntries = 6;

// The cache's cells and their pages: a cell holds one picture of 192 x 108, a page six of them (two across,
// three down), shown through the atlas's picture slots from 28 on.
inline constexpr int32_t kLanPictureWidth     = 192;
inline constexpr int32_t kLanPictureHeight    = 108;
inline constexpr int32_t kLanPictureCells     = 24;
inline constexpr int32_t kLanPicturePages     = 4;
inline constexpr int32_t kLanCellsPerPage     = 6;
inline constexpr int32_t kLanPictureFirstSlot = 28;
inline constexpr int32_t kLanPageWidth        = 2 * kLanPictureWidth;
inline constexpr int32_t kLanPageHeight       = 3 * kLanPictureHeight;

// Where a cell is drawn from: its page's picture slot and its rectangle there (pixels).
struct LanPictureCell {
    int32_t cell = 0;
    int32_t slot = kLanPictureFirstSlot;
    float   x0   = 0;
    float   y0   = 0;
    float   x1   = 0;
    float   y1   = 0;
};
LanPictureCell lan_cell_place(int32_t cell);

// The cells of the room's pictures, keyed by (match number, copy number), handed out round-robin: once more
// than 24 keys were seen, the oldest holder of a cell loses it to the newcomer.
class PictureCellCache {
public:
    PictureCellCache();
    // cell: the picture's cell, its pixels copied in when its stamp changed and it is 192 x 108.
    LanPictureCell cell(const LanRoomPicture& picture);
    // upload: every page that changed since the last upload handed to its atlas slot; how many were.
    int32_t upload();
    // cell_of: the cell a key holds now, -1 for none.
    int32_t cell_of(uint32_t match, int32_t copy) const;
    // A page's pixels (RGBA rows), for the checks of what was copied.
    const std::vector<uint8_t>& page(int32_t k) const { return pages_[static_cast<size_t>(k)]; }
    // reset: empty, as at the program's start.
    void reset();

private:
    struct Entry {
        int32_t cell  = 0;
        int64_t stamp = 0;
    };
    std::map<std::pair<uint32_t, int32_t>, Entry>      entries_;
    uint64_t                                           counter_ = 0;
    std::array<std::vector<uint8_t>, kLanPicturePages> pages_;
    std::array<bool, kLanPicturePages>                 changed_{};
};
// The program's one cache, used by the wall alone.
PictureCellCache& lan_picture_cache();

// lan_console_wall: the wall in that box of the console's left column (kit units).
void lan_console_wall(float x, float y, float w, float h);
// lan_seat_picture_source: the picture of a seat of the match among the pictures: by the device's name, or
// for the n-th seat without a device (from 0) the n-th of the match's pictures no player seat claims by
// name, in copy order; none when there is no such picture.
const LanRoomPicture* lan_seat_picture_source(const std::vector<LanRoomPicture>& pictures,
                                              const PortJson& match, const PortJson* device, int32_t n);
// lan_picture_cell: the picture's cell in the program's cache.
LanPictureCell lan_picture_cell(const LanRoomPicture& picture);
// lan_paint_seat_picture: a tile's picture box painted black with its cell (the paint's flags) over it.
void lan_paint_seat_picture(float x, float y, float w, float h, const PortUiPaint& paint);
// lan_wall_people: the devices the wall's chips show: in no match (a lobby's are), and not the admin.
std::vector<const PortJson*> lan_wall_people();

// lan_tonight_log: the section "Tonight" with the newest n entries of the room's log.
void lan_tonight_log(int32_t n);
// lan_log_age_text: how long ago an entry of that many seconds was, as the log shows it.
std::string lan_log_age_text(int64_t seconds);
