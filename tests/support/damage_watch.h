// Watches the units' UnitDamaged list: while it lives, each place's listener is wrapped so that the test
// records which place heard which event, in order, and the listener that was there still hears it (an
// empty place is recorded too). The places are given back as they were at its end.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/units/core/unit_events.h"

namespace test_support {

class DamageWatch {
public:
    struct Heard {
        UnitDamagedPlace place;
        UnitDamaged      event;
        int32_t          taken;  // what the unit had lost when this place heard
    };

    DamageWatch() {
        for (std::size_t i = 0; i < kPlaces; ++i) {
            Wrapped& w = wrapped_[i];
            w.watch    = this;
            w.place    = static_cast<UnitDamagedPlace>(i);
            w.context  = unit_damaged.context_at(w.place);
            w.listener = unit_damaged.listen(w.place, &DamageWatch::hear, &w);
        }
    }
    ~DamageWatch() {
        for (const Wrapped& w : wrapped_) {
            unit_damaged.listen(w.place, w.listener, w.context);
        }
    }
    DamageWatch(const DamageWatch&)            = delete;
    DamageWatch& operator=(const DamageWatch&) = delete;

    // Whether a listener of the program's own stood in the place when the watch began.
    bool filled(UnitDamagedPlace place) const {
        return wrapped_[static_cast<std::size_t>(place)].listener != nullptr;
    }

    std::vector<Heard> heard;

    static constexpr std::size_t kPlaces = static_cast<std::size_t>(UnitDamagedPlace::count);

private:
    struct Wrapped {
        DamageWatch*                                       watch = nullptr;
        UnitDamagedPlace                                   place{};
        EventList<UnitDamaged, UnitDamagedPlace>::Listener listener = nullptr;
        void*                                              context  = nullptr;
    };
    static void hear(const UnitDamaged& event, void* context) {
        const Wrapped& w = *static_cast<Wrapped*>(context);
        w.watch->heard.push_back({w.place, event, unit_damage_taken(event)});
        if (w.listener != nullptr) {
            w.listener(event, w.context);
        }
    }
    std::array<Wrapped, kPlaces> wrapped_{};
};

}  // namespace test_support
