// The UI kit's reference screen of the front-end benchmarks: 30 rows of ten labelled cells, 300 elements,
// declared inside whatever element is open.
#pragma once

#include <cstdint>
#include <cstdio>

#include "port/front/port_ui_kit.h"

namespace bench_support {

inline constexpr int32_t kKitScreenElements = 300;

inline void kit_screen_of_300() {
    static char labels[kKitScreenElements][12];
    for (int32_t row = 0; row < kKitScreenElements / 10; ++row) {
        PortUiElement r = ui_decl("row", static_cast<uint32_t>(row));
        r.layout.width  = ui_grow();
        ui_open(r);
        for (int32_t i = 0; i < 10; ++i) {
            const int32_t n = row * 10 + i;
            std::snprintf(labels[n], sizeof labels[n], "cell %d", n);
            PortUiElement c    = ui_decl("cell", static_cast<uint32_t>(n));
            c.layout.padding   = ui_padding(4, 4, 2, 2);
            c.backgroundColour = ui_colour({0.1f, 0.2f, 0.3f, 1});
            ui_open(c);
            ui_text(labels[n], 0, 14, 0, {1, 1, 1, 1}, -1, 0, 2);
            ui_close();
        }
        ui_close();
    }
}

}  // namespace bench_support
