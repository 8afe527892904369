/*
 * Collects a frame's rectangles, lines and pictures as a flat list of items for a presenter to
 * draw, and keeps the pixels of the picture atlas those items sample. ui_draw_begin empties the
 * list and sets the screen size and scale; the draw calls then append through draw_push_item,
 * which stamps the current clip and rotation into the item, so later changes to either leave it
 * alone. draw_scale_items can afterwards rework the tail of the list for a zoom or fade. Pictures
 * are copied into atlas slots and the touched rows remembered until the presenter, reading through
 * the atlas layer, reports them uploaded. All state sits in plain globals without locking.
 */
#include "port/front/port_draw_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "port/front/port_fonts.h"

namespace {

constexpr int32_t kAtlasWidth  = kPictureSlotsAcross * kPictureSlotSide;                  // 1536
constexpr int32_t kAtlasHeight = kPictureSlots / kPictureSlotsAcross * kPictureSlotSide;  // 4224
static_assert(kAtlasWidth == kFrontPictureAtlasWidth && kAtlasHeight == kFrontPictureAtlasHeight);

struct Clip {
    float x0, y0, x1, y1;
};

// Each entry of clips is already cut to the one beneath it, so the last alone decides what an item
// may cover. The scale stays 0 until the first ui_draw_begin.
struct DrawState {
    std::vector<PortDrawItem> items;
    std::vector<Clip>         clips;
    int32_t                   width   = 0;
    int32_t                   height  = 0;
    float                     scale   = 0;
    float                     angle   = 0;
    float                     centreX = 0;
    float                     centreY = 0;
};

// slotWrites holds the value of the running counter writes at the slot's latest overwrite; 0 means
// never written. A caller that keeps the number can tell later whether its picture is still there.
// The dirty rows run from dirtyFirst up to but not including dirtyEnd, with -1 for none.
struct PictureAtlas {
    std::vector<uint8_t> pixels;
    int32_t              slotWidth[kPictureSlots]  = {};
    int32_t              slotHeight[kPictureSlots] = {};
    uint64_t             slotWrites[kPictureSlots] = {};
    uint64_t             writes                    = 0;
    int32_t              dirtyFirst                = -1;
    int32_t              dirtyEnd                  = -1;
};

DrawState    draw;
PictureAtlas pictures;

bool visible(float w, float h) {
    return w > 0 && h > 0;
}

// Allocates about 26 MB (1536 x 4224 x 4 bytes) on first use, zeroed. The size never changes
// afterwards, so pointers into the pixels stay valid.
void ensure_picture_atlas() {
    if (pictures.pixels.empty()) {
        pictures.pixels.assign(size_t(kAtlasWidth) * size_t(kAtlasHeight) * 4, 0);
    }
}

// Keeps one span covering every write since the last upload, rows between them included: writes to
// 0..120 and 512..700 leave 0..700 to send.
void mark_picture_rows(int32_t first, int32_t end) {
    pictures.dirtyFirst = pictures.dirtyFirst < 0 ? first : std::min(pictures.dirtyFirst, first);
    pictures.dirtyEnd   = std::max(pictures.dirtyEnd, end);
}

// The slot's picture between pixel corners as atlas coordinates, half a texel inside on every side so that
// linear filtering never reads a neighbour.
void set_slot_uv(PortDrawItem* item, int32_t slot, float px0, float py0, float px1, float py1) {
    const float left = float((slot % kPictureSlotsAcross) * kPictureSlotSide);
    const float top  = float((slot / kPictureSlotsAcross) * kPictureSlotSide);
    item->uv[0]      = (left + px0) / float(kAtlasWidth);
    item->uv[1]      = (top + py0) / float(kAtlasHeight);
    item->uv[2]      = (left + px1) / float(kAtlasWidth);
    item->uv[3]      = (top + py1) / float(kAtlasHeight);
}

// A slot that was never filled has size 0 and is refused here, which also keeps the coordinates
// from being computed for an empty picture.
bool slot_drawable(int32_t slot, const PortColour& colour) {
    return colour.a > 0 && slot >= 0 && slot < kPictureSlots && pictures.slotWidth[slot] > 0 &&
           pictures.slotHeight[slot] > 0;
}

// Moves a point as the zoom moves the items.
void zoom_point(const PortDrawZoom& z, float cx, float cy, float* x, float* y) {
    *x = (*x - cx) * z.scale + cx + z.offsetX;
    *y = (*y - cy) * z.scale + cy + z.offsetY;
}

float bezier(float u, float p1, float p2) {
    const float v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

// The front end's atlases as the presenter's drawing reads them.
class FrontAtlases final : public PortUiAtlasLayer {
public:
    // Hands out the atlas with the rows to send. Asking changes nothing: the same rows are
    // reported again until clear_changes is called, so a failed upload can simply be repeated.
    PortUiAtlasView atlas(int32_t which) override {
        PortUiAtlasView view;
        int32_t         first = 0, count = 0;
        if (which == kUiPictureAtlas) {
            view.pixels        = picture_atlas_pixels(&view.width, &view.height);
            view.bytesPerPixel = 4;
            if (!picture_atlas_dirty_rows(&first, &count)) {
                first = count = 0;
            }
        } else {
            view.pixels        = glyph_atlas_pixels(&view.width, &view.height);
            view.bytesPerPixel = 1;
            if (!glyph_atlas_dirty_rows(&first, &count)) {
                first = count = 0;
            }
        }
        if (!sent_[which == kUiPictureAtlas ? 1 : 0]) {
            // A texture made anew holds no defined pixels: the first upload sends the whole atlas, so that
            // filtering at a glyph's or picture's edge reads the atlas's zeros.
            first = 0;
            count = view.height;
        }
        view.changedFirst = first;
        view.changedCount = count;
        return view;
    }
    // To be called once the rows from atlas() have reached the texture. It ends the whole-atlas
    // sending for this atlas and forgets its changed rows, so pixels written between the two calls
    // would not be sent.
    void clear_changes(int32_t which) override {
        sent_[which == kUiPictureAtlas ? 1 : 0] = true;
        if (which == kUiPictureAtlas) {
            picture_atlas_uploaded();
        } else {
            glyph_atlas_uploaded();
        }
    }
    void reset() { sent_[0] = sent_[1] = false; }

private:
    bool sent_[2] = {false, false};
};

FrontAtlases front_atlas_layer;

}  // namespace

// Starts a frame and must come before its draw calls, as clips, rotation and items of the last one
// are dropped here. The scale is the tighter fit to a 1920 x 1080 layout: 2560 x 1080 gives min(1,
// 1.33) = 1, and 1280 x 720 gives 0.67. Negative sizes count as 0.
void ui_draw_begin(int32_t width, int32_t height) {
    draw.width  = std::max(width, 0);
    draw.height = std::max(height, 0);
    draw.scale  = std::min(float(draw.height) / 1080.0f, float(draw.width) / 1920.0f);
    draw.items.clear();
    draw.clips.clear();
    draw.angle   = 0;
    draw.centreX = 0;
    draw.centreY = 0;
    // Called only after the list is emptied, so that no listed item still refers to glyph places
    // from before.
    glyph_atlas_start_over_if_full();
}

int32_t ui_screen_width() {
    return draw.width;
}

int32_t ui_screen_height() {
    return draw.height;
}

float ui_scale_factor() {
    return draw.scale;
}

float ui_scaled(float x) {
    return x * draw.scale;
}

// The pointer holds until the next item is added or the next frame begins; an empty list gives
// null and 0.
const PortDrawItem* draw_items(int32_t* count) {
    *count = static_cast<int32_t>(draw.items.size());
    return draw.items.empty() ? nullptr : draw.items.data();
}

bool draw_item_is_glow(const PortDrawItem& item) {
    return ui_item_additive(item);
}

// Applies to items added from now on, until set again or the next frame; angle 0 switches it off.
// The angle is in radians and the centre in screen pixels.
void draw_set_rotation(float angle, float centre_x, float centre_y) {
    draw.angle   = angle;
    draw.centreX = centre_x;
    draw.centreY = centre_y;
}

void draw_push_clip(float x0, float y0, float x1, float y1) {
    Clip top = draw.clips.empty() ? Clip{0, 0, float(draw.width), float(draw.height)} : draw.clips.back();
    draw.clips.push_back(
        {std::max(x0, top.x0), std::max(y0, top.y0), std::min(x1, top.x1), std::min(y1, top.y1)});
}

void draw_pop_clip() {
    if (!draw.clips.empty()) {
        draw.clips.pop_back();
    }
}

PortColour rgb_colour(uint32_t rgb, float alpha) {
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f,
            alpha};
}

// The one place where items enter the list. The returned pointer is for filling in the remaining
// fields at once: the next push may move the vector's storage and leave it dangling.
PortDrawItem* draw_push_item(float x, float y, float w, float h, const PortColour& colour, float kind) {
    PortDrawItem& item = draw.items.emplace_back();
    // Fields that a kind doesn't set must read as 0, since uv[0] of 0 means unrotated and shape[1]
    // of 0 means no alternative drawing.
    std::memset(&item, 0, sizeof item);
    item.rect[0]  = x;
    item.rect[1]  = y;
    item.rect[2]  = w;
    item.rect[3]  = h;
    item.color[0] = colour.r;
    item.color[1] = colour.g;
    item.color[2] = colour.b;
    item.color[3] = colour.a;
    item.shape[2] = kind;
    const Clip c = draw.clips.empty() ? Clip{0, 0, float(draw.width), float(draw.height)} : draw.clips.back();
    item.clip[0] = c.x0;
    item.clip[1] = c.y0;
    item.clip[2] = c.x1;
    item.clip[3] = c.y1;
    // Glyphs and pictures need uv for their atlas coordinates, so they have no room for an angle
    // and stay upright under a rotation.
    if (kind != kUiGlyph && kind != kUiPicture && draw.angle != 0) {
        item.uv[0] = draw.angle;
        item.uv[1] = draw.centreX;
        item.uv[2] = draw.centreY;
    }
    return &item;
}

void draw_fill_rect(float x, float y, float w, float h, const PortColour& colour, float radius) {
    if (visible(w, h) && colour.a > 0) {
        draw_push_item(x, y, w, h, colour, kUiFilled)->shape[0] = radius;
    }
}

// Differs from draw_fill_rect only in the flag shape[1] = 1; glowing lines are built from these.
void draw_rect_alt(float x, float y, float w, float h, const PortColour& colour, float radius) {
    if (visible(w, h) && colour.a > 0) {
        PortDrawItem* item = draw_push_item(x, y, w, h, colour, kUiFilled);
        item->shape[0]     = radius;
        item->shape[1]     = 1;
    }
}

void draw_frame_rect(float x, float y, float w, float h, const PortColour& colour, float radius,
                     float thickness) {
    if (visible(w, h) && colour.a > 0 && thickness > 0) {
        PortDrawItem* item = draw_push_item(x, y, w, h, colour, kUiBorder);
        item->shape[0]     = radius;
        item->shape[1]     = thickness;
    }
}

// Unlike the plain rectangles, this isn't skipped when colour has alpha 0, because the far end,
// colour2, may still be visible.
void draw_gradient_rect(float x, float y, float w, float h, const PortColour& colour,
                        const PortColour& colour2, bool horizontal, float radius) {
    if (!visible(w, h)) {
        return;
    }
    PortDrawItem* item = draw_push_item(x, y, w, h, colour, kUiFilled);
    item->color2[0]    = colour2.r;
    item->color2[1]    = colour2.g;
    item->color2[2]    = colour2.b;
    item->color2[3]    = colour2.a;
    item->shape[0]     = radius;
    item->shape[3]     = horizontal ? kUiHorizontal : kUiVertical;
}

void draw_gradient_band(float x, float y, float w, float h, const PortColour& colour,
                        const PortColour& colour2) {
    // Needed although draw_gradient_rect tests the same: if nothing were pushed, back() below
    // would change another item's direction, or read an empty list.
    if (!visible(w, h)) {
        return;
    }
    draw_gradient_rect(x, y, w, h, colour, colour2, false, 0);
    draw.items.back().shape[3] = kUiHorizMirror;
}

void draw_line_ex(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness,
                  bool glow) {
    auto push = [&](float x, float y, float w, float h) {
        if (glow) {
            draw_rect_alt(x, y, w, h, colour, 0);
        } else {
            draw_fill_rect(x, y, w, h, colour, 0);
        }
    };
    const float half = thickness / 2;
    if (y0 == y1) {
        push(std::min(x0, x1), y0 - half, std::fabs(x1 - x0), thickness);
    } else if (x0 == x1) {
        push(x0 - half, std::min(y0, y1), thickness, std::fabs(y1 - y0));
    } else {
        // A sloped line is a level bar of the line's length, laid round the midpoint and turned
        // about it. From (0,0) to (3,4) the length is 5 and the midpoint (1.5,2), so the bar spans
        // x -1 to 4 before turning.
        const float dx = x1 - x0, dy = y1 - y0;
        const float length = std::sqrt(dx * dx + dy * dy);
        const float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const float kept[3] = {draw.angle, draw.centreX, draw.centreY};
        draw_set_rotation(std::atan2(dy, dx), mx, my);
        push(mx - length / 2, my - half, length, thickness);
        // The caller's rotation is put back, since later items would otherwise inherit the line's
        // angle.
        draw_set_rotation(kept[0], kept[1], kept[2]);
    }
}

void draw_line(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness) {
    draw_line_ex(x0, y0, x1, y1, colour, thickness, false);
}

void draw_glow_line(float x0, float y0, float x1, float y1, const PortColour& colour, float thickness) {
    draw_line_ex(x0, y0, x1, y1, colour, thickness, true);
}

void draw_backdrop_rect(float x, float y, float w, float h) {
    if (visible(w, h)) {
        draw_push_item(x, y, w, h, {1, 1, 1, 1}, kUiPlanet);
    }
}

void draw_frost_rect(float x, float y, float w, float h, float radius, float blur) {
    if (visible(w, h)) {
        PortDrawItem* item = draw_push_item(x, y, w, h, {1, 1, 1, 1}, kUiPlanetBlur);
        item->shape[0]     = radius;
        item->shape[1]     = blur;
    }
}

// --- the picture atlas -------------------------------------------------------------------------------------

void picture_slot_set(int32_t slot, const uint8_t* pixels, int32_t width, int32_t height) {
    if (slot < 0 || slot >= kPictureSlots || pixels == nullptr || width <= 0 || height <= 0) {
        return;
    }
    ensure_picture_atlas();
    const int32_t column = slot % kPictureSlotsAcross, row = slot / kPictureSlotsAcross;
    // The width may run on to the right edge of the atlas, but the height is cut to one slot. Rows
    // are still read at the full source width, so a cut picture doesn't skew.
    const int32_t copied_w = std::min(width, kAtlasWidth - column * kPictureSlotSide);
    const int32_t copied_h = std::min(height, kPictureSlotSide);
    const size_t  stride   = size_t(width) * 4;
    for (int32_t i = 0; i < copied_h; ++i) {
        uint8_t* to = pictures.pixels.data() + (size_t(row * kPictureSlotSide + i) * size_t(kAtlasWidth) +
                                                size_t(column * kPictureSlotSide)) *
                                                   4;
        std::memcpy(to, pixels + size_t(i) * stride, size_t(copied_w) * 4);
    }
    pictures.slotWidth[slot]  = copied_w;
    pictures.slotHeight[slot] = copied_h;
    // A wide picture runs on over its neighbours: they are written too, and whoever drew there must know.
    ++pictures.writes;
    // Stays within the slot's own row, because copied_w ends at the atlas's edge. The neighbours
    // keep their recorded sizes; only their write numbers tell that their pixels changed.
    for (int32_t covered = 0; covered * kPictureSlotSide < copied_w; ++covered) {
        pictures.slotWrites[slot + covered] = pictures.writes;
    }
    mark_picture_rows(row * kPictureSlotSide, row * kPictureSlotSide + copied_h);
}

uint64_t picture_slot_write(int32_t slot) {
    return slot >= 0 && slot < kPictureSlots ? pictures.slotWrites[slot] : 0;
}

void picture_slot_size(int32_t slot, int32_t* width, int32_t* height) {
    const bool known = slot >= 0 && slot < kPictureSlots;
    *width           = known ? pictures.slotWidth[slot] : 0;
    *height          = known ? pictures.slotHeight[slot] : 0;
}

void draw_picture_slot(float x, float y, float w, float h, int32_t slot, const PortColour& colour,
                       float radius, bool nearest) {
    if (!visible(w, h) || !slot_drawable(slot, colour)) {
        return;
    }
    PortDrawItem* item = draw_push_item(x, y, w, h, colour, kUiPicture);
    set_slot_uv(item, slot, 0.5f, 0.5f, float(pictures.slotWidth[slot]) - 0.5f,
                float(pictures.slotHeight[slot]) - 0.5f);
    item->shape[0] = radius;
    item->shape[1] = nearest ? 1.0f : 0.0f;
}

// The corners are pixels counted from the slot's top left and aren't held to the picture's size,
// so the caller must keep them inside it. A part from 0 to 32 samples 0.5 to 31.5.
void draw_picture_slot_part(float x, float y, float w, float h, int32_t slot, float px0, float py0, float px1,
                            float py1, const PortColour& colour, bool nearest) {
    if (!visible(w, h) || !slot_drawable(slot, colour)) {
        return;
    }
    PortDrawItem* item = draw_push_item(x, y, w, h, colour, kUiPicture);
    set_slot_uv(item, slot, px0 + 0.5f, py0 + 0.5f, px1 - 0.5f, py1 - 0.5f);
    item->shape[1] = nearest ? 1.0f : 0.0f;
}

const uint8_t* picture_atlas_pixels(int32_t* width, int32_t* height) {
    ensure_picture_atlas();
    *width  = kAtlasWidth;
    *height = kAtlasHeight;
    return pictures.pixels.data();
}

bool picture_atlas_dirty_rows(int32_t* first, int32_t* count) {
    if (pictures.dirtyFirst < 0 || pictures.dirtyEnd <= pictures.dirtyFirst) {
        return false;
    }
    *first = pictures.dirtyFirst;
    *count = pictures.dirtyEnd - pictures.dirtyFirst;
    return true;
}

void picture_atlas_uploaded() {
    pictures.dirtyFirst = -1;
    pictures.dirtyEnd   = -1;
}

// --- transitions and easing --------------------------------------------------------------------------------

void draw_scale_items(const PortDrawZoom& zoom, int32_t first) {
    const float cx = zoom.box[0] + zoom.box[2] / 2, cy = zoom.box[1] + zoom.box[3] / 2;
    for (size_t i = size_t(std::max(first, 0)); i < draw.items.size(); ++i) {
        PortDrawItem& item = draw.items[i];
        item.color[3] *= zoom.alpha;
        item.color2[3] *= zoom.alpha;
        zoom_point(zoom, cx, cy, &item.rect[0], &item.rect[1]);
        item.rect[2] *= zoom.scale;
        item.rect[3] *= zoom.scale;
        const float kind = item.shape[2];
        if (kind != kUiGlyph && kind != kUiPicture) {
            item.shape[0] *= zoom.scale;
            // Only these two kinds keep a length in shape[1], the thickness or the blur; for
            // filled rectangles it is a flag that must not be scaled.
            if (kind == kUiBorder || kind == kUiPlanetBlur) {
                item.shape[1] *= zoom.scale;
            }
            // The angle itself is unaffected by an even scale, but its pivot must travel with the
            // item.
            if (item.uv[0] != 0) {
                zoom_point(zoom, cx, cy, &item.uv[1], &item.uv[2]);
            }
        }
        // Only clips lying within the box, give or take a pixel, move along with it. A wider one,
        // such as the whole screen, belongs to the surroundings and stays put.
        if (item.clip[0] >= zoom.box[0] - 1 && item.clip[1] >= zoom.box[1] - 1 &&
            item.clip[2] <= zoom.box[0] + zoom.box[2] + 1 && item.clip[3] <= zoom.box[1] + zoom.box[3] + 1) {
            zoom_point(zoom, cx, cy, &item.clip[0], &item.clip[1]);
            zoom_point(zoom, cx, cy, &item.clip[2], &item.clip[3]);
        }
    }
}

// The curve runs from (0,0) to (1,1) with two control points. Time is its x, so the parameter with
// x = t is found first by halving, then its y returned. This needs x1 and x2 within 0..1, where x
// never falls as the parameter grows. After 24 halvings the interval is about 0.00000006 wide,
// near the limit of a float.
float ease_cubic_bezier(float t, float x1, float y1, float x2, float y2) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    float low = 0, high = 1, mid = 0.5f;
    for (int i = 0; i < 24; ++i) {
        mid = (low + high) / 2;
        if (bezier(mid, x1, x2) < t) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return bezier(mid, y1, y2);
}

// Starts fast and comes to rest: at t = 0.33125 the parameter is 0.5 and the result already 0.725.
float ease_standard(float t) {
    return ease_cubic_bezier(t, 0.15f, 0.6f, 0.4f, 1.0f);
}

// Symmetric about the middle, with 0.5 giving 0.5: it leaves and arrives at about 1.8 times the
// even pace and is slowest halfway.
float ease_gentle(float t) {
    return ease_cubic_bezier(t, 0.3f, 0.55f, 0.7f, 0.45f);
}

// Progress of value through a stretch of the given width, held to 0..1: 150 with start 100 and
// width 200 gives 0.25.
float ramp_between(float value, float start, float width) {
    // Written as a negation so that a NaN width is caught along with zero and negative ones; the
    // ramp then becomes a step at start, without a division.
    if (!(width > 0)) {
        return value >= start ? 1.0f : 0.0f;
    }
    return std::clamp((value - start) / width, 0.0f, 1.0f);
}

PortUiAtlasLayer& front_atlases() {
    return front_atlas_layer;
}

// For when the textures are made anew: both atlases are then sent whole again, while their pixels
// here stay as they are.
void front_atlases_reset() {
    front_atlas_layer.reset();
}
