// The 2D lights: which images light their surroundings (colour, radius, intensity, flicker), the spots the
// sprite drawing places for them each frame, and the GPU records the post effects and the HD pass read.
//
// The table comes from "lights.json" in the data folder when that file reads, else from the built-in table;
// it is read once per run and changes afterwards only through the `light` command. Everything here runs on
// the main thread: the sprite drawing, the presenter and the live channel's commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/hd/port_hd_light.h"

struct PortJson;

inline constexpr int kLightImages       = 999;  // images.dat places 0..998
inline constexpr int kBuiltInLightCount = 80;

struct PortLight {
    int32_t     image = 0;
    std::string name;  // for people only
    float       red = 1.0f, green = 1.0f, blue = 1.0f;
    float       radius    = 32.0f;  // pixels, 1..512
    float       intensity = 1.0f;   // 0..8
    float       flicker   = 0.0f;   // 0 steady .. 1
};

// One light placed in a frame: its place in the table and the image's map position.
struct PortLightSpot {
    int16_t light = 0;
    int32_t x     = 0;
    int32_t y     = 0;
};

// One light as the shaders read it (HdLight) and the most a frame holds (kMostFrameLights) are the HD
// sprite pass's.

struct PortLightTable {
    std::vector<PortLight>     lights;
    int16_t                    index[kLightImages] = {};  // place of each image's light, -1 for none
    std::string                source              = "built in";
    bool                       loaded              = false;
    std::vector<PortLightSpot> collecting;  // the frame being drawn
    std::vector<PortLightSpot> drawn;       // the last frame whose sprite drawing ended
    int32_t                    origin_x = 0;
    int32_t                    origin_y = 0;
};

// The process's table.
PortLightTable& port_light_table();

// load_lights: the built-in table, replaced by "lights.json" when that reads; once per run.
void load_lights();
// unload_lights: the table as at start (empty, not loaded, source "built in"), so that the next load_lights
// reads the file again. For tests and for the end of the process.
void unload_lights();
// lights_json_path: the data folder's "lights.json".
std::string lights_json_path();

// The built-in lights in table order. Each name is our description of the effect, followed by the stem of
// the image's picture file in parentheses when `picture_files` (by image, as the install's images table
// names them) has one; without it the name is the description alone.
std::vector<PortLight> builtin_lights(const std::vector<std::string>& picture_files);
// light_picture_stem: "thingy\\blast.grp" gives "blast"; empty for an empty name.
std::string light_picture_stem(std::string_view file);

// read_light: applies an entry's members to a light; false with the error "color is \"#rrggbb\"" for a bad
// colour (members after it are not applied).
bool read_light(const PortJson& entry, PortLight& light, std::string& error);
// parse_light_colour: "#" and exactly six hexadecimal digits (either case); false for anything else.
bool parse_light_colour(std::string_view text, float* red, float* green, float* blue);
// light_colour_text: "#rrggbb" of the channels, each x 255 + 0.5 cut to an integer.
std::string light_colour_text(const PortLight& light);
void        rebuild_light_index();

// The sprite drawing's calls around a frame's sprites.
void begin_frame_lights();
void queue_image_light(int image, int32_t x, int32_t y);
void end_frame_lights();

// fill_frame_lights: up to `capacity` records of the drawn frame with their flicker at the tick count now;
// 0 unless a game runs and the table is loaded. fill_frame_lights_at: the same at t seconds and with the
// game's state given.
int fill_frame_lights(HdLight* records, int capacity);
int fill_frame_lights_at(HdLight* records, int capacity, double t, bool game_runs);
// light_flicker_factor: the intensity factor of a light's spot at map (x, y) at t seconds: 1 for a steady
// light, else between 1 - flicker and 1, in a phase of the spot's 16-pixel cell and the image.
float light_flicker_factor(const PortLight& light, int32_t x, int32_t y, double t);

// The work of the live commands `light`, `lights` and `lights_save`.
bool        edit_light(const PortJson& arguments, std::string& error);
std::string lights_to_json();
bool        save_lights_json(std::string& path);
// register_light_commands: the three commands with the live channel; later calls do nothing.
void register_light_commands();
