/*
 * Results, clock and text share one source of facts: the outcome bytes, the network ids and the
 * settings record. compute_player_results freezes the clock before it asks how long the game
 * lasted, then refines the codes in stages, each stage overwriting the one before, so their order
 * decides the result. report_game_results runs that once and sends the codes to the provider. The
 * statistics text is written by format_game_statistics and read back by parse_game_statistics;
 * both walk the same field tables in the same order, so a field changed on one side must change on
 * the other.
 */
#include "net/PlayerResults.h"

#include <cstring>

#include "base/game_flags.h"
#include "base/local_player.h"
#include "net/GameCommand.h"
#include "net/game_settings.h"
#include "net/net_glue.h"
#include "net/net_player.h"
#include "net/net_slots.h"
#include "net/netapi.h"
#include "platform/ascii.h"
#include "platform/clock.h"
#include "port/svc/svc_modes.h"
#include "units/record/CUnit.h"

namespace {

// --- the game clock ---
struct GameClock {
    bool           running = false;
    uint64_t       start   = 0;
    uint64_t       stop    = 0;
    // Whole seconds added to the measured time. It is unsigned and may wrap below zero; the 32-bit
    // addition in the elapsed-time functions wraps back.
    uint32_t       carried = 0;
    GameClockTicks ticks   = nullptr;
};
GameClock game_clock;

uint64_t clock_now() {
    return game_clock.ticks != nullptr ? game_clock.ticks() : plat::tick_count_ms();
}

// An online-service game decided in its first two minutes counts for nobody.
constexpr uint32_t kShortGameSeconds = 120;

// --- the statistics record: offsets from byte 28 of the game settings ---
constexpr size_t kAtSavedId   = 0;
constexpr size_t kAtWidth     = 4;
constexpr size_t kAtHeight    = 6;
constexpr size_t kAtPlayers   = 8;
constexpr size_t kAtMost      = 9;
constexpr size_t kAtSpeed     = 10;
constexpr size_t kAtCategory  = 11;
constexpr size_t kAtGameType  = 12;
constexpr size_t kAtSubType   = 13;
constexpr size_t kAtSubValue  = 14;
constexpr size_t kAtParameter = 16;
constexpr size_t kAtTileset   = 20;
constexpr size_t kAtReplay    = 22;
constexpr size_t kAtName      = 24;
// The rooms and offsets are tied: the name's 25 bytes from 24 end at 49, and the title's 32 bytes
// from there end at 81, the record's size.
constexpr size_t kAtTitle     = 49;
constexpr size_t kNameRoom    = 25;
constexpr size_t kTitleRoom   = 32;
constexpr int    kTextBound   = 128;
constexpr int    kFields      = 11;
constexpr char   kCr          = 13;
constexpr char   kLf          = 10;

// The eleven fields: their widths in bytes and defaults. Field 2 is the map size byte, field 3 the players
// byte; both are built from two record fields.
constexpr int      kFieldBytes[kFields]    = {4, 1, 1, 1, 1, 1, 1, 2, 4, 2, 1};
// Same order as field_values. 0x88 stands for 256 by 256 and 0x18 for 1 player of at most 8. A
// bare comma means the reader's default, so copies with different tables would read the same text
// differently.
constexpr uint32_t kFieldDefaults[kFields] = {0, 0x88, 0x18, 4, 0, 0, 0, 0, 0, 0, 0};

// Low byte first, whatever the machine's byte order or the field's alignment: bytes 00 01 read as
// 256.
uint32_t get(const uint8_t* record, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | record[at + i];
    }
    return v;
}

void put(uint8_t* record, size_t at, int bytes, uint32_t v) {
    for (int i = 0; i < bytes; ++i) {
        record[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

void field_values(const uint8_t* r, uint32_t out[kFields]) {
    const uint32_t width  = get(r, kAtWidth, 2);
    const uint32_t height = get(r, kAtHeight, 2);
    out[0]                = get(r, kAtSavedId, 4);
    // Each size is a count of 32s in one nibble, width high, height low: 128 by 96 gives 0x40 |
    // 0x03 = 0x43. A remainder below 32 is lost, so width 100 comes back as 96.
    out[1]                = ((width >> 1) & 0xF0) | ((height >> 5) & 0xFF);
    // Players in the high nibble, the maximum in the low one: 2 of 8 gives 0x28.
    out[2]                = (static_cast<uint32_t>(r[kAtPlayers]) * 16 + r[kAtMost]) & 0xFF;
    out[3]                = r[kAtSpeed];
    out[4]                = r[kAtCategory];
    out[5]                = r[kAtGameType];
    out[6]                = r[kAtSubType];
    out[7]                = get(r, kAtSubValue, 2);
    out[8]                = get(r, kAtParameter, 4);
    out[9]                = get(r, kAtTileset, 2);
    out[10]               = r[kAtReplay];
}

// A bounded writer: a piece that does not fit fills what room is left, and nothing more is written.
struct TextOut {
    char*  text;
    size_t room;  // bytes left before the one kept for the NUL
    size_t at = 0;
    void   put(char c) {
          if (room == 0) {
              return;
        }
          text[at++] = c;
          --room;
    }
    void put(const char* s) {
        for (; *s != 0; ++s) {
            put(*s);
        }
    }
};

// The source may fill its whole room without a NUL, hence the double bound. The reader ends a line
// at the first CR, so one inside the text must not survive as a CR.
void put_line(TextOut& out, const uint8_t* chars, size_t room) {
    for (size_t i = 0; i < room && chars[i] != 0; ++i) {
        out.put(chars[i] == kCr ? kLf : static_cast<char>(chars[i]));
    }
    out.put(kCr);
}

// One comma-ended hexadecimal field; false for another character or a value wider than the field.
bool read_field(const char*& p, int bytes, uint32_t fallback, uint32_t* out) {
    if (*p == ',') {
        ++p;
        *out = fallback;
        return true;
    }
    // 64 bits wide, so that the width test can shift a 4-byte field by 32 and still see the digit
    // that overflowed it.
    uint64_t v = 0;
    for (; *p != ','; ++p) {
        const int d = plat::hex_digit_value(static_cast<unsigned char>(*p));
        if (d < 0) {
            return false;
        }
        v = v << 4 | static_cast<uint64_t>(d);
        // Tested after every digit, so v never grows far: in a one-byte field "1ff" fails at its
        // third digit, while "00f" passes because leading zeros add nothing.
        if (v >> (8 * bytes) != 0) {
            return false;
        }
    }
    ++p;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Characters up to a CR, at most `most`; false for a NUL first, an empty text or one too long.
bool read_line(const char*& p, size_t most, char* out) {
    size_t n = 0;
    for (; *p != kCr; ++p) {
        // The loop looks for the CR first, so exactly `most` characters followed by a CR still
        // pass. No NUL is stored: the caller's buffer must be zeroed and one byte longer than
        // `most`.
        if (*p == 0 || n == most) {
            return false;
        }
        out[n++] = *p;
    }
    ++p;
    return n > 0;
}

bool has_control_character(const char* s) {
    for (; *s != 0; ++s) {
        // The cast keeps bytes of 128 and above out of the control range; as signed chars they
        // would be negative and count as below 32.
        if (static_cast<uint8_t>(*s) < 32) {
            return true;
        }
    }
    return false;
}

bool slot_holds_computer(int slot) {
    const uint8_t type = player_slots[slot].type;
    return type == kSlotComputerGame || type == kSlotComputer;
}

}  // namespace

// --- outcome bytes -----------------------------------------------------------------------------------------

uint32_t result_of_outcome(uint8_t outcome) {
    switch (outcome) {
        case kOutcomeLeft:
            return kResultCodeDropped;
        case kOutcomeDefeat:
            return kResultCodeDefeat;
        case kOutcomeVictory:
            return kResultCodeVictory;
        case kOutcomeDraw:
            return kResultCodeDraw;
        default:
            return kResultCodeNone;
    }
}

// --- results -----------------------------------------------------------------------------------------------

void compute_player_results(uint32_t results[kResultPlayers], uint32_t* local) {
    stop_game_clock();
    // All eight ids become draws here, even those without a player, and the outcome bytes are left
    // unread.
    if (is_online_service_game() && !game_lasted_over_2_minutes()) {
        for (int j = 0; j < kResultPlayers; ++j) {
            results[j] = kResultCodeDraw;
        }
        if (local != nullptr) {
            *local = kResultCodeDraw;
        }
        return;
    }
    bool counted[kResultPlayers] = {};
    int  count                   = 0;
    for (int j = 0; j < kResultPlayers; ++j) {
        results[j]  = kResultCodeNone;
        const int s = net_acting_slot[j];
        // An id whose slot is outside the eight stays uncounted and keeps the code none; the test
        // also guards the outcome lookup.
        if (s < kResultPlayers) {
            counted[j] = true;
            ++count;
            results[j] = result_of_outcome(*player_outcome_entry(s));
        }
    }
    // An observer's copy (no network id of its own among the eight) judges nobody's result as its own.
    const int me   = local_network_id < kResultPlayers ? static_cast<int>(local_network_id) : -1;
    uint32_t  mine = kResultCodeDefeat;
    if (me >= 0) {
        // A local player whose outcome is still open when the results are taken is judged
        // defeated.
        if (results[me] == kResultCodeNone) {
            results[me] = kResultCodeDefeat;
        }
        mine = results[me];
    }
    // Set before the draw rule below, which returns without touching it: every counted result can
    // then be a draw while *local still holds the player's own outcome.
    if (local != nullptr) {
        *local = mine;
    }
    if ((multiplayer_game && count == 1) ||
        (uses_map_settings() && !is_service_subtype_game() && !is_game_type_17_to_22()) || replay_playing) {
        for (int j = 0; j < kResultPlayers; ++j) {
            if (counted[j]) {
                results[j] = kResultCodeDraw;
            }
        }
        return;
    }
    // The vote decides which side of a split this copy reports. With 2, the missing players get
    // none and the local player is the dropped one; with any other value the missing players are
    // the dropped ones.
    const int vote = drop_vote();
    for (int j = 0; j < kResultPlayers; ++j) {
        if (player_was_dropped(j)) {
            results[j] = vote == 2 ? kResultCodeNone : kResultCodeDropped;
        }
    }
    // After the loop on purpose, so the local player's code from the vote wins over whatever the
    // loop gave that id.
    if (me >= 0 && vote == 2) {
        results[me] = kResultCodeDropped;
    } else if (me >= 0 && vote == 1) {
        results[me] = kResultCodeNone;
    }
    int other  = -1;
    int others = 0;
    for (int j = 0; j < kResultPlayers; ++j) {
        if (j != me && is_net_player_active(j)) {
            other = j;
            ++others;
        }
    }
    bool computers = false;
    for (int s = 0; s < kResultPlayers; ++s) {
        computers = computers || slot_holds_computer(s);
    }
    // The count is tested first because `other` is still -1 when nobody else is active, and it
    // indexes the slot table next.
    if (others == 1 && !computers && net_acting_slot[other] < kResultPlayers) {
        uint8_t* outcome = player_outcome_entry(net_acting_slot[other]);
        // Only an undecided opponent is promoted. The outcome byte is changed along with the code,
        // so a later computation finds the same winner.
        if (*outcome == kOutcomeNone) {
            results[other] = kResultCodeVictory;
            *outcome       = kOutcomeVictory;
        }
    }
    // Read again, since the vote may have replaced the local code after the first store.
    if (local != nullptr) {
        *local = me >= 0 ? results[me] : mine;
    }
}

void report_game_results() {
    bool* reported = player_outcome_store.reported;
    if (*reported || replay_playing) {
        return;
    }
    *reported = true;
    uint32_t results[kResultPlayers];
    uint32_t local = 0;
    compute_player_results(results, &local);
    // The two report texts come from the score side, which no provider of this program reads: they stay
    // empty, as the classic program sent them when it could not build them.
    netapi_report_results(results, kResultPlayers);
}

void clear_results_reported() {
    *player_outcome_store.reported = false;
}

bool results_were_reported() {
    return *player_outcome_store.reported;
}

// --- the game clock ----------------------------------------------------------------------------------------

void set_game_clock_ticks(GameClockTicks ticks) {
    // Start and stop are readings of the source in use when they were taken, so the source has to
    // be chosen before start_game_clock; a difference across two sources means nothing.
    game_clock.ticks = ticks;
}

// Clears the carried seconds, so set_carried_seconds must come after this call to have effect.
void start_game_clock() {
    const uint64_t now = clock_now();
    game_clock.start   = now;
    game_clock.stop    = now;
    game_clock.running = true;
    game_clock.carried = 0;
    set_last_wait_end(now - kNetWaitMemoryMs);
}

void set_carried_seconds(uint32_t seconds) {
    game_clock.carried = seconds;
}

void stop_game_clock() {
    // A second stop keeps the first stop time, so the results may be computed again without
    // lengthening the game.
    if (game_clock.running) {
        game_clock.stop    = clock_now();
        game_clock.running = false;
    }
}

bool game_clock_running() {
    return game_clock.running;
}

uint32_t get_game_elapsed_seconds() {
    const uint64_t end = game_clock.running ? clock_now() : game_clock.stop;
    // Milliseconds are cut to whole seconds before the carried ones are added: 1999 ms with 30
    // carried gives 31.
    return static_cast<uint32_t>((end - game_clock.start) / 1000) + game_clock.carried;
}

uint32_t elapsed_seconds_now() {
    return static_cast<uint32_t>((clock_now() - game_clock.start) / 1000) + game_clock.carried;
}

void subtract_paused_seconds(uint32_t seconds) {
    if (game_clock.running) {
        // With 0 carried, a 10 second pause wraps to 4294967286; after 60 measured seconds the sum
        // wraps back to 50.
        game_clock.carried -= seconds;
    }
}

bool game_lasted_over_2_minutes() {
    // Strictly more: 120 seconds is still a short game, 121 is not.
    return get_game_elapsed_seconds() > kShortGameSeconds;
}

// --- the statistics text -----------------------------------------------------------------------------------

void format_game_statistics(const uint8_t* record, char* text, size_t size) {
    if (text == nullptr || size == 0) {
        return;
    }
    TextOut  out{text, size - 1};
    uint32_t values[kFields];
    field_values(record, values);
    for (int i = 0; i < kFields; ++i) {
        if (values[i] != kFieldDefaults[i]) {
            char     hex[16];
            int      n = 0;
            uint32_t v = values[i];
            // Digits come out lowest first and are then written in reverse. The do-while gives a
            // zero its one digit, needed where zero is not the default: speed 0 must be "0,", as a
            // bare comma would read as 4.
            do {
                hex[n++] = "0123456789abcdef"[v & 0xF];
                v >>= 4;
            } while (v != 0);
            while (n > 0) {
                out.put(hex[--n]);
            }
        }
        out.put(',');
    }
    put_line(out, record + kAtName, kNameRoom);
    put_line(out, record + kAtTitle, kTitleRoom);
    text[out.at] = 0;
}

int parse_game_statistics(const char* text, uint8_t* record) {
    if (text == nullptr || record == nullptr) {
        return 0;
    }
    uint32_t values[kFields];
    for (int i = 0; i < kFields; ++i) {
        values[i] = 0;
    }
    bool        valid = counted_string_length(text, kTextBound, kTextBound, true, true) != 0;
    const char* p     = text;
    for (int i = 0; i < kFields; ++i) {
        if (!valid || !read_field(p, kFieldBytes[i], kFieldDefaults[i], &values[i])) {
            // The fields after a failing one keep their defaults, as a reader of the record expects.
            valid     = false;
            values[i] = kFieldDefaults[i];
        }
    }
    char name[kNameRoom]   = {};
    char title[kTitleRoom] = {};
    // Each read_line moves p on, so name, title and end must be tested in this order; anything
    // after the title's CR fails the text.
    valid = valid && read_line(p, kNameRoom - 1, name) && read_line(p, kTitleRoom - 1, title) && *p == 0;
    const uint32_t width   = (values[1] >> 4) * 32;
    const uint32_t height  = (values[1] & 0xF) * 32;
    const uint32_t players = values[2] >> 4;
    const uint32_t most    = values[2] & 0xF;
    // The record is written even when the text is invalid, with defaults from the failing field
    // on, so callers must go by the return value and not by the record's contents.
    put(record, kAtSavedId, 4, values[0]);
    put(record, kAtWidth, 2, width);
    put(record, kAtHeight, 2, height);
    record[kAtPlayers]  = static_cast<uint8_t>(players);
    record[kAtMost]     = static_cast<uint8_t>(most);
    record[kAtSpeed]    = static_cast<uint8_t>(values[3]);
    record[kAtCategory] = static_cast<uint8_t>(values[4]);
    record[kAtGameType] = static_cast<uint8_t>(values[5]);
    record[kAtSubType]  = static_cast<uint8_t>(values[6]);
    put(record, kAtSubValue, 2, values[7]);
    put(record, kAtParameter, 4, values[8]);
    put(record, kAtTileset, 2, values[9]);
    record[kAtReplay] = static_cast<uint8_t>(values[10]);
    std::memcpy(record + kAtName, name, kNameRoom);
    std::memcpy(record + kAtTitle, title, kTitleRoom);
    // The nibbles can hold more than the game allows, up to 480 for a size and 15 for a player
    // count, so well-formed fields still need these limits.
    return valid && width <= 256 && height <= 256 && players <= most && most <= 8 && values[3] <= 6 &&
                   values[4] < 7 && values[9] < 8 && !has_control_character(title)
               ? 1
               : 0;
}
