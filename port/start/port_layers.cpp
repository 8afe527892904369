#include "port/start/port_layers.h"

#include <cstdio>

#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/game_loop.h"
#include "engine/net/GameCommand.h"
#include "port/console/port_console.h"
#include "port/start/port_mode_hud_layer.h"
#include "port/start/port_readout_layer.h"
#include "port/start/port_stats_layer.h"
#include "port/svc/svc_trainer.h"

namespace {

const LayerDescriptor* g_layers[kMaxLayers];
int                    g_layer_count = 0;

bool in_game() {
    return program_state == 3;
}

bool is_active(const LayerDescriptor* l) {
    return l->active == nullptr || l->active();
}

}  // namespace

ActionRing action_ring = {{}, 0, 0, 0xFFFFFFFFu};

bool register_layer(const LayerDescriptor* layer) {
    if (layer == nullptr) {
        return false;
    }
    if (g_layer_count >= kMaxLayers) {
        // Layers register before the entry, when no log is open yet: standard error always is.
        std::fprintf(stderr, "layers: the registry is full (%d); \"%s\" is left out\n", kMaxLayers,
                     layer->name != nullptr ? layer->name : "");
        return false;
    }
    int i = g_layer_count++;
    while (i > 0 && g_layers[i - 1]->order > layer->order) {
        g_layers[i] = g_layers[i - 1];
        --i;
    }
    g_layers[i] = layer;
    return true;
}

int layer_count() {
    return g_layer_count;
}

const LayerDescriptor* layer_at(int index) {
    return index >= 0 && index < g_layer_count ? g_layers[index] : nullptr;
}

void clear_layers() {
    g_layer_count = 0;
}

bool draw_layers(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h) {
    bool drew = false;
    // The count is read again after each hook: a layer registered by a hook is drawn in the same walk.
    for (int i = 0; i < g_layer_count; ++i) {
        if (g_layers[i]->draw != nullptr) {
            drew = g_layers[i]->draw(window_w, window_h, x, y, w, h) || drew;
        }
    }
    return drew;
}

void layer_view_rect(float window_w, float window_h, float* x, float* y, float* w, float* h) {
    for (int i = g_layer_count - 1; i >= 0; --i) {
        const LayerDescriptor* l = g_layers[i];
        if (l->view != nullptr && is_active(l)) {
            l->view(window_w, window_h, x, y, w, h);
            return;
        }
    }
    *x = 0;
    *y = 0;
    *w = window_w;
    *h = window_h;
}

bool layer_flag_active(uint32_t mask) {
    for (int i = 0; i < g_layer_count; ++i) {
        const LayerDescriptor* l = g_layers[i];
        if ((l->flags & mask) != 0 && l->active != nullptr && l->active()) {
            return true;
        }
    }
    return false;
}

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
// The replays' stats views over the game (port_stats_layer.cpp).
[[maybe_unused]] const bool kStatsLayerRegistered = register_layer(stats_layer_descriptor());
// The readout over the classic console's unit panel (port_readout_layer.cpp).
[[maybe_unused]] const bool kReadoutLayerRegistered = register_layer(readout_layer_descriptor());
// A game mode's timers, banners and counters over the game (port_mode_hud_layer.cpp).
[[maybe_unused]] const bool kModeLayerRegistered = register_layer(mode_layer_descriptor());

}  // namespace

bool offer_input_to_layers(uint32_t message, uint64_t wparam, int64_t lparam) {
    for (int i = g_layer_count - 1; i >= 0; --i) {
        if (g_layers[i]->input != nullptr && g_layers[i]->input(message, wparam, lparam)) {
            return true;
        }
    }
    return false;
}

bool offer_message_to_layers(uint32_t message, uint64_t wparam, int64_t lparam) {
    for (int i = g_layer_count - 1; i >= 0; --i) {
        if (g_layers[i]->message != nullptr && g_layers[i]->message(message, wparam, lparam)) {
            return true;
        }
    }
    return false;
}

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
    for (int i = g_layer_count - 1; i >= 0; --i) {
        const LayerDescriptor* l = g_layers[i];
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
    for (int i = g_layer_count - 1; i >= 0; --i) {
        const LayerDescriptor* l = g_layers[i];
        if ((l->flags & kLayerPumpedKeys) != 0 && l->key != nullptr && l->key(virtual_key, true, repeat)) {
            return true;
        }
    }
    return false;
}

bool offer_game_pointer_to_layers(float x, float y) {
    for (int i = 0; i < g_layer_count; ++i) {
        const LayerDescriptor* l = g_layers[i];
        if ((l->flags & kLayerGamePointer) != 0 && l->pointer != nullptr && l->pointer(x, y)) {
            return true;
        }
    }
    return false;
}

bool offer_pointer_to_layers(float x, float y) {
    for (int i = 0; i < g_layer_count; ++i) {
        const LayerDescriptor* l = g_layers[i];
        if ((l->flags & kLayerGamePointer) == 0 && l->pointer != nullptr && l->pointer(x, y)) {
            return true;
        }
    }
    return false;
}

bool offer_wheel_to_layers(int32_t delta) {
    for (int i = g_layer_count - 1; i >= 0; --i) {
        const LayerDescriptor* l = g_layers[i];
        if (l->wheel != nullptr && l->active != nullptr && l->active() && l->wheel(delta)) {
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
