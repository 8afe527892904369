/*
 * Keeps the state of the planet scene behind the front end and turns it into one block of drawing
 * parameters. The planets and camera moods are tables fixed at compile time; what is on show now
 * lives in the single world object. Callers pick a planet, a mood or a reveal, which mostly sets
 * targets there; front_world_tick moves the current values towards those targets, and
 * front_world_params reads the result without changing it. A tick or a mood choice has to come
 * before the first front_world_params, because until then the camera has not been placed.
 */
#include "port/front/port_world.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "port/front/port_draw_list.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A world becomes another only once the fading one is nearly gone, so that the change is never seen.
constexpr float kSwapThreshold = 0.03f;
// Length of the reveal, counted in real seconds by reveal_timer; a negative timer means that no
// reveal is running.
constexpr float kRevealSeconds = 1.1f;
// Steps above this are clamped for the glides and fades, so a stall does not jump.
constexpr double kStepCap = 0.1;
// A mood glide reaches 1 - e^-1.8 (about 83 %) of the way in one second.
constexpr double kMoodRate = 1.8;

// constexpr, like the row builders below, so that the whole planet table is computed at compile
// time.
constexpr void set3(float (&to)[3], float r, float g, float b) {
    to[0] = r;
    to[1] = g;
    to[2] = b;
}

// The common look every row starts from: a sunlit, cloudy world under a white sun in a faint nebula.
constexpr PlanetRow world_row(const char* key, const char* name, const char* location,
                              const char* description, float seed, float tilt, float spin, int32_t moons) {
    // Fields not set below keep the initial values of PlanetRow, and a row that needs another look
    // overwrites them after this call.
    PlanetRow row;
    row.key         = key;
    row.name        = name;
    row.location    = location;
    row.description = description;
    row.seed        = seed;
    row.tilt        = tilt;
    row.spin        = spin;
    row.moon_count  = moons;
    row.sea1        = 0.52f;
    set3(row.deep, 0.01f, 0.05f, 0.14f);
    set3(row.shallow, 0.05f, 0.22f, 0.34f);
    set3(row.l0, 0.16f, 0.24f, 0.10f);
    set3(row.l1, 0.26f, 0.30f, 0.14f);
    set3(row.l2, 0.38f, 0.33f, 0.24f);
    set3(row.l3, 0.62f, 0.60f, 0.58f);
    set3(row.a0, 0.52f, 0.40f, 0.24f);
    set3(row.a1, 0.70f, 0.56f, 0.36f);
    row.sea2 = 0.3f;
    row.sea3 = 0.12f;
    set3(row.ice, 0.86f, 0.92f, 0.98f);
    row.sun_screen = 1.8f;
    row.relief1    = 0.6f;
    row.ice_amount = 0.2f;
    set3(row.city_day, 0.42f, 0.40f, 0.38f);
    set3(row.city, 1.0f, 0.72f, 0.36f);
    row.cloud1 = 0.45f;
    set3(row.cloud_col, 0.92f, 0.94f, 0.98f);
    row.cloud2  = 0.4f;
    row.haze[0] = 0.45f;
    row.haze[1] = 0.62f;
    row.haze[2] = 0.92f;
    row.haze[3] = 0.12f;
    set3(row.atmo, 0.30f, 0.55f, 1.0f);
    row.cloud3 = 1.0f;
    set3(row.star, 1.0f, 0.96f, 0.90f);
    row.cloud4 = 1.25f;
    set3(row.neb_a, 0.05f, 0.03f, 0.10f);
    set3(row.neb_b, 0.02f, 0.05f, 0.09f);
    // All three moon slots are filled whatever the count, so a row can change its moon_count or
    // one moon freely; front_world_params copies just the first moon_count. The moons step right,
    // up and away while shrinking: slot 0 is at (-2.3, 1.5, -3.2) with 0.2 in its fourth value,
    // slot 2 at (1.5, 2.4, -4.8) with 0.12.
    for (int32_t i = 0; i < 3; ++i) {
        row.moons[i].at[0]     = -2.3f + 1.9f * static_cast<float>(i);
        row.moons[i].at[1]     = 1.5f + 0.45f * static_cast<float>(i);
        row.moons[i].at[2]     = -3.2f - 0.8f * static_cast<float>(i);
        row.moons[i].at[3]     = 0.2f - 0.04f * static_cast<float>(i);
        row.moons[i].colour[0] = 0.55f;
        row.moons[i].colour[1] = 0.53f;
        row.moons[i].colour[2] = 0.50f;
        row.moons[i].colour[3] = 0.6f;
    }
    return row;
}

// A glassed world: its seas boiled off, its land fused into dark glass with glowing scars.
constexpr PlanetRow glassed(PlanetRow row, const char* key, const char* description) {
    // The row arrives by value, so the base planet stays untouched. Name, location, seed, tilt,
    // spin and moons carry over, which keeps it recognisable as the same planet.
    row.key         = key;
    row.description = description;
    row.sea1        = 0.18f;
    set3(row.l0, 0.06f, 0.05f, 0.05f);
    set3(row.l1, 0.12f, 0.10f, 0.09f);
    set3(row.l2, 0.20f, 0.16f, 0.13f);
    set3(row.l3, 0.30f, 0.27f, 0.25f);
    row.relief3 = 0.7f;
    set3(row.scar, 1.0f, 0.42f, 0.12f);
    row.light2      = 0.6f;
    row.lava_amount = 0.25f;
    set3(row.lava, 1.0f, 0.36f, 0.06f);
    row.cloud1 = 0.15f;
    set3(row.cloud_col, 0.34f, 0.30f, 0.28f);
    set3(row.atmo, 0.7f, 0.38f, 0.22f);
    row.ice_amount = 0;
    row.sea3       = 0;
    return row;
}

// A fallen world: the creep has grown over its land.
constexpr PlanetRow fallen(PlanetRow row, const char* key, const char* description) {
    // Seas, land colours, seed and moons stay those of the base row; the creep values, the air and
    // the cloud colour change.
    row.key         = key;
    row.description = description;
    row.relief4     = 0.75f;
    set3(row.creep, 0.30f, 0.08f, 0.22f);
    set3(row.creep_glow, 0.85f, 0.25f, 0.55f);
    set3(row.atmo, 0.6f, 0.35f, 0.7f);
    set3(row.cloud_col, 0.62f, 0.52f, 0.60f);
    return row;
}

// A derived row copies its base as it stands at that moment, so the base has to be finished first:
// rows[10] takes over the nebula colour set on rows[9] just before it. Being evaluated as a
// constant, an index past kPlanetRowCount fails to compile.
constexpr std::array<PlanetRow, kPlanetRowCount> make_rows() {
    std::array<PlanetRow, kPlanetRowCount> rows{};
    rows[0] = world_row("veyra", "Veyra", "Corvane Reach · colony world", "Wide seas under a pale sun", 3,
                        13.5f, 0.35f, 2);
    rows[1] = glassed(rows[0], "veyra:glassed", "Its seas boiled into glass");
    rows[2] = world_row("ostrel", "Ostrel", "Halden Drift · mining outpost", "Dust plains and dry canyons", 5,
                        16, 0.35f, 0);
    rows[2].sea1 = 0.3f;
    rows[2].sea2 = 0.85f;
    set3(rows[2].atmo, 0.8f, 0.55f, 0.35f);
    rows[3]             = world_row("calderon", "Calderon", "Ashen Rim · fortress world",
                                    "Volcanic ranges under black cloud", 7, 16, 0.35f, 2);
    rows[3].lava_amount = 0.35f;
    set3(rows[3].lava, 1.0f, 0.42f, 0.08f);
    rows[3].sea1        = 0.36f;
    // glassed replaces the lava and sea level just set on rows[3]: lava_amount goes from 0.35 to
    // 0.25 and sea1 from 0.36 to 0.18.
    rows[4]             = glassed(rows[3], "calderon:glassed", "Fused to the bedrock");
    rows[5]             = world_row("brevant", "Brevant", "Maren Verge · garden world",
                                    "Green continents and three moons", 2, 5.6f, 0.35f, 3);
    rows[6]             = fallen(rows[5], "brevant:fallen", "The creep covers its gardens");
    rows[7]             = world_row("tessar", "Tessar IV", "Tessar System · capital world",
                                    "City lights across the night side", 11, 6.2f, 0.35f, 2);
    rows[7].relief2     = 0.8f;
    rows[7].city_amount = 0.32f;
    set3(rows[7].city_at, 0.3f, 0.5f, 0.8f);
    rows[7].star2_param = 0.7f;
    rows[8] = world_row("skarn", "Skarn", "Skarn Binary · hive world", "Lit by two suns", 13, 4.1f, 0.5f, 2);
    rows[8].relief4 = 0.6f;
    set3(rows[8].creep, 0.24f, 0.10f, 0.16f);
    set3(rows[8].creep_glow, 0.7f, 0.3f, 0.2f);
    set3(rows[8].star2, 1.0f, 0.5f, 0.3f);
    rows[8].star2_strength = 0.55f;
    rows[8].light2_angle   = 2.3f;
    rows[9] = world_row("eloth", "Eloth", "Veil Nebula · shrine world", "Crystal spires above still oceans",
                        4, 18.5f, 0.35f, 1);
    set3(rows[9].neb_a, 0.10f, 0.06f, 0.16f);
    rows[10] = fallen(rows[9], "eloth:fallen", "Its shrines overgrown");
    rows[11] = world_row("nymara", "Nymara", "Nymara Cluster · trade world", "Harbour cities on every coast",
                         9, 16, 0.35f, 3);
    rows[11].relief2     = 0.6f;
    rows[11].city_amount = 0.5f;
    set3(rows[11].city_at, -0.4f, 0.3f, 0.86f);
    rows[12] = world_row("quellor", "Quellor", "Northern Frontier · ice world", "Frozen seas and a lone moon",
                         6, 24.3f, 0.55f, 1);
    rows[12].sea3        = 0.6f;
    rows[12].ice_amount  = 0.5f;
    rows[12].relief2     = 0.4f;
    rows[12].city_amount = 0.18f;
    set3(rows[12].city_at, 0.0f, 0.9f, 0.4f);
    rows[13] = world_row("festra", "Festra", "Outer Marches · jungle world", "Storms over endless forest", 8,
                         2.4f, 0.35f, 2);
    rows[13].cloud1       = 0.7f;
    rows[13].moons[1].gas = 1;
    return rows;
}
constexpr std::array<PlanetRow, kPlanetRowCount> kRows = make_rows();

// Each mood gives its name, camera position, look-at point, roll in radians, full vertical field
// of view in degrees, light direction and brightness. The first entry is also the answer to an
// unknown name. Light directions need not have length 1, since front_world_mood normalises them.
// Cameras have to stay outside the planet, a sphere of radius 1 at the origin; home stands about
// 2.0 from its centre.
constexpr PlanetMood kMoods[kPlanetMoodCount] = {
    {"home", {0.3f, 0.3f, 1.95f}, {0.12f, 1.0f, 0}, -0.1f, 52, {0.6f, 0.24f, -1.0f}, 1.0f},
    {"campaign", {-1.35f, 0.3f, 2.9f}, {-1.2f, 0.1f, 0}, 0, 44, {-1.0f, 0.3f, 0.15f}, 0.9f},
    {"mods", {1.2f, 0.9f, 3.8f}, {1.35f, 0.55f, 0}, 0.06f, 42, {-0.55f, 0.45f, 0.55f}, 0.85f},
    {"settings", {0, -0.25f, 1.9f}, {0, 0.9f, 0}, 0.05f, 56, {-0.9f, 0.5f, -0.4f}, 0.6f},
};

// Current values sit beside their target_ counterparts. A negative pending means that no planet
// change is waiting.
PortFrontWorld world;

struct Vec {
    float x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero-length vector stays as it is: there is no direction to keep.
Vec normalised(Vec v) {
    const float length = std::sqrt(dot(v, v));
    return length > 0 ? v * (1 / length) : v;
}
Vec vec(const float (&a)[3]) {
    return {a[0], a[1], a[2]};
}
// Packs a vector and an unrelated scalar into one four-float parameter; the scalar goes in the
// fourth place.
void put(float (&to)[4], Vec v, float w) {
    to[0] = v.x;
    to[1] = v.y;
    to[2] = v.z;
    to[3] = w;
}
void put(float (&to)[4], const float (&from)[3], float w) {
    put(to, vec(from), w);
}

// Needed after every blend as well as for new targets: mixing two unit vectors gives a shorter
// one. Halfway between two perpendicular directions the length is only about 0.71.
void normalise_light(float (&light)[3]) {
    const Vec n = normalised(vec(light));
    set3(light, n.x, n.y, n.z);
}

// The sun's visibility past the planet (a sphere of radius 1 at the origin), seen from p towards l: it
// fades out as the limb passes in front of it.
float visibility_past_planet(Vec p, Vec l) {
    // l must have unit length, so that b is the distance along the ray to the point nearest the
    // planet's centre. With b at or above 0 the ray leads away from the planet and nothing can
    // cover the sun.
    const float b = dot(p, l);
    if (b >= 0) {
        return 1;
    }
    // c is how closely the ray passes the centre. The max keeps a tiny negative rounding result
    // out of the square root. The fade runs from c = 0.985 (hidden) to 1.035 (clear), so c = 1.01
    // gives 0.5.
    const float c = std::sqrt(std::max(dot(p, p) - b * b, 0.0f));
    return std::clamp((c - 0.985f) / 0.05f, 0.0f, 1.0f);
}

// The whole key has to match, including a suffix such as ":fallen". Null or an unknown key falls
// back to the default planet, so the result can always index kRows.
int32_t row_of(const char* key) {
    if (key != nullptr) {
        for (int32_t i = 0; i < kPlanetRowCount; ++i) {
            if (std::strcmp(kRows[i].key, key) == 0) {
                return i;
            }
        }
    }
    return front_world_default_planet();
}

// A share of 0 keeps the value and 1 lands on the target; anything between cannot overshoot.
float towards(float value, float target, float share) {
    return value + (target - value) * share;
}

}  // namespace

const PlanetRow* planet_rows() {
    return kRows.data();
}
const PlanetMood* planet_moods() {
    return kMoods;
}

const PortFrontWorld& front_world() {
    return world;
}
void front_world_reset() {
    // Drops any planet change, mood glide or reveal in progress; the default planet is then looked
    // up, as its index depends on the table.
    world         = PortFrontWorld{};
    world.current = front_world_default_planet();
}

// Searches by key, so rows can be reordered without changing the default; row 0 stands in should
// the key disappear.
int32_t front_world_default_planet() {
    for (int32_t i = 0; i < kPlanetRowCount; ++i) {
        if (std::strcmp(kRows[i].key, "tessar") == 0) {
            return i;
        }
    }
    return 0;
}

void front_world_planet(const char* key, bool at_once) {
    const int32_t row = row_of(key);
    // Asking again for the shown planet must not start a fade. While another change is pending,
    // the same request does go on: it replaces the pending row, and the planet fades back in once
    // the threshold is reached.
    if (row == world.current && world.pending < 0) {
        return;
    }
    if (at_once) {
        world.current     = row;
        world.pending     = -1;
        world.swap        = 1;
        world.swap_target = 1;
        return;
    }
    // Only the request is stored here; front_world_tick switches the row once the fade is deep
    // enough. A later request overwrites an earlier one, so the last one wins.
    world.pending     = row;
    world.swap_target = 0;
}

void front_world_mood(const char* name, bool at_once) {
    const PlanetMood* mood = &kMoods[0];
    for (const PlanetMood& m : kMoods) {
        if (name != nullptr && std::strcmp(m.name, name) == 0) {
            mood = &m;
            break;
        }
    }
    std::memcpy(world.target_camera, mood->camera, sizeof world.target_camera);
    std::memcpy(world.target_look, mood->look, sizeof world.target_look);
    std::memcpy(world.target_light, mood->light, sizeof world.target_light);
    // Has to precede the copy into world.light below, which would otherwise take over an
    // unnormalised direction.
    normalise_light(world.target_light);
    world.target_roll       = mood->roll;
    world.target_fov        = mood->fov;
    world.target_brightness = mood->brightness;
    // The first mood is applied at once even when a glide was asked for, as there is no earlier
    // camera to glide from.
    if (at_once || !world.mood_set) {
        std::memcpy(world.camera, world.target_camera, sizeof world.camera);
        std::memcpy(world.look, world.target_look, sizeof world.look);
        std::memcpy(world.light, world.target_light, sizeof world.light);
        world.roll       = world.target_roll;
        world.fov        = world.target_fov;
        world.brightness = world.target_brightness;
    }
    world.mood_set = true;
}

void front_world_tick(double dt) {
    if (!world.mood_set) {
        front_world_mood("home", true);
    }
    // The clock takes the full step, so sway and rotation follow real time; the fade and the mood
    // glide use the capped step s.
    world.clock += dt;
    const double s = std::min(dt, kStepCap);
    // With s at most 0.1 the share stays at or below 0.9. At 60 ticks a second it is 0.15, so a
    // fade from 1 drops below 0.03 after 22 ticks, about 0.37 seconds.
    world.swap += (world.swap_target - world.swap) * static_cast<float>(std::min(1.0, 9 * s));
    // Tested after the fade step, so the row changes in the tick that crosses the threshold. swap
    // keeps its small value and rises from the next tick on.
    if (world.pending >= 0 && world.swap < kSwapThreshold) {
        world.current     = world.pending;
        world.pending     = -1;
        world.swap_target = 1;
    }
    if (world.reveal_timer >= 0) {
        world.reveal_timer += static_cast<float>(dt);
        world.reveal = ease_standard(ramp_between(world.reveal_timer, 0, kRevealSeconds));
        // The timer is stopped only after reveal has been computed for the full time; reveal then
        // keeps that last value.
        if (world.reveal_timer >= kRevealSeconds) {
            world.reveal_timer = -1;
        }
    }
    // The exponential makes the glide independent of the tick rate: two half steps cover as much
    // as one whole step. A 1/60 second tick covers about 3 % of the remaining way, a capped one
    // about 16 %.
    const float m = static_cast<float>(1 - std::exp(-kMoodRate * s));
    for (int32_t i = 0; i < 3; ++i) {
        world.camera[i] = towards(world.camera[i], world.target_camera[i], m);
        world.look[i]   = towards(world.look[i], world.target_look[i], m);
        world.light[i]  = towards(world.light[i], world.target_light[i], m);
    }
    world.roll       = towards(world.roll, world.target_roll, m);
    world.fov        = towards(world.fov, world.target_fov, m);
    world.brightness = towards(world.brightness, world.target_brightness, m);
    normalise_light(world.light);
}

// params must not be null; its old contents are replaced entirely. The row drawn is the current
// one, even while another is pending.
void front_world_params(int32_t w, int32_t h, PlanetParams* params) {
    PlanetParams&    p   = *params;
    const PlanetRow& row = kRows[world.current];
    p                    = PlanetParams{};
    const float t        = static_cast<float>(world.clock);

    // 1. the camera, swaying a little about the mood's position
    const Vec   position = {world.camera[0] + 0.03f * std::sin(0.05f * t),
                            world.camera[1] + 0.015f * std::sin(0.037f * t), world.camera[2]};
    const Vec   forward  = normalised(vec(world.look) - position);
    // right0 is kept horizontal, so the horizon is level before the roll is applied. The view must
    // not point straight up or down, where this vector would be zero.
    const Vec   right0   = normalised({-forward.z, 0, forward.x});
    const Vec   up0      = cross(right0, forward);
    const float r        = world.roll;
    // The roll turns right and up together within the picture plane, so they stay perpendicular
    // and of unit length.
    const Vec   right    = up0 * std::sin(r) + right0 * std::cos(r);
    const Vec   up       = up0 * std::cos(r) - right0 * std::sin(r);
    // Dividing by 360 instead of 180 halves the angle: a field of view of 52 degrees gives
    // tan(26°), about 0.49.
    const float tan_half = std::tan(world.fov * kPi / 360);

    // 2. the sun on the screen
    const Vec   light = vec(world.light);
    const float a     = dot(forward, light);
    // These far-off values stand for a sun that is not in front of the camera, or for an empty
    // screen, and spare the projection below a division by zero.
    float       sun_x = -100000, sun_y = -100000;
    if (a > 0.01f && w > 0 && h > 0) {
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        sun_x              = (dot(right, light) / (tan_half * a) / aspect + 1) * 0.5f * static_cast<float>(w);
        // A light straight ahead lands at the centre, (w/2, h/2). The field of view is vertical,
        // so only x is divided by the aspect ratio, and y grows upwards.
        sun_y              = (dot(up, light) / (tan_half * a) + 1) * 0.5f * static_cast<float>(h);
    }

    // 4. the second light, turned about the vertical axis and lifted
    Vec   light2      = {0, 1, 0};
    float visibility2 = 0;
    if (row.star2_strength > 0) {
        const float g = row.light2_angle;
        // Derived from the gliding main light, so both suns move together when the mood changes.
        // Skarn's angle of 2.3 is in radians, about 132 degrees.
        light2        = normalised({std::sin(g) * light.z + std::cos(g) * light.x, light.y + 0.25f,
                                    std::cos(g) * light.z - std::sin(g) * light.x});
        visibility2   = visibility_past_planet(position, light2);
    }

    // 5. the planet's rotation: the spin about the vertical axis, then the tilt
    const float spin = t * 0.005f + 0.6f;
    const float tilt = row.tilt * kPi / 180;

    p.gRes[0] = static_cast<float>(w);
    p.gRes[1] = static_cast<float>(h);
    p.gRes[2] = t;
    // Reveal and planet change multiply, so either of them at 0 gives 0.
    p.gRes[3] = world.reveal * world.swap;
    put(p.gCamPos, position, tan_half);
    // The fourth value is a second rotation, counted in whole turns and scaled by row.spin: after
    // 1257 seconds a spin of 0.35 gives about 0.35.
    put(p.gCamFwd, forward, t * 0.005f * row.spin / (2 * kPi));
    put(p.gCamRight, right, visibility_past_planet(position, light));
    put(p.gCamUp, up, world.brightness);
    put(p.gSun, light, visibility2);
    put(p.gSun2, light2, row.light2);
    // The strength is multiplied into the colour, so a strength of 0 sends black.
    put(p.gStar2, vec(row.star2) * row.star2_strength, row.star2_param);
    // gSpin0 to gSpin2 are the rows of one rotation matrix. Applied to the vertical axis it gives
    // (-sin tilt, cos tilt, 0), the leaning pole. The rows are perpendicular unit vectors, so the
    // transpose undoes the rotation.
    put(p.gSpin0, {std::cos(tilt) * std::cos(spin), -std::sin(tilt), std::cos(tilt) * std::sin(spin)}, 0);
    put(p.gSpin1, {std::sin(tilt) * std::cos(spin), std::cos(tilt), std::sin(tilt) * std::sin(spin)}, 0);
    put(p.gSpin2, {-std::sin(spin), 0, std::cos(spin)}, 0);
    p.gSunScreen[0] = sun_x;
    p.gSunScreen[1] = sun_y;
    p.gSunScreen[2] = row.sun_screen;
    // Spreads one seed into three offsets bounded by 17, 19 and 13: seed 11 gives about 2.03,
    // 15.21 and 0.07. Derived rows keep the seed and so get the same offsets.
    p.gSeedV[0]     = std::fmod(row.seed * 1.73f, 17.0f);
    p.gSeedV[1]     = std::fmod(row.seed * 3.11f, 19.0f);
    p.gSeedV[2]     = std::fmod(row.seed * 2.37f, 13.0f);
    p.gSea[0]       = row.sea1;
    p.gSea[1]       = row.sea2;
    p.gSea[2]       = row.sea3;
    p.gSea[3]       = row.sea4;
    put(p.gDeep, row.deep, 0);
    put(p.gShallow, row.shallow, 0);
    put(p.gL0, row.l0, 0);
    put(p.gL1, row.l1, 0);
    put(p.gL2, row.l2, 0);
    put(p.gL3, row.l3, 0);
    put(p.gA0, row.a0, 0);
    put(p.gA1, row.a1, 0);
    put(p.gIceCol, row.ice, row.ice_amount);
    p.gRelief[0] = row.relief1;
    p.gRelief[1] = row.relief2;
    p.gRelief[2] = row.relief3;
    p.gRelief[3] = row.relief4;
    put(p.gCityAt, normalised(vec(row.city_at)), row.city_amount);
    put(p.gCityCol, row.city, 0);
    put(p.gCityDay, row.city_day, 0);
    put(p.gScarCol, row.scar, 0);
    put(p.gCreepCol, row.creep, 0);
    put(p.gCreepGlow, row.creep_glow, 0);
    put(p.gLavaCol, row.lava, row.lava_amount);
    p.gCloud[0] = row.cloud1;
    p.gCloud[1] = row.cloud2;
    p.gCloud[2] = row.cloud3;
    p.gCloud[3] = row.cloud4;
    put(p.gCloudCol, row.cloud_col, 0);
    std::memcpy(p.gHaze, row.haze, sizeof p.gHaze);
    put(p.gAtmo, row.atmo, 0);
    put(p.gStar, row.star, 0);
    put(p.gNebA, row.neb_a, 0);
    put(p.gNebB, row.neb_b, 0);
    // Bounded by both the three slots and the row's count; slots beyond the count keep the initial
    // values from the reset above.
    for (int32_t i = 0; i < 3 && i < row.moon_count; ++i) {
        std::memcpy(p.gMoon[i], row.moons[i].at, sizeof p.gMoon[i]);
        std::memcpy(p.gMoonCol[i], row.moons[i].colour, sizeof p.gMoonCol[i]);
        p.gMoonGas[i] = row.moons[i].gas != 0 ? 1.0f : 0.0f;
    }
}

PlanetPlate front_world_shown_planet() {
    // Names the pending planet as soon as it is requested, while front_world_params still draws
    // the fading one.
    const PlanetRow& row = kRows[world.pending >= 0 ? world.pending : world.current];
    return {row.name, row.location, row.description};
}

void planet_reveal_start() {
    // reveal drops to 0 right away, so a frame drawn before the next tick does not show the old
    // value.
    world.reveal_timer = 0;
    world.reveal       = 0;
}
void planet_reveal_skip() {
    // Stopping the timer matters as much as the value, since a running one would overwrite reveal
    // at the next tick.
    world.reveal_timer = -1;
    world.reveal       = 1;
}
