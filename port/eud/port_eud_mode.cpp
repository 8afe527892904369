// Memory-address mode: when a game is one, the switch VANTRELL_EUD, the log and its once-only bookkeeping,
// the reaction to accesses that cannot be served and the dumps that help find out why.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>

#include "engine/game/game_loop.h"
#include "engine/game/victory.h"
#include "port/base/port_log.h"
#include "port/eud/port_eud.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<EudCommandCardsAdded, EudCommandCardsAddedPlace> eud_command_cards_added;
constinit EventList<EudModeReset, EudModeResetPlace>                 eud_mode_reset;
constinit EventList<EudPassApplied, EudPassAppliedPlace>             eud_pass_applied;
constinit EventList<EudTriggersStopped, EudTriggersStoppedPlace>     eud_stopped_triggers;

namespace {

const PortLogChannel kEudLog = {"vantrell_eud.log", kLogFresh, ""};

bool                    flag_trace = false;
bool                    flag_cont  = false;
bool                    flag_dat   = false;
bool                    flag_map   = false;
std::set<uint64_t>      said;
uint32_t                access_dumps = 0;
std::deque<std::string> recent_lines;
uint32_t                line_count = 0;

constexpr size_t   kContinueKeys    = 10000;
constexpr size_t   kNotServedLines  = 100000;
constexpr size_t   kTriggerDumpKeys = 50;
constexpr uint32_t kAccessDumps     = 4;

// A player or unit number that reaches past the deaths table: 12 (a slot no table has), 27 and up, or a
// unit from 233 on (229 to 232 are the unit categories, 228 "none").
bool addresses_memory(uint32_t player, uint32_t unit) {
    return player >= 27 || player == 12 || unit >= 233;
}

void stop_triggers() {
    eud_game_record.triggers_stopped = true;
    eud_log("frame %u: the triggers stop", frame_counter);
    eud_stopped_triggers.raise({});
}

// The common reaction to an access that failed: said once, then the triggers stop unless continue holds.
void react(bool new_key) {
    if (new_key) {
        eud_log_recent_accesses();
        eud_log_current_trigger();
    }
    if ((flag_cont && said.size() < kContinueKeys) || eud_game_record.triggers_stopped) {
        return;
    }
    stop_triggers();
}

}  // namespace

void eud_log(const char* format, ...) {
    char    line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    recent_lines.emplace_back(line);
    if (recent_lines.size() > 32) {
        recent_lines.pop_front();
    }
    ++line_count;
    log_write_line(kEudLog, line);
}

std::string eud_last_log_line() {
    return recent_lines.empty() ? std::string() : recent_lines.back();
}

bool eud_recently_logged(const std::string& part) {
    for (const std::string& line : recent_lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

uint32_t eud_log_line_count() {
    return line_count;
}

bool eud_say_once(uint64_t key) {
    return said.insert(key).second;
}

size_t eud_said_count() {
    return said.size();
}

bool eud_trace() {
    return flag_trace;
}
bool eud_continue() {
    return flag_cont;
}
bool eud_dat() {
    return flag_dat;
}
bool eud_map() {
    return flag_map;
}

void eud_scan_trigger(const Trigger* trigger) {
    for (const TriggerCondition& c : trigger->conditions) {
        if (c.type == 15 && c.comparison < 12 && addresses_memory(c.player, c.unit)) {
            eud_game_record.kinds |= kEudKindDeaths;
        }
    }
    for (const TriggerAction& a : trigger->actions) {
        if (a.type == 45 && a.modifier < 12 && addresses_memory(a.player, a.unit)) {
            eud_game_record.kinds |= kEudKindSetDeaths;
        }
    }
}

// The mode comes from the triggers alone, the map's or, in a restored game, the saved ones: the program
// keeps no rules word of its own yet, and the triggers are the same on every copy and in the replay.
void eud_after_triggers_read() {
    if (eud_game_record.kinds != 0 && !eud_game_record.mode) {
        eud_game_record.mode = true;
        eud_snapshot_data();
    }
}

void eud_scan_restored_triggers() {
    for (int list = 0; list < 8; ++list) {
        for (const TriggerNode* node = trigger_list_of(list)->head; node != nullptr; node = node->next) {
            eud_scan_trigger(&node->trigger);
        }
    }
    eud_after_triggers_read();
}

void eud_start_game() {
    eud_game_record.mode  = false;
    eud_game_record.kinds = 0;
    said.clear();
    eud_game_record.triggers_stopped = false;
    eud_clear_mask();
    const char*       value = std::getenv("VANTRELL_EUD");
    const std::string v     = value != nullptr ? value : "";
    flag_trace              = v == "trace";
    flag_cont               = v == "continue";
    eud_restore_changed_data();
    eud_clear_items();
    eud_build_items();
    if (eud_game_record.mode) {
        eud_snapshot_data();
    }
    flag_dat = v == "dat";
    flag_map = v == "map";
    eud_drop_trigger_lists();
    eud_reset_accesses();
    eud_forget_remembered_buttons();
    eud_mode_reset.raise({});
    access_dumps = 0;
}

void eud_end_game() {
    eud_restore_changed_data();
    eud_drop_trigger_lists();
    eud_forget_remembered_buttons();
    eud_mode_reset.raise({});
    // The items point into the game's blocks (its strings, tiles, flags), which the end of the game frees.
    eud_clear_items();
    // Whatever runs after the game (tests, tools, the next set-up) is no memory-address game, and
    // neither traces nor compares the tables: the switch is read again at the next game's set-up.
    eud_reset_game_state();
    flag_trace = false;
    flag_cont  = false;
    flag_dat   = false;
    flag_map   = false;
}

void eud_not_served(uint32_t address, bool write) {
    const uint64_t key     = static_cast<uint64_t>(address / 4) * 8 + (write ? 1 : 0);
    const bool     new_key = eud_say_once(key);
    if (new_key && said.size() <= kNotServedLines) {
        eud_log("frame %u player %u %s 0x%08X not served", frame_counter,
                static_cast<uint32_t>(trigger_current_player()), write ? "write" : "read", address);
    }
    react(new_key && said.size() <= kNotServedLines);
}

void eud_pointer_not_served(uint32_t value, bool write) {
    const uint64_t key     = (uint64_t{1} << 40) + static_cast<uint64_t>(value) * 2 + (write ? 1 : 0);
    const bool     new_key = eud_say_once(key);
    if (new_key && said.size() <= kNotServedLines) {
        if (write) {
            eud_log("frame %u player %u pointer written as 0x%08X, which stands for nothing served",
                    frame_counter, static_cast<uint32_t>(trigger_current_player()), value);
        } else {
            eud_log("frame %u player %u pointer read to 1.17's 0x%08X, which no item serves", frame_counter,
                    static_cast<uint32_t>(trigger_current_player()), value);
        }
    }
    react(new_key && said.size() <= kNotServedLines);
}

void eud_log_undrawn_image(uint32_t image_id, uint32_t frame, uint32_t frame_count) {
    if (eud_game_record.mode && eud_say_once((uint64_t{5} << 40) + image_id)) {
        eud_log("frame %u: image %u on frame %u of a group of %u, not drawn", frame_counter, image_id, frame,
                frame_count);
    }
}

void eud_log_recent_accesses() {
    if (access_dumps >= kAccessDumps) {
        return;
    }
    ++access_dumps;
    const uint32_t count = eud_access_count();
    const uint32_t n     = count < 64 ? count : 64;
    eud_log("  the %u accesses before it:", n);
    for (uint32_t i = count - n; i < count; ++i) {
        const PortEudAccess a = eud_access_at(i);
        eud_log("    node 0x%08X %s 0x%08X = 0x%08X", a.node, a.write ? "write" : "read ", a.address,
                a.value);
    }
}

void eud_log_current_trigger() {
    const uint32_t node = eud_running_node();
    if (node == 0 || said.size() > kTriggerDumpKeys) {
        return;
    }
    const TriggerNode* view = eud_trigger_at(node);
    if (view == nullptr) {
        return;
    }
    const Trigger& t = view->trigger;
    eud_log("  in node 0x%08X, flags 0x%X, action %u", node, t.flags, t.current_action);
    const uint16_t sc = 'S' | ('C' << 8);
    for (int i = 0; i < kTriggerConditions && t.conditions[i].type != 0; ++i) {
        const TriggerCondition& c = t.conditions[i];
        eud_log("    c%d type %u player 0x%08X unit %u cmp %u amount 0x%08X%s 0x%08X", i, c.type, c.player,
                c.unit, c.comparison, c.amount, c.mask == sc ? " mask" : " loc", c.location);
    }
    for (int i = 0; i < kTriggerActions && t.actions[i].type != 0; ++i) {
        const TriggerAction& a = t.actions[i];
        eud_log("    a%d type %u player 0x%08X unit %u mod %u value 0x%08X%s 0x%08X", i, a.type, a.player,
                a.unit, a.modifier, a.number, a.mask == sc ? " mask" : " loc", a.location);
    }
}
