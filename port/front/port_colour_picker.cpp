/*
 * Turns player colour numbers and free RGB values into unit shades, minimap colours and OKLab
 * distances, and runs the hue, saturation and value picker that edits a colour. The numbered table
 * is filled on first use from the palette, while free colours get derived records cached by RGB.
 * In a pass, colour_picker_field brings the HSV state in line with the caller's colour, applies
 * pointer, arrow keys and typed text, remakes stale pictures and lays out field and strip;
 * colour_picker_entries then shows the resulting colour. All of it shares file-level state without
 * a lock, so calls belong on one thread.
 */
#include "port/front/port_colour_picker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/data/port_kovelfile.h"
#include "port/data/port_players.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_widgets.h"
#include "port/looks/port_player_colours.h"

namespace {

constexpr const char* kPaletteFile  = "tileset\\badlands.wpe";
// 256 entries of four bytes, the first three read as red, green and blue. A file of at least this
// size keeps every byte index inside the buffer.
constexpr size_t      kPaletteBytes = 256 * 4;

// Below this OKLab chroma a colour reads as grey in the list order; below the second an own colour's base
// has no hue worth following, and the own colour keeps its own.
constexpr float kGreyChroma     = 0.045f;
constexpr float kBaseGreyChroma = 0.02f;
// The list order starts at the hue of the reds a little past zero, so the pinks that wrap round sit last.
constexpr float kOrderStartHue = 0.35f;
// Past this many own colours the cache starts again: a screen asks for a handful, a drag through the field
// for one a frame.
constexpr size_t kOwnColourCacheMost = 256;
// The strip's hue at its bottom stays short of 360, which is red again and would jump the marker to the top.
constexpr float kStripBottomHue = 359.9f;
// The caret's half period in milliseconds, as the kit's text field blinks.
constexpr uint64_t kCaretBlinkMs = 530;

// Indexed by colour number, so the order must not change. The English texts are also the keys
// handed to translate.
constexpr const char* const kColourNames[kNumberedPlayerColours] = {
    "Red",          "Blue",           "Teal",          "Purple",        "Orange",     "Brown",
    "White",        "Yellow",         "Green",         "Pale Yellow",   "Tan",        "Azure",
    "Pale Green",   "Blueish Grey",   "Pale Yellow 2", "Cyan",          "Pink",       "Olive",
    "Lime",         "Navy",           "Magenta",       "Grey",          "Black",      "Electric Blue",
    "Forest",       "Cream",          "Sky",           "Yellow 7",      "Teal 2",     "Maroon",
    "Moss",         "Cornflower",     "Yellow 2",      "Pale Yellow 3", "Green 3",    "Orange 7",
    "Red 3",        "Amber",          "Green 2",       "Red 2",         "Dusty Mint", "Pale Dusty Aqua",
    "Yellow 3",     "Blue 4",         "Mauve",         "Deep Green",    "Indigo",     "Orange 2",
    "Blue 2",       "Orange 3",       "Deep Red",      "Orange 4",      "Yellow 4",   "Blue 3",
    "Orange 5",     "Dusty Green",    "Orange 6",      "White 2",       "Deep Amber", "Dusty Indigo",
    "Dusty Orange", "Dusty Orange 2", "Deep Red 2",    "Yellow 5",      "Yellow 6",
};

// The colours a number shows without the palette: the first eleven as the classic game draws them, the
// rest one grey.
constexpr uint32_t kFallbackColours[11] = {0xF40404, 0x0C48CC, 0x2CB494, 0x88409C, 0xF88C14, 0x703014,
                                           0xCCE0D0, 0xFCFC38, 0x088008, 0xFCFC7C, 0xECC4B0};
constexpr uint32_t kFallbackGrey        = 0x808080;
constexpr uint32_t kOutsideSwatch       = 0xB4B4B4;

// Records and swatches are indexed by colour number; order is indexed by list position and holds
// the number shown there.
struct ColourTable {
    bool                                                 loaded = false;
    std::array<PlayerColourInfo, kNumberedPlayerColours> records{};
    std::array<uint32_t, kNumberedPlayerColours>         swatches{};
    std::array<int32_t, kNumberedPlayerColours>          order{};
};

ColourTable table;
// A std::map: its records keep their addresses while others are added.
std::map<uint32_t, PlayerColourInfo> own_colours;
ColourPickerState                    picker;
// What picture_slot_write gave right after the strip was last stored; another value later means
// that the slot has been written since.
uint64_t                             strip_write = 0;

// Takes 0xRRGGBB and ignores the top byte; each channel is scaled to 0..1 before the conversion.
void oklab_of(uint32_t rgb, float out[3]) {
    rgb_to_oklab(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                 float(rgb & 0xFF) / 255.0f, out[0], out[1], out[2]);
}

float oklab_distance(const float a[3], const float b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// A channel 0..1 as a byte: limited first, so that no rounding error or NaN wraps round.
uint32_t channel_byte(float v) {
    // Must come before the clamp: std::clamp hands a NaN through, and converting that to an
    // integer is undefined.
    if (!std::isfinite(v)) {
        return 0;
    }
    // The half rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, which the
    // clamp brings to 255.
    return uint32_t(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f));
}

// Derives the OKLab copies from the shades and the minimap colour, so it has to run after both are
// set and again whenever they change.
void fill_oklab(PlayerColourInfo& info) {
    for (int k = 0; k < 8; ++k) {
        oklab_of(info.unitShades[k], info.shadeLab[k]);
    }
    oklab_of(info.minimap, info.minimapLab);
}

// Expects a number of 0 or more, as only the upper end is checked.
uint32_t fallback_colour(int32_t number) {
    return number < 11 ? kFallbackColours[number] : kFallbackGrey;
}

// The list key of a colour's minimap OKLab: greys last, then the hue from the start angle, then lightness.
struct OrderKey {
    bool  grey = false;
    float hue  = 0;
    float l    = 0;
};

OrderKey order_key(const float lab[3]) {
    OrderKey key;
    key.grey = std::hypot(lab[1], lab[2]) < kGreyChroma;
    key.hue  = std::atan2(lab[2], lab[1]);
    if (key.hue < kOrderStartHue) {
        key.hue += 2 * float(M_PI);
    }
    key.l = lab[0];
    return key;
}

// A strict ordering, as the sort requires. Hue is not compared between two greys, where it is
// mostly noise; they go from light to dark, as do colours of equal hue.
bool listed_before(const OrderKey& a, const OrderKey& b) {
    if (a.grey != b.grey) {
        return !a.grey;
    }
    if (!a.grey && a.hue != b.hue) {
        return a.hue < b.hue;
    }
    return a.l > b.l;
}

// Brings any hue into 0 up to but not including 360: -30 becomes 330, 725 becomes 5, and NaN or
// infinity becomes 0.
float limit_hue(float hue) {
    if (!std::isfinite(hue)) {
        return 0;
    }
    hue = std::fmod(hue, 360.0f);
    if (hue < 0) {
        hue += 360.0f;
    }
    // Adding 360 to a tiny negative hue can round to exactly 360 in a float, which is the same red
    // as 0.
    return hue >= 360.0f ? 0.0f : hue;
}

// Remembers the colour along with its HSV, so that colour_picker_field does not derive the state
// again while the caller keeps passing this colour.
void take_hsv(uint32_t colour) {
    rgb_to_hsv(colour, &picker.hue, &picker.saturation, &picker.value);
    picker.hue          = limit_hue(picker.hue);
    picker.cachedColour = int32_t(colour & 0xFFFFFF);
}

// The opposite way to take_hsv: the state makes the colour. Recording the result stops the next
// pass from reading HSV back out of it, which would lose the hue on black or grey, as these have
// none.
uint32_t shade_of_state() {
    const uint32_t colour = theme_shade(picker.hue, picker.saturation, picker.value);
    picker.cachedColour   = int32_t(colour);
    return colour;
}

// A kit size in pixels: v x 0.9 design pixels at the UI scale.
float units(float v) {
    return ui_font_size(v);
}

uint16_t unit_gap(float v) {
    return uint16_t(std::lround(units(v)));
}

const PortColour kWhite = {1, 1, 1, 1};
const PortColour kBlack = {0, 0, 0, 1};

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

uint32_t hex_value(std::string_view digits) {
    uint32_t value = 0;
    for (const char c : digits) {
        // Expects hex digits only. Letters lie above '9' in ASCII, and the 0x20 bit folds them to
        // lower case; "1F" gives 1 * 16 + 15 = 31.
        const uint32_t d = c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
        value            = value * 16 + d;
    }
    return value;
}

// Relies on the focus values of the entries running without a gap from hex to blue, as does the
// loop in colour_picker_entries.
bool entry_has_focus(int32_t focus) {
    return focus >= kColourFocusHex && focus <= kColourFocusBlue;
}

// The first is the request for the coming pass, the second what the stored picture was made with;
// a difference between them makes the picture be remade.
bool field_hatch = false, picture_hatch = false;

// Draws the field for the current hue: saturation grows from left to right and value falls from
// top to bottom. Dividing by width - 1 and height - 1 lets the last column reach saturation 1 and
// the last row value 0.
void make_field_picture() {
    std::vector<uint8_t> pixels(size_t(kColourFieldWidth) * size_t(kColourFieldHeight) * 4);
    for (int32_t r = 0; r < kColourFieldHeight; ++r) {
        for (int32_t i = 0; i < kColourFieldWidth; ++i) {
            const uint32_t c = theme_shade(picker.hue, float(i) / float(kColourFieldWidth - 1),
                                           1.0f - float(r) / float(kColourFieldHeight - 1));
            uint8_t*       p = &pixels[(size_t(r) * size_t(kColourFieldWidth) + size_t(i)) * 4];
            float          k = 1;
            // Lighter colours are dimmed to 0.3, with diagonal stripes two pixels wide in every
            // ten at 0.5: a column plus row of 20 or 21 is a stripe, 22 to 29 is not. Dark colours
            // stay as they are.
            if (field_hatch && colour_lightness(c) > 0.28f) {
                k = (i + r) % 10 <= 1 ? 0.5f : 0.3f;
            }
            p[0] = uint8_t(float(c >> 16 & 0xFF) * k);
            p[1] = uint8_t(float(c >> 8 & 0xFF) * k);
            p[2] = uint8_t(float(c & 0xFF) * k);
            p[3] = 255;
        }
    }
    picture_hatch = field_hatch;
    picture_slot_set(kColourFieldSlot, pixels.data(), kColourFieldWidth, kColourFieldHeight);
    // Noted after the picture is stored, so the write value compared later already includes this
    // write.
    picker.pictureHue   = picker.hue;
    picker.pictureWrite = picture_slot_write(kColourFieldSlot);
}

// Full saturation and value at each row's hue, independent of the picker's state, so the strip
// need only be made again when its slot has been overwritten. Dividing by the whole height keeps
// the last row short of 360, so the red of the top is not repeated.
void make_strip_picture() {
    std::vector<uint8_t> pixels(size_t(kColourStripWidth) * size_t(kColourStripHeight) * 4);
    for (int32_t r = 0; r < kColourStripHeight; ++r) {
        const uint32_t c = theme_shade(float(r) * 360.0f / float(kColourStripHeight), 1, 1);
        for (int32_t i = 0; i < kColourStripWidth; ++i) {
            uint8_t* p = &pixels[(size_t(r) * size_t(kColourStripWidth) + size_t(i)) * 4];
            p[0]       = uint8_t(c >> 16);
            p[1]       = uint8_t(c >> 8);
            p[2]       = uint8_t(c);
            p[3]       = 255;
        }
    }
    picture_slot_set(kColourStripSlot, pixels.data(), kColourStripWidth, kColourStripHeight);
    picker.huePictureMade = true;
    strip_write           = picture_slot_write(kColourStripSlot);
}

// The arrow keys on the focused field or strip; true when one applied.
bool step_with_keys() {
    const bool left  = ui_key_pressed(int32_t(plat::kKeyLeft));
    const bool right = ui_key_pressed(int32_t(plat::kKeyRight));
    const bool up    = ui_key_pressed(int32_t(plat::kKeyUp));
    const bool down  = ui_key_pressed(int32_t(plat::kKeyDown));
    const bool shift = (plat::key_state(plat::kKeyShift) & 0x8000) != 0;
    if (picker.focus == kColourFocusField) {
        const float step = shift ? 0.1f : 0.01f;
        float       ds = 0, dv = 0;
        // Opposite keys cancel each other, though the function still returns true for them.
        ds += left ? -step : 0;
        ds += right ? step : 0;
        dv += up ? step : 0;
        dv += down ? -step : 0;
        picker.saturation = std::clamp(picker.saturation + ds, 0.0f, 1.0f);
        picker.value      = std::clamp(picker.value + dv, 0.0f, 1.0f);
        return left || right || up || down;
    }
    // Any focus other than the field is taken as the strip, so the caller has to check the focus
    // first.
    const float step = shift ? 10.0f : 1.0f;
    if (up || left) {
        // Keys wrap round the circle where a drag stops at the end: 5 - 10 + 360 gives 355. Up
        // lowers the hue because the strip has 0 at its top.
        picker.hue = limit_hue(std::fmod(picker.hue - step + 360.0f, 360.0f));
    }
    if (down || right) {
        picker.hue = limit_hue(std::fmod(picker.hue + step, 360.0f));
    }
    return left || right || up || down;
}

void colour_picker_entry(int32_t entry, uint32_t colour, bool interactive) {
    const PortThemePalette& p      = theme_palette();
    const PortUiId          box_id = ui_id("colentry", uint32_t(entry));
    // Only a click that moves the focus loads the text; a further click on the focused entry would
    // otherwise overwrite what has been typed.
    if (interactive && ui_clicked(box_id) && picker.focus != entry) {
        picker.focus     = entry;
        picker.entryText = format_colour_entry(entry, colour);
    }
    // Read after the click is handled, so a newly clicked entry is drawn as focused in the same
    // pass.
    const bool    focused   = picker.focus == entry;
    PortUiElement column    = ui_decl(nullptr, 0);
    column.layout.direction = kUiTopToBottom;
    column.layout.childGap  = unit_gap(3);
    column.layout.width     = entry == kColourFocusHex ? ui_grow() : ui_fixed(units(46));
    ui_open(column);
    // The single letters are translated with a context, as a lone "R" or "B" says too little about
    // its meaning.
    const char* label = entry == kColourFocusHex     ? translate("Hex")
                        : entry == kColourFocusRed   ? translate_in_context("red", "R")
                        : entry == kColourFocusGreen ? translate_in_context("green", "G")
                                                     : translate_in_context("blue", "B");
    ui_text(ui_frame_string(label), kFontText, ui_scale(12), 0, p.pickerLabel, -1, 0, kUiWrapNever);
    PortUiElement box  = ui_decl("colentry", uint32_t(entry));
    box.layout.width   = ui_grow();
    box.layout.height  = ui_fixed(units(28));
    box.layout.padding = ui_padding(ui_scale(6), ui_scale(6), 0, 0);
    box.layout.alignY  = kUiAlignCentre;
    box.customData     = ui_custom_paint(&paint_colour_entry_box, {}, 0, focused ? kPaintFocused : 0);
    ui_open(box);
    // While focused, the typed text itself is shown, since a half-typed value such as "#12" does
    // not stand for any colour yet; formatting the colour would overwrite it on screen.
    const std::string text = focused ? picker.entryText : format_colour_entry(entry, colour);
    ui_text(ui_frame_string(text), kFontText, ui_scale(14), 0, kWhite, -1, 0, kUiWrapNever);
    // Even half periods show the caret: visible from 0 to 529 ms, hidden from 530 to 1059, and so
    // on.
    if (focused && (ui_clock_ms() / kCaretBlinkMs) % 2 == 0) {
        PortUiElement caret    = ui_decl(nullptr, 0);
        caret.layout.width     = ui_fixed(std::max(1.0f, units(2)));
        caret.layout.height    = ui_fixed(units(17));
        caret.backgroundColour = ui_colour(kWhite);
        ui_open(caret);
        ui_close();
    }
    ui_close();
    ui_close();
}

// The widths never fall below one pixel, so the edge stays visible at small UI scales.
void paint_edge(float x, float y, float w, float h, bool focused) {
    const PortThemePalette& p = theme_palette();
    draw_frame_rect(x, y, w, h, focused ? p.pickerEdgeFocused : p.pickerEdge, units(3),
                    focused ? std::max(1.0f, units(2)) : std::max(1.0f, units(1)));
}

}  // namespace

// --- the colour table
// ---------------------------------------------------------------------------------------

void load_picker_colour_table() {
    if (table.loaded) {
        return;
    }
    // Set before the file is read, so a failed read is logged once and not tried again until
    // colour_picker_put_away clears the table.
    table.loaded = true;
    std::vector<uint8_t> palette;
    const bool have = kovel_file_read_whole(kPaletteFile, &palette) && palette.size() >= kPaletteBytes;
    if (!have) {
        front_log(
            "player colours: \"%s\" is missing or shorter than %zu bytes; the colours show their fallbacks",
            kPaletteFile, kPaletteBytes);
    }
    // Indexes the palette without a check, so it may only be called when have is true; otherwise
    // the buffer can be empty.
    auto entry = [&palette](uint8_t index) {
        const uint8_t* e = &palette[size_t(index) * 4];
        return uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | uint32_t(e[2]);
    };
    for (int32_t n = 0; n < kNumberedPlayerColours; ++n) {
        PlayerColourInfo& info = table.records[size_t(n)];
        uint8_t           ramp[8];
        uint8_t           minimap = 0;
        // The fallback is chosen for each number: one without a ramp gets a flat colour even when
        // the palette was read.
        if (have && get_colour_ramp(n, ramp, &minimap)) {
            for (int k = 0; k < 8; ++k) {
                info.unitShades[k] = entry(ramp[k]);
            }
            info.minimap = entry(minimap);
        } else {
            std::fill(std::begin(info.unitShades), std::end(info.unitShades), fallback_colour(n));
            info.minimap = fallback_colour(n);
        }
        fill_oklab(info);
        table.swatches[size_t(n)] = info.unitShades[0];
        table.order[size_t(n)]    = n;
    }
    // Keys are worked out once and indexed by colour number, not by list position, so they stay
    // valid while the sort moves the numbers.
    std::array<OrderKey, kNumberedPlayerColours> keys;
    for (int32_t n = 0; n < kNumberedPlayerColours; ++n) {
        keys[size_t(n)] = order_key(table.records[size_t(n)].minimapLab);
    }
    // The order starts as 0, 1, 2 and so on, and a stable sort keeps equal keys that way: without
    // the palette, numbers from 11 up share one grey and stay in number order.
    std::stable_sort(table.order.begin(), table.order.end(), [&keys](int32_t a, int32_t b) {
        return listed_before(keys[size_t(a)], keys[size_t(b)]);
    });
}

// Builds eight shades for a free colour by taking the ramp of the closest base colour and scaling
// its lightness and chroma and turning its hue. The base's head shade maps onto the colour itself,
// so the first shade is the given RGB apart from rounding.
PlayerColourInfo make_own_colour_info(uint32_t rgb) {
    load_picker_colour_table();
    rgb &= 0xFFFFFF;
    float lab[3];
    oklab_of(rgb, lab);
    const float chroma = std::hypot(lab[1], lab[2]);
    const float hue    = std::atan2(lab[2], lab[1]);
    // The base: the first 16 colours' nearest head shade.
    int32_t base      = 0;
    float   best_base = oklab_distance(table.records[0].shadeLab[0], lab);
    for (int32_t n = 1; n < 16; ++n) {
        const float d = oklab_distance(table.records[size_t(n)].shadeLab[0], lab);
        // Strictly nearer, so the lowest number wins a tie.
        if (d < best_base) {
            best_base = d;
            base      = n;
        }
    }
    const PlayerColourInfo& b  = table.records[size_t(base)];
    const float             l0 = b.shadeLab[0][0];
    const float             c0 = std::hypot(b.shadeLab[0][1], b.shadeLab[0][2]);
    const float             h0 = std::atan2(b.shadeLab[0][2], b.shadeLab[0][1]);
    PlayerColourInfo        info;
    for (int k = 0; k < 8; ++k) {
        const float* s         = b.shadeLab[k];
        // Keeps the ratio between shade and head: with a head at 0.6, a shade at 0.3 and an own
        // lightness of 0.8, the result is 0.4. A black head would divide by zero, so the own
        // lightness is used unchanged.
        const float  lightness = l0 > 0 ? lab[0] * s[0] / l0 : lab[0];
        float        c = chroma, h = hue;
        // A nearly grey base gives a meaningless hue and a divisor close to zero; then all eight
        // shades keep the own hue and chroma and differ in lightness only.
        if (c0 >= kBaseGreyChroma) {
            c = std::hypot(s[1], s[2]) * chroma / c0;
            // The shade keeps its hue offset from the base's head. The sum may leave -pi to pi,
            // which does no harm as it only goes into cos and sin.
            h = std::atan2(s[2], s[1]) + (hue - h0);
        }
        float red = 0, green = 0, blue = 0;
        oklab_to_srgb(lightness, c * std::cos(h), c * std::sin(h), red, green, blue);
        // The conversion can leave 0..1 for colours that sRGB cannot show, so each channel goes
        // through channel_byte before it is shifted into place.
        info.unitShades[k] = channel_byte(red) << 16 | channel_byte(green) << 8 | channel_byte(blue);
    }
    // The minimap: the nearest of the first 16 colours' 128 shades; only a strictly nearer one replaces.
    uint32_t minimap = table.records[0].unitShades[0];
    float    best    = oklab_distance(table.records[0].shadeLab[0], lab);
    for (int32_t n = 0; n < 16; ++n) {
        for (int k = 0; k < 8; ++k) {
            const float d = oklab_distance(table.records[size_t(n)].shadeLab[k], lab);
            if (d < best) {
                best    = d;
                minimap = table.records[size_t(n)].unitShades[k];
            }
        }
    }
    // The minimap shows one of the existing shades, so its colour can differ from the RGB that was
    // asked for.
    info.minimap = minimap;
    fill_oklab(info);
    return info;
}

// Compares shades at the same position in both ramps, head with head and so on down.
float mean_shade_distance(const PlayerColourInfo& a, const PlayerColourInfo& b) {
    float sum = 0;
    for (int k = 0; k < 8; ++k) {
        sum += oklab_distance(a.shadeLab[k], b.shadeLab[k]);
    }
    return sum / 8;
}

// A number in the table ignores rgb; any other number means an own colour, found by rgb without
// its top byte. The reference to an own colour lasts only until a later call empties the cache, so
// copy it before asking for another.
const PlayerColourInfo& player_colour_info(int32_t number, uint32_t rgb) {
    load_picker_colour_table();
    if (number >= 0 && number < kNumberedPlayerColours) {
        return table.records[size_t(number)];
    }
    const uint32_t key   = rgb & 0xFFFFFF;
    const auto     found = own_colours.find(key);
    if (found != own_colours.end()) {
        return found->second;
    }
    // Tested only after the lookup failed, so a colour already cached never empties the map. The
    // test comes before the insertion, which lets the map reach 257 records before the next new
    // colour clears it.
    if (own_colours.size() > kOwnColourCacheMost) {
        own_colours.clear();
    }
    return own_colours.emplace(key, make_own_colour_info(key)).first->second;
}

// Takes the smaller of the minimap and the unit distance, so two colours count as close when they
// resemble each other in either place.
float player_colour_distance(int32_t number_a, uint32_t rgb_a, int32_t number_b, uint32_t rgb_b) {
    // A copy: fetching B may empty the cache that holds A.
    const PlayerColourInfo  a = player_colour_info(number_a, rgb_a);
    const PlayerColourInfo& b = player_colour_info(number_b, rgb_b);
    return std::min(oklab_distance(a.minimapLab, b.minimapLab), mean_shade_distance(a, b));
}

// Names whichever distance player_colour_distance would have returned; a tie goes to the minimap.
// The first record is copied for the same reason as there.
const char* colour_clash_place(int32_t number_a, uint32_t rgb_a, int32_t number_b, uint32_t rgb_b) {
    const PlayerColourInfo  a = player_colour_info(number_a, rgb_a);
    const PlayerColourInfo& b = player_colour_info(number_b, rgb_b);
    return oklab_distance(a.minimapLab, b.minimapLab) <= mean_shade_distance(a, b)
               ? translate("on the minimap")
               : translate("in the units");
}

const char* player_colour_name(int32_t number) {
    return translate(number >= 0 && number < kNumberedPlayerColours ? kColourNames[number] : "Own colour");
}

// Maps list position to colour number. The array behind the reference is zeroed by
// colour_picker_put_away until the table is loaded again.
const std::array<int32_t, kNumberedPlayerColours>& picker_colour_order() {
    load_picker_colour_table();
    return table.order;
}

uint32_t player_colour_swatch(int32_t number) {
    load_picker_colour_table();
    return number >= 0 && number < kNumberedPlayerColours ? table.swatches[size_t(number)] : kOutsideSwatch;
}

size_t own_colour_cache_count() {
    return own_colours.size();
}

// --- the picker
// ---------------------------------------------------------------------------------------------

ColourPickerState& colour_picker_state() {
    return picker;
}

// Returns true when the colour at the end of the pass differs from the one passed in. With
// interactive false no new drag, key step or typing begins, but the pictures and layout are still
// made.
bool colour_picker_field(uint32_t& colour, bool interactive) {
    const uint32_t given = colour;
    // Tells the next colour_picker_typing call that the picker was on screen.
    picker.drawn         = true;
    // A mismatch means the colour was changed outside the picker, or that the state was reset to
    // -1, which no masked colour equals. On a match the HSV state stays, keeping the hue of a
    // colour dragged to black.
    if (int32_t(colour & 0xFFFFFF) != picker.cachedColour) {
        take_hsv(colour);
    }
    const PortUiInput& in       = ui_frame_input();
    const PortUiId     field_id = ui_id("colfield", 0);
    const PortUiId     strip_id = ui_id("colhue", 0);
    const bool         on_field = ui_pointer_over(field_id);
    const bool         on_strip = ui_pointer_over(strip_id);
    if (in.leftPressed) {
        // A press anywhere outside the focused entry ends typing; the checks further down may then
        // give the focus to the field or strip.
        if (entry_has_focus(picker.focus) && !ui_pointer_over(ui_id("colentry", uint32_t(picker.focus)))) {
            picker.focus = kColourFocusNone;
        }
        if ((picker.focus == kColourFocusField || picker.focus == kColourFocusStrip) && !on_field &&
            !on_strip) {
            picker.focus = kColourFocusNone;
        }
        if (interactive && on_field) {
            // The drag begins only with a press on the element and then follows the held pointer,
            // even outside it.
            picker.focus = picker.drag = kColourFocusField;
        } else if (interactive && on_strip) {
            picker.focus = picker.drag = kColourFocusStrip;
        }
    }
    if (ui_pointer_held()) {
        if (picker.drag == kColourFocusField) {
            const PortLayoutElementData box = ui_element_box(field_id);
            // The element is declared further down in this pass, so its box may not exist yet; an
            // empty box would divide by zero.
            if (box.found && box.box.w > 0 && box.box.h > 0) {
                picker.saturation = std::clamp((in.pointerX - box.box.x) / box.box.w, 0.0f, 1.0f);
                // Value runs upwards while y runs down: a pointer a quarter of the way down gives
                // 0.75.
                picker.value      = 1.0f - std::clamp((in.pointerY - box.box.y) / box.box.h, 0.0f, 1.0f);
                colour            = shade_of_state();
            }
        } else if (picker.drag == kColourFocusStrip) {
            const PortLayoutElementData box = ui_element_box(strip_id);
            if (box.found && box.box.h > 0) {
                // Halfway down gives 180; the very bottom gives 359.9 instead of 360.
                picker.hue = std::min(kStripBottomHue,
                                      std::clamp((in.pointerY - box.box.y) / box.box.h, 0.0f, 1.0f) * 360);
                colour     = shade_of_state();
            }
        }
    } else {
        picker.drag = kColourFocusNone;
    }
    if (interactive && (picker.focus == kColourFocusField || picker.focus == kColourFocusStrip) &&
        step_with_keys()) {
        colour = shade_of_state();
    }
    if (interactive) {
        // Runs before the pictures and markers are made, because typing can change the HSV state
        // they are drawn from.
        type_into_colour_entry(colour);
    }
    // The field's slot is shared: a picture another screen wrote there since is replaced before it shows.
    if (picker.hue != picker.pictureHue || picture_hatch != field_hatch ||
        picture_slot_write(kColourFieldSlot) != picker.pictureWrite) {
        make_field_picture();
    }
    field_hatch = false;  // asked for again by each layout that wants it
    if (!picker.huePictureMade || picture_slot_write(kColourStripSlot) != strip_write) {
        make_strip_picture();
    }
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.height   = ui_fixed(units(170));
    row.layout.childGap = unit_gap(10);
    ui_open(row);
    // The paints carry the marker's place and colour as this pass leaves them.
    PortUiStyle marker;
    // The style is only a carrier here: faceTop holds the marker's colour, and the first two
    // channels of faceBottom hold saturation and value, which paint_colour_field reads back as r
    // and g.
    marker.faceTop      = rgb_colour(colour & 0xFFFFFF, 1);
    marker.faceBottom   = {picker.saturation, picker.value, 0, 0};
    PortUiElement field = ui_decl("colfield", 0);
    field.layout.width  = ui_grow();
    field.layout.height = ui_grow();
    field.customData    = ui_custom_paint(&paint_colour_field, marker, 0,
                                       picker.focus == kColourFocusField ? kPaintFocused : 0);
    ui_open(field);
    ui_close();
    PortUiElement strip = ui_decl("colhue", 0);
    strip.layout.width  = ui_fixed(units(22));
    strip.layout.height = ui_grow();
    strip.customData    = ui_custom_paint(&paint_hue_strip, marker, picker.hue,
                                       picker.focus == kColourFocusStrip ? kPaintFocused : 0);
    ui_open(strip);
    ui_close();
    ui_close();
    return colour != given;
}

// Call it after colour_picker_field in a pass: that function takes in the typed characters, and
// this one lays out the texts and the click focus.
void colour_picker_entries(uint32_t& colour, bool interactive) {
    PortUiElement row   = ui_decl(nullptr, 0);
    row.layout.width    = ui_grow();
    row.layout.childGap = unit_gap(6);
    ui_open(row);
    for (int32_t entry = kColourFocusHex; entry <= kColourFocusBlue; ++entry) {
        colour_picker_entry(entry, colour, interactive);
    }
    ui_close();
}

// Holds for one pass only, so it must be called again before each colour_picker_field that wants
// the hatch.
void colour_picker_set_hatch(bool on) {
    field_hatch = on;
}

// The -1 makes the next colour_picker_field derive hue, saturation and value from its colour, even
// if that colour has not changed.
void colour_picker_reset() {
    picker.cachedColour = -1;
    picker.entryText.clear();
    picker.drag  = kColourFocusNone;
    picker.focus = kColourFocusNone;
}

// Uses up the drawn mark, so a second call without a colour_picker_field in between finds it
// unset, drops the focus and returns false. That way a picker no longer on screen does not go on
// claiming the keyboard.
bool colour_picker_typing() {
    if (picker.drawn) {
        picker.drawn = false;
        return entry_has_focus(picker.focus);
    }
    picker.focus = kColourFocusNone;
    return false;
}

// Unlike colour_picker_typing this changes nothing and can be asked at any time.
bool colour_entry_focused() {
    return entry_has_focus(picker.focus);
}

bool type_into_colour_entry(uint32_t& colour) {
    if (!entry_has_focus(picker.focus)) {
        return false;
    }
    const PortUiInput& in     = ui_frame_input();
    const int32_t      entry  = picker.focus;
    const bool         hex    = entry == kColourFocusHex;
    std::string&       text   = picker.entryText;
    bool               edited = false;
    for (const char c : in.typed) {
        // '#' is accepted only as the first character. Seven characters leave room for "#A1B2C3";
        // a channel takes up to three digits.
        const bool allowed = hex ? (is_hex_digit(c) || (c == '#' && text.empty())) && text.size() < 7
                                 : is_decimal_digit(c) && text.size() < 3;
        if (allowed) {
            text.push_back(c);
            edited = true;
        }
    }
    for (const int32_t key : in.keys) {
        if (key == int32_t(plat::kKeyBack) && !text.empty()) {
            text.pop_back();
            edited = true;
        }
    }
    if (ui_key_pressed(int32_t(plat::kKeyReturn)) || ui_key_pressed(int32_t(plat::kKeyTab)) ||
        ui_key_pressed(int32_t(plat::kKeyEscape))) {
        // Only the focus goes. Entry and kind were read above, so characters typed in the same
        // pass still take effect.
        picker.focus = kColourFocusNone;
    }
    if (!edited) {
        return false;
    }
    const uint32_t before = colour;
    if (hex) {
        std::string_view digits = text;
        if (!digits.empty() && digits.front() == '#') {
            digits.remove_prefix(1);
        }
        // Anything but exactly six digits leaves the colour alone, so it does not jump about while
        // the user is typing.
        if (digits.size() == 6) {
            colour = hex_value(digits);
            take_hsv(colour);
        }
    } else if (!text.empty()) {
        uint32_t number = 0;
        for (const char c : text) {
            number = number * 10 + uint32_t(c - '0');
        }
        const int shift = entry == kColourFocusRed ? 16 : entry == kColourFocusGreen ? 8 : 0;
        // The channel's byte is cleared before the new one is put in, and values above 255 are
        // limited: typing 300 for green turns 0x102030 into 0x10FF30.
        colour          = (colour & ~(0xFFu << shift)) | std::min(number, 255u) << shift;
        take_hsv(colour);
    }
    return colour != before;
}

std::string format_colour_entry(int32_t entry, uint32_t colour) {
    // Just large enough for "#RRGGBB" and its terminator.
    char text[8];
    if (entry == kColourFocusHex) {
        std::snprintf(text, sizeof text, "#%06X", unsigned(colour & 0xFFFFFF));
    } else {
        // For 0xFF8000 the channels read "255", "128" and "0".
        const int shift = entry == kColourFocusRed ? 16 : entry == kColourFocusGreen ? 8 : 0;
        std::snprintf(text, sizeof text, "%u", unsigned((colour >> shift) & 0xFF));
    }
    return text;
}

// Returns the file's state to its start; the table loads again on next use. References from
// player_colour_info must not be kept across this call.
void colour_picker_put_away() {
    table = {};
    own_colours.clear();
    picker      = {};
    strip_write = 0;
    field_hatch = picture_hatch = false;
}

// --- painting
// -----------------------------------------------------------------------------------------------

void paint_colour_field(float x, float y, float w, float h, const PortUiPaint& paint) {
    const float radius = units(3);
    draw_picture_slot(x, y, w, h, kColourFieldSlot, kWhite, radius, false);
    paint_edge(x, y, w, h, (paint.flags & kPaintFocused) != 0);
    const float m  = units(8);
    const float cx = x + paint.style.faceBottom.r * w;
    const float cy = y + (1 - paint.style.faceBottom.g) * h;
    // A corner radius of half the side turns the square into a disc, centred on the chosen point.
    draw_fill_rect(cx - m, cy - m, 2 * m, 2 * m, paint.style.faceTop, m);
    // A black ring around the white one keeps the marker visible on light and dark colours alike.
    draw_frame_rect(cx - m - 1, cy - m - 1, 2 * m + 2, 2 * m + 2, kBlack, m + 1, 1);
    draw_frame_rect(cx - m, cy - m, 2 * m, 2 * m, kWhite, m, std::max(1.5f, units(2)));
}

void paint_hue_strip(float x, float y, float w, float h, const PortUiPaint& paint) {
    const float radius = units(3);
    draw_picture_slot(x, y, w, h, kColourStripSlot, kWhite, radius, false);
    paint_edge(x, y, w, h, (paint.flags & kPaintFocused) != 0);
    const float reach = units(4);
    const float bar_h = units(6);
    // Centres the bar on the hue's height: hue 90 on a strip 160 high lies 40 below the top.
    const float bar_y = y + paint.value / 360.0f * h - bar_h / 2;
    const float bar_x = x - reach;
    const float bar_w = w + 2 * reach;
    const float round = units(2);
    draw_frame_rect(bar_x - 1, bar_y - 1, bar_w + 2, bar_h + 2, kBlack, round + 1, 1);
    draw_frame_rect(bar_x, bar_y, bar_w, bar_h, kWhite, round, std::max(1.5f, units(2)));
}

void paint_colour_entry_box(float x, float y, float w, float h, const PortUiPaint& paint) {
    draw_fill_rect(x, y, w, h, theme_palette().pickerEntryFace, units(3));
    const bool focused = (paint.flags & kPaintFocused) != 0;
    draw_frame_rect(x, y, w, h, focused ? theme_palette().pickerEdgeFocused : theme_palette().pickerEdge,
                    units(3), std::max(1.0f, units(1)));
}
