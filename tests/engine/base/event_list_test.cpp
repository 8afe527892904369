// An event's listeners hear in the order of their places, whatever order they were placed in, each with
// its own context; a place holds one listener, which a caller may take and give back.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/base/event_list.h"

namespace {

// The event the lists in these tests carry; its one number ends up in each Heard entry, so a test
// can tell which raise reached a listener.
struct Happened {
    int value = 0;
};
// The order of the enumerators is the order of hearing. Their values 0 to 2 also index the names
// array below, and count, being last, equals the number of places.
enum class Place { first, second, third, count };
using List = EventList<Happened, Place>;

struct Heard {
    std::string who;
    int         value;
    bool        operator==(const Heard&) const = default;
};
// Shared by the tests and filled by the recording listeners. Each test clears it before a raise
// whose entries it wants to see alone.
std::vector<Heard> heard;

struct Name {
    const char* text;
};
void record(const Happened& event, void* context) {
    heard.push_back({static_cast<Name*>(context)->text, event.value});
}
// Marks its entries with a prefix, so a test can tell which function ran as well as which context
// it was given.
void record_other(const Happened& event, void* context) {
    heard.push_back({std::string("other ") + static_cast<Name*>(context)->text, event.value});
}

TEST(EventList, ListenersHearInTheirPlacesOrderWhateverOrderTheyWerePlacedIn) {
    Name                     names[] = {{"first"}, {"second"}, {"third"}};
    std::array<Place, 3>     order   = {Place::first, Place::second, Place::third};
    const std::vector<Heard> want    = {{"first", 7}, {"second", 7}, {"third", 7}};
    // The order starts sorted, so next_permutation goes through all 6 placings and returns false
    // once it wraps round to the sorted one.
    do {
        SCOPED_TRACE(testing::Message() << "placed " << static_cast<int>(order[0])
                                        << static_cast<int>(order[1]) << static_cast<int>(order[2]));
        List list;
        for (const Place p : order) {
            // The list is new in each pass, so no place has an earlier listener to hand back and
            // listen returns null.
            EXPECT_EQ(list.listen(p, record, &names[static_cast<int>(p)]), nullptr);
        }
        heard.clear();
        list.raise({7});
        EXPECT_EQ(heard, want);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(EventList, EmptyPlacesAreSkippedAndAPlaceTakenOverCanBeGivenBack) {
    Name first{"first"}, third{"third"}, test{"test"};
    List list;
    heard.clear();
    list.raise({1});
    EXPECT_TRUE(heard.empty()) << "a list without listeners hears nothing";

    list.listen(Place::first, record, &first);
    list.listen(Place::third, record, &third);
    list.raise({2});
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", 2}, {"third", 2}}));

    // A stand-in takes the first place, remembering what was there, and gives it back.
    void* const          kept_context = list.context_at(Place::first);
    // The context has to be read before this call, because listen returns only the earlier
    // function and puts the new context in its place.
    const List::Listener kept         = list.listen(Place::first, record_other, &test);
    EXPECT_EQ(kept, &record);
    EXPECT_EQ(kept_context, &first);
    EXPECT_EQ(list.listener_at(Place::first), &record_other);
    heard.clear();
    list.raise({3});
    EXPECT_EQ(heard, (std::vector<Heard>{{"other test", 3}, {"third", 3}}));
    list.listen(Place::first, kept, kept_context);
    heard.clear();
    list.raise({4});
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", 4}, {"third", 4}}));

    // Null empties a place.
    list.listen(Place::third, nullptr);
    EXPECT_EQ(list.listener_at(Place::third), nullptr);
    heard.clear();
    list.raise({5});
    EXPECT_EQ(heard, (std::vector<Heard>{{"first", 5}}));
}

}  // namespace
