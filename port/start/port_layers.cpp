#include "port/start/port_layers.h"

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/net/GameCommand.h"
#include "port/console/port_console.h"
#include "port/seat/port_lanwatch.h"
#include "port/start/port_mode_hud_layer.h"
#include "port/start/port_readout_layer.h"
#include "port/start/port_stats_layer.h"
#include "port/svc/svc_lab.h"
#include "port/svc/svc_trainer.h"

namespace {

bool in_game() {
    return program_state == 3;
}

}  // namespace

ActionRing action_ring = {{}, 0, 0, 0xFFFFFFFFu};

namespace {

// The console's pass asks whether a layer needs the console out of the way; filled before main.
bool console_layer_active() {
    return layer_flag_active(kLayerConsole);
}
[[maybe_unused]] const bool kConsoleLayerHookSet =
    (console_hiding_layer_active = &console_layer_active, true);

}  // namespace

namespace {

// The trainer's layer, with the hooks of the trainer's service: until the trainer runs sessions it is never
// active and takes nothing.
const LayerDescriptor       kTrainerLayer           = {"trainer",
                                                       400,
                                                       0,
                                                       &layer_trainer_active,
                                                       &layer_trainer_view,
                                                       &layer_trainer_draw,
                                                       nullptr,
                                                       &layer_trainer_message,
                                                       &layer_trainer_key,
                                                       &layer_trainer_pointer,
                                                       nullptr};
[[maybe_unused]] const bool kTrainerLayerRegistered = register_layer(&kTrainerLayer);
// Watching a lab game live: registered off, with its facility's hook, until the facility runs. A seat's start
// of a room match has its layer beside the match (port_lanlobby.cpp).
const LayerDescriptor       kLabWatchLayer = {"labwatch", 450,     kLayerHidesTimer, &layer_labwatch_active,
                                              nullptr,    nullptr, nullptr,          nullptr,
                                              nullptr,    nullptr, nullptr};
[[maybe_unused]] const bool kLabWatchLayerRegistered = register_layer(&kLabWatchLayer);
// The banner over a watched room match and its L, which takes the view back to the room's delay.
const LayerDescriptor       kLanWatchLayer           = {"lanwatch",
                                                        500,
                                                        0,
                                                        &layer_lanwatch_active,
                                                        nullptr,
                                                        &layer_lanwatch_draw,
                                                        nullptr,
                                                        nullptr,
                                                        &layer_lanwatch_key,
                                                        nullptr,
                                                        nullptr};
[[maybe_unused]] const bool kLanWatchLayerRegistered = register_layer(&kLanWatchLayer);
// The replays' stats views over the game (port_stats_layer.cpp).
[[maybe_unused]] const bool kStatsLayerRegistered = register_layer(stats_layer_descriptor());
// The readout over the classic console's unit panel (port_readout_layer.cpp).
[[maybe_unused]] const bool kReadoutLayerRegistered = register_layer(readout_layer_descriptor());
// A game mode's timers, banners and counters over the game (port_mode_hud_layer.cpp).
[[maybe_unused]] const bool kModeLayerRegistered = register_layer(mode_layer_descriptor());

}  // namespace

bool offer_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam) {
    if (!in_game()) {
        return false;
    }
    bool down   = message == kMsgKeyDown || message == kMsgSysKeyDown;
    bool system = message == kMsgSysKeyDown || message == kMsgSysChar;
    if (!down && message != kMsgChar && message != kMsgSysChar) {
        return false;
    }
    bool repeat = down && (lparam & (int64_t{1} << 30)) != 0;
    for (int i = layer_count() - 1; i >= 0; --i) {
        const LayerDescriptor* l = layer_at(i);
        if (l->key == nullptr || (system && (l->flags & kLayerSystemKeys) == 0) ||
            (message == kMsgKeyDown && (l->flags & kLayerPumpedKeys) != 0)) {
            continue;
        }
        if (l->key(virtual_key, down, repeat)) {
            return true;
        }
    }
    return false;
}

bool offer_pumped_key_to_layers(uint32_t message, uint32_t virtual_key, int64_t lparam) {
    if (!in_game() || message != kMsgKeyDown) {
        return false;
    }
    bool repeat = (lparam & (int64_t{1} << 30)) != 0;
    for (int i = layer_count() - 1; i >= 0; --i) {
        const LayerDescriptor* l = layer_at(i);
        if ((l->flags & kLayerPumpedKeys) != 0 && l->key != nullptr && l->key(virtual_key, true, repeat)) {
            return true;
        }
    }
    return false;
}

void record_apm_action_at(const uint8_t* command, size_t size, bool in_a_game, bool replaying,
                          uint32_t frame) {
    if (!in_a_game || replaying || (action_count_mask(command, size) & kCountsInOverlay) == 0) {
        return;
    }
    ActionRing& r = action_ring;
    if (r.first_frame == 0xFFFFFFFFu || r.first_frame > frame) {
        r.first_frame = frame;
        r.count       = 0;
    }
    if (r.count == kActionRingSize) {
        r.head  = (r.head + 1) % kActionRingSize;
        r.count = kActionRingSize - 1;
    }
    r.frames[(r.head + r.count) % kActionRingSize] = frame;
    ++r.count;
}

void record_apm_action(const uint8_t* command, size_t size) {
    record_apm_action_at(command, size, program_state == 3, replay_playing, game_frame_count());
}
