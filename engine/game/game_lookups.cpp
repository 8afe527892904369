#include "game/game_lookups.h"
#include "game/game_eud.h"

#include <cstdio>
#include <vector>

#include "game/game_loop.h"
#include "port/base/port_launch_record.h"
#include "sprites/sprite_draw_events.h"

namespace {

int checks_override = -1;  // -1: follow the launch options
// One report per image id: a broken picture would otherwise fill the log every frame.
std::vector<bool> reported_images;

}  // namespace

bool bad_frame_checks_on() {
    return checks_override >= 0 ? checks_override != 0 : is_check_run();
}

void set_bad_frame_checks(bool on) {
    checks_override = on ? 1 : 0;
    reported_images.clear();
}

namespace {

// The sprites below this folder tell of a bad frame; the listener is placed before main.
[[maybe_unused]] const bool kBadFramesHeard =
    (bad_frame_reached.listen(BadFrameReachedPlace::checks,
                              [](const BadFrameReached& bad, void*) {
                                  report_bad_frame(bad.image_id, bad.frame, bad.frame_count);
                              }),
     true);

}  // namespace

void report_bad_frame(int image_id, int frame, int frame_count) {
    if (!bad_frame_checks_on() || image_id < 0) {
        return;
    }
    const auto id = static_cast<size_t>(image_id);
    if (id >= reported_images.size()) {
        reported_images.resize(id + 1, false);
    }
    if (reported_images[id]) {
        return;
    }
    reported_images[id] = true;
    std::fprintf(stderr, "frame %u: image %u on frame %u of a group of %u, not drawn\n", frame_counter,
                 static_cast<unsigned>(image_id), static_cast<unsigned>(frame),
                 static_cast<unsigned>(frame_count));
}
