/*
 * Keeps a table of lights by sprite image and turns the images shown in a frame into light records
 * for the GPU. Sprite drawing events open a frame, queue a spot for a shown image that has a
 * light, and close the frame, which swaps the collected spots into the drawn list. The fill
 * routines then read that list, subtract the screen origin and apply flicker. The table loads on
 * first use from the built-in rows or lights.json, and control commands list, edit and save it.
 * Spots and the index refer to lights by position, so changes to the table's order must refresh
 * both.
 */
#include "port/effects/port_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/program_state.h"
#include "engine/sprites/group.h"
#include "engine/sprites/sprite_draw_events.h"
#include "engine/video/cacheblit.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_json.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/formats/port_picture.h"
#include "port/svc/svc_control.h"

namespace {

const PortLogChannel kLightsLog = {"vantrell_lights.log", kLogFresh, ""};

// A file larger than this is no lights table; the reader refuses it rather than holding it whole.
constexpr uint64_t kLightsFileCap = 4u << 20;

constexpr const char* kBadImage  = "light needs image, 0 to 998 (its place in images.dat)";
constexpr const char* kBadColour = "color is \"#rrggbb\"";

// One row of the built-in table. kBuiltInLightCount fixes the array's length, so it must change
// together with the rows: too many do not compile, and too few leave zeroed rows whose null
// description builtin_lights would assign to a string.
struct BuiltInLight {
    int16_t     image;
    const char* what;
    const char* colour;
    float       radius;
    float       intensity;
    float       flicker;
};

// In the table's order; rows of several images give each image its own line.
constexpr BuiltInLight kBuiltIn[kBuiltInLightCount] = {
    {213, "small explosion", "#ffa040", 48, 1.2f, 0.25f},
    {214, "large explosion", "#ffa040", 80, 1.4f, 0.25f},
    {215, "extra large explosion", "#ffa040", 128, 1.6f, 0.25f},
    {332, "small explosion, second set", "#ffa040", 48, 1.2f, 0.25f},
    {333, "large explosion, second set", "#ffa040", 80, 1.4f, 0.25f},
    {334, "extra large explosion, second set", "#ffa040", 128, 1.6f, 0.25f},
    {425, "explosion", "#ffa040", 64, 1.3f, 0.25f},
    {426, "double explosion", "#ffa040", 96, 1.5f, 0.25f},
    {427, "rocket explosion", "#ffa040", 56, 1.2f, 0.25f},
    {442, "rocket explosion", "#ffa040", 56, 1.2f, 0.25f},
    {428, "little explosion", "#ffa040", 32, 1.0f, 0.25f},
    {429, "mine explosion", "#ffa040", 64, 1.3f, 0.25f},
    {444, "Aurelic explosion", "#88b8ff", 64, 1.3f, 0.25f},
    {318, "nuclear blast", "#fff0c8", 220, 2.0f, 0.15f},
    {543, "capital ship's energy cannon blast", "#ffc070", 120, 1.6f, 0.2f},
    {541, "energy cannon bolt", "#ffc070", 48, 1.2f, 0.1f},
    {542, "energy cannon bolt", "#ffc070", 48, 1.2f, 0.1f},
    {134, "merged energy warrior", "#a8c8ff", 96, 1.2f, 0.15f},
    {925, "dark energy warrior", "#c088ff", 96, 1.1f, 0.15f},
    {525, "psionic lightning", "#6a90ff", 112, 1.0f, 0.35f},
    {555, "EMP shockwave", "#90c0ff", 120, 1.2f, 0.2f},
    {556, "EMP", "#90c0ff", 60, 1.0f, 0.2f},
    {419, "plasma", "#88b8ff", 40, 1.1f, 0.15f},
    {520, "Aurelic disruptor hit", "#88b8ff", 36, 1.1f, 0.1f},
    {523, "Aurelic walker bolt", "#88b8ff", 36, 1.1f, 0.1f},
    {524, "photon bolt", "#88b8ff", 30, 1.0f, 0.1f},
    {519, "Aurelic spark", "#88b8ff", 24, 0.9f, 0.3f},
    {421, "flame", "#ff7a28", 64, 1.3f, 0.4f},
    {450, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {451, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {452, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {453, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {454, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {455, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {456, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {457, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {466, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {467, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {468, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {469, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {470, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {471, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {472, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {473, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {474, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {475, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {476, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {477, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {478, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {479, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {488, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {489, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {490, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {491, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {492, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {493, "building fire", "#ff7a28", 40, 1.0f, 0.45f},
    {448, "muzzle flash", "#ffd890", 40, 1.1f, 0.3f},
    {518, "muzzle flash", "#ffd890", 40, 1.1f, 0.3f},
    {536, "tank muzzle flash", "#ffd890", 52, 1.3f, 0.3f},
    {537, "rodev cannon fire", "#ffa040", 48, 1.2f, 0.3f},
    {527, "Velkar spark", "#ffd890", 24, 0.9f, 0.4f},
    {526, "welding spark", "#c8e0ff", 20, 0.9f, 0.5f},
    {529, "missile", "#ffb060", 28, 0.9f, 0.2f},
    {554, "missile", "#ffb060", 28, 0.9f, 0.2f},
    {965, "missile", "#ffb060", 28, 0.9f, 0.2f},
    {528, "missile", "#ffb060", 28, 0.9f, 0.2f},
    {522, "missile", "#ffb060", 28, 0.9f, 0.2f},
    {976, "small optical flare", "#ffffff", 40, 1.2f, 0.1f},
    {977, "medium optical flare", "#ffffff", 60, 1.2f, 0.1f},
    {978, "large optical flare", "#ffffff", 80, 1.2f, 0.1f},
    {114, "Aurelic aircraft engine", "#7fb0ff", 24, 0.8f, 0.1f},
    {120, "Aurelic aircraft engine", "#7fb0ff", 20, 0.8f, 0.1f},
    {132, "Aurelic aircraft engine", "#7fb0ff", 24, 0.8f, 0.1f},
    {142, "Aurelic aircraft engine", "#7fb0ff", 20, 0.8f, 0.1f},
    {931, "Aurelic aircraft engine", "#7fb0ff", 20, 0.8f, 0.1f},
    {220, "Velkar aircraft engine", "#ffb070", 28, 0.8f, 0.1f},
    {225, "Velkar aircraft engine", "#ffb070", 20, 0.8f, 0.1f},
    {249, "Velkar aircraft engine", "#ffb070", 20, 0.8f, 0.1f},
    {941, "Velkar aircraft engine", "#ffb070", 20, 0.8f, 0.1f},
    {942, "Velkar aircraft engine", "#ffb070", 20, 0.8f, 0.1f},
};

// The integer part of a number that lies within 0..998, else -1; other kinds give -1. The range is checked
// on the double, so that no out-of-range value is ever converted.
int image_of(const PortJson& value) {
    if (value.kind != kJsonNumber) {
        return -1;
    }
    // The fraction is cut before the range check, so 998.9 gives 998 and -0.5 gives 0, while 999
    // gives -1. A NaN fails the comparison and gives -1 too.
    const double whole = std::trunc(value.number);
    return whole >= 0.0 && whole <= kLightImages - 1 ? static_cast<int>(whole) : -1;
}

// The format must take one string and then three doubles, in the order colour, radius, intensity,
// flicker, since snprintf cannot check a format passed at run time. Text beyond 159 characters
// would be cut, so longer formats need a larger buffer.
std::string format_members(const char* format, const PortLight& light) {
    char text[160];
    std::snprintf(text, sizeof text, format, light_colour_text(light).c_str(),
                  static_cast<double>(light.radius), static_cast<double>(light.intensity),
                  static_cast<double>(light.flicker));
    return text;
}

bool lights_command(const ControlRequest&, std::string& reply) {
    reply = lights_to_json();
    return true;
}

// The request itself serves as the JSON object of arguments. A refusal puts the error text in the
// reply; success leaves the reply empty.
bool light_command(const ControlRequest& request, std::string& reply) {
    std::string error;
    if (!edit_light(request, error)) {
        reply = error;
        return false;
    }
    reply.clear();
    return true;
}

bool lights_save_command(const ControlRequest&, std::string& reply) {
    std::string path;
    if (!save_lights_json(path)) {
        // save_lights_json sets the path before it tries to write, so the message can name the
        // file on failure as well.
        reply = "could not write " + path;
        return false;
    }
    reply = "\"path\":" + json_quote(path);
    return true;
}

}  // namespace

// A function-local static is built at the first call, so code that runs during start-up can use
// the table whatever the order of initialisation between source files.
PortLightTable& port_light_table() {
    static PortLightTable table;
    return table;
}

std::string lights_json_path() {
    return get_data_folder() + "lights.json";
}

// The folder goes first, so that a dot in a folder's name is not taken for the extension. Only the
// last dot counts: "a/b.c.grp" gives "b.c", and ".grp" gives an empty stem.
std::string light_picture_stem(std::string_view file) {
    const size_t slash = file.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    const size_t dot = file.find_last_of('.');
    if (dot != std::string_view::npos) {
        file = file.substr(0, dot);
    }
    return std::string(file);
}

std::vector<PortLight> builtin_lights(const std::vector<std::string>& picture_files) {
    std::vector<PortLight> lights;
    lights.reserve(kBuiltInLightCount);
    for (const BuiltInLight& row : kBuiltIn) {
        PortLight light;
        light.image     = row.image;
        light.name      = row.what;
        const size_t at = static_cast<size_t>(row.image);
        // The list may be empty or shorter than the image number, as it is without an install; the
        // name then stays the plain description.
        if (at < picture_files.size()) {
            const std::string stem = light_picture_stem(picture_files[at]);
            if (!stem.empty()) {
                light.name += " (" + stem + ")";
            }
        }
        // Every built-in colour parses; a colour that did not would leave the light white.
        parse_light_colour(row.colour, &light.red, &light.green, &light.blue);
        light.radius    = row.radius;
        light.intensity = row.intensity;
        light.flicker   = row.flicker;
        lights.push_back(std::move(light));
    }
    return lights;
}

// Loads once, until unload_lights clears the flag. The built-in table is put in place first, so
// every failure to read the file leaves a usable table behind.
void load_lights() {
    PortLightTable& table = port_light_table();
    if (table.loaded) {
        return;
    }
    // The names end with the picture files the install's images table gives; without an install they are
    // the descriptions alone.
    std::vector<std::string> files;
    image_picture_files(load_game_file_bytes, nullptr, &files);
    table.lights = builtin_lights(files);
    table.source = "built in";
    // Both lists get the full room because end_frame_lights swaps them. Queueing stops at the same
    // count, so adding a spot does not reallocate during a frame.
    table.collecting.reserve(kMostFrameLights);
    table.drawn.reserve(kMostFrameLights);

    const std::string path = lights_json_path();
    std::string       text;
    // A file that is missing or over the cap of 4,194,304 bytes leaves the built-in table, without
    // the message that a malformed one gets below.
    if (read_file_capped(path, text, kLightsFileCap)) {
        PortJson        document;
        std::string     error;
        const bool      parsed = json_parse(text, document, &error);
        const PortJson& list   = json_member(document, "lights");
        // Valid JSON without a "lights" array is refused as well; the parser has no error to give
        // then, so the reason in the log is empty.
        if (!parsed || list.kind != kJsonArray) {
            log_printf(kLightsLog, "lights: lights.json does not read, the built-in table is used: %s",
                       parsed ? "" : error.c_str());
        } else {
            std::vector<PortLight> kept;
            for (const PortJson& entry : list.elements) {
                const int image = image_of(json_member(entry, "image"));
                if (image < 0) {
                    continue;
                }
                // A fresh light for each entry, so members left out take the struct's defaults,
                // such as radius 32, and not the values of the entry before.
                PortLight   light;
                std::string ignored;
                light.image = image;
                // An entry with a bad colour is dropped without a message, like one with a bad
                // image above, and the rest of the file still counts.
                if (read_light(entry, light, ignored)) {
                    kept.push_back(std::move(light));
                }
            }
            // The file's list replaces the built-in one whole; the two are not merged. An empty
            // array therefore turns all lights off.
            table.lights = std::move(kept);
            table.source = path;
        }
    }
    // Needed whichever table won, since queue_image_light finds lights only through the index.
    rebuild_light_index();
    log_printf(kLightsLog, "lights: the table from %s", table.source.c_str());
    table.loaded = true;
    register_light_commands();
}

// Empties the lists and sets the index to -1 throughout, so no image still points at a light that
// is gone. The control commands stay registered.
void unload_lights() {
    PortLightTable& table = port_light_table();
    table.lights.clear();
    table.collecting.clear();
    table.drawn.clear();
    table.source   = "built in";
    table.loaded   = false;
    table.origin_x = 0;
    table.origin_y = 0;
    std::fill(std::begin(table.index), std::end(table.index), static_cast<int16_t>(-1));
}

// The outputs are written only on success, so a caller's values survive bad text. "#ffa040" gives
// 255/255 = 1, 160/255 = about 0.627 and 64/255 = about 0.251.
bool parse_light_colour(std::string_view text, float* red, float* green, float* blue) {
    uint32_t value = 0;
    if (text.empty() || text[0] != '#' || !plat::read_six_hex_digits(text.substr(1), &value)) {
        return false;
    }
    *red   = static_cast<float>((value >> 16) & 0xff) / 255.0f;
    *green = static_cast<float>((value >> 8) & 0xff) / 255.0f;
    *blue  = static_cast<float>(value & 0xff) / 255.0f;
    return true;
}

std::string light_colour_text(const PortLight& light) {
    // Adding 0.5 before the cut rounds to the nearest byte, so a parsed colour comes back
    // unchanged: 160/255 times 255 may land just under 160, and still gives 160, or a0. The masks
    // below hold each channel to two digits.
    const auto byte = [](float c) { return static_cast<int>(c * 255.0f + 0.5f); };
    char       text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(light.red) & 0xff, byte(light.green) & 0xff,
                  byte(light.blue) & 0xff);
    return text;
}

// Members that are absent or of another kind leave the light as it was, which lets one routine
// serve both whole file entries and partial edits. The name is applied before the colour is
// checked, so a failed call can leave the light partly changed; callers pass a light they can
// discard.
bool read_light(const PortJson& entry, PortLight& light, std::string& error) {
    const PortJson& name = json_member(entry, "name");
    if (name.kind == kJsonString) {
        light.name = name.text;
    }
    const PortJson& colour = json_member(entry, "color");
    if (colour.kind == kJsonString) {
        float r = 0, g = 0, b = 0;
        if (!parse_light_colour(colour.text, &r, &g, &b)) {
            error = kBadColour;
            return false;
        }
        light.red   = r;
        light.green = g;
        light.blue  = b;
    }
    const PortJson& radius = json_member(entry, "radius");
    if (radius.kind == kJsonNumber) {
        // Numbers out of range are clamped, not refused: a radius of 0.5 becomes 1 and 600 becomes
        // 512. The upper limit is applied to the double, before it is narrowed to float. Intensity
        // and flicker below work alike, with 0 to 8 and 0 to 1.
        light.radius = radius.number < 1.0 ? 1.0f : static_cast<float>(std::min(radius.number, 512.0));
    }
    const PortJson& intensity = json_member(entry, "intensity");
    if (intensity.kind == kJsonNumber) {
        light.intensity = intensity.number < 0.0 ? 0.0f : static_cast<float>(std::min(intensity.number, 8.0));
    }
    const PortJson& flicker = json_member(entry, "flicker");
    if (flicker.kind == kJsonNumber) {
        light.flicker = flicker.number < 0.0 ? 0.0f : static_cast<float>(std::min(flicker.number, 1.0));
    }
    return true;
}

// Must run whenever lights are added, removed or moved in the table. If two entries name the same
// image, the later one wins, as its place overwrites the earlier.
void rebuild_light_index() {
    PortLightTable& table = port_light_table();
    std::fill(std::begin(table.index), std::end(table.index), static_cast<int16_t>(-1));
    for (size_t i = 0; i < table.lights.size(); ++i) {
        const int32_t image = table.lights[i].image;
        if (image >= 0 && image < kLightImages) {
            table.index[image] = static_cast<int16_t>(i);
        }
    }
}

// Loading here means the first frame drawn brings the table in. The clear is needed because the
// swap at the end of a frame leaves an older frame's spots in this list.
void begin_frame_lights() {
    load_lights();
    port_light_table().collecting.clear();
}

void queue_image_light(int image, int32_t x, int32_t y) {
    PortLightTable& table = port_light_table();
    // The loaded check matters for more than speed: before the first load the index holds zeros,
    // which would read as light 0 for every image.
    if (!table.loaded || image < 0 || image >= kLightImages) {
        return;
    }
    const int16_t light = table.index[image];
    // Images without a light are passed over, and once the frame is full further spots are
    // dropped, so the earliest queued ones are kept.
    if (light < 0 || table.collecting.size() >= kMostFrameLights) {
        return;
    }
    table.collecting.push_back({light, x, y});
}

void end_frame_lights() {
    PortLightTable& table = port_light_table();
    // Swapping hands over the finished frame without copying, and both lists keep their storage.
    // Readers of the drawn list never see a half-collected frame.
    table.collecting.swap(table.drawn);
    // The origin is stored with the spots it belongs to, so a later scroll does not shift lights
    // already collected.
    table.origin_x = static_cast<int32_t>(screen_position_x);
    table.origin_y = static_cast<int32_t>(screen_position_y);
}

// The phase comes from the map cell and image, so neighbouring fires do not pulse together while
// one spot keeps its rhythm as the screen scrolls. For image 213 at (100, 50) the cells are 6 and
// 3, h is 6214248, its remainder 248 and p about 1.557.
float light_flicker_factor(const PortLight& light, int32_t x, int32_t y, double t) {
    if (light.flicker <= 0.0f) {
        return 1.0f;
    }
    // In unsigned arithmetic, which wraps as the 32-bit hash wants; the cells are the arithmetic shifts.
    const uint32_t cell_x = static_cast<uint32_t>(x >> 4);
    const uint32_t cell_y = static_cast<uint32_t>(y >> 4);
    const uint32_t h      = cell_y * 1299709u + static_cast<uint32_t>(light.image) * 7919u + cell_x * 104729u;
    const double   p      = static_cast<double>(h % 1000u) * 0.00628;
    // Two sines of weight 0.25 around 0.5 keep w within 0 to 1. With a flicker of 0.25 the factor
    // thus stays between 0.75 and 1, so flicker only dims a light.
    const double   w      = 0.25 * std::sin(1.7 * p + 23.7 * t) + 0.25 * std::sin(11.0 * t + p) + 0.5;
    return 1.0f - static_cast<float>(w) * light.flicker;
}

// Returns how many records were written; those after them are left untouched. It does not load the
// table itself, and a capacity of zero or less writes nothing.
int fill_frame_lights_at(HdLight* records, int capacity, double t, bool game_runs) {
    const PortLightTable& table = port_light_table();
    if (!game_runs || !table.loaded) {
        return 0;
    }
    int written = 0;
    for (const PortLightSpot& spot : table.drawn) {
        if (written >= capacity) {
            break;
        }
        // A spot whose place is outside the table ends the fill, keeping the records already
        // written, and the check stops the lookup below from reading past the lights.
        if (spot.light < 0 || static_cast<size_t>(spot.light) >= table.lights.size()) {
            break;
        }
        const PortLight& light = table.lights[static_cast<size_t>(spot.light)];
        HdLight&         out   = records[written++];
        // Map position less the frame's origin gives the position on screen: x 1000 with an origin
        // of 640 gives 360. The flicker below takes the map position instead, so that its phase
        // does not change with scrolling.
        out.x                  = static_cast<float>(spot.x - table.origin_x);
        out.y                  = static_cast<float>(spot.y - table.origin_y);
        out.radius             = light.radius;
        out.intensity          = light.intensity * light_flicker_factor(light, spot.x, spot.y, t);
        out.color[0]           = light.red;
        out.color[1]           = light.green;
        out.color[2]           = light.blue;
        out.pad                = 0.0f;
    }
    return written;
}

int fill_frame_lights(HdLight* records, int capacity) {
    // Presentation only: the flicker follows the tick count, never the game's synced random numbers.
    const double t = static_cast<double>(plat::tick_count_ms()) / 1000.0;
    return fill_frame_lights_at(records, capacity, t, program_state == 3);
}

// Changes the table in memory only; save_lights_json writes it out. An edit of an image that has a
// light changes just the members given, and one without a light gets a new entry.
bool edit_light(const PortJson& arguments, std::string& error) {
    load_lights();
    PortLightTable& table = port_light_table();
    const int       image = image_of(json_member(arguments, "image"));
    if (image < 0) {
        error = kBadImage;
        return false;
    }
    const int16_t   at     = table.index[image];
    const PortJson& remove = json_member(arguments, "remove");
    if (remove.kind == kJsonBool && remove.flag) {
        // Removing a light that does not exist still counts as success.
        if (at >= 0) {
            table.lights.erase(table.lights.begin() + at);
            // Erasing moves the later lights down one place, so drawn spots would point at the
            // wrong light or past the end. They are dropped, and the index is built anew.
            table.drawn.clear();
            rebuild_light_index();
        }
        return true;
    }
    PortLight light;
    if (at >= 0) {
        // The work is done on a copy, so an edit refused for its colour leaves the table as it
        // was.
        light = table.lights[static_cast<size_t>(at)];
    } else {
        light.image  = image;
        light.name   = "image " + std::to_string(image);
        light.radius = 48.0f;
    }
    if (!read_light(arguments, light, error)) {
        return false;
    }
    if (at >= 0) {
        // The light keeps its place here, so the index and the drawn spots stay valid. Appending
        // below moves nothing either, but the new image has to enter the index.
        table.lights[static_cast<size_t>(at)] = std::move(light);
    } else {
        table.lights.push_back(std::move(light));
        rebuild_light_index();
    }
    return true;
}

// Gives the members of an object without the enclosing braces. The "frame" number counts the spots
// of the last finished frame, not the lights in the table.
std::string lights_to_json() {
    load_lights();
    const PortLightTable& table = port_light_table();
    std::string           text  = "\"source\":" + json_quote(table.source) +
                       ",\"frame\":" + std::to_string(table.drawn.size()) + ",\"lights\":[";
    for (size_t i = 0; i < table.lights.size(); ++i) {
        const PortLight& light = table.lights[i];
        text += i > 0 ? ",{\"image\":" : "{\"image\":";
        text += std::to_string(light.image) + ",\"name\":" + json_quote(light.name);
        text += format_members(",\"color\":\"%s\",\"radius\":%g,\"intensity\":%g,\"flicker\":%g}", light);
    }
    return text + "]";
}

bool save_lights_json(std::string& path) {
    // Without this, a save before the first frame would write an empty list over the user's file.
    load_lights();
    PortLightTable& table = port_light_table();
    path                  = lights_json_path();
    std::string text      = "{\n  \"lights\": [\n";
    for (size_t i = 0; i < table.lights.size(); ++i) {
        const PortLight& light = table.lights[i];
        text +=
            "    {\"image\": " + std::to_string(light.image) + ", \"name\": " + json_quote(light.name) + ", ";
        text +=
            format_members("\"color\": \"%s\", \"radius\": %g, \"intensity\": %g, \"flicker\": %g}", light);
        // JSON allows no comma after the last element, so the last light gets only a line break.
        text += i + 1 < table.lights.size() ? ",\n" : "\n";
    }
    text += "  ]\n}\n";
    // Through a temporary name renamed over the old file, so that a failed write never leaves half a table.
    if (!plat::write_file_atomic(path, text)) {
        return false;
    }
    // The source changes only once the write has succeeded; after a failure the table still names
    // where it came from.
    table.source = path;
    return true;
}

void register_light_commands() {
    // This flag is separate from the table's loaded flag, so loading again after unload_lights
    // does not register the commands twice.
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    register_control_command("lights", lights_command);
    register_control_command("light", light_command);
    register_control_command("lights_save", lights_save_command);
}

namespace {

// The sprites' drawing below this folder begins and ends each frame's lights and shows the images whose
// lights are queued; placed before main.
void listen_to_sprite_drawing() {
    // Every stage other than the beginning closes the frame, so a stage added to the event would
    // need its own case here.
    sprite_draw_pass.listen(SpriteDrawPassPlace::lights, [](const SpriteDrawPass& pass, void*) {
        if (pass.stage == SpriteDrawPass::Stage::begins) {
            begin_frame_lights();
        } else {
            end_frame_lights();
        }
    });
    image_shown.listen(ImageShownPlace::lights, [](const ImageShown& shown, void*) {
        queue_image_light(shown.image, shown.x, shown.y);
    });
}
// The initialiser is run for its side effect, and the comma expression merely supplies a value to
// store. Nothing reads the constant, hence the attribute.
[[maybe_unused]] const bool kSpriteDrawingHeard = (listen_to_sprite_drawing(), true);

}  // namespace
