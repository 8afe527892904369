/*
 * Decides which match a seat's copy watches and removes the records of seats that have ended.
 * room_poll_seat_processes walks the records and hands a running one with a nonzero watchMatch to
 * seat_choose_match, where a positive number means that one match and -1 the Big Screen, which
 * moves to where the fighting is. Both ways go through seat_follow_match, which tells the copy and
 * stamps followAt; the stamp spaces out repeated messages and the Big Screen's moves.
 */
#include "port/room/port_room_follow.h"

#include "port/base/port_lan_logs.h"
#include "port/room/port_room.h"
#include "port/room/port_room_messages.h"

namespace {

bool running_match(const PortRoomMatch* match) {
    // "starting" counts here, although the two searches below take "live" matches alone: a copy
    // already sent to a match is not sent elsewhere while that match starts.
    return match != nullptr && (match->state == "starting" || match->state == "live");
}

// The live match with the highest number; null when none is live.
PortRoomMatch* newest_live_match() {
    PortRoomMatch* newest = nullptr;
    for (auto& [number, match] : the_room().matches) {
        if (match.state == "live") {
            // No numbers are compared, the last live match simply wins, so the result depends on
            // the matches being walked in ascending order of number.
            newest = &match;
        }
    }
    return newest;
}

// Among the live matches that fought in the last kBigScreenHotMs, the one of the highest fighting score,
// the lower number on equal scores; null when none fought.
PortRoomMatch* hottest_live_match(uint64_t now) {
    PortRoomMatch* hottest = nullptr;
    for (auto& [number, match] : the_room().matches) {
        // A last_fighting of 0 means it has not fought yet. The strict > keeps the match found
        // first on equal scores: with 5, 8 and 8 the second one stays.
        if (match.state == "live" && match.last_fighting != 0 &&
            now - match.last_fighting < kBigScreenHotMs &&
            (hottest == nullptr || match.fighting_score > hottest->fighting_score)) {
            hottest = &match;
        }
    }
    return hottest;
}

void set_page_match(const PortSeatProcess& record, uint32_t match) {
    if (PortRoomDevice* page = room_device(static_cast<uint32_t>(record.pageDevice))) {
        page->match        = match;
        the_room().changed = true;
    }
}

void choose_fixed(PortSeatProcess& record, const PortRoomDevice& copy, uint64_t now) {
    PortRoomMatch* match = room_match(static_cast<uint32_t>(record.watchMatch));
    // This comes before the look at the match, so a copy that is still showing a finished match,
    // behind by its delay, is not stopped. The record is dealt with on a pass after the copy's
    // state has changed.
    if (copy.state == "watching") {
        return;
    }
    if (!running_match(match)) {
        // followAt tells the two cases apart: at 0 no follow was sent, so the match has yet to
        // start; otherwise the copy was sent there and the match is over.
        if (record.followAt == 0) {
            return;  // it waits for its match to start
        }
        log_printf(kRoomLog, "%s has watched match %d to its end", record.name.c_str(), record.watchMatch);
        if (PortRoomDevice* page = room_device(static_cast<uint32_t>(record.pageDevice));
            page != nullptr && page->state == "watching") {
            page->state = "joined";
            page->match = 0;
        }
        stop_seat_process(record);
        the_room().changed = true;
        return;
    }
    // A copy that is not watching yet gets time to act on the last message before it is sent
    // again. With followAt still 0 the difference is the clock itself.
    if (now - record.followAt <= kSeatFollowAgainMs) {
        return;
    }
    seat_follow_match(record, copy, match->number);
}

void choose_big_screen(PortSeatProcess& record, const PortRoomDevice& copy, uint64_t now) {
    PortRoomMatch* shown =
        record.followMatch > 0 ? room_match(static_cast<uint32_t>(record.followMatch)) : nullptr;
    PortRoomMatch* hottest = hottest_live_match(now);
    if (copy.state == "watching") {
        // The order matters: the first two tests make sure that shown and hottest are there before
        // they are read. A move needs a running match that has been quiet for longer than
        // kBigScreenQuietMs, a stay longer than kBigScreenStayMs and a different match that is
        // hot. A match that has ended is kept too, so the copy can show it to its end.
        const bool keep = !running_match(shown) || hottest == nullptr || hottest == shown ||
                          now - shown->last_fighting <= kBigScreenQuietMs ||
                          now - record.followAt <= kBigScreenStayMs;
        if (!keep) {
            log_printf(kRoomLog, "the Big Screen goes from match %u to match %u, where the fighting is",
                       shown->number, hottest->number);
            seat_follow_match(record, copy, hottest->number);
        }
        return;
    }
    if (running_match(shown)) {
        if (now - record.followAt > kSeatFollowAgainMs) {
            seat_follow_match(record, copy, shown->number);
        }
        return;
    }
    // Without any recent fighting the newest live match is shown, so the screen has a picture
    // while something is being played.
    PortRoomMatch* target = hottest != nullptr ? hottest : newest_live_match();
    if (target == nullptr) {
        // The test lets the page be cleared and the change flagged once, not again on each pass
        // without a match.
        if (record.followMatch != 0) {
            record.followMatch = 0;
            set_page_match(record, 0);
            the_room().changed = true;
        }
        return;
    }
    seat_follow_match(record, copy, target->number);
}

}  // namespace

PortSeatProcess* seat_process_of_page(uint32_t device) {
    if (device == 0) {
        return nullptr;
    }
    for (PortSeatProcess& record : the_room().seat_processes) {
        // Unlike seat_process_of_copy, this skips a record whose seat no longer runs.
        if (record.pageDevice == static_cast<int32_t>(device) && seat_process_running(record)) {
            return &record;
        }
    }
    return nullptr;
}

PortSeatProcess* seat_process_of_copy(uint32_t device) {
    if (device == 0) {
        return nullptr;
    }
    for (PortSeatProcess& record : the_room().seat_processes) {
        if (record.seatDevice == static_cast<int32_t>(device)) {
            return &record;
        }
    }
    return nullptr;
}

void seat_follow_match(PortSeatProcess& record, const PortRoomDevice& copy, uint32_t match) {
    record.followMatch = static_cast<int32_t>(match);
    // The stamp is set whatever becomes of the message; while the copy does not reach "watching",
    // the choosers send it again after kSeatFollowAgainMs.
    record.followAt    = room_now_ms();
    room_device_send(copy, RoomMessageWriter("follow").number("match", match).finish());
    set_page_match(record, match);
}

void stop_seat_process(PortSeatProcess& record) {
    // A tab's record outlives its watching. A watchMatch of 0 takes it out of the poll's choosing,
    // and a followAt of 0 makes the next fixed match count as one still to start.
    if (record.tab) {
        record.watchMatch  = 0;
        record.followMatch = 0;
        record.followAt    = 0;
        return;
    }
    room_end_seat_process(record);
}

void seat_choose_match(PortSeatProcess& record) {
    const PortRoomDevice* copy = room_device(static_cast<uint32_t>(record.seatDevice));
    if (copy == nullptr || record.seatDevice == 0) {
        return;
    }
    const uint64_t now = room_now_ms();
    if (record.watchMatch > 0) {
        choose_fixed(record, *copy, now);
    } else if (record.watchMatch == -1) {
        choose_big_screen(record, *copy, now);
    }
}

void room_poll_seat_processes() {
    PortRoom& room = the_room();
    // By index: a pass may append a record (a tab game asked again finds its own), and a removed record's
    // successor takes its index.
    for (size_t i = 0; i < room.seat_processes.size();) {
        // The record is fetched anew for each step, because an append in between may move the
        // records and leave an older reference dangling.
        if (PortSeatProcess& record = room.seat_processes[i];
            record.process.pid != 0 && !room_child_running(record.process)) {
            log_printf(kRoomLog, "%s's seat on this machine has ended", record.name.c_str());
            record.active  = false;
            record.process = PortRoomChild{};
        }
        // While the page is there, its game is asked for again on each pass. Once the page is gone
        // the record stays active until the copy's device has gone as well.
        if (PortSeatProcess& record = room.seat_processes[i]; record.tab && record.active) {
            if (room_device(static_cast<uint32_t>(record.pageDevice)) != nullptr) {
                room_open_tab_game(static_cast<uint32_t>(record.pageDevice));
            } else if (room_device(static_cast<uint32_t>(record.seatDevice)) == nullptr) {
                record.active = false;
            }
        }
        if (PortSeatProcess& record = room.seat_processes[i];
            seat_process_running(record) && record.watchMatch != 0) {
            seat_choose_match(record);
        }
        // Tested last, since the steps above can end the seat. After the erase i stays put: with
        // index 1 of three removed, the old record 2 is now at 1 and would be skipped by ++i.
        if (PortSeatProcess& record = room.seat_processes[i]; !seat_process_running(record)) {
            if (PortRoomDevice* seat = room_device(static_cast<uint32_t>(record.seatDevice))) {
                room_device_leaves(*seat, "");
            }
            room.seat_processes.erase(room.seat_processes.begin() + static_cast<std::ptrdiff_t>(i));
            room.changed = true;
            continue;
        }
        ++i;
    }
}
