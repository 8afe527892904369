/*
 * Keeps the registered descriptors in one array sorted by ascending order, and runs every walk
 * over it. Registration does the sorting, so a walk only picks its direction: drawing goes up from
 * index 0, while the view, input, message and wheel walks come down from the last index. The array
 * and its count are plain globals without a lock, so a registration must not overlap a walk on
 * another thread.
 */
#include "port/base/port_layer_record.h"

#include <cstdio>

namespace {

// Holds the callers' pointers, not copies, so a descriptor must outlive its registration. Both
// globals are initialised before any dynamic initialiser runs, so layers can register from static
// initialisers in whatever order their files start.
const LayerDescriptor* g_layers[kMaxLayers];
int                    g_layer_count = 0;

// A layer without an active hook counts as active here, unlike in layer_flag_active and
// offer_wheel_to_layers, which pass over it.
bool is_active(const LayerDescriptor* l) {
    return l->active == nullptr || l->active();
}

}  // namespace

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
    // Shifts higher orders up one slot: with 10 and 30 held, adding 20 moves 30 to index 2 and
    // lands at index 1. The strict comparison keeps equal orders in registration order.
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

// Old pointers stay in the array but are out of reach, since every access is bounded by the count.
void clear_layers() {
    g_layer_count = 0;
}

bool draw_layers(uint32_t window_w, uint32_t window_h, float x, float y, float w, float h) {
    bool drew = false;
    // The count is read again after each hook: a layer registered by a hook is drawn in the same walk.
    for (int i = 0; i < g_layer_count; ++i) {
        if (g_layers[i]->draw != nullptr) {
            // The hook stands left of the ||, so it still runs once an earlier layer has drawn.
            // The active hook is not asked: a draw hook decides for itself.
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

bool offer_input_to_layers(uint32_t message, uint64_t wparam, int64_t lparam) {
    for (int i = g_layer_count - 1; i >= 0; --i) {
        // Inactive layers are offered the input too, so a hook must return false for what it does
        // not take.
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
        // The opposite flag test to offer_game_pointer_to_layers, so a layer with a pointer hook
        // belongs to exactly one of the two walks.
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
