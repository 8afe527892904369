// One happening's listeners. A folder that tells the folders above it what happened owns one record per
// happening, named for it, and one of these lists beside it; the folders above place their listeners at
// start and the folder raises the record where the happening takes place, never naming who hears it.
//
// Each listener has a fixed place, given by the event's own enumeration of places (its last member `count`),
// and a raise calls the places in that order. The order in which the game hears of a happening is part of
// the game, so it must not follow which file's start-up ran first: a listener placed early or late still
// hears in its place. A list is a fixed array of plain function pointers with a context each: a raise
// allocates nothing.
#pragma once

#include <array>
#include <cstddef>

template <class Event, class Place>
class EventList {
public:
    using Listener = void (*)(const Event& event, void* context);

    constexpr EventList() = default;

    // Puts a listener in its place (null empties it) and answers the one that was there, so that a caller
    // that stands in for a place can put the old one back.
    Listener listen(Place place, Listener listener, void* context = nullptr) {
        Slot&          slot = slots_[index(place)];
        const Listener old  = slot.listener;
        slot                = {listener, context};
        return old;
    }
    Listener listener_at(Place place) const { return slots_[index(place)].listener; }
    void*    context_at(Place place) const { return slots_[index(place)].context; }

    void raise(const Event& event) const {
        for (const Slot& slot : slots_) {
            if (slot.listener != nullptr) {
                slot.listener(event, slot.context);
            }
        }
    }

private:
    static constexpr std::size_t kPlaces = static_cast<std::size_t>(Place::count);
    static constexpr std::size_t index(Place place) { return static_cast<std::size_t>(place); }
    struct Slot {
        Listener listener = nullptr;
        void*    context  = nullptr;
    };
    std::array<Slot, kPlaces> slots_{};
};
