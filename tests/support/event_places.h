// Keeps an event list's listeners aside while it lives: every place starts empty, so that a test hears the
// happening alone and no listener of the program's own (placed by a start run earlier in the process) acts
// on it; the places are given back as they were at its end.
#pragma once

#include <array>
#include <cstddef>

#include "engine/base/event_list.h"

namespace test_support {

template <class Event, class Place>
class EventPlacesKept {
public:
    static constexpr std::size_t kPlaces = static_cast<std::size_t>(Place::count);

    explicit EventPlacesKept(EventList<Event, Place>& list) : list_(list) {
        for (std::size_t i = 0; i < kPlaces; ++i) {
            const Place place = static_cast<Place>(i);
            kept_[i].context  = list_.context_at(place);
            kept_[i].listener = list_.listen(place, nullptr);
        }
    }
    ~EventPlacesKept() {
        for (std::size_t i = 0; i < kPlaces; ++i) {
            list_.listen(static_cast<Place>(i), kept_[i].listener, kept_[i].context);
        }
    }
    EventPlacesKept(const EventPlacesKept&)            = delete;
    EventPlacesKept& operator=(const EventPlacesKept&) = delete;

private:
    struct Kept {
        typename EventList<Event, Place>::Listener listener = nullptr;
        void*                                      context  = nullptr;
    };
    EventList<Event, Place>&  list_;
    std::array<Kept, kPlaces> kept_{};
};

}  // namespace test_support
