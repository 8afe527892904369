// The program's registered layers set aside while a test registers its own, and put back afterwards, so
// that a test run after it still finds the layers static initialisation registered.
#pragma once

#include <vector>

#include "port/start/port_layers.h"

namespace test_support {

class SavedLayers {
public:
    SavedLayers() {
        for (int i = 0; i < layer_count(); ++i) {
            kept_.push_back(layer_at(i));
        }
        clear_layers();
    }
    ~SavedLayers() {
        clear_layers();
        for (const LayerDescriptor* layer : kept_) {
            register_layer(layer);
        }
    }
    SavedLayers(const SavedLayers&)            = delete;
    SavedLayers& operator=(const SavedLayers&) = delete;

private:
    std::vector<const LayerDescriptor*> kept_;
};

}  // namespace test_support
