// The backdrop world: the planet that turns behind every front-end screen. It keeps the table of the
// setting's worlds (some in a second, glassed or fallen, state), the four moods (where the camera stands and
// looks, its roll and field of view, the light and a brightness), the fades between planets, the glides
// between moods and the reveal on the front end's first entry, and fills PSPlanet's block each frame.
//
// One world per process, touched only on the main thread (the front end's frame loop advances it).
#pragma once

#include <cstdint>

#include "port/front/port_planet.h"

// One moon of a planet row: centre and radius, colour with its craters' strength, and whether it is a gas
// body.
struct PlanetMoon {
    float   at[4]     = {};
    float   colour[4] = {};
    uint8_t gas       = 0;
};

// A planet row: its key, the three texts of its plate and the numbers each shader member is fed from.
struct PlanetRow {
    const char* key            = "";
    const char* name           = "";  // shown upper-cased, never translated
    const char* location       = "";  // a place and a role joined by " · ", translated when shown
    const char* description    = "";  // a short phrase, translated when shown
    float       sea1           = 0.5f;
    float       deep[3]        = {};
    float       shallow[3]     = {};
    float       l0[3]          = {};
    float       l1[3]          = {};
    float       l2[3]          = {};
    float       l3[3]          = {};
    float       a0[3]          = {};
    float       a1[3]          = {};
    float       sea2           = 0;
    float       sea3           = 0;
    float       ice[3]         = {};
    float       seed           = 0;
    float       sun_screen     = 1;  // the terrain's frequency
    float       relief1        = 0;
    float       sea4           = 0;
    float       ice_amount     = 0;
    float       tilt           = 0;  // degrees
    float       relief2        = 0;
    float       city_at[3]     = {};
    float       city_amount    = 0;
    float       city_day[3]    = {};
    float       city[3]        = {};
    float       star2_param    = 0;
    float       relief3        = 0;
    float       scar[3]        = {};
    float       light2         = 0;
    float       relief4        = 0;
    float       creep[3]       = {};
    float       creep_glow[3]  = {};
    float       lava_amount    = 0;
    float       lava[3]        = {};
    float       cloud1         = 0;
    float       cloud_col[3]   = {};
    float       cloud2         = 0;
    float       spin           = 0.35f;
    float       haze[4]        = {};
    float       atmo[3]        = {};
    float       cloud3         = 0;
    float       star[3]        = {};
    float       cloud4         = 0;
    float       star2[3]       = {};
    float       star2_strength = 0;  // 0: no second star
    float       light2_angle   = 0;  // radians about the vertical axis
    float       neb_a[3]       = {};
    float       neb_b[3]       = {};
    int32_t     moon_count     = 0;  // 0..3
    PlanetMoon  moons[3]       = {};
};

// A mood: camera, look-at point, roll (radians), field of view (degrees), light direction and brightness.
struct PlanetMood {
    const char* name       = "";
    float       camera[3]  = {};
    float       look[3]    = {};
    float       roll       = 0;
    float       fov        = 50;
    float       light[3]   = {};
    float       brightness = 1;
};

inline constexpr int32_t kPlanetRowCount  = 14;
inline constexpr int32_t kPlanetMoodCount = 4;
const PlanetRow*         planet_rows();
const PlanetMood*        planet_moods();

// The world as it stands (tests and the front log read it).
struct PortFrontWorld {
    double  clock             = 0;
    int32_t current           = 7;
    int32_t pending           = -1;  // -1: none
    float   swap              = 1;
    float   swap_target       = 1;
    float   reveal            = 1;
    float   reveal_timer      = -1;  // -1: not running
    bool    mood_set          = false;
    float   camera[3]         = {};
    float   look[3]           = {};
    float   roll              = 0;
    float   fov               = 50;
    float   light[3]          = {0, 1, 0};
    float   brightness        = 1;
    float   target_camera[3]  = {};
    float   target_look[3]    = {};
    float   target_roll       = 0;
    float   target_fov        = 50;
    float   target_light[3]   = {0, 1, 0};
    float   target_brightness = 1;
};
const PortFrontWorld& front_world();
// front_world_reset: the world as at the program's start.
void front_world_reset();

// front_world_default_planet: the row whose key is "tessar", else row 0.
int32_t front_world_default_planet();
// front_world_planet: shows the row of that key (none or an unknown key: the default row); at once, or by
// fading the current planet out and the new one in. The current row with nothing pending changes nothing.
void front_world_planet(const char* key, bool at_once);
// front_world_mood: the mood of that name (none or an unknown name: "home") becomes the target; at once, or
// when no mood was ever set, also the current values.
void front_world_mood(const char* name, bool at_once);
// front_world_tick: advances the clock by the whole step; fades, the reveal and the mood's glide take at
// most 0.1 s of it, so that a stall does not jump.
void front_world_tick(double dt);
// front_world_params: the block for a drawing of w x h, cleared first.
void front_world_params(int32_t w, int32_t h, PlanetParams* params);

// The plate's texts of the pending planet when one is pending, else of the current one.
struct PlanetPlate {
    const char* name        = "";
    const char* location    = "";
    const char* description = "";
};
PlanetPlate front_world_shown_planet();

// The reveal on the front end's first entry: from 0 to 1 over 1.1 s; skipping it shows the planet at once.
void planet_reveal_start();
void planet_reveal_skip();
