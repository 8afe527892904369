/*
 * Holds the live values that steer HD drawing and the rules for switching HD art on and off. The
 * hd value is the wanted state, while the art mix is how far the picture has come towards it;
 * step_hd_art_mix computes the next mix from the two. Switching on at start, by key or by
 * set_hd_art requires that the art store can be opened, and the last two also that HD can be
 * drawn. The values are shared static state with no locking.
 */
#include "port/hd/port_hd_tunables.h"

#include <algorithm>

#include "port/base/port_settings.h"
#include "port/hd/port_hd_store.h"
#include "port/scene/port_scene_recorder.h"
#include "port/svc/svc_control.h"

namespace {

// The entry points at the field in the one shared object, so a value written through it is what
// hd_tunables() shows at the next read.
template <float PortHdTunables::*value>
ControlTunable tunable(const char* name, double least, double most, double step, const char* help) {
    return {name, least, most, step, help, &(hd_tunables().*value)};
}

}  // namespace

PortHdTunables& hd_tunables() {
    static PortHdTunables values;
    return values;
}

// start_hd_switches_with calls this each time it runs; the flag keeps the table from being
// registered twice.
void register_hd_tunables() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered                   = true;
    using T                      = PortHdTunables;
    // On and off switches and the sum of flags have a step of 1, graded amounts a step of 0. The
    // top of hd.kinds, 63, is all six flags added up.
    const ControlTunable table[] = {
        tunable<&T::hd>(
            "hd", 0, 1, 1,
            "the sprites drawn from Vividset's HD art (with the GPU scene at its last stage and a "
            "Vividset install); VANTRELL_HD_SCALE=4 for 4x"),
        tunable<&T::fog>(
            "hd.fog", 0, 2, 0,
            "how much the fog darkens the HD frames: 0 none, 1 as the original's shades, more is "
            "darker"),
        tunable<&T::debug>("hd.debug", 0, 1, 1,
                           "1 paints each HD frame with the fog's brightness it takes, as grey, to check it "
                           "against the ground"),
        tunable<&T::terrain>("hd.terrain", 0, 1, 1,
                             "the terrain from Vividset's HD tileset too, where the map shows only terrain"),
        tunable<&T::mods>("hd.mods", 0, 1, 1,
                          "a mod's art sheets drawn at their own resolution in full colour, whether or not "
                          "Vividset's art is; 0 draws them from their classic frames"),
        tunable<&T::console>("hd.console", 0, 1, 1,
                             "Vividset's console too, under the panels' content the original draws"),
        tunable<&T::lighting>(
            "hd.lighting", 0, 1, 0,
            "how much of Vividset's lighting the HD frames take (normal, specular and ambient "
            "occlusion maps, a light from above, the frame's lights, the emissive glow): 0 "
            "none, 1 all; Settings' HD lighting"),
        tunable<&T::light_strength>("hd.light.strength", 0, 4, 0,
                                    "how strongly the frame's lights (the lights table) light the HD frames"),
        tunable<&T::fade>("hd.fade", 0, 2, 0,
                          "seconds the art takes to blend between SD and HD when hd changes (F5); 0 at once"),
        tunable<&T::water>(
            "hd.water", 0, 1, 0,
            "the HD terrain's water: 0 still; above it ripples, Vividset's normal maps bending "
            "what is under it, and its light toward the screen's middle is this strong, 1 as "
            "Vividset's"),
        tunable<&T::kinds>("hd.kinds", 0, 63, 1,
                           "which of an image's frames are drawn in HD, added up: 1 sprites, 2 shadows, 4 "
                           "translucent, 8 cloaked, 16 cloaking, 32 the warp flash"),
    };
    for (const ControlTunable& t : table) {
        register_tunable(t);
    }
}

float step_hd_art_mix(float mix, double seconds, float hd, float fade, bool can_draw) {
    const float target = hd >= 0.5f ? 1.0f : 0.0f;
    if (fade <= 0.0f || !can_draw) {
        return target;
    }
    // The time is held between 0 and kHdMostFadeStep, so a long pause cannot finish the fade in
    // one jump. With a fade of 0.5 seconds, 0.1 seconds moves the mix by 0.2, if the cap allows
    // that much.
    const float step = static_cast<float>(std::min(std::max(seconds, 0.0), kHdMostFadeStep) / fade);
    // Stopping exactly at the target matters, because hd_art_moving compares the mix with it for
    // equality.
    return target > mix ? std::min(target, mix + step) : std::max(target, mix - step);
}

float& hd_art_mix() {
    static float mix = 0.0f;
    return mix;
}

bool hd_art_fading() {
    return hd_art_mix() > 0.0f && hd_art_mix() < 1.0f;
}

namespace {

bool setting_on(const char* key) {
    double value = 0;
    // A setting that cannot be read counts as off.
    return settings_get_number("vantrell", key, value) && value != 0;
}

bool pipelines_ready = false;

}  // namespace

void start_hd_switches_with(bool (*store_open)()) {
    register_hd_tunables();
    PortHdTunables& t = hd_tunables();
    // The store is opened only if the setting asks for HD art. A null function counts as no store.
    t.hd              = setting_on("art") && store_open != nullptr && store_open() ? 1.0f : 0.0f;
    // The mix starts at the target, so the first picture shows no fade.
    hd_art_mix()      = t.hd;
    t.lighting        = setting_on("hdLighting") ? 1.0f : 0.0f;
}

void start_hd_switches() {
    start_hd_switches_with(&hd_art_available);
}

void set_hd_pipelines_ready(bool ready) {
    pipelines_ready = ready;
}

bool hd_pipelines_ready() {
    return pipelines_ready;
}

bool hd_can_draw() {
    return pipelines_ready && gpu_scene_mode() == kSceneModeScreen;
}

// Also true before the first step after a switch, when the mix is still exactly 0 or 1 and
// hd_art_fading answers false.
bool hd_art_moving() {
    const float target = hd_tunables().hd >= 0.5f ? 1.0f : 0.0f;
    return hd_can_draw() && hd_art_mix() != target;
}

// Changes and saves only the wanted state; the mix is left for the fade to move. When nothing can
// be drawn or opened, the saved setting stays as it is.
void toggle_hd_art_when(bool can_draw, bool store_open) {
    if (!can_draw || !store_open) {
        return;
    }
    PortHdTunables& t = hd_tunables();
    t.hd              = t.hd < 0.5f ? 1.0f : 0.0f;
    settings_set_number("vantrell", "art", t.hd);
}

void toggle_hd_art() {
    // The store is only asked when HD art can be drawn at all, so that the key never opens it for nothing.
    const bool can_draw = hd_can_draw();
    toggle_hd_art_when(can_draw, can_draw && hd_art_available());
}

bool hd_console_shown() {
    const PortHdTunables& t = hd_tunables();
    // The console waits until the fade to HD is complete and goes as soon as HD is switched off,
    // so it is never shown half blended.
    return t.hd >= 0.5f && hd_art_mix() >= 1.0f && t.console >= 0.5f && hd_can_draw();
}

// Unlike the toggle, this does not save the setting. Asking for HD when it cannot be drawn or
// opened switches it off.
void set_hd_art(bool on) {
    hd_tunables().hd = on && hd_can_draw() && hd_art_available() ? 1.0f : 0.0f;
}

void set_hd_lighting(bool on) {
    hd_tunables().lighting = on ? 1.0f : 0.0f;
}
