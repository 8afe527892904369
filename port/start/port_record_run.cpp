#include "port/start/port_record_run.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "engine/net/TurnBuffer.h"
#include "engine/net/net_record.h"
#include "engine/net/net_slots.h"
#include "engine/sprites/CSprite.h"
#include "engine/sprites/unit_links.h"
#include "engine/units/core/CUnitSelect.h"
#include "engine/units/orders/CUnitRightClick.h"
#include "engine/units/record/CUnit.h"
#include "engine/units/tech/TechState.h"
#include "engine/units/tech/research_bits.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/replay/port_replay.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_replay_verdict.h"
#include "port/start/port_run_report.h"
#include "port/start/port_startup_log.h"
#include "port/svc/svc_moddata.h"

namespace {

// The longest replay path the option takes, and the data folder below which the copy is made (the
// classic path buffers' room).
inline constexpr size_t kReplayPathRoom = 259;
inline constexpr size_t kDataFolderRoom = 228;
inline constexpr int    kStateMenus     = 4;
inline constexpr int    kExitCopyFailed = 1;
// A replay whose state hashes differ from its game's: a failed check, as a caller's script must see it.
inline constexpr int kExitReplayDiffers = 1;

RecordRunOptions run;
bool             options_read = false;
bool             finishing    = false;
bool             cap_reached  = false;
bool             replay_run   = false;  // the game that runs is a replay
bool             stopping     = false;  // a stop signal ends the game

// A game started from the command line in a hidden window has nobody to end it: it ends when its local
// player's game is decided, a replay at its last frame, as a recording run does.
bool unwatched() {
    const LaunchOptions& o = get_launch_options();
    if (o.map.empty() && o.replay.empty() && o.load.empty()) {
        return false;
    }
    const auto mode = plat::get_env("VANTRELL_WINDOW");
    return mode && *mode == "hidden";
}

// The number at the text's start, read as decimal; 0 when it starts with no digit.
uint32_t leading_number(std::string_view text) {
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
}

void read_options_once() {
    if (!options_read) {
        options_read           = true;
        const LaunchOptions& o = get_launch_options();
        run                    = read_record_run_options(o.record, o.record_orders);
    }
}

// The copy of the game's replay at the asked path; false, said on stderr, when it could not be made.
bool copy_last_replay() {
    const std::string folder = plat::with_trailing_separator(get_data_folder());
    if (folder.size() >= kDataFolderRoom) {
        std::fprintf(
            stderr,
            "vantrell: the recording run's replay is not copied: the data folder's path is too long\n");
        return false;
    }
    if (!last_replay_written()) {
        std::fprintf(stderr,
                     "vantrell: the recording run's game wrote no replay (see vantrell_replay.log)\n");
        return false;
    }
    const std::string from = plat::classic_to_native(folder + "maps\\replays\\LastReplay.rep");
    std::string       error;
    if (!plat::copy_file(from, run.replay_path, &error)) {
        std::fprintf(stderr, "vantrell: the recording run's replay could not be copied to %s: %s\n",
                     run.replay_path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

RecordRunOptions read_record_run_options(std::string_view record, std::string_view record_orders) {
    RecordRunOptions options;
    options.frames = leading_number(record);
    if (const size_t comma = record.find(','); comma != std::string_view::npos) {
        options.replay_path = std::string(record.substr(comma + 1, kReplayPathRoom));
    }
    options.order_interval = leading_number(record_orders);
    options.queued         = record_orders.find(",queue") != std::string_view::npos;
    return options;
}

void set_record_run_options(const RecordRunOptions& options) {
    run          = options;
    options_read = true;
    finishing    = false;
}

void record_run_frame() {
    read_options_once();
    state_hashes_frame();
    if (replay_playing) {
        replay_run = true;
        // A replay played as a recording run ends at its last frame (or at N), its hashes kept like a
        // game's, so that the two can be compared; one nobody watches ends at its last frame.
        if (finishing) {
            return;
        }
        const bool at_end = frame_counter >= replay_frame_count();
        if (run.frames != 0) {
            run_report_frame();
        }
        if ((run.frames != 0 && frame_counter >= run.frames) ||
            (at_end && (run.frames != 0 || unwatched()))) {
            finishing   = true;
            cap_reached = !at_end;
            run.replay_path.clear();
            stop_game_loop(kStateMenus);
        }
        return;
    }
    replay_run = false;
    record_orders_step();
    if (finishing || (run.frames == 0 && !unwatched())) {
        return;
    }
    run_report_frame();
    // A game of computers alone (a benchmark's) seats no local player: it is decided when the melee rule
    // gives one side its victory.
    const bool local_in_game = local_player_slot >= 0 && local_player_slot < 8 &&
                               player_slots[local_player_slot].type != kSlotComputerGame &&
                               player_slots[local_player_slot].type != kSlotComputerOut;
    const bool ended = local_in_game ? get_game_outcome(local_player_slot) != 0 : victorious_slot() >= 0;
    if ((run.frames != 0 && frame_counter >= run.frames) || ended) {
        finishing   = true;
        cap_reached = !ended;
        stop_game_loop(kStateMenus);
    }
}

void record_run_pass() {
    // Read here too: a signal before the first frame still ends a recording run with its replay copied.
    read_options_once();
    if (!finishing) {
        replay_run = replay_playing;
    }
    if (replay_playing && !finishing && plat::stop_signal() == 0 && frame_counter >= replay_frame_count() &&
        replay_playback_paused() && (run.frames != 0 || unwatched())) {
        replay_run  = true;
        finishing   = true;
        cap_reached = false;
        run.replay_path.clear();
        stop_game_loop(kStateMenus);
        return;
    }
    if (plat::stop_signal() == 0 || stopping) {
        return;
    }
    // The game ends as at its frame cap, so that its replay is written and copied like any other.
    stopping = true;
    if (!finishing) {
        finishing   = true;
        cap_reached = true;
        if (replay_run) {
            run.replay_path.clear();
        }
    }
    stop_game_loop(kStateMenus);
}

void finish_record_run() {
    ReplayVerdict file_check;
    const bool    hashes_kept = finish_state_hashes(replay_run, &file_check);
    if (!finishing) {
        return;
    }
    int code = hashes_kept ? 0 : kExitCopyFailed;
    if (stopping) {
        std::printf("the run was stopped by signal %d at frame %u\n", plat::stop_signal(), frame_counter);
    } else {
        run_report_end(cap_reached);
    }
    if (replay_run) {
        // A frame cap or a stop signal before the replay's end leaves the checkpoints after it unplayed, not
        // differing; a replay whose game ended early by itself is judged by them all.
        const bool    stopped_early = (cap_reached || stopping) && frame_counter < replay_frame_count();
        ReplayVerdict verdict       = replay_verdict(frame_counter, file_check, stopped_early);
        // A replay held on its last frame (its end-of-game box open) was played whole when the signal came.
        if (stopping && frame_counter < replay_frame_count()) {
            verdict = cut_short_verdict(frame_counter, replay_frame_count(), plat::stop_signal(), verdict);
        }
        std::printf("%s\n", verdict.line.c_str());
        code = verdict.equal ? code : kExitReplayDiffers;
    }
    std::fflush(stdout);
    if (!run.replay_path.empty() && !copy_last_replay()) {
        code = kExitCopyFailed;
    }
    finishing  = false;
    run.frames = 0;
    code       = plat::exit_code_after_stop(code);
    if (std::getenv("VANTRELL_DLLS") == nullptr) {
        log_program_end(code);
        std::exit(code);
    }
}

namespace {

// The trained type of each main building, in the order the train step tries them.
struct TrainPair {
    int building;
    int trained;
};
inline constexpr TrainPair kTrainPairs[] = {{106, 7}, {111, 0}, {154, 64}, {160, 65}};
inline constexpr int       kNoUnitTypeId = 228;
inline constexpr int       kMoveOrder    = 6;
inline constexpr int32_t   kGroundOffset = 48;
inline constexpr uint32_t  kHiddenStatus = 0x40;
inline constexpr int       kClassicGroup = 12;
inline constexpr int       kFirstModUnit = 256;
inline constexpr uint16_t  kNoCardUnit   = 0xFFFF;
inline constexpr size_t    kCardButtons  = 9;

bool counts(const CUnit* u) {
    return u != nullptr && u->sprite != nullptr && !unit_is_dying(u) && (u->status & kHiddenStatus) == 0;
}

// The mods' cards the order stream walks: a card that researches a tech the local player has neither
// researched nor is researching, or raises an upgrade below the player's maximum and not in research.
bool card_researches_now(const PortModCard& card, int player) {
    if (card.research != 0) {
        return get_tech_researched(player, card.tech) == 0 && is_tech_in_progress(card.tech, player) == 0;
    }
    if (card.upgrade != 0) {
        return get_upgrade_level(player, card.tech) < get_upgrade_max(player, card.tech) &&
               is_upgrade_in_progress(card.tech, player) == 0;
    }
    return false;
}

// A card that gives an order: it makes no unit and researches nothing.
bool card_gives_order(const PortModCard& card) {
    return card.unit == kNoCardUnit && card.research == 0 && card.upgrade == 0;
}

}  // namespace

int record_research_card(const PortModCard* cards, size_t count, int unit_type, int player) {
    for (size_t i = 0; cards != nullptr && i < count; ++i) {
        if (cards[i].owner == unit_type && card_researches_now(cards[i], player)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::vector<int> record_order_cards(const PortModCard* cards, size_t count, int unit_type) {
    std::vector<int> found;
    if (unit_type < kFirstModUnit || unit_type >= unit_type_count()) {
        return found;
    }
    for (size_t i = 0; cards != nullptr && i < count && found.size() < kCardButtons; ++i) {
        if (cards[i].owner == unit_type && card_gives_order(cards[i])) {
            found.push_back(static_cast<int>(i));
        }
    }
    return found;
}

namespace {

// The research and upgrade step (s mod 5 of 4): the first unit to use with a card that qualifies researches
// it, alone. True when it sent something.
bool record_orders_research_step(const std::vector<CUnit*>& use) {
    size_t             count = 0;
    const PortModCard* cards = mod_cards(&count);
    for (CUnit* u : use) {
        const int at = record_research_card(cards, count, u->unit_type, local_player_slot);
        if (at < 0) {
            continue;
        }
        send_selection_change(1, &u);
        return cards[at].research != 0 ? send_cmd_research(cards[at].tech) : send_cmd_upgrade(cards[at].tech);
    }
    return false;
}

// The mod-order step (s mod 5 of 2): the first unit to use of a mod type with order cards gives one of them,
// by turns, alone. True when it sent something.
bool record_orders_card_order_step(uint32_t s, const std::vector<CUnit*>& use, CUnit* target) {
    size_t             count = 0;
    const PortModCard* cards = mod_cards(&count);
    for (CUnit* u : use) {
        const std::vector<int> orders = record_order_cards(cards, count, u->unit_type);
        if (orders.empty()) {
            continue;
        }
        const PortModCard& card = cards[orders[(s / 5) % orders.size()]];
        send_selection_change(1, &u);
        if (card.target != 0) {
            return send_cmd_targeted_order(target->position_x, target->position_y, target, target->unit_type,
                                           card.order, false);
        }
        return send_cmd_targeted_order(u->position_x, u->position_y, nullptr, kNoUnitTypeId, card.order,
                                       false);
    }
    return false;
}

// The big selections' step: training in the largest set of one main building, assigning and recalling
// hotkey group 1. True when it sent something.
bool record_orders_big_step(uint32_t s, const std::vector<CUnit*>& use, CUnit* target) {
    const int maximum = selection_maximum();
    if (maximum <= kClassicGroup) {
        return false;
    }
    if (s % 5 == 3) {
        std::vector<CUnit*> best;
        int                 trained = -1;
        for (const TrainPair& pair : kTrainPairs) {
            std::vector<CUnit*> set;
            for (uint32_t i = 1;
                 i <= static_cast<uint32_t>(unit_table.capacity) && static_cast<int>(set.size()) < maximum;
                 ++i) {
                CUnit* u = unit_by_index(i);
                if (counts(u) && u->owner == local_player_slot && u->unit_type == pair.building) {
                    set.push_back(u);
                }
            }
            if (set.size() > best.size()) {
                best    = std::move(set);
                trained = pair.trained;
            }
        }
        if (best.empty()) {
            return false;
        }
        send_selection_change(static_cast<int>(best.size()), best.data());
        return send_cmd_train(trained);
    }
    if (s % 7 == 6) {
        send_selection_change(static_cast<int>(use.size()), use.data());
        return send_cmd_hotkey(0, 1, use.data(), static_cast<int>(use.size()));
    }
    if (s % 7 == 3) {
        const UnitId* group = hotkey_group(local_player_slot, 1);
        if (group == nullptr || group[0] == 0) {
            return false;
        }
        recall_hotkey_group(1);
        return send_cmd_right_click(target->sprite->x, target->sprite->y, target, target->unit_type,
                                    run.queued);
    }
    return false;
}

}  // namespace

void record_orders_step() {
    if (run.order_interval == 0 || frame_counter == 0 || frame_counter % run.order_interval != 0) {
        return;
    }
    const uint32_t      s       = frame_counter / run.order_interval;
    const int           maximum = selection_maximum();
    std::vector<CUnit*> collected;
    CUnit*              target = nullptr;
    uint32_t            skip   = s % 8;
    for (int32_t i = unit_table.capacity; i >= 1; --i) {
        CUnit* u = unit_by_index(static_cast<uint32_t>(i));
        if (!counts(u)) {
            continue;
        }
        if (u->owner == local_player_slot) {
            if (static_cast<int>(collected.size()) < maximum) {
                collected.push_back(u);
            }
        } else if (target == nullptr) {
            if (skip == 0) {
                target = u;
            } else {
                --skip;
            }
        }
        if (target != nullptr && static_cast<int>(collected.size()) >= maximum) {
            break;
        }
    }
    if (collected.empty() || target == nullptr) {
        return;
    }
    std::vector<CUnit*> use = collected;
    if (s % 3 == 1 && use.size() > 2) {
        use.pop_back();
    }
    std::vector<CUnit*> shown;
    for (int i = 0; i < local_selection_count(); ++i) {
        shown.push_back(local_selection_unit(i));
    }
    set_sent_selection(static_cast<int>(shown.size()), shown.data());
    // The research, upgrade and mod-order steps walk the active mod's button cards; without a mod there are
    // none, and the step goes on as when no card qualifies.
    if (s % 5 == 4 && record_orders_research_step(use)) {
        return;
    }
    if (s % 5 == 2 && record_orders_card_order_step(s, use, target)) {
        return;
    }
    if (record_orders_big_step(s, use, target)) {
        return;
    }
    send_selection_change(static_cast<int>(use.size()), use.data());
    const int32_t tx = target->sprite->x;
    const int32_t ty = target->sprite->y;
    if (s % 4 == 3) {
        const int32_t x = tx <= 64 ? tx + kGroundOffset : tx - kGroundOffset;
        show_click_feedback(x, ty);
        send_cmd_right_click(x, ty, nullptr, kNoUnitTypeId, run.queued);
    } else if (s % 2 == 1) {
        send_cmd_targeted_order(tx, ty, target, target->unit_type, kMoveOrder, run.queued);
    } else {
        send_cmd_right_click(tx, ty, target, target->unit_type, run.queued);
    }
}
