// Cutting a mod image's picture sheet into one HD image (see port_modart.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>

#include "port/base/port_log.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_picture.h"
#include "port/hd/port_hd_store.h"
#include "port/hd/port_modart.h"

namespace {

const PortLogChannel kModArtLog = {"vantrell_modart.log", kLogFresh, ""};

std::string dec(int64_t v) {
    return std::to_string(v);
}

// For values of zero or more: 4,097 becomes 4,100 and 4,096 stays.
int64_t round_up4(int64_t v) {
    return (v + 3) / 4 * 4;
}

// A part's file read whole and decoded; false with the text that follows the part's name.
bool read_part(const std::string& folder, const std::string& name, std::vector<uint8_t>& pixels, int32_t& w,
               int32_t& h, std::string& text) {
    // Cleared so that an empty text after a failure means the file was not found or not read,
    // while a decoding failure can leave its own words. cut() picks its error message by this.
    text.clear();
    const std::optional<std::string> path = mod_image_file(folder, name);
    std::string                      bytes;
    if (!path || !read_file_capped(*path, bytes, kModArtPartCap)) {
        return false;
    }
    return decode_picture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name, pixels, w, h,
                          text);
}

// One K·P x J·P cell of a part, copied out.
std::vector<uint8_t> cell_of(const std::vector<uint8_t>& part, int32_t part_w, int32_t column, int32_t row,
                             int32_t cw, int32_t ch) {
    // Four bytes a pixel. In a part 4 wide, the 2 x 2 cell at column 1, row 1 starts at pixel 2 ×
    // 4 + 2 = 10, byte 40. Nothing is checked against the part's size: the caller must ask only
    // for cells that lie wholly inside it.
    std::vector<uint8_t> cell(static_cast<size_t>(cw) * static_cast<size_t>(ch) * 4);
    for (int32_t y = 0; y < ch; ++y) {
        const size_t from = ((static_cast<size_t>(row) * ch + y) * static_cast<size_t>(part_w) +
                             static_cast<size_t>(column) * cw) *
                            4;
        std::memcpy(cell.data() + static_cast<size_t>(y) * cw * 4, part.data() + from,
                    static_cast<size_t>(cw) * 4);
    }
    return cell;
}

// Measured in pixels of the rescaled cell, not of the sheet.
struct Window {
    int64_t left = 0, right = 0, top = 0, bottom = 0;  // right and bottom excluded
};

// The crop of a rescaled cell of `side_w` x `side_h`: the smallest rectangle inside the window holding every
// pixel of non-zero alpha, or an empty crop.
PortModSheetCrop crop_cell(const std::vector<uint8_t>& colour, const std::vector<uint8_t>* team,
                           int32_t side_w, const Window& window) {
    // These starting values lose to the first visible pixel; right still at -1 afterwards means
    // there was none.
    int64_t left = INT64_MAX, right = -1, top = INT64_MAX, bottom = -1;
    for (int64_t y = window.top; y < window.bottom; ++y) {
        for (int64_t x = window.left; x < window.right; ++x) {
            if (colour[static_cast<size_t>((y * side_w + x) * 4 + 3)] != 0) {
                left   = std::min(left, x);
                right  = std::max(right, x);
                top    = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    PortModSheetCrop crop;
    if (right < 0) {
        return crop;
    }
    crop.x                 = static_cast<int32_t>(left);
    crop.y                 = static_cast<int32_t>(top);
    // left and right are both inside the crop, hence the 1: columns 3 to 7 make a width of 5.
    crop.width             = static_cast<int32_t>(right - left + 1);
    crop.height            = static_cast<int32_t>(bottom - top + 1);
    const size_t row_bytes = static_cast<size_t>(crop.width) * 4;
    crop.colour.resize(row_bytes * static_cast<size_t>(crop.height));
    if (team != nullptr) {
        // The crop is set by the colour's alpha alone; the team picture is cut to the same
        // rectangle so both can be walked with one pixel index.
        crop.team.resize(crop.colour.size());
    }
    for (int32_t j = 0; j < crop.height; ++j) {
        const size_t from =
            (static_cast<size_t>(top + j) * static_cast<size_t>(side_w) + static_cast<size_t>(left)) * 4;
        std::memcpy(crop.colour.data() + j * row_bytes, colour.data() + from, row_bytes);
        if (team != nullptr) {
            std::memcpy(crop.team.data() + j * row_bytes, team->data() + from, row_bytes);
        }
    }
    return crop;
}

// places runs parallel to the crops and gives the top left pixel of each, inside its one-pixel
// border.
struct Packing {
    int64_t                                  width  = 0;
    int64_t                                  height = 0;
    std::vector<std::pair<int32_t, int32_t>> places;
};

// Fills rows from left to right in frame order, each row as high as its tallest crop plus borders.
// At width 10, crops of 3 x 2, 3 x 4 and 3 x 1 go to (1, 1), (6, 1) and (1, 7): the third would
// end at 15, so it starts a row at 6. The height is 6 + 3, rounded up to 12.
Packing pack(const std::vector<PortModSheetCrop>& crops, int64_t width) {
    Packing p;
    p.width   = width;
    int64_t x = 0, y = 0, r = 0;
    p.places.reserve(crops.size());
    for (const PortModSheetCrop& crop : crops) {
        // A crop wider than the row would still be placed and stick out, so the width passed in
        // must be at least the widest crop plus 2.
        if (x + crop.width + 2 > width) {
            y += r;
            r = 0;
            x = 0;
        }
        p.places.emplace_back(static_cast<int32_t>(x + 1), static_cast<int32_t>(y + 1));
        x += crop.width + 2;
        r = std::max<int64_t>(r, crop.height + 2);
    }
    p.height = round_up4(y + r);
    return p;
}

bool fits16(int64_t v) {
    return v >= INT16_MIN && v <= INT16_MAX;
}

// Picks a level, cuts and rescales its cells into crops, packs them, then writes pixels and frame
// records. Every null return sets error first. Crop, place and frame share one index throughout,
// so no step may drop or reorder a crop.
std::unique_ptr<PortHdAnim> cut(const PortModSheetJob& job, int32_t image_id, std::string& error, int32_t b) {
    if (job.levels.empty() || job.cell_width < 1 || job.cell_height < 1 || job.frames < 1) {
        error = "has no level, no cell or no frame";
        return nullptr;
    }
    // The first level at least as fine as the HD scale, else the finest there is (the last).
    const PortModSheetJob::Level* level = &job.levels.back();
    // Relies on levels running from coarse to fine: with scales 1, 2 and 4, an HD scale of 3 picks
    // 4, and 8 falls back to the last, 4.
    for (const PortModSheetJob::Level& l : job.levels) {
        if (l.scale >= b) {
            level = &l;
            break;
        }
    }
    const int32_t P = std::max(level->scale, 1);
    // Widened to 64 bits before multiplying, so a huge canvas is refused here rather than
    // overflowing the 32-bit products stored later.
    if (int64_t{b} * job.canvas_width > kModArtCanvasMost ||
        int64_t{b} * job.canvas_height > kModArtCanvasMost) {
        error = "its canvas is past 32,767 pixels a side at " + dec(b) + "x";
        return nullptr;
    }
    const int64_t K = job.cell_width, J = job.cell_height;
    Window        window;
    // The part of a cell that falls on the canvas, at HD scale. With a cell 10 wide at canvas_left
    // -3, a canvas 8 wide and b = 2, left is 6 and right is 2 × min(10, 11) = 20, so the first
    // three sheet columns are cut off. A cell wholly outside gives an empty window and empty
    // crops.
    window.left          = std::max<int64_t>(0, -int64_t{b} * job.canvas_left);
    window.right         = int64_t{b} * std::min<int64_t>(K, int64_t{job.canvas_width} - job.canvas_left);
    window.top           = std::max<int64_t>(0, -int64_t{b} * job.canvas_top);
    window.bottom        = int64_t{b} * std::min<int64_t>(J, int64_t{job.canvas_height} - job.canvas_top);
    // A shadow is cut without a team layer even when its level names one.
    const bool with_team = job.shadow == 0 && !level->team.empty();

    std::vector<PortModSheetCrop> crops;
    crops.reserve(static_cast<size_t>(job.frames));
    // cell_w and cell_h are measured at the level's scale, for cutting the sheet; side_w is the
    // row length after rescaling to b.
    const int32_t cell_w = static_cast<int32_t>(K * P), cell_h = static_cast<int32_t>(J * P);
    const int32_t side_w = static_cast<int32_t>(K * b);
    // Cells are numbered across the parts in order, and reading stops once there are enough
    // frames, so later parts are not opened.
    for (size_t part = 0; part < level->grp.size() && crops.size() < static_cast<size_t>(job.frames);
         ++part) {
        std::vector<uint8_t> pixels, team;
        int32_t              w = 0, h = 0;
        std::string          text;
        const std::string&   name = level->grp[part];
        if (!read_part(job.data_folder, name, pixels, w, h, text)) {
            error = text.empty() ? name + " does not read" : name + " " + text;
            return nullptr;
        }
        if (with_team) {
            const std::string& team_name = part < level->team.size() ? level->team[part] : std::string();
            int32_t            tw = 0, th = 0;
            const bool read = !team_name.empty() && read_part(job.data_folder, team_name, team, tw, th, text);
            // With a team layer in use, every part read needs its own team picture of the same
            // size, because both are cut with the same cell positions.
            if (!read || tw != w || th != h) {
                error = !read && !text.empty() ? team_name + " " + text
                                               : team_name + " does not read, or is not its part's size";
                return nullptr;
            }
        }
        // Only whole cells count: a part 250 wide with cells of 100 gives two across, and the last
        // 50 columns are ignored.
        const int32_t across = w / cell_w, down = h / cell_h;
        for (int32_t row = 0; row < down && crops.size() < static_cast<size_t>(job.frames); ++row) {
            for (int32_t column = 0; column < across && crops.size() < static_cast<size_t>(job.frames);
                 ++column) {
                // Rescaled before cropping, since the window and the crop are both measured at HD
                // scale.
                const std::vector<uint8_t> colour =
                    scale_cell_picture(cell_of(pixels, w, column, row, cell_w, cell_h), cell_w, cell_h, P, b);
                std::vector<uint8_t> team_cell;
                if (with_team) {
                    team_cell = scale_cell_picture(cell_of(team, w, column, row, cell_w, cell_h), cell_w,
                                                   cell_h, P, b);
                }
                // A cell with nothing visible is pushed too, as an empty crop, to keep the frame
                // numbers in step with the cells.
                crops.push_back(crop_cell(colour, with_team ? &team_cell : nullptr, side_w, window));
            }
        }
    }
    if (crops.size() < static_cast<size_t>(job.frames)) {
        error = "has " + dec(static_cast<int64_t>(crops.size())) + " cells at " + dec(P) + "x, not " +
                dec(job.frames);
        return nullptr;
    }

    int32_t widest = 0;
    for (const PortModSheetCrop& crop : crops) {
        widest = std::max(widest, crop.width);
    }
    // Starts at 4,096, or wider when one crop needs it: a widest crop of 5,000 gives 5,002,
    // rounded up to 5,004.
    Packing packing = pack(crops, std::max<int64_t>(4096, round_up4(int64_t{widest} + 2)));
    // Doubles the width while the picture is too tall. The width is capped at the side limit, so
    // the loop ends, and what still does not fit is refused below.
    while (packing.height > kModArtAtlasSide && packing.width < kModArtAtlasSide) {
        packing = pack(crops, std::min<int64_t>(2 * packing.width, kModArtAtlasSide));
    }
    const int64_t C = packing.width, D = packing.height;
    if (C > kModArtAtlasSide || D > kModArtAtlasSide || C * D > kModArtAtlasPixels) {
        error = "makes a picture of " + dec(C) + " x " + dec(D) + " at " + dec(b) +
                "x, past what one texture takes";
        return nullptr;
    }
    // Every frame record holds signed 16-bit numbers: a frame placed past them is refused, never wrapped.
    for (size_t f = 0; f < crops.size(); ++f) {
        const int64_t ox = int64_t{b} * job.canvas_left + crops[f].x;
        const int64_t oy = int64_t{b} * job.canvas_top + crops[f].y;
        if (!fits16(ox) || !fits16(oy)) {
            error = "places frame " + dec(static_cast<int64_t>(f)) + " at " + dec(ox) + ", " + dec(oy) +
                    " at " + dec(b) + "x, past what a frame record holds";
            return nullptr;
        }
    }

    // The hue must be estimated from all crops before the loop below, which rewrites their colours
    // and then releases them.
    const std::array<float, 3> hue  = with_team ? estimate_team_hue(crops) : std::array<float, 3>{1, 1, 1};
    auto                       anim = std::make_unique<PortHdAnim>();
    anim->art_id                    = image_id;
    anim->revision                  = 0;
    anim->scale                     = b;
    anim->canvas_width              = b * job.canvas_width;
    anim->canvas_height             = b * job.canvas_height;
    PortHdTexture& diffuse          = anim->layers[kHdLayerDiffuse];
    diffuse.kind                    = kHdTextureRgba8;
    diffuse.width                   = static_cast<int32_t>(C);
    diffuse.height                  = static_cast<int32_t>(D);
    // Zero leaves the borders and unused space fully transparent; the mask likewise starts without
    // team colour.
    diffuse.blocks.assign(static_cast<size_t>(C * D * 4), 0);
    PortHdTexture* mask = nullptr;
    if (with_team) {
        mask         = &anim->layers[kHdLayerTeamcolor];
        mask->kind   = kHdTextureR8;
        mask->width  = static_cast<int32_t>(C);
        mask->height = static_cast<int32_t>(D);
        mask->blocks.assign(static_cast<size_t>(C * D), 0);
    }
    anim->frames.reserve(crops.size());
    std::vector<uint8_t> crop_mask;
    for (size_t f = 0; f < crops.size(); ++f) {
        PortModSheetCrop& crop = crops[f];
        const auto [ax, ay]    = packing.places[f];
        PortHdFrame frame;
        frame.x        = static_cast<int16_t>(ax);
        frame.y        = static_cast<int16_t>(ay);
        // The check above computed this same sum in 64 bits, so the cast keeps its value.
        frame.x_offset = static_cast<int16_t>(b * job.canvas_left + crop.x);
        frame.y_offset = static_cast<int16_t>(b * job.canvas_top + crop.y);
        frame.width    = static_cast<int16_t>(crop.width);
        frame.height   = static_cast<int16_t>(crop.height);
        anim->frames.push_back(frame);
        const size_t count = static_cast<size_t>(crop.width) * static_cast<size_t>(crop.height);
        if (with_team) {
            // The split changes crop.colour in place, so it has to come before the rows are copied
            // into the picture.
            crop_mask.assign(count, 0);
            split_team_layer(crop.colour.data(), crop.team.data(), crop_mask.data(), count, hue,
                             job.palette_peak);
        }
        for (int32_t j = 0; j < crop.height; ++j) {
            // A pixel index: the colour layer multiplies it by 4 bytes, the one-byte mask uses it
            // as it is.
            const size_t at = static_cast<size_t>(ay + j) * static_cast<size_t>(C) + static_cast<size_t>(ax);
            std::memcpy(diffuse.blocks.data() + at * 4,
                        crop.colour.data() + static_cast<size_t>(j) * crop.width * 4,
                        static_cast<size_t>(crop.width) * 4);
            if (mask != nullptr) {
                std::memcpy(mask->blocks.data() + at, crop_mask.data() + static_cast<size_t>(j) * crop.width,
                            static_cast<size_t>(crop.width));
            }
        }
        // Each crop's pixels go as soon as they are in the picture: a large sheet never holds both whole.
        crop = PortModSheetCrop{};
    }
    log_printf(kModArtLog, "modart: image %d at %dx from its %dx level: %d frames in %d x %d%s", image_id, b,
               P, static_cast<int>(anim->frames.size()), static_cast<int>(C), static_cast<int>(D),
               with_team ? ", with its team layer" : "");
    return anim;
}

}  // namespace

// Enlarges by a whole factor, then reduces by a whole factor, both freed of their common divisor.
// From 4 to 2 only halves; from 4 to 3 grows threefold and reduces by 4, so a cell 8 wide goes
// through 24 to 6. Equal scales, or one below 1, return the pixels unchanged.
std::vector<uint8_t> scale_cell_picture(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                                        int32_t from, int32_t to) {
    if (from == to || from < 1 || to < 1) {
        return pixels;
    }
    const int32_t        g = std::gcd(from, to), up = to / g, down = from / g;
    std::vector<uint8_t> out = pixels;
    int32_t              w = width, h = height;
    if (up > 1) {
        std::vector<uint8_t> grown(static_cast<size_t>(w) * up * static_cast<size_t>(h) * up * 4);
        const size_t         grown_w = static_cast<size_t>(w) * up;
        for (int32_t y = 0; y < h * up; ++y) {
            for (size_t x = 0; x < grown_w; ++x) {
                // Plain repetition: with up = 3, grown columns 3 to 5 all come from source column
                // 1. No colours are mixed in this step.
                std::memcpy(grown.data() + (static_cast<size_t>(y) * grown_w + x) * 4,
                            out.data() + (static_cast<size_t>(y / up) * w + x / up) * 4, 4);
            }
        }
        out = std::move(grown);
        // reduce_picture is given these sizes next, so they must describe the grown picture by
        // then.
        w *= up;
        h *= up;
    }
    if (down >= 2) {
        out = reduce_picture(out, w, h, down);
    }
    return out;
}

// Averages the colour ratios of strongly team-coloured pixels, then scales the result so its
// largest channel is 1. A pixel of 200, 50, 50 adds 1, 0.25, 0.25, so bright and dark pixels weigh
// alike.
std::array<float, 3> estimate_team_hue(const std::vector<PortModSheetCrop>& crops) {
    double   sums[3] = {0, 0, 0};
    uint64_t counted = 0;
    for (const PortModSheetCrop& crop : crops) {
        const size_t count = std::min(crop.colour.size(), crop.team.size()) / 4;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* t = crop.team.data() + i * 4;
            const uint8_t* c = crop.colour.data() + i * 4;
            // Team strength is the brightest team channel weighted by its alpha: alpha 128 with
            // 200 gives 100, well under the 230 asked for below.
            const int32_t  e = t[3] * std::max({t[0], t[1], t[2]}) / 255;
            const int32_t  d = std::max({c[0], c[1], c[2]});
            // The floor on brightness keeps out near-black pixels, whose ratios are mostly
            // rounding, and rules out a division by zero.
            if (e >= 230 && d >= 32) {
                for (int k = 0; k < 3; ++k) {
                    sums[k] += static_cast<double>(c[k]) / d;
                }
                ++counted;
            }
        }
    }
    // Stands when no pixel qualifies, for instance when every crop is empty.
    std::array<float, 3> hue = {1.0f, 3.0f / 13.0f, 3.0f / 13.0f};
    if (counted != 0) {
        for (int k = 0; k < 3; ++k) {
            hue[static_cast<size_t>(k)] = static_cast<float>(sums[k] / static_cast<double>(counted));
        }
    }
    const float top = std::max({hue[0], hue[1], hue[2]});
    if (top > 0) {
        for (float& v : hue) {
            v /= top;
        }
    }
    return hue;
}

// Takes the team hue out of each colour pixel, puts an equal amount of grey back and records the
// team strength in mask. colour is changed in place and its alpha is left alone; all three buffers
// must hold count pixels.
void split_team_layer(uint8_t* colour, const uint8_t* team, uint8_t* mask, size_t count,
                      const std::array<float, 3>& hue, int32_t peak) {
    // i becomes the hue's strongest channel and j its weakest. With a hue of 1, 0.25, 0.25 they
    // are 0 and 1, and spread is 0.75; an even hue leaves both at 0.
    size_t i = 0, j = 0;
    if (hue[1] > hue[0]) {
        i = 1;
    }
    if (hue[2] > hue[i]) {
        i = 2;
    }
    if (hue[0] > hue[1]) {
        j = 1;
    }
    if (hue[j] > hue[2]) {
        j = 2;
    }
    const float spread = hue[i] - hue[j];
    for (size_t p = 0; p < count; ++p) {
        mask[p]          = 0;
        const uint8_t* t = team + p * 4;
        const int32_t  e = t[3] * std::max({t[0], t[1], t[2]}) / 255;
        // Pixels without team strength keep their colour exactly; skipping them also avoids
        // dividing by l = 0.
        if (e == 0) {
            continue;
        }
        uint8_t*    px   = colour + p * 4;
        const float c[3] = {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
        const float l    = static_cast<float>(e) / 255.0f;
        const float m    = c[i] / l;
        // Working from the difference of two channels ignores light added equally to all of them.
        // For a nearly grey hue that difference says little and the divisor nears zero, so the
        // strongest channel alone is used.
        const float o    = spread > 0.05f ? (c[i] - c[j]) / (l * spread) : c[i] / l;
        // The smaller estimate wins, so no more hue is taken out than the strongest channel holds.
        const float k    = std::max(std::min(o, m), 0.0f);
        const float grey = std::min(k * 255.0f / static_cast<float>(std::max(peak, 1)), 1.0f) * l;
        for (size_t n = 0; n < 3; ++n) {
            // With hue 1, 0.25, 0.25, full strength and a peak of 255, a pixel of 200, 50, 50 has
            // k = 0.784: the hue's share removes all of it, and the grey puts back 200, 200, 200.
            // The 0.5 rounds to the nearest byte.
            const float v = std::min(std::max(c[n] - k * l * hue[n] + grey, 0.0f), 1.0f);
            px[n]         = static_cast<uint8_t>(v * 255.0f + 0.5f);
        }
        mask[p] = static_cast<uint8_t>(e);
    }
}

std::unique_ptr<PortHdAnim> cut_mod_sheet(const PortModSheetJob& job, int32_t image_id, std::string& error,
                                          int32_t scale) {
    // Cleared first, so a text left by an earlier image is not taken for this one's failure.
    error.clear();
    try {
        return cut(job, image_id, error, scale);
    } catch (const std::bad_alloc&) {
        // The limits allow pictures of about 1.5 GiB in all: one that cannot be had fails this image only,
        // which is then drawn from its classic frames.
        error = "does not fit in memory at " + dec(scale) + "x";
        return nullptr;
    }
}

std::unique_ptr<PortHdAnim> cut_mod_sheet(const PortModSheetJob& job, int32_t image_id, std::string& error) {
    return cut_mod_sheet(job, image_id, error, hd_art_scale());
}
