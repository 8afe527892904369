// Watches one of the units' event lists: while it lives, each place's listener is wrapped so that the test
// records which place heard which event, in order, and the listener that was there still hears it (an
// empty place is recorded too). The places are given back as they were at its end.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "engine/units/core/CUnitSelect.h"
#include "engine/units/events/unit_events.h"
#include "engine/units/record/CUnit.h"

namespace test_support {

// What a place saw when it heard, beside the event itself: for a damage, the life and shields lost by then;
// for a change of the selection, the local selection's size; for an owner about to change, the unit's owner;
// nothing for the others.
template <class Event>
int32_t seen_when_heard(const Event&) {
    return 0;
}
inline int32_t seen_when_heard(const UnitDamaged& event) {
    return unit_damage_taken(event);
}
inline int32_t seen_when_heard(const UnitOwnerChanging& event) {
    return event.unit->owner;
}
inline int32_t seen_when_heard(const SelectionChanged&) {
    return local_selection_count();
}

// The owners of an event's units as they were when it was heard (-1: no such unit): a unit's record is
// freed, and cleared, once the game ends, so a test that reads them afterwards reads no owner.
struct OwnersWhenHeard {
    int32_t unit     = -1;
    int32_t attacker = -1;
};
template <class Event>
OwnersWhenHeard owners_when_heard(const Event&) {
    return {};
}
inline OwnersWhenHeard owners_when_heard(const UnitDamaged& event) {
    return {event.unit != nullptr ? event.unit->owner : -1,
            event.attacker != nullptr ? event.attacker->owner : -1};
}

template <class Event, class Place>
class EventWatch {
public:
    struct Heard {
        Place           place;
        Event           event;
        int32_t         seen;    // seen_when_heard at that place
        OwnersWhenHeard owners;  // owners_when_heard at that place
    };
    static constexpr std::size_t kPlaces = static_cast<std::size_t>(Place::count);

    explicit EventWatch(EventList<Event, Place>& list) : list_(list) {
        for (std::size_t i = 0; i < kPlaces; ++i) {
            Wrapped& w = wrapped_[i];
            w.watch    = this;
            w.place    = static_cast<Place>(i);
            w.context  = list_.context_at(w.place);
            w.listener = list_.listen(w.place, &EventWatch::hear, &w);
        }
    }
    ~EventWatch() {
        for (const Wrapped& w : wrapped_) {
            list_.listen(w.place, w.listener, w.context);
        }
    }
    EventWatch(const EventWatch&)            = delete;
    EventWatch& operator=(const EventWatch&) = delete;

    // Whether a listener of the program's own stood in the place when the watch began.
    bool filled(Place place) const { return wrapped_[static_cast<std::size_t>(place)].listener != nullptr; }

    std::vector<Heard> heard;

private:
    struct Wrapped {
        EventWatch*                                watch = nullptr;
        Place                                      place{};
        typename EventList<Event, Place>::Listener listener = nullptr;
        void*                                      context  = nullptr;
    };
    static void hear(const Event& event, void* context) {
        const Wrapped& w = *static_cast<Wrapped*>(context);
        w.watch->heard.push_back({w.place, event, seen_when_heard(event), owners_when_heard(event)});
        if (w.listener != nullptr) {
            w.listener(event, w.context);
        }
    }
    EventList<Event, Place>&     list_;
    std::array<Wrapped, kPlaces> wrapped_{};
};

using DamageWatch        = EventWatch<UnitDamaged, UnitDamagedPlace>;
using KilledWatch        = EventWatch<UnitKilled, UnitKilledPlace>;
using CompletedWatch     = EventWatch<UnitCompleted, UnitCompletedPlace>;
using CreatedWatch       = EventWatch<UnitCreated, UnitCreatedPlace>;
using RemovedWatch       = EventWatch<UnitRemoved, UnitRemovedPlace>;
using SelectionWatch     = EventWatch<SelectionChanged, SelectionChangedPlace>;
using PowerMarkWatch     = EventWatch<PowerSourceMarked, PowerSourceMarkedPlace>;
using RallyChosenWatch   = EventWatch<RallyUnitChosen, RallyUnitChosenPlace>;
using OwnerChangingWatch = EventWatch<UnitOwnerChanging, UnitOwnerChangingPlace>;
using ShownWatch         = EventWatch<UnitShown, UnitShownPlace>;
using ForgottenWatch     = EventWatch<UnitForgotten, UnitForgottenPlace>;
using MapStateWatch      = EventWatch<UnitMapStatePlaced, UnitMapStatePlacedPlace>;
using TableEmptiedWatch  = EventWatch<UnitTableEmptied, UnitTableEmptiedPlace>;
using RestoredWatch      = EventWatch<UnitRestoredToFinder, UnitRestoredToFinderPlace>;
using SavedReadWatch     = EventWatch<SavedUnitsRead, SavedUnitsReadPlace>;
using TablesReadingWatch = EventWatch<UnitTablesReading, UnitTablesReadingPlace>;
using FilesReadWatch     = EventWatch<UnitFilesRead, UnitFilesReadPlace>;
using TablesReadWatch    = EventWatch<UnitTablesRead, UnitTablesReadPlace>;

}  // namespace test_support
