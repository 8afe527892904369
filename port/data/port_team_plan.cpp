/*
 * Keeps the planned teams and starting positions of a game setup and answers questions about them.
 * The setters write into the record from game_setup_extras and mark it as given, but the two
 * file-level flags change only in take_team_plan_flags and clear_team_plan_flags. A plan therefore
 * takes effect only when the flags are taken after the setters have run, while planned starts are
 * still read from the record at each query.
 */
#include "port/data/port_team_plan.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "port/base/port_rules.h"
#include "port/data/port_players.h"

namespace {

constexpr int     kNeutralSlot = 11;
// Entry 0 is not a row: row r has its data in entry r + 1, so there is one row fewer than entries.
constexpr int     kMostRows    = kSetupEntries - 1;
constexpr uint8_t kHumanType   = 2;

bool teams_planned = false;
bool starts_given  = false;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One number at text[*at] after blanks, in the C locale whatever the process's: a number past an int's
// range reads as INT_MIN or INT_MAX (out of range for every field), never as another number. False when no
// number is there.
bool read_number(std::string_view text, size_t* at, int* value) {
    while (*at < text.size() && is_blank(text[*at])) {
        ++*at;
    }
    const char* begin  = text.data() + *at;
    const char* end    = text.data() + text.size();
    // from_chars accepts a minus but no plus, so a plus is stepped over here.
    const char* digits = begin < end && *begin == '+' ? begin + 1 : begin;
    long long   wide   = 0;
    auto [stop, error] = std::from_chars(digits, end, wide);
    if (stop == digits) {
        return false;
    }
    if (error == std::errc::result_out_of_range || wide > INT_MAX || wide < INT_MIN) {
        // On overflow from_chars leaves wide unchanged, so the sign has to come from the text:
        // 99999999999 becomes INT_MAX.
        wide = *digits == '-' ? INT_MIN : INT_MAX;
    }
    *value = static_cast<int>(wide);
    *at    = static_cast<size_t>(stop - text.data());
    return true;
}

// Lenient counterpart of read_plan_list: commas are optional, and reading ends quietly at the
// first thing that is no number. The text 1,2 x sets entries 0 and 1 and returns 2.
template <typename Set>
int read_list(std::string_view text, Set set) {
    size_t at    = 0;
    int    count = 0;
    int    value = 0;
    while (count < kSetupEntries && read_number(text, &at, &value)) {
        set(count++, value);
        if (at < text.size() && text[at] == ',') {
            ++at;
        }
    }
    return count;
}

bool valid_entry(int entry) {
    return static_cast<unsigned>(entry) < static_cast<unsigned>(kSetupEntries);
}

}  // namespace

// The return value decides, not bad: 1,2, is refused with bad empty, since nothing follows the
// last comma, while 1,x leaves x there. values keeps the numbers read before the stop.
bool read_plan_list(std::string_view text, std::vector<int>* values, std::string* bad) {
    values->clear();
    size_t at    = 0;
    int    value = 0;
    while (read_number(text, &at, &value)) {
        values->push_back(value);
        while (at < text.size() && is_blank(text[at])) {
            ++at;
        }
        if (at == text.size()) {
            bad->clear();
            return true;
        }
        if (text[at] != ',') {
            break;
        }
        ++at;
    }
    *bad = std::string(text.substr(std::min(at, text.size())));
    return false;
}

void set_planned_team(int entry, int team) {
    if (!valid_entry(entry)) {
        return;
    }
    GameSetupExtras& record    = game_setup_extras();
    record.teams_given         = 1;
    record.entries[entry].team = team >= 0 && team <= kMostRows ? team : 0;
}

int set_planned_teams(std::string_view text) {
    return read_list(text, set_planned_team);
}

void set_planned_start(int entry, int start) {
    if (!valid_entry(entry)) {
        return;
    }
    GameSetupExtras& record     = game_setup_extras();
    record.starts_given         = 1;
    record.entries[entry].start = start >= 0 && start < kSetupSlots && start != kNeutralSlot ? start : -1;
}

int set_planned_starts(std::string_view text) {
    return read_list(text, set_planned_start);
}

void take_team_plan_flags() {
    const GameSetupExtras& record = game_setup_extras();
    teams_planned                 = record.teams_given != 0;
    starts_given                  = record.starts_given != 0;
}

void clear_team_plan_flags() {
    teams_planned = false;
    starts_given  = false;
}

bool team_plan_in_force() {
    return teams_planned;
}

bool starts_planned() {
    return starts_given;
}

int planned_start_of(int slot, uint8_t type) {
    if (!starts_given) {
        return -1;
    }
    const GameSetupExtras& record = game_setup_extras();
    if (type == kHumanType) {
        const int start = record.entries[0].start;
        // A person plays from the classic starts only; a start past them is drawn for.
        return start >= 0 && start < 8 ? start : -1;
    }
    // Rows are searched up to the first negative key, so a slot listed behind one is not found.
    for (int row = 0; row < kMostRows && setup_row_key(row) >= 0; ++row) {
        if (setup_row_key(row) == slot) {
            return record.entries[row + 1].start;
        }
    }
    return -1;
}

bool start_is_planned(int start) {
    if (!starts_given) {
        return false;
    }
    for (const SetupEntry& e : game_setup_extras().entries) {
        // An entry without a start holds -1, which must not match a caller's -1.
        if (e.start >= 0 && e.start == start) {
            return true;
        }
    }
    return false;
}
