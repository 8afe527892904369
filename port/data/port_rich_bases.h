// The rich bases: which resources of the loaded map are rich, by the mutator's rules over the map's analysis
// (port_rich_analysis.h), and everything that reads that choice: the per-unit flags the harvest, the names,
// the looks and the state hash ask, the announcement, the report and the live channel's "richbases", the
// replay's list and the saved game's block.
//
// The flags are indexed by the unit table's own index, 1-based (record 0 is never a unit): the replay's RICH
// chunk and the saved game carry those indexes. An index past the unit capacity (at most 262,144) is never
// marked and every query answers false for it.
//
// Everything but the preview runs on the main thread; the preview's one cached analysis is guarded by its own
// lock and touches no game state. Log lines go to "vantrell_mutators.log".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "port/data/port_mutators.h"
#include "port/data/port_rich_analysis.h"

// One entry per 1-based index up to the largest unit capacity (262,144), entry 0 never a unit.
inline constexpr size_t   kRichFlagEntries = 262145;
inline constexpr uint8_t  kRichResourceBit = 1;
inline constexpr uint8_t  kRichCarrierBit  = 2;
inline constexpr int32_t  kRichFairLimit   = 200;
inline constexpr uint32_t kRichSeedStart   = 0x52494348u;

struct RichBaseGroup {
    std::vector<int32_t> bases;
    int32_t              chance = 0;  // per mille, the mean of its bases'
    int32_t              r      = 0;
    bool                 fair   = false;
};

// --- the game's state
// --------------------------------------------------------------------------------------- rich_bases_on: the
// game's mutators are in use and ask for rich bases.
bool rich_bases_on();
// reset_rich_bases: no flag, no list, no announcement, the report's default; the replay's list is kept.
void reset_rich_bases();
// mark_rich_resource: bit 0 set for a unit index within 1..capacity (and the table), appended to the list.
bool mark_rich_resource(uint32_t unit, int32_t capacity);
// sort_rich_list: the list ascending.
void    sort_rich_list();
int32_t rich_gather_amount(uint32_t unit, bool from_gas);
void    mark_rich_carrier(uint32_t worker, uint32_t resource);
// rich_resource_name: the rich name of a rich unit of a mineral field's or the geyser's type, else null.
const char* rich_resource_name(uint32_t unit, int type);
void        clear_rich_flag(uint32_t unit);
bool        is_rich_resource(uint32_t unit);
bool        carries_rich(uint32_t unit);
uint8_t     rich_flag_byte(uint32_t unit);
// rich_flags_for_hash: the whole table while rich bases are on, else null.
const uint8_t*        rich_flags_for_hash();
std::vector<uint32_t> copy_rich_list();

// --- replays
// ------------------------------------------------------------------------------------------------
// set_replay_rich_list: the list a replay played back carried (null: it carried none).
void set_replay_rich_list(const uint32_t* units, size_t count);
// replay_rich_list: whether the replay carried one, and the list.
bool replay_rich_list(std::vector<uint32_t>* units);

// --- saved games (port/replay/port_saved_rich.h) ---------------------------------------------------------
// rich_flags_data: the whole table; restore_rich_state: a saved game's flags and list put in place.
const uint8_t* rich_flags_data();
void           restore_rich_state(std::vector<uint8_t> flags, std::vector<uint32_t> list);

// --- the choice -----------------------------------------------------------------------------------------
// rich_map_seed: the seed from the map's resources alone (richRules flag 4).
uint32_t rich_map_seed(const std::vector<RichResource>& resources);
// rich_draw_hash: the draw's hash of a key under a seed.
uint32_t rich_draw_hash(uint32_t key, uint32_t seed);
// group_rich_candidates: the candidates' values and their groups; a message when no base can turn rich.
std::string group_rich_candidates(RichBaseAnalysis* analysis, const PortMutators& set,
                                  std::vector<RichBaseGroup>* groups);
// draw_rich_bases: the groups drawn under the seed, marking the bases that turned rich; the message (empty
// when some turned rich).
std::string draw_rich_bases(RichBaseAnalysis* analysis, const std::vector<RichBaseGroup>& groups,
                            const std::string& rules_message, uint32_t seed, const PortMutators& set);
// group_unfairness: per mille, over the starts' nearest base of the set.
int32_t group_unfairness(const RichBaseAnalysis& analysis, const std::vector<int32_t>& bases);
// rich_announcement_text: "Rich resources: " and the message, or the count of bases that turned rich.
std::string rich_announcement_text(const std::string& message, int32_t bases);
// set_rich_announcement: the text waits for the next catch-up step.
void set_rich_announcement(const std::string& text);
// take_rich_announcement: the pending text, which becomes the last one; true when one was pending. `show`
// false when the rules keep it off the screen.
bool take_rich_announcement(std::string* text, bool* show);

// --- reports
// ------------------------------------------------------------------------------------------------
// write_rich_report: the analysis as the report's member text ("starts":[...],"bases":[...]), kept.
std::string        write_rich_report(const RichBaseAnalysis& analysis);
const std::string& rich_report();
// rich_bases_reply: the "richbases" command's members.
std::string rich_bases_reply();

// --- the preview
// --------------------------------------------------------------------------------------------
struct RichPreviewResource {
    int32_t x = 0, y = 0;
    bool    geyser = false;
    int32_t amount = 0;
};
struct RichPreviewBase {
    int32_t x = 0, y = 0;
    int32_t kind   = 2;  // 0 main, 1 natural, 2 other
    int32_t chance = 0;  // per mille
};
std::string preview_rich_bases(int32_t width, int32_t height, const std::vector<uint8_t>& walk,
                               const std::vector<RichStart>&           starts,
                               const std::vector<RichPreviewResource>& resources, const PortMutators& set,
                               std::vector<RichPreviewBase>* out);
